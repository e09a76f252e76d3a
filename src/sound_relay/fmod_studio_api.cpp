/*
 * Fills the FmodStudioApi table with function pointers looked up by name in the loaded library.
 * The required entry points stop at the first missing name, which becomes the error text; the
 * optional ones are tried one after another and their results ignored.
 */
#include "sound_relay/fmod_studio_api.h"

namespace kr {

namespace {

// The cast takes its type from the slot, and nothing checks it against the library: a wrong
// signature in fmod_studio_types.h would show only when called. A missing symbol leaves the slot
// null.
template <typename Fn>
bool resolve(const DynamicLibrary& lib, const char* name, Fn& slot) {
    slot = reinterpret_cast<Fn>(lib.symbol(name));
    return slot != nullptr;
}

}  // namespace

// On failure the slots before the missing one are already filled and the later ones untouched, so
// the table is usable only when the result is empty. KR_RESOLVE returns from this function itself.
std::string resolve_fmod_studio_api(const DynamicLibrary& lib, FmodStudioApi& api) {
#define KR_RESOLVE(name, slot) \
    if (!resolve(lib, name, api.slot)) return name
    KR_RESOLVE("FMOD_Studio_System_Create", system_create);
    KR_RESOLVE("FMOD_Studio_System_Initialize", system_initialize);
    KR_RESOLVE("FMOD_Studio_System_Update", system_update);
    KR_RESOLVE("FMOD_Studio_System_Release", system_release);
    KR_RESOLVE("FMOD_Studio_System_LoadBankFile", system_load_bank_file);
    KR_RESOLVE("FMOD_Studio_System_GetEvent", system_get_event);
    KR_RESOLVE("FMOD_Studio_System_SetListenerAttributes", system_set_listener_attributes);
    KR_RESOLVE("FMOD_Studio_EventDescription_CreateInstance", description_create_instance);
    KR_RESOLVE("FMOD_Studio_EventInstance_Start", instance_start);
    KR_RESOLVE("FMOD_Studio_EventInstance_Release", instance_release);
    KR_RESOLVE("FMOD_Studio_EventInstance_Stop", instance_stop);
    KR_RESOLVE("FMOD_Studio_EventInstance_Set3DAttributes", instance_set_3d_attributes);
    KR_RESOLVE("FMOD_Studio_EventInstance_SetParameterByName", instance_set_parameter_by_name);
    KR_RESOLVE("FMOD_Studio_EventInstance_GetPlaybackState", instance_get_playback_state);
    KR_RESOLVE("FMOD_Studio_EventInstance_SetVolume", instance_set_volume);
    KR_RESOLVE("FMOD_Studio_Bank_GetEventCount", bank_get_event_count);
    KR_RESOLVE("FMOD_Studio_Bank_GetEventList", bank_get_event_list);
    KR_RESOLVE("FMOD_Studio_EventDescription_GetPath", description_get_path);
#undef KR_RESOLVE
    return {};
}

// Callers must test these slots for null before use.
void resolve_fmod_describe_api(const DynamicLibrary& lib, FmodStudioApi& api) {
    resolve(lib, "FMOD_Studio_EventDescription_GetParameterDescriptionCount", api.description_get_parameter_count);
    resolve(lib, "FMOD_Studio_EventDescription_GetParameterDescriptionByIndex", api.description_get_parameter_by_index);
    resolve(lib, "FMOD_Studio_EventDescription_GetParameterLabelByIndex", api.description_get_parameter_label);
}

}  // namespace kr
