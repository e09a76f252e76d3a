#pragma once
// Persistent flags: one process-wide set of flag names shared by every host,
// filled at start-up from the program's own flag file and the game profile's
// flags folder, and written back to the flag file on every change.
//
// For the start-up (one call each, before any script runs):
//   load_persistent_flag_file(<program folder>/save/persistent_flags.txt)
//       sets the file that later changes rewrite and takes in its lines;
//   add_profile_flags(<save00>/persistent/flags)
//       takes in the names of the folder's files and marks the profile read.
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>

struct lua_State;

namespace kr {

class LuaHost;

// The bounds of a new flag and of the file.
inline constexpr std::size_t kMaxFlagBytes = 256;
inline constexpr std::size_t kMaxFlags = 100000;

class PersistentFlags {
public:
    // Sets the file that each change rewrites (empty: nothing is written) and
    // inserts the file's flags, up to kMaxFlags. Each line loses its trailing
    // carriage returns and spaces; empty lines are skipped. A missing file adds nothing.
    void load_flag_file(const std::filesystem::path& file);
    // When the folder exists, inserts the name of every regular file directly
    // in it and marks the profile's flags read (also for an empty folder).
    // True when the folder was read.
    bool add_profile_flags(const std::filesystem::path& flags_folder);

    // Inserts the flag; when it is new, rewrites the file and answers true. A
    // new flag longer than kMaxFlagBytes, holding a control character or past
    // kMaxFlags is refused with a line on standard error. A flag whose file
    // could not be written stays set for the run.
    bool add(const std::string& name);
    // Erases the flag; when it was there, rewrites the file and answers true.
    bool remove(const std::string& name);
    // The flag is set, or the profile's flags were never read and the asking
    // host reads unknown flags as set.
    bool has(const std::string& name, bool host_default) const;

    bool profile_flags_read() const;
    std::size_t size() const;
    std::set<std::string> names() const;
    std::filesystem::path flag_file() const;

private:
    // Writes the whole set to a file beside the flag file and renames it over
    // it; a failure is reported on standard error and retried by the next
    // change. Writers take turns; readers wait only while the text is built.
    void write() const;

    mutable std::shared_mutex mutex_;
    mutable std::mutex write_mutex_;
    mutable std::string text_;  // the file's text, kept between writes (under write_mutex_)
    std::set<std::string> flags_;
    std::filesystem::path file_;
    bool profile_flags_read_ = false;
};

// The process's set, created on first use.
PersistentFlags& persistent_flags();

// The process's set, for the start-up; see PersistentFlags.
inline void load_persistent_flag_file(const std::filesystem::path& file) { persistent_flags().load_flag_file(file); }
inline bool add_profile_flags(const std::filesystem::path& flags_folder) {
    return persistent_flags().add_profile_flags(flags_folder);
}

// The engine API bodies over the process's set.
int api_HasFlagPersistent(LuaHost* host, lua_State* L);
int api_AddFlagPersistent(LuaHost* host, lua_State* L);
int api_RemoveFlagPersistent(LuaHost* host, lua_State* L);

}  // namespace kr
