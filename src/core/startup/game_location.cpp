/*
 * Finds the data archive by trying places in a fixed order, and turns the raw command line into
 * the list the option parser reads. locate_data_wak collects the program folder, the default Steam
 * path and the Steam libraries, then hands them to locate_data_wak_in, where the first existing
 * file wins. A failed search ends in an empty string, not an exception.
 */
#include "core/startup/game_location.h"

#include <fstream>

#include "platform/program_folder.h"
#include "platform/steam_install.h"

namespace kr {

namespace {

// The error_code overload turns a file system error into false instead of an exception, so an
// unreadable place is passed over and the search goes on.
bool is_existing_file(const std::filesystem::path& p) {
    std::error_code ec;
    return !p.empty() && std::filesystem::is_regular_file(p, ec);
}

std::string collapse_double_backslashes(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        out.push_back(s[i]);
        // Skips the second backslash of a pair, so four in a row become two and a single one
        // stays.
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\\') ++i;
    }
    return out;
}

}  // namespace

std::string locate_data_wak_in(const std::vector<std::string>& args, const std::filesystem::path& exe_folder,
                               const std::filesystem::path& fixed_install,
                               const std::vector<std::string>& library_roots) {
    // The size test excludes a bare ".wak", and the comparison is case-sensitive. The path is
    // returned without a check that the file exists.
    if (args.size() >= 2 && args[1].size() > 4 && args[1].compare(args[1].size() - 4, 4, ".wak") == 0) return args[1];
    const std::filesystem::path up = exe_folder.parent_path();
    const std::filesystem::path up2 = up.parent_path();
    std::vector<std::filesystem::path> candidates;
    // With an empty program folder these paths would be relative to the working directory, so they
    // are left out.
    if (!exe_folder.empty())
        candidates = {exe_folder / "data.wak",  exe_folder / "data" / "data.wak",
                      up / "data" / "data.wak", up2 / "data" / "data.wak",
                      up / "data.wak",          up2 / "data.wak"};
    candidates.push_back(fixed_install);
    for (const auto& c : candidates)
        if (is_existing_file(c)) return c.string();
    for (const std::string& root : library_roots) {
        std::filesystem::path c = std::filesystem::path(root) / "steamapps" / "common" / "Kerva" / "data" / "data.wak";
        if (is_existing_file(c)) return c.string();
    }
    return {};
}

std::string locate_data_wak(const std::vector<std::string>& args) {
    return locate_data_wak_in(args, program_folder(), default_steam_data_wak(), steam_library_roots());
}

std::vector<std::string> read_library_folders(std::istream& vdf) {
    std::vector<std::string> folders;
    std::string line;
    while (std::getline(vdf, line)) {
        size_t key = line.find("\"path\"");
        if (key == std::string::npos) continue;
        // The key with its quotes is 6 characters long, so the search for the value's opening
        // quote starts just past it.
        size_t open = line.find('"', key + 6);
        if (open == std::string::npos) continue;
        size_t close = line.find('"', open + 1);
        if (close == std::string::npos) continue;
        folders.push_back(collapse_double_backslashes(line.substr(open + 1, close - open - 1)));
    }
    return folders;
}

std::vector<std::string> steam_library_roots_from(const std::vector<std::string>& roots) {
    std::vector<std::string> result = roots;
    // Walks the given roots, not the growing result, so folders found here are not searched for
    // further lists. Duplicates stay in the result.
    for (const std::string& root : roots) {
        std::ifstream vdf(std::filesystem::path(root) / "steamapps" / "libraryfolders.vdf");
        if (!vdf) continue;
        for (std::string& folder : read_library_folders(vdf)) result.push_back(std::move(folder));
    }
    return result;
}

std::vector<std::string> steam_library_roots() { return steam_library_roots_from(steam_root_folders()); }

std::vector<std::string> rebuild_arguments(const std::vector<std::string>& args, const std::string& wak_path) {
    std::vector<std::string> out;
    // Slot 0 is filled even for an empty argument list, which keeps the archive at index 1.
    out.push_back(args.empty() ? std::string() : args[0]);
    out.push_back(wak_path);
    out.push_back("--castprobe");
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that lacks its value at the end of the line is dropped. Arguments "kerva x.wak
        // --frames 60 --other" with archive x.wak become "kerva x.wak --castprobe --frames 60".
        if ((a == "--frames" || a == "--shot" || a == "--run-seconds") && i + 1 < args.size()) {
            out.push_back(a);
            out.push_back(args[++i]);
        } else if (a == "--gpu-lua") {
            out.push_back(a);
        }
    }
    return out;
}

}  // namespace kr
