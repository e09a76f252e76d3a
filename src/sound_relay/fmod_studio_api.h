#pragma once
// The FMOD Studio entry points the audio host uses, resolved by name from the
// game's studio library.

#include <string>

#include "platform/dynamic_library.h"
#include "sound_relay/fmod_studio_types.h"

namespace kr {

// The file names of the two libraries in the game folder.
inline constexpr const char* kFmodCoreLibrary = "libfmod.so";
inline constexpr const char* kFmodStudioLibrary = "libfmodstudio.so";

struct FmodStudioApi {
    fmod::SystemCreateFn system_create = nullptr;
    fmod::SystemInitializeFn system_initialize = nullptr;
    fmod::SystemUpdateFn system_update = nullptr;
    fmod::SystemReleaseFn system_release = nullptr;
    fmod::SystemLoadBankFileFn system_load_bank_file = nullptr;
    fmod::SystemGetEventFn system_get_event = nullptr;
    fmod::SystemSetListenerAttributesFn system_set_listener_attributes = nullptr;
    fmod::DescriptionCreateInstanceFn description_create_instance = nullptr;
    fmod::InstanceStartFn instance_start = nullptr;
    fmod::InstanceReleaseFn instance_release = nullptr;
    fmod::InstanceStopFn instance_stop = nullptr;
    fmod::InstanceSet3DAttributesFn instance_set_3d_attributes = nullptr;
    fmod::InstanceSetParameterByNameFn instance_set_parameter_by_name = nullptr;
    fmod::InstanceGetPlaybackStateFn instance_get_playback_state = nullptr;
    fmod::InstanceSetVolumeFn instance_set_volume = nullptr;
    fmod::BankGetEventCountFn bank_get_event_count = nullptr;
    fmod::BankGetEventListFn bank_get_event_list = nullptr;
    fmod::DescriptionGetPathFn description_get_path = nullptr;

    // Only for the description file; each may stay null.
    fmod::DescriptionGetParameterDescriptionCountFn description_get_parameter_count = nullptr;
    fmod::DescriptionGetParameterDescriptionByIndexFn description_get_parameter_by_index = nullptr;
    fmod::DescriptionGetParameterLabelByIndexFn description_get_parameter_label = nullptr;
};

// Resolves the 18 required entry points in their fixed order; returns the name
// of the first one missing, empty when all are there.
std::string resolve_fmod_studio_api(const DynamicLibrary& studio, FmodStudioApi& api);
// Resolves the three optional description entry points.
void resolve_fmod_describe_api(const DynamicLibrary& studio, FmodStudioApi& api);

}  // namespace kr
