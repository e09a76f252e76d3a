#pragma once
// Parsed entity XML files: components as flattened attribute texts, child
// entities, and the base files they pull in, cached by path.
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// ComponentDef: one component of a definition (type = the XML element name,
// attrs = flattened attribute key -> value text); shared with the Lua host's
// recorded spawns.
#include "lua/component_def.h"

namespace kr {

class Wak;
struct XmlElement;

// One nested Entity element of a definition.
struct ChildDef {
    std::string key;   // parent key + "#c" + index among the parent's children
    std::string name;  // the child's name attribute
    double x = 0;      // position.x / position.y of its _Transform
    double y = 0;
};

struct EntityDef {
    std::string key;
    std::string name;
    std::string tags;  // comma-separated, base tags first
    std::vector<ComponentDef> components;
    std::vector<ChildDef> children;
    double scale_x = 1.0;
    double scale_y = 1.0;

    std::vector<const ComponentDef*> components_of_type(const char* type) const;
    // The event_root of each enabled AudioComponent that has one, in component order.
    std::vector<std::string> audio_event_roots() const;
    const ComponentDef* first_component(const char* type) const;
    // Root offset of the first PhysicsBody2Component plus the offset of its
    // root image shape; false without a PhysicsBody2Component.
    bool physics_body_offsets(double& x, double& y) const;
    // What the GPU spawner adds to a body's spawn position; false without a PhysicsBody2Component.
    bool body_spawn_offset(double spawn_x, double spawn_y, double& dx, double& dy) const;
};

std::unique_ptr<EntityDef> make_entity_def();

// Nesting of base files and child entities together is cut beyond this depth.
constexpr int kEntityDefMaxDepth = 8;

class EntityDefCache {
public:
    explicit EntityDefCache(const Wak* wak) : wak(wak) {}

    // The definition of an entity file or child key; null when it cannot be
    // loaded. A failed file is remembered and never read again.
    EntityDef* get(const std::string& key);
    bool load_file(const std::string& path, EntityDef& out, int depth);

    const Wak* wak;
    std::unordered_map<std::string, std::unique_ptr<EntityDef>> defs;
};

bool parse_entity_element(EntityDefCache& cache, const XmlElement& element, const std::string& key, EntityDef& out,
                          int depth);
// Attributes as prefix + name (first value wins), sub-elements recursively as
// prefix + element name + "."; "jump_trajectories" becomes one "x,y,lob;" text.
void flatten_xml_attributes(const XmlElement& element, const std::string& prefix,
                            std::map<std::string, std::string>& out);
// Merges an override element's flattened attributes into a component.
void parse_component_element(ComponentDef& def, const XmlElement& element);

std::string component_def_value(const ComponentDef& def, const char* key, const char* default_text);
float component_def_float(const ComponentDef* def, const char* key, float default_value);
// Leaves an existing non-empty entry alone when it already reads as the value; else writes "%f".
void set_float_attribute(std::map<std::string, std::string>& attrs, const char* key, float value);

using ComponentDefIter = std::vector<ComponentDef>::iterator;
using ComponentDefConstIter = std::vector<ComponentDef>::const_iterator;

bool lacks_sprite_replace(ComponentDefConstIter first, ComponentDefConstIter last);
// False when a SpriteComponent or SpriteReplace shows an inventory item background.
bool lacks_item_background_sprite(ComponentDefConstIter first, ComponentDefConstIter last);
// Removes PhysicsImageShapeComponent and PhysicsJoint2Component entries, keeping
// the order of the rest; returns the new end.
ComponentDefIter drop_physics_shape_defs(ComponentDefIter first, ComponentDefIter last);

}  // namespace kr
