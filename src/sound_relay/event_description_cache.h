#pragma once
// Event descriptions by path, asked of the library once per path (a path that
// was not found is remembered as not found).

#include <map>
#include <string>

#include "sound_relay/fmod_studio_api.h"

namespace kr {

class EventDescriptionCache {
public:
    EventDescriptionCache(const FmodStudioApi& api, fmod::System* system) : api_(api), system_(system) {}

    fmod::EventDescription* get(const std::string& path);

private:
    const FmodStudioApi& api_;
    fmod::System* system_;
    std::map<std::string, fmod::EventDescription*, std::less<>> descriptions_;
};

}  // namespace kr
