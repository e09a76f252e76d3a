/*
 * Answers lookups in a shot's cast state, with a fallback for names that were never set, and
 * counts projectile entries over a whole tree of shots. The lookups see only the shot itself,
 * while the count follows each trigger's payload.
 */
#include "spells/shot.h"

namespace kr {

double Shot::number(const std::string& name, double fallback) const {
    auto it = numbers.find(name);
    return it == numbers.end() ? fallback : it->second;
}

std::string Shot::text(const std::string& name) const {
    auto it = texts.find(name);
    return it == texts.end() ? std::string() : it->second;
}

int count_shot_projectiles(const Shot& shot) {
    int total = 0;
    // A list of shots still to visit replaces recursion. Two entries, one with a payload of three,
    // count as 5.
    std::vector<const Shot*> open{&shot};
    while (!open.empty()) {
        const Shot* s = open.back();
        open.pop_back();
        total += int(s->projectiles.size());
        for (const ShotProjectile& p : s->projectiles)
            for (const ShotTrigger& t : p.triggers)
                if (t.payload) open.push_back(t.payload.get());
    }
    return total;
}

}  // namespace kr
