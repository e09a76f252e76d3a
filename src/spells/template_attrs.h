#pragma once
// Reading entity-template attributes the way projectile kinds are compiled:
// numbers with text-to-double (a non-number reads as 0, an absent attribute or
// component gives the default), flags as numbers that are not 0, whole numbers
// truncated toward zero, elements enabled unless _enabled is exactly "0".
#include <cstdint>
#include <string>
#include <vector>

#include "entities/entity_def.h"

namespace kr {

struct HitEffectEntry;

bool template_enabled(const ComponentDef& c);
bool template_flag(const ComponentDef* c, const char* key, float default_value);
int32_t template_whole(const ComponentDef* c, const char* key, float default_value);
// A float truncated toward zero, NaN as 0 and out-of-range values at the int32 ends.
int32_t truncate_whole(float value);
// The attribute's text; the default when the component is none or lacks it.
std::string template_text(const ComponentDef* c, const char* key, const char* default_text);
// The pieces between commas that are not empty, untrimmed.
std::vector<std::string> split_nonempty(const std::string& text);
// One LOAD_GAME_EFFECT entry per non-empty piece of a comma list of game-effect files.
void append_game_effect_entries(const std::string& files, std::vector<HitEffectEntry>& out);
// One entry per HitEffectComponent of the template, in file order.
void append_hit_effect_components(const EntityDef& def, std::vector<HitEffectEntry>& out);

}  // namespace kr
