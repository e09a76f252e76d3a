/*
 * Turns keys into display text by trying the fixed table, then the registered Lua host, then a
 * tidied form of the key itself. The host pointer is shared by the whole process and not owned
 * here, so it must be reset before its host goes away.
 */
#include "entities/display_text.h"

#include <cctype>
#include <map>

#include "lua/lua_host.h"

namespace kr {

namespace {

LuaHost* g_translation_host = nullptr;

const std::map<std::string, std::string>& builtin_display_texts() {
    static const std::map<std::string, std::string> table = {
        {"$log_heart", "Maximum health increased"},
        {"$logdesc_heart", ""},
        {"$log_chest", "Chest opened"},
        {"$itemtitle_wand_pickup", "Picked up a wand"},
        {"$itempickup_open", "Open"},
        {"$item_chest_treasure", "chest"},
        {"$item_heart", "heart"},
        {"$item_goldnugget", "gold"},
    };
    return table;
}

}  // namespace

void set_translation_host(LuaHost* host) { g_translation_host = host; }

LuaHost* translation_host() { return g_translation_host; }

std::string display_text_for_key(const std::string& text) {
    const auto& builtin = builtin_display_texts();
    // A table hit is final even when its text is empty, as for "$logdesc_heart".
    if (auto it = builtin.find(text); it != builtin.end()) return it->second;
    if (g_translation_host && !text.empty() && text[0] == '$') {
        const std::string& translated = g_translation_host->translate(text);
        if (!translated.empty()) return translated;
    }
    // With no translation, "$item_gold_key" becomes "Item gold key".
    std::string out = !text.empty() && text[0] == '$' ? text.substr(1) : text;
    for (char& c : out)
        if (c == '_') c = ' ';
    if (!out.empty()) out[0] = char(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

}  // namespace kr
