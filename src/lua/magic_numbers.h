#pragma once
// Magic numbers: the game's named tuning values, text under upper-case names,
// in one process-wide table. The game's data/magic_numbers.xml is taken in on
// first use; mods lay files of their own over it.
//
// Engine users call magic_number(wak, "NAME"); the start-up reads
// magic_number_if_loaded("BIOME_MAP") without loading the game's file.
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

struct lua_State;

namespace kr {

class LuaHost;

class Wak;

class MagicNumbers {
public:
    // Takes in the game's file once per table: the loaded mark is set before
    // the file is parsed, so a missing or malformed file is not tried again.
    void load(const Wak& wak);
    // Enters every attribute of the file's root and of the root's child
    // elements, in document order. Without override the first value of a name
    // stays; with it the last one wins. A missing file changes nothing; a
    // malformed one throws the XML reader's error and enters nothing.
    void parse(const Wak& wak, const std::string& path, bool override_values);
    // load, then the value of the name ("" when no file defines it).
    std::string get(const Wak& wak, const std::string& name);
    // The value as the table holds it now, without loading anything.
    std::optional<std::string> find(const std::string& name) const;

private:
    mutable std::shared_mutex mutex_;
    std::map<std::string, std::string> values_;
    // Held while the game's file is taken in, so that a lookup racing the
    // first one waits for the whole file.
    std::mutex load_mutex_;
    std::atomic<bool> loaded_{false};
};

// The process's table, created on first use.
MagicNumbers& magic_numbers();

void load_magic_numbers(const Wak& wak);
void parse_magic_numbers(const Wak& wak, const std::string& path, bool override_values);
std::string magic_number(const Wak& wak, const std::string& name);
// The value in the process's table, or "" when it is not there; loads nothing.
std::string magic_number_if_loaded(const std::string& name);

// The engine API bodies over the process's table, reading the calling host's archive.
int api_MagicNumbersGetValue(LuaHost* host, lua_State* L);
int api_ModMagicNumbersFileAdd(LuaHost* host, lua_State* L);

}  // namespace kr
