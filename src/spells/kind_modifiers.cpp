// Kinds changed by a shot's cast state: extra entities, the material an
// explosion creates, and game effects applied on hit.
#include <cstdlib>
#include <string>
#include <vector>

#include "data/wak.h"
#include "entities/entity_def.h"
#include "spells/projectile_kinds.h"
#include "spells/shot.h"
#include "spells/template_attrs.h"
#include "spells/template_readers.h"

namespace kr {

namespace {

// A script that sets vars.bounce_fx_file = "..." names the kind's bounce effect.
void read_bounce_fx_of_script(const Wak& archive, const std::string& path, ProjectileKind& kind) {
    std::vector<uint8_t> bytes;
    if (!archive.read(path, bytes)) return;
    const std::string text(bytes.begin(), bytes.end());
    static const std::string marker = "vars.bounce_fx_file";
    // The marker is 19 characters long, so a text of 18 or fewer cannot hold it.
    if (text.size() <= 18) return;
    const size_t at = text.find(marker);
    if (at == std::string::npos) return;
    // The search does not look at what lies between the marker and the quote: the first quoted
    // text after the marker is taken, and a file without a complete pair of quotes leaves the kind
    // unchanged.
    const size_t open = text.find('"', at + marker.size());
    if (open == std::string::npos) return;
    const size_t close = text.find('"', open + 1);
    if (close == std::string::npos) return;
    kind.bounce_fx_file = text.substr(open + 1, close - open - 1);
}

}  // namespace

// The modifier text is part of the cache key, so each pair of file and modifiers is built once and
// later shots with the same pair get the stored kind. An entry without modifiers uses the plain
// kind.
const ProjectileKind& ProjectileKinds::get_with_modifiers(const ShotProjectile& entry, const std::string& modifiers) {
    if (modifiers.empty()) return get(entry.file);
    const std::string key = entry.file + "|" + modifiers;
    auto it = kinds.find(key);
    if (it != kinds.end()) return it->second;
    // Works on a copy, because the plain kind must stay unmodified for the shots that carry no
    // modifiers.
    ProjectileKind kind = get(entry.file);
    apply_modifiers(kind, modifiers);
    kind.modifiers = modifiers;
    return kinds.emplace(key, std::move(kind)).first->second;
}

// Takes the marked parts out of the text first, so that only the list of extra entity files is
// left for the loop. For example "a.xml|cm=fire:25|ge=x" gives the material fire with 25, then the
// effects text "x", and leaves "a.xml".
void ProjectileKinds::apply_modifiers(ProjectileKind& kind, const std::string& modifiers) {
    std::string rest = modifiers;
    static const std::string material_mark = "|cm=";
    if (const size_t at = rest.find(material_mark); at != std::string::npos) {
        const size_t start = at + material_mark.size();
        size_t end = rest.find('|', start);
        if (end == std::string::npos) end = rest.size();
        const std::string value = rest.substr(start, end - start);
        rest.erase(at, end - at);
        if (const size_t colon = value.find(':'); colon != std::string::npos) {
            kind.create_cell_material = value.substr(0, colon);
            // The material replaces the kind's own, while the probability is added to what the
            // kind already has. Text that is no number adds 0.
            kind.create_cell_probability += static_cast<float>(std::atof(value.c_str() + colon + 1));
        }
    }
    // The effects run to the end of the text, so the material part has to be cut out before this
    // step.
    static const std::string effects_mark = "|ge=";
    if (const size_t at = rest.find(effects_mark); at != std::string::npos) {
        append_game_effect_entries(rest.substr(at + effects_mark.size()), kind.hit_effects);
        rest.erase(at);
    }
    // Without a sprite cache the extra files are skipped, but the material and the effects above
    // have already been applied.
    if (!sprite_cache) return;
    for (const std::string& file : split_nonempty(rest)) {
        const EntityDef* def = definitions.get(file);
        if (!def) continue;
        // The flag is only ever raised here: one extra entity that needs the CPU is enough, and
        // later files cannot lower it again.
        if (kind.gpu_lua_mode > 0 && !extra_entity_is_gpu_only(*def)) kind.needs_cpu_twin = true;
        if (template_needs_cpu_twin(*def, false)) kind.needs_cpu_twin = true;
        append_hit_effect_components(*def, kind.hit_effects);
        read_homing(*def, kind);
        for (const ComponentDef* lua : def->components_of_type("LuaComponent")) {
            const std::string script = component_def_value(*lua, "script_source_file", "");
            if (!script.empty()) read_bounce_fx_of_script(archive, script, kind);
        }
        // Read into a scratch kind so that the kind's own light is not overwritten. Emitters add
        // up over the files, but a light is taken only while the kind has none enabled, so the
        // first one found stays.
        ProjectileKind extra;
        read_lights_and_emitters(*sprite_cache, *def, extra);
        kind.emitters.insert(kind.emitters.end(), extra.emitters.begin(), extra.emitters.end());
        if (extra.light.enabled && !kind.light.enabled) kind.light = extra.light;
    }
}

}  // namespace kr
