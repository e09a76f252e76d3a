/*
 * Declares just enough of the FMOD Studio C interface to call it through pointers found at run
 * time, without its headers. Handles travel only as pointers, calls report through a Result, and
 * values come back through out parameters. Nothing but these declarations ties the code to the
 * library, so sizes, field order and argument types have to match it exactly.
 */
#pragma once
// Our declarations of the parts of FMOD Studio's published C interface that the
// audio host calls: opaque handles, the records it passes, and the function
// types it resolves by name. Plain C layout, as the library expects.

#include <cstdint>

namespace kr::fmod {

using Result = int;
using Bool = int;

// Left incomplete on purpose of use: the library creates and owns the objects, and code here can
// only pass their pointers on.
struct System;
struct Bank;
struct EventDescription;
struct EventInstance;

struct Vector {
    float x, y, z;
};

// Four vectors of 12 bytes, 48 in all, passed by pointer; swapping two would still compile but
// turn or move the sound.
struct Attributes3d {
    Vector position;
    Vector velocity;
    Vector forward;
    Vector up;
};

// One 64-bit identifier in two halves; both are needed to name a parameter.
struct ParameterId {
    std::uint32_t data1;
    std::uint32_t data2;
};

// 16 bytes without padding: 4 + 2 + 2 + 8.
struct Guid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};

// The library writes this whole record into the caller's memory, so a field left out here would
// let it write past the end. The guid must stay even if nobody reads it.
struct ParameterDescription {
    const char* name;
    ParameterId id;
    float minimum;
    float maximum;
    float defaultvalue;
    int type;
    std::uint32_t flags;
    Guid guid;
};

// The version word of the interface these declarations follow (2.01.05).
inline constexpr unsigned kHeaderVersion = 0x00020105;
// Any other Result is an error.
inline constexpr Result kOk = 0;
// Only kPlaybackStopped ends an instance in the relay; one that is fading out reports another
// state until it has finished.
inline constexpr int kPlaybackPlaying = 0;
inline constexpr int kPlaybackStopped = 2;
inline constexpr int kStopAllowFadeout = 0;
inline constexpr int kStopImmediate = 1;
// A single bit of ParameterDescription::flags, to be tested with a mask because other bits may be
// set beside it.
inline constexpr std::uint32_t kParameterLabeled = 32;

using SystemCreateFn = Result (*)(System** system, unsigned header_version);
using SystemInitializeFn = Result (*)(System* system, int max_channels, unsigned studio_flags, unsigned core_flags,
                                      void* extra_driver_data);
using SystemUpdateFn = Result (*)(System* system);
using SystemReleaseFn = Result (*)(System* system);
using SystemLoadBankFileFn = Result (*)(System* system, const char* filename, unsigned flags, Bank** bank);
using SystemGetEventFn = Result (*)(System* system, const char* path, EventDescription** description);
using SystemSetListenerAttributesFn = Result (*)(System* system, int listener, const Attributes3d* attributes,
                                                 const Vector* attenuation_position);
using DescriptionCreateInstanceFn = Result (*)(EventDescription* description, EventInstance** instance);
using InstanceStartFn = Result (*)(EventInstance* instance);
using InstanceReleaseFn = Result (*)(EventInstance* instance);
using InstanceStopFn = Result (*)(EventInstance* instance, int mode);
using InstanceSet3DAttributesFn = Result (*)(EventInstance* instance, const Attributes3d* attributes);
using InstanceSetParameterByNameFn = Result (*)(EventInstance* instance, const char* name, float value,
                                                Bool ignore_seek_speed);
using InstanceGetPlaybackStateFn = Result (*)(EventInstance* instance, int* state);
using InstanceSetVolumeFn = Result (*)(EventInstance* instance, float volume);
using BankGetEventCountFn = Result (*)(Bank* bank, int* count);
using BankGetEventListFn = Result (*)(Bank* bank, EventDescription** array, int capacity, int* count);
using DescriptionGetPathFn = Result (*)(EventDescription* description, char* path, int size, int* retrieved);
using DescriptionGetParameterDescriptionCountFn = Result (*)(EventDescription* description, int* count);
using DescriptionGetParameterDescriptionByIndexFn = Result (*)(EventDescription* description, int index,
                                                               ParameterDescription* parameter);
using DescriptionGetParameterLabelByIndexFn = Result (*)(EventDescription* description, int index, int label_index,
                                                         char* label, int size, int* retrieved);

}  // namespace kr::fmod
