/*
 * Turns the companion's text into material conversions and script globals, and back. Materials are
 * indices in memory but names in the file, so a saved conversion still fits when the table's order
 * changes. Lines that cannot be taken are returned to the caller, who passes them to
 * world_state_text on saving, so they outlast a run that does not understand them.
 */
#include "capture/world_state_file.h"

#include "data/material_table.h"
#include "entities/material_conversion_hooks.h"

namespace kr {

namespace {

constexpr std::string_view kConv = "conv\t", kGlobal = "global\t";

int material_index(const MaterialTable& materials, std::string_view name) {
    const MaterialDef* m = materials.find(name);
    // The pointer must point into the table's own vector, since its distance from the first
    // element is the index.
    return m ? int(m - materials.materials.data()) : -1;
}

bool take_line(std::string_view line, const WorldSaveTargets& t) {
    if (line.starts_with(kConv)) {
        const std::string_view rest = line.substr(kConv.size());
        const size_t tab = rest.find('\t');
        if (tab == std::string_view::npos) return false;
        const int from = material_index(t.materials, rest.substr(0, tab));
        // Everything after the first tab is the second name, so a further tab becomes part of it
        // and the lookup decides.
        const int to = material_index(t.materials, rest.substr(tab + 1));
        // Both names are looked up before anything is appended, so a half-known conversion changes
        // nothing and the line is kept.
        if (from < 0 || to < 0) return false;
        t.conversions.pending.emplace_back(from, to);
        t.conversions.changed = true;
        return true;
    }
    // Without globals the line falls through to false and is kept, so a run without scripts does
    // not lose them.
    if (line.starts_with(kGlobal) && t.globals) {
        const std::string_view rest = line.substr(kGlobal.size());
        const size_t tab = rest.find('\t');
        if (tab == std::string_view::npos) return false;
        (*t.globals)[std::string(rest.substr(0, tab))] = std::string(rest.substr(tab + 1));
        return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> read_world_state(std::string_view text, const WorldSaveTargets& t) {
    std::vector<std::string> kept;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (!take_line(line, t)) kept.emplace_back(line);
        // The last line may lack its line feed: end is then npos, the line was the whole rest, and
        // the loop stops. An empty line between others is not taken and so is kept too.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return kept;
}

std::string world_state_text(const WorldSaveTargets& t, const std::vector<std::string>& kept) {
    std::string text;
    const auto& names = t.materials.materials;
    for (const auto& [from, to] : t.conversions.pending)
        if (from >= 0 && to >= 0 && size_t(from) < names.size() && size_t(to) < names.size())
            text += std::string(kConv) + names[size_t(from)].name + '\t' + names[size_t(to)].name + '\n';
    // A tab in a key would move the split on reading, and a line feed would break the entry in
    // two. For key k and value "a\tb" the split at the first tab gives both back whole.
    if (t.globals)
        for (const auto& [key, value] : *t.globals)
            if (key.find_first_of("\t\n") == std::string::npos && value.find('\n') == std::string::npos)
                text += std::string(kGlobal) + key + '\t' + value + '\n';
    for (const std::string& line : kept) text += line + '\n';
    return text;
}

}  // namespace kr
