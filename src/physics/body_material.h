#pragma once
// What a rigid body takes from the material it is made of, kept per body
// index: its material, the explosion it makes on a hard contact, the splash of
// another material, the sound of its impacts, the damage its owner takes per
// unit of impact speed, and which body a part of a jointed entity stands for.
// apply_body_material fills the material's entries once, when a body gets its
// material; a maker of a body erases the old entries of the index first.
#include <map>
#include <string>

namespace kr {

struct MaterialDef;
class MaterialTable;
class RigidBodyTable;

// The explosion a body makes when it hits something hard enough.
struct CollisionExplosionSettings {
    double power = 0;
    double radius_min = 5;
    double radius_max = 150;
    double velocity_min = 0;
    double probability = 0;
    std::map<std::string, std::string> overrides;  // "config_explosion.<field>" -> text
};

struct CollisionSplash {
    double power = 0;
    int material = -1;
    int pixels = 0;
};

struct BodyImpactSound {
    std::string event;
    float size_multiplier = 1;
    float weight = 0;  // pixels / 100
    bool soft = false;
    int last_frame = -100;  // the frame its impact sound last played
};

struct BodyTables {
    std::map<int, int> materials;  // body -> material index
    std::map<int, CollisionExplosionSettings> collision_explosions;
    std::map<int, CollisionSplash> collision_splashes;
    std::map<int, BodyImpactSound> impact_sounds;
    std::map<int, double> damage_multipliers;  // owner damage per px/s of impact speed
    std::map<int, int> part_main_body;         // a part's body -> the main body of its entity

    // The body index leaves every table.
    void forget(int body);
    // The material setting of the body, -1 without one.
    int material_of(int body) const;
};

// The material of a body: its entry in the table, else the material + 1 its slot keeps (ex5.z) rounded, less 1.
int body_material_of(const BodyTables& t, int body, float slot_material_plus_one);

// Gives `body` the behaviour of `material` (null: none) over its pixel count.
// The sleep conversion goes to the table's attached physics system.
void apply_body_material(BodyTables& t, RigidBodyTable& table, const MaterialTable& materials, int body,
                         const MaterialDef* material, int pixels);

}  // namespace kr
