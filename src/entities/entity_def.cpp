/*
 * Turns entity XML into EntityDef records and answers questions about their components.
 * EntityDefCache::get reads a file through load_file, whose root element goes to
 * parse_entity_element; that walks the child elements in document order, merging Base files,
 * recursing into nested Entity elements and flattening the rest into components. A base file goes
 * back through load_file into a temporary definition, so this route does not cache the base
 * itself, but its child entities do land in defs. Both kinds of nesting raise the same depth
 * counter.
 */
#include "entities/entity_def.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "data/wak.h"
#include "data/xml.h"

namespace kr {

std::unique_ptr<EntityDef> make_entity_def() { return std::make_unique<EntityDef>(); }

// The pointers lead into the components vector, so adding or removing a component makes them
// invalid.
std::vector<const ComponentDef*> EntityDef::components_of_type(const char* type) const {
    std::vector<const ComponentDef*> out;
    for (const ComponentDef& c : components)
        if (c.type == type) out.push_back(&c);
    return out;
}

std::vector<std::string> EntityDef::audio_event_roots() const {
    std::vector<std::string> roots;
    for (const ComponentDef* audio : components_of_type("AudioComponent")) {
        std::string root = component_def_value(*audio, "event_root", "");
        // A component without an _enabled attribute counts as enabled; only the exact text "0"
        // turns it off.
        if (!root.empty() && component_def_value(*audio, "_enabled", "1") != "0") roots.push_back(std::move(root));
    }
    return roots;
}

const ComponentDef* EntityDef::first_component(const char* type) const {
    for (const ComponentDef& c : components)
        if (c.type == type) return &c;
    return nullptr;
}

// Both outputs are 0 when the result is false. A root_offset_x of 3 and a shape offset_x of -1
// give x = 2; a body without an image shape keeps just its root offset.
bool EntityDef::physics_body_offsets(double& x, double& y) const {
    x = 0;
    y = 0;
    const ComponentDef* body = first_component("PhysicsBody2Component");
    if (!body) return false;
    const ComponentDef* shape = nullptr;
    for (const ComponentDef* c : components_of_type("PhysicsImageShapeComponent")) {
        if (component_def_value(*c, "is_root", "") == "1") {
            shape = c;
            break;
        }
    }
    if (!shape) shape = first_component("PhysicsImageShapeComponent");
    x = std::atof(component_def_value(*body, "root_offset_x", "0").c_str());
    y = std::atof(component_def_value(*body, "root_offset_y", "0").c_str());
    if (shape) {
        x += std::atof(component_def_value(*shape, "offset_x", "0").c_str());
        y += std::atof(component_def_value(*shape, "offset_y", "0").c_str());
    }
    return true;
}

bool EntityDef::body_spawn_offset(double spawn_x, double spawn_y, double& dx, double& dy) const {
    dx = 0;
    dy = 0;
    const ComponentDef* body = first_component("PhysicsBody2Component");
    if (!body) return false;
    double ox = 0, oy = 0;
    physics_body_offsets(ox, oy);
    const double init_x = std::atof(component_def_value(*body, "init_offset_x", "0").c_str());
    const double init_y = std::atof(component_def_value(*body, "init_offset_y", "0").c_str());
    // A negative spawn coordinate takes off one more. With ox 4 and init_x 1, a spawn_x of 10
    // gives 3, while -10 gives 4 - (1 + 1) = 2; 0 counts as non-negative.
    dx = ox - (init_x + (spawn_x < 0 ? 1 : 0));
    dy = oy - (init_y + (spawn_y < 0 ? 1 : 0));
    return true;
}

// The cache owns the result. The pointer stays good when the map grows, because the definition
// sits behind a unique_ptr.
EntityDef* EntityDefCache::get(const std::string& key) {
    auto it = defs.find(key);
    if (it != defs.end()) return it->second.get();
    // A key such as a.xml#c0#c1 is cut at its first mark, so the whole file is loaded rather than
    // the child in between. If the second lookup fails too, the file has no such child, and
    // nothing is stored for that key.
    const size_t mark = key.find("#c");
    if (key.size() >= 2 && mark != std::string::npos) {
        // Loading the parent file caches every child key it has.
        get(key.substr(0, mark));
        it = defs.find(key);
        return it == defs.end() ? nullptr : it->second.get();
    }
    std::unique_ptr<EntityDef> def = make_entity_def();
    if (!load_file(key, *def, 0)) def.reset();
    EntityDef* result = def.get();
    defs[key] = std::move(def);
    return result;
}

bool EntityDefCache::load_file(const std::string& path, EntityDef& out, int depth) {
    // Ends the recursion of a base file that names itself, directly or through others: depths 0 to
    // 8 are read, 9 fails.
    if (depth > kEntityDefMaxDepth) return false;
    std::vector<uint8_t> bytes;
    if (!wak || !wak->read(path, bytes)) return false;
    std::unique_ptr<XmlElement> root;
    try {
        root = parse_xml(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const std::exception&) {
        return false;
    }
    if (!root || root->name != "Entity") return false;
    return parse_entity_element(*this, *root, path, out, depth);
}

namespace {

void read_child_transform(const XmlElement& child, double& x, double& y) {
    for (const auto& sub : child.children) {
        if (sub->name != "_Transform") continue;  // the last one wins
        x = std::atof(sub->attr("position.x", "0").c_str());
        y = std::atof(sub->attr("position.y", "0").c_str());
    }
}

void merge_base(EntityDefCache& cache, const XmlElement& base, EntityDef& out, int depth) {
    // Components already in out belong to the element itself or to an earlier Base, and the
    // overrides must not touch them, so matching starts at this index.
    const size_t first_base_component = out.components.size();
    const std::string* file = base.find_attr("file");
    if (file) {
        EntityDef temp;
        // The result is not needed: a failed load leaves temp empty, so nothing is merged and the
        // overrides find no target.
        cache.load_file(*file, temp, depth + 1);
        if (base.attr("include_children", "") == "1")
            out.children.insert(out.children.end(), temp.children.begin(), temp.children.end());
        // The element's own attributes were read before its Base children, so a base name only
        // fills a gap. Tags add up instead: base "a" and own "b" give "a,b".
        if (out.name.empty()) out.name = temp.name;
        if (!temp.tags.empty()) out.tags = out.tags.empty() ? temp.tags : temp.tags + "," + out.tags;
        for (ComponentDef& c : temp.components) out.components.push_back(std::move(c));
    }
    // Override children: the k-th child of a type edits the k-th base component of that type.
    std::vector<bool> removed(out.components.size(), false);
    std::map<std::string, size_t> seen;
    for (const auto& over : base.children) {
        const size_t k = seen[over->name]++;
        size_t match = 0;
        size_t target = out.components.size();
        for (size_t i = first_base_component; i < out.components.size(); ++i) {
            if (out.components[i].type != over->name) continue;
            if (match++ == k) {
                target = i;
                break;
            }
        }
        if (target == out.components.size()) continue;  // a Base element cannot add components
        // A removal is only noted here, because erasing at once would upset the counting: with two
        // sprites and the first one gone, the override for the second would find no match.
        const std::string* remove = over->find_attr("_remove_from_base");
        if (remove && *remove == "1")
            removed[target] = true;
        else
            parse_component_element(out.components[target], *over);
    }
    // Closes the gaps in place and keeps the order. With the second of three removed, w stays at 1
    // while i reaches 2, so the third moves to place 1 and the resize cuts the tail.
    size_t w = first_base_component;
    for (size_t i = first_base_component; i < out.components.size(); ++i) {
        if (removed[i]) continue;
        if (w != i) out.components[w] = std::move(out.components[i]);
        ++w;
    }
    out.components.resize(w);
}

}  // namespace

bool parse_entity_element(EntityDefCache& cache, const XmlElement& element, const std::string& key, EntityDef& out,
                          int depth) {
    out.key = key;
    if (const std::string* name = element.find_attr("name")) out.name = *name;
    if (const std::string* tags = element.find_attr("tags")) out.tags = *tags;
    for (const auto& child : element.children) {
        const XmlElement& el = *child;
        if (el.name == "Base") {
            merge_base(cache, el, out, depth);
        } else if (el.name == "Entity") {
            ChildDef cd;
            // The index counts children already taken over from a base, which keep their own keys:
            // after two of those, the first nested Entity gets "#c2".
            cd.key = key + "#c" + std::to_string(out.children.size());
            cd.name = el.attr("name", "");
            read_child_transform(el, cd.x, cd.y);
            if (depth < kEntityDefMaxDepth) {
                std::unique_ptr<EntityDef> def = make_entity_def();
                parse_entity_element(cache, el, cd.key, *def, depth + 1);
                cache.defs.try_emplace(cd.key, std::move(def));  // an earlier parse of the same key stays
                out.children.push_back(std::move(cd));
            }
        } else if (el.name == "_Transform") {
            out.scale_x = std::atof(el.attr("scale.x", "1").c_str());
            out.scale_y = std::atof(el.attr("scale.y", "1").c_str());
        } else {
            ComponentDef comp;
            comp.type = el.name;
            flatten_xml_attributes(el, "", comp.attrs);
            out.components.push_back(std::move(comp));
        }
    }
    return true;
}

void flatten_xml_attributes(const XmlElement& element, const std::string& prefix,
                            std::map<std::string, std::string>& out) {
    // An attribute x of a sub-element Sub becomes "Sub.x". When two sub-elements share a name, the
    // first one keeps the key.
    for (const auto& [name, value] : element.attributes) out.try_emplace(prefix + name, value);
    for (const auto& child : element.children) {
        if (child->name == "jump_trajectories") {
            std::string text;
            for (const auto& jt : child->children) {
                if (jt->name != "JumpTrajectory") continue;
                text += jt->attr("x", "0") + "," + jt->attr("y", "0") + "," + jt->attr("lob", "1") + ";";
            }
            out.try_emplace(prefix + "jump_trajectories", std::move(text));
        } else {
            flatten_xml_attributes(*child, prefix + child->name + ".", out);
        }
    }
}

void parse_component_element(ComponentDef& def, const XmlElement& element) {
    // Flattening does not overwrite, so writing straight into def.attrs would let the base value
    // win over the override. Keys that the override does not name keep their base value.
    std::map<std::string, std::string> flat;
    flatten_xml_attributes(element, "", flat);
    for (auto& [k, v] : flat) def.attrs[k] = std::move(v);
}

std::string component_def_value(const ComponentDef& def, const char* key, const char* default_text) {
    auto it = def.attrs.find(key);
    // The default stands in for a missing key only; a key with empty text returns the empty text.
    return it == def.attrs.end() ? std::string(default_text) : it->second;
}

float component_def_float(const ComponentDef* def, const char* key, float default_value) {
    if (!def) return default_value;
    auto it = def->attrs.find(key);
    if (it == def->attrs.end()) return default_value;
    return static_cast<float>(std::atof(it->second.c_str()));
}

void set_float_attribute(std::map<std::string, std::string>& attrs, const char* key, float value) {
    auto it = attrs.find(key);
    // Compared as floats, so an existing "0.50" stays as written for 0.5.
    if (it != attrs.end() && !it->second.empty() && std::strtof(it->second.c_str(), nullptr) == value) return;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", static_cast<double>(value));
    attrs[key] = buf;
}

bool lacks_sprite_replace(ComponentDefConstIter first, ComponentDefConstIter last) {
    return std::none_of(first, last, [](const ComponentDef& c) { return c.type == "SpriteReplace"; });
}

bool lacks_item_background_sprite(ComponentDefConstIter first, ComponentDefConstIter last) {
    static constexpr std::string_view kItemBackground = "data/ui_gfx/inventory/item_bg_";
    for (auto it = first; it != last; ++it) {
        if (it->type != "SpriteComponent" && it->type != "SpriteReplace") continue;
        auto f = it->attrs.find("image_file");
        if (f == it->attrs.end()) continue;
        if (f->second.size() >= 30 && std::string_view(f->second).substr(0, kItemBackground.size()) == kItemBackground)
            return false;
    }
    return true;
}

ComponentDefIter drop_physics_shape_defs(ComponentDefIter first, ComponentDefIter last) {
    // The vector keeps its size: the caller must erase from the returned iterator to last, as the
    // entries left there have unspecified contents.
    return std::remove_if(first, last, [](const ComponentDef& c) {
        return c.type == "PhysicsImageShapeComponent" || c.type == "PhysicsJoint2Component";
    });
}

}  // namespace kr
