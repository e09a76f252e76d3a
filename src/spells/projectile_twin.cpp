/*
 * Keeps the twin records in order and finds one by entity through a map that is rebuilt on demand:
 * each append or removal moves the generation, and the next lookup that sees the change indexes
 * the records again.
 */
#include "spells/projectile_twin.h"

#include <algorithm>
#include <utility>

#include "spells/area_effects.h"

namespace kr {

void TwinList::append(ProjectileTwin twin) {
    records.push_back(std::move(twin));
    ++generation;
}

bool TwinList::remove_finished() {
    // This pass comes first because erase_if destroys the records whose entity ids it reads.
    for (const ProjectileTwin& t : records)
        if (t.finished) forget_area_hit_marks(t.entity);
    if (std::erase_if(records, [](const ProjectileTwin& t) { return t.finished; }) == 0) return false;
    ++generation;
    return true;
}

void TwinList::erase(size_t position) {
    if (position >= records.size()) return;
    forget_area_hit_marks(records[position].entity);
    records.erase(records.begin() + std::ptrdiff_t(position));
    ++generation;
}

// The pointer leads into records, so a later append or removal can leave it dangling.
ProjectileTwin* TwinList::find_twin_of_entity(int entity) {
    if (index_generation_ != generation) {
        index_.clear();
        for (size_t i = 0; i < records.size(); ++i) index_.emplace(records[i].entity, i);  // the first one wins
        index_generation_ = generation;
    }
    const auto it = index_.find(entity);
    if (it == index_.end() || it->second >= records.size()) return nullptr;
    ProjectileTwin& t = records[it->second];
    return t.finished ? nullptr : &t;
}

}  // namespace kr
