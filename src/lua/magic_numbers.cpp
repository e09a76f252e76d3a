/*
 * Fills a table of names and text values from XML attributes and answers lookups in it.
 * load_mutex_ lets one thread at a time take in the game's file, while mutex_ guards the map,
 * exclusively in parse and shared in find. The free functions apply the same methods to one
 * process-wide table.
 */
#include "lua/magic_numbers.h"

#include <string_view>
#include <utility>
#include <vector>

#include "data/wak.h"
#include "data/xml.h"

namespace kr {

namespace {

constexpr const char* kGameFile = "data/magic_numbers.xml";

}  // namespace

void MagicNumbers::load(const Wak& wak) {
    // The acquire pairs with the release in MarkLoaded, so a thread that sees true also sees the
    // finished load. The second check, under the lock, keeps a thread that waited from parsing
    // again.
    if (loaded_.load(std::memory_order_acquire)) return;
    std::lock_guard lock(load_mutex_);
    if (loaded_.load(std::memory_order_relaxed)) return;
    // Marked loaded whatever the parse does: a missing or malformed game file
    // is taken as it is, once.
    struct MarkLoaded {
        std::atomic<bool>& loaded;
        // Runs when parse returns or throws, and before load_mutex_ is released, because mark is
        // declared after the lock.
        ~MarkLoaded() { loaded.store(true, std::memory_order_release); }
    } mark{loaded_};
    // No override here, so values that a mod's file entered before the first load stay.
    parse(wak, kGameFile, false);
}

void MagicNumbers::parse(const Wak& wak, const std::string& path, bool override_values) {
    std::vector<uint8_t> bytes;
    if (!wak.read(path, bytes)) return;
    const std::unique_ptr<XmlElement> root =
        parse_xml(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // Taken only after reading and parsing, so lookups are not held up by either.
    std::unique_lock lock(mutex_);
    const auto enter = [&](const XmlElement& element) {
        for (const auto& [name, value] : element.attributes) {
            if (override_values)
                values_[name] = value;
            else
                values_.emplace(name, value);
        }
    };
    enter(*root);
    for (const std::unique_ptr<XmlElement>& child : root->children) enter(*child);
}

std::string MagicNumbers::get(const Wak& wak, const std::string& name) {
    load(wak);
    return find(name).value_or("");
}

std::optional<std::string> MagicNumbers::find(const std::string& name) const {
    std::shared_lock lock(mutex_);
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

MagicNumbers& magic_numbers() {
    static MagicNumbers table;
    return table;
}

void load_magic_numbers(const Wak& wak) { magic_numbers().load(wak); }

void parse_magic_numbers(const Wak& wak, const std::string& path, bool override_values) {
    magic_numbers().parse(wak, path, override_values);
}

std::string magic_number(const Wak& wak, const std::string& name) { return magic_numbers().get(wak, name); }

std::string magic_number_if_loaded(const std::string& name) { return magic_numbers().find(name).value_or(""); }

}  // namespace kr
