/*
 * Reads a comma-separated table of relations between herds and answers lookups by name, id and
 * pair of ids. The header line numbers the herds from 0, and the lines after it become rows
 * indexed by the same ids. The first successful load fills the table for good; a shared mutex lets
 * lookups run side by side, and before loading they return their fallback values.
 */
#include "lua/genome_relations.h"

#include <cstdlib>
#include <mutex>

#include "data/wak.h"

namespace kr {

namespace {

constexpr const char* kRelationsFile = "data/genome_relations.csv";

// The cells of one line after its first, empty cells kept.
std::vector<std::string> cells_after_first(std::string_view line) {
    // "a,1,,3" gives "1", "" and "3"; a line without a comma gives no cells.
    std::vector<std::string> cells;
    size_t comma = line.find(',');
    while (comma != std::string_view::npos) {
        const size_t start = comma + 1;
        comma = line.find(',', start);
        const size_t end = comma == std::string_view::npos ? line.size() : comma;
        cells.emplace_back(line.substr(start, end - start));
    }
    return cells;
}

}  // namespace

void GenomeRelations::load(const Wak& wak) {
    {
        // The block releases this lock before read_csv takes the same mutex exclusively; holding
        // it on would deadlock.
        std::shared_lock lock(mutex_);
        if (read_) return;
    }
    std::vector<uint8_t> bytes;
    // read_ stays false when the file cannot be read, so a later load tries again.
    if (!wak.read(kRelationsFile, bytes)) return;
    read_csv(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void GenomeRelations::read_csv(std::string_view text) {
    std::map<std::string, int> herds;
    std::vector<std::vector<int>> rows;
    bool header = true;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::vector<std::string> cells = cells_after_first(text.substr(start, end - start));
        if (header) {
            int id = 0;
            for (std::string name : cells) {
                while (!name.empty() && (name.back() == '\r' || name.back() == ' ')) name.pop_back();
                // The id advances for each header cell, so ids match column positions. A repeated
                // name keeps the last of its ids and counts once in herd_count.
                herds[name] = id++;
            }
            header = false;
        } else {
            // A row's id is its position below the header; its first cell is not looked at.
            std::vector<int>& row = rows.emplace_back();
            // atoi stops at a trailing carriage return and turns an empty cell into 0.
            for (const std::string& cell : cells) row.push_back(std::atoi(cell.c_str()));
        }
        start = end + 1;
    }
    // Parsing is done by now, so lookups wait only while the finished tables are moved in.
    std::unique_lock lock(mutex_);
    // A table that another caller read in the meantime stays as it is.
    if (read_) return;
    herds_ = std::move(herds);
    rows_ = std::move(rows);
    read_ = true;
}

int GenomeRelations::id_from_name(const std::string& name) const {
    std::shared_lock lock(mutex_);
    auto it = herds_.find(name);
    // relation answers 0 for this -1, so an unknown name can be passed on unchecked.
    return it == herds_.end() ? -1 : it->second;
}

std::string GenomeRelations::name_from_id(int id) const {
    std::shared_lock lock(mutex_);
    for (const auto& [name, herd] : herds_)
        if (herd == id) return name;
    return "";
}

int GenomeRelations::relation(int a, int b) const {
    std::shared_lock lock(mutex_);
    // Row a is checked before it is indexed, and b against that row's own length, as rows may
    // differ in length.
    if (a < 0 || b < 0 || size_t(a) >= rows_.size() || size_t(b) >= rows_[size_t(a)].size()) return 0;
    return rows_[size_t(a)][size_t(b)];
}

std::size_t GenomeRelations::herd_count() const {
    std::shared_lock lock(mutex_);
    return herds_.size();
}

GenomeRelations& genome_relations() {
    static GenomeRelations table;
    return table;
}

void load_genome_relations(const Wak& wak) { genome_relations().load(wak); }
int herd_id_from_name(const std::string& name) { return genome_relations().id_from_name(name); }
std::string herd_name_from_id(int id) { return genome_relations().name_from_id(id); }
int herd_relation(int a, int b) { return genome_relations().relation(a, b); }

}  // namespace kr
