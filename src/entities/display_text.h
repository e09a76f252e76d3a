#pragma once
// The text to show for a text that may be a translation key: a few pick-up
// keys have built-in English texts, other "$" keys are translated by the
// entity world's Lua host, and what is left is made readable.
#include <string>

namespace kr {

class LuaHost;

// The process-wide translation source; null: none. The entity world's script host sets it.
void set_translation_host(LuaHost* host);
LuaHost* translation_host();

// Built-in text, else the non-empty translation of a "$" key, else the text
// without a leading "$", underscores as blanks, first character upper-cased.
std::string display_text_for_key(const std::string& text);

}  // namespace kr
