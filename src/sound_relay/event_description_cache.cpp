/*
 * Answers from a map and asks FMOD only for paths not yet in it.
 */
#include "sound_relay/event_description_cache.h"

namespace kr {

fmod::EventDescription* EventDescriptionCache::get(const std::string& path) {
    auto it = descriptions_.find(path);
    if (it != descriptions_.end()) return it->second;
    fmod::EventDescription* description = nullptr;
    // Failure is stored as null, so callers need only a null test.
    if (api_.system_get_event(system_, path.c_str(), &description) != fmod::kOk) description = nullptr;
    descriptions_.emplace(path, description);
    return description;
}

}  // namespace kr
