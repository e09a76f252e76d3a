/*
 * Gathers the player's progress from the save folder by listing folders and looking at file names
 * and the first bytes of session files. Orbs, deaths and bones files are returned in a
 * GameProfile, while flags and the death count go straight to state shared with the scripts. A
 * missing folder simply contributes nothing.
 */
#include "core/startup/startup_profile.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#include "entities/bones_files.h"
#include "lua/persistent_flags.h"
#include "lua/shared_state.h"

namespace kr {

namespace {

namespace fs = std::filesystem;

// Only this much of a session file is searched; a death mark beyond it, or cut by the limit, is
// not counted.
constexpr size_t kStatsBytesRead = 4096;

bool is_folder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// A regular file itself, not a link to one.
bool is_plain_file(const fs::directory_entry& entry) {
    std::error_code ec;
    // An entry whose status cannot be read reports another type and is left out too.
    return entry.symlink_status(ec).type() == fs::file_type::regular;
}

bool ends_with(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The entries of a folder; a folder that cannot be listed has none.
template <typename Visit>
void for_each_entry(const fs::path& folder, Visit visit) {
    std::error_code ec;
    // The error code overloads keep a listing failure from throwing; if it fails midway, the
    // entries already visited still count.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) visit(*it);
}

std::set<int> read_orbs(const fs::path& folder) {
    std::set<int> orbs;
    for_each_entry(folder, [&](const fs::directory_entry& entry) {
        const std::string name = entry.path().filename().string();
        // atoi stops at the first character that is not a digit, so "3" and "3.txt" both give orb
        // 3, which the set keeps once. The cast is needed because isdigit is undefined for
        // negative char values.
        if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0]))) orbs.insert(std::atoi(name.c_str()));
    });
    return orbs;
}

// A session that ended in death says dead="1" after a blank in its first bytes.
bool session_died(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string head(kStatsBytesRead, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    // Cuts the buffer to what was read: a short file leaves no zero padding, and one that cannot
    // be opened gives an empty text and so no death.
    head.resize(size_t(in.gcount()));
    // The blank must come directly before the name, so undead="1" matches at its third character
    // but is rejected for the "n" before it, and the search goes on one character further.
    for (size_t at = head.find("dead=\"1\""); at != std::string::npos; at = head.find("dead=\"1\"", at + 1))
        if (at > 0 && std::isspace(static_cast<unsigned char>(head[at - 1]))) return true;
    return false;
}

int count_deaths(const fs::path& folder) {
    int deaths = 0;
    for_each_entry(folder, [&](const fs::directory_entry& entry) {
        // The name is tested first, so other files in the folder are not opened.
        if (ends_with(entry.path().filename().string(), "_stats.xml") && session_died(entry.path())) ++deaths;
    });
    return deaths;
}

std::vector<fs::path> read_bones(const fs::path& folder) {
    std::vector<fs::path> bones;
    for_each_entry(folder, [&](const fs::directory_entry& entry) {
        if (is_plain_file(entry)) bones.push_back(entry.path());
    });
    return bones;
}

}  // namespace

void read_persistent_flag_file(const fs::path& program_folder) {
    std::error_code ec;
    fs::create_directories(program_folder / "save", ec);
    load_persistent_flag_file(program_folder / "save" / "persistent_flags.txt");
}

GameProfile read_game_profile(const fs::path& save_folder) {
    GameProfile profile;
    const fs::path base = save_folder / "persistent";
    if (is_folder(base / "flags")) add_profile_flags(base / "flags");
    if (is_folder(base / "orbs_new")) profile.orbs = read_orbs(base / "orbs_new");
    const fs::path sessions = save_folder / "stats" / "sessions";
    if (is_folder(sessions)) profile.deaths = count_deaths(sessions);
    // Outside the folder test, so the scripts are given a count even without session files.
    set_death_count(profile.deaths);
    std::printf("profile: %d deaths in the session stats%c", profile.deaths, '\n');
    if (is_folder(base / "bones_new")) profile.bones_files = read_bones(base / "bones_new");
    std::printf("profile: %zu persistent flags, %zu orbs found%c", persistent_flags().size(), profile.orbs.size(),
                '\n');
    return profile;
}

void publish_bones_files(const GameProfile& profile) {
    std::vector<std::string> paths;
    for (const fs::path& p : profile.bones_files) paths.push_back(p.string());
    set_bones_files(std::move(paths));
}

}  // namespace kr
