// Spawns recorded by hosts without an entity world, their component ids and
// the entity templates their component values come from.
#include <exception>

#include "data/wak.h"
#include "data/xml.h"
#include "lua/lua_host.h"

namespace kr {

namespace {

// Searches from the newest record back, so when two records share an id the later one wins. The
// pointer aims into the vector and may go stale once record_spawn appends, so look it up again
// after recording.
const SpawnRecord* find_record(const std::vector<SpawnRecord>& spawns, int entity) {
    for (auto it = spawns.rbegin(); it != spawns.rend(); ++it)
        if (it->id == entity) return &*it;
    return nullptr;
}

// Casting the const away is allowed because the vector handed in is itself not const.
SpawnRecord* find_record(std::vector<SpawnRecord>& spawns, int entity) {
    return const_cast<SpawnRecord*>(find_record(static_cast<const std::vector<SpawnRecord>&>(spawns), entity));
}

// Flattens an element into one map: its own attributes keep their names, and those of direct
// children get the child's name in front. <A x="1"><b y="2"/></A> gives x=1 and b.y=2. Deeper
// levels are not read, and a second child of the same name overwrites equal keys.
ComponentDef component_from_element(const XmlElement& e) {
    ComponentDef def;
    def.type = e.name;
    for (const auto& [name, value] : e.attributes) def.attrs[name] = value;
    for (const auto& child : e.children)
        for (const auto& [name, value] : child->attributes) def.attrs[child->name + "." + name] = value;
    return def;
}

// Leaves value untouched when the field is missing, so a caller can try an override first and the
// template next.
bool read_field(const std::map<std::string, std::string>& fields, const std::string& field, std::string& value) {
    auto it = fields.find(field);
    if (it == fields.end()) return false;
    value = it->second;
    return true;
}

}  // namespace

bool component_fields_have_tag(const std::string& tag, const std::map<std::string, std::string>& fields) {
    if (tag.empty()) return true;
    auto it = fields.find("_tags");
    if (it == fields.end()) return false;
    // Commas are put round both list and tag so that only whole elements match: "cat" is not found
    // in ",bobcat,dog,". Spaces are not trimmed.
    return ("," + it->second + ",").find("," + tag + ",") != std::string::npos;
}

void LuaHost::record_spawn(SpawnRecord&& record) { spawns.push_back(std::move(record)); }

const std::vector<ComponentDef>& LuaHost::spawn_template(const std::string& path) {
    if (auto it = spawn_templates.find(path); it != spawn_templates.end()) return it->second;
    // Entered empty first: a file that names itself as its base sees an empty template.
    spawn_templates.emplace(path, std::vector<ComponentDef>{});
    std::vector<uint8_t> bytes;
    // On an empty path, no archive or a failed read the empty entry stays in the table, as it does
    // after a parse error below, so the same file is not tried again.
    if (path.empty() || !wak || !wak->read(path, bytes)) return spawn_templates[path];
    std::unique_ptr<XmlElement> root;
    try {
        root = parse_xml(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const std::exception&) {
        return spawn_templates[path];
    }
    // Base components go before the file's own, wherever the Base element stands. This order fixes
    // the template indices that component ids are built on. Nested Entity elements are left out.
    std::vector<ComponentDef> from_bases;
    std::vector<ComponentDef> own;
    for (const auto& child : root->children) {
        if (child->name == "Base") {
            const std::vector<ComponentDef>& base = spawn_template(child->attr("file", ""));
            from_bases.insert(from_bases.end(), base.begin(), base.end());
        } else if (child->name != "Entity") {
            own.push_back(component_from_element(*child));
        }
    }
    // Looked up again here because loading the bases adds entries to the same table.
    std::vector<ComponentDef>& entry = spawn_templates[path];
    entry = std::move(from_bases);
    entry.insert(entry.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    return entry;
}

std::vector<int> LuaHost::spawn_component_ids(int entity, const std::string& type, const std::string& tag) {
    std::vector<int> ids;
    const SpawnRecord* record = find_record(spawns, entity);
    if (!record) return ids;
    // The id of (entity, slot), handed out once for the life of the host.
    auto id_of = [&](int32_t slot, const std::string& type_name) {
        for (const auto& [id, ref] : spawn_components)
            if (ref.entity == entity && ref.slot == slot) return id;
        const int32_t id = next_spawn_id++;
        spawn_components[id] = SpawnComponentRef{entity, slot, type_name};
        return id;
    };
    const std::string file = record->file;
    const std::vector<ComponentDef>& templ = spawn_template(file);
    // Template component j gets slot -1 - j, so 0 becomes -1 and 2 becomes -3. Negative slots
    // cannot collide with the record's own components, which use their index from 0 up.
    for (size_t j = 0; j < templ.size(); ++j)
        if ((type.empty() || templ[j].type == type) && component_fields_have_tag(tag, templ[j].attrs))
            ids.push_back(id_of(-1 - int32_t(j), templ[j].type));
    for (size_t k = 0; k < record->components.size(); ++k) {
        const ComponentDef& c = record->components[k];
        if ((type.empty() || c.type == type) && component_fields_have_tag(tag, c.attrs))
            ids.push_back(id_of(int32_t(k), c.type));
    }
    return ids;
}

bool LuaHost::get_spawn_component_value(int component, const std::string& field, std::string& value) {
    auto ref_it = spawn_components.find(component);
    if (ref_it == spawn_components.end()) return false;
    const SpawnComponentRef ref = ref_it->second;
    const SpawnRecord* record = find_record(spawns, ref.entity);
    if (!record) return false;
    if (ref.slot < 0) {
        // An override entry that has the field wins over the template. One that lacks it falls
        // through, so unset fields still read their template value.
        const std::string override_type = "=" + ref.type;
        for (const ComponentDef& c : record->components)
            if (c.type == override_type && read_field(c.attrs, field, value)) return true;
        const std::string file = record->file;
        const std::vector<ComponentDef>& templ = spawn_template(file);
        // Undoes the slot encoding: -3 gives index 2. The bound check makes an index past the
        // template read as a missing field.
        const size_t index = size_t(-1 - ref.slot);
        return index < templ.size() && read_field(templ[index].attrs, field, value);
    }
    return size_t(ref.slot) < record->components.size() &&
           read_field(record->components[size_t(ref.slot)].attrs, field, value);
}

// Writes never touch the cached template, which other records of the same file also read. A
// template component's new value goes into this record's override entry instead.
bool LuaHost::set_spawn_component_value(int component, const std::string& field, const std::string& value) {
    auto ref_it = spawn_components.find(component);
    if (ref_it == spawn_components.end()) return false;
    const SpawnComponentRef& ref = ref_it->second;
    SpawnRecord* record = find_record(spawns, ref.entity);
    if (!record) return false;
    if (ref.slot < 0) {
        const std::string override_type = "=" + ref.type;
        for (ComponentDef& c : record->components) {
            if (c.type == override_type) {
                c.attrs[field] = value;
                return true;
            }
        }
        // The first write to this type creates the entry. It is appended, not inserted, because
        // ids already handed out store positions in this list.
        ComponentDef def;
        def.type = override_type;
        def.attrs[field] = value;
        record->components.push_back(std::move(def));
        return true;
    }
    if (size_t(ref.slot) >= record->components.size()) return false;
    record->components[size_t(ref.slot)].attrs[field] = value;
    return true;
}

}  // namespace kr
