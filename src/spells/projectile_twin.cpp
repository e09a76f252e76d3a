#include "spells/projectile_twin.h"

#include <algorithm>
#include <utility>

namespace kr {

void TwinList::append(ProjectileTwin twin) {
    records.push_back(std::move(twin));
    ++generation;
}

bool TwinList::remove_finished() {
    if (std::erase_if(records, [](const ProjectileTwin& t) { return t.finished; }) == 0) return false;
    ++generation;
    return true;
}

void TwinList::erase(size_t position) {
    if (position >= records.size()) return;
    records.erase(records.begin() + std::ptrdiff_t(position));
    ++generation;
}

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
