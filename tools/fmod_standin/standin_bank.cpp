/*
 * Reads a bank line by line into a BankDef. The first line must equal the header exactly, later
 * lines are split on whitespace, and one malformed line discards the whole bank.
 */
#include "standin_bank.h"

#include <fstream>
#include <sstream>

namespace kr::standin {

namespace {

constexpr const char* kHeader = "kerva-standin-bank 1";

}  // namespace

std::optional<BankDef> read_bank_file(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::string line;
    if (!std::getline(in, line) || line != kHeader) return std::nullopt;
    BankDef bank;
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is kept.
    bank.file_name = path.substr(path.find_last_of('/') + 1);
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind) || kind[0] == '#') continue;
        if (kind == "event") {
            EventDef event;
            std::string seconds;
            if (!(words >> event.path >> seconds)) return std::nullopt;
            if (seconds == "loop") {
                event.seconds = -1.0;
            } else {
                std::istringstream number(seconds);
                // A negative number is refused because negative seconds already mean a loop.
                if (!(number >> event.seconds) || event.seconds < 0) return std::nullopt;
            }
            bank.events.push_back(std::move(event));
        } else if (kind == "parameter") {
            if (bank.events.empty()) return std::nullopt;
            ParameterDef p;
            if (!(words >> p.name >> p.minimum >> p.maximum >> p.default_value)) return std::nullopt;
            // Every word after the default is a label, so "10 small big" gives two; none leaves
            // the list empty.
            for (std::string label; words >> label;) p.labels.push_back(label);
            bank.events.back().parameters.push_back(std::move(p));
        } else {
            return std::nullopt;
        }
    }
    return bank;
}

}  // namespace kr::standin
