// A stand-in for the FMOD Studio library: the entry points the audio host
// resolves, over banks of our own text format. It makes no sound. Instances
// play for their event's duration in real time and then read as stopped; every
// call is traced with its arguments and results (see standin_trace.h).

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "sound_relay/fmod_studio_types.h"
#include "standin_bank.h"
#include "standin_trace.h"

using namespace kr::fmod;
using kr::standin::BankDef;
using kr::standin::EventDef;
using Clock = std::chrono::steady_clock;

namespace {

constexpr Result kErrInvalidParam = 31;
// Returned when an instance handle is not in the table. Instance calls test the handle first, so a
// bad handle wins over a null argument.
constexpr Result kErrInvalidHandle = 30;
constexpr Result kErrNotFound = 74;
constexpr Result kErrFileBad = 13;
constexpr Result kErrTruncated = 68;
constexpr Result kErrUninitialized = 75;

// One created event. started and stopped decide what playback_state reports; released only marks
// the entry for removal, which FMOD_Studio_System_Update carries out once the instance reads as
// stopped.
struct Instance {
    EventDescription* description = nullptr;
    bool started = false;
    bool stopped = false;
    bool released = false;
    // Has meaning only while started is true; every Start overwrites it.
    Clock::time_point start_time;
};

// Declared apart from its definition to carry the format attribute, which lets the compiler check
// the arguments against the format string.
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void trace(const char* format, ...) {
    // A longer line is cut to 2047 characters by vsnprintf, which still terminates it.
    char line[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    kr_standin_trace(line);
}

// Passing a null pointer for %s is undefined in printf, so null text is spelled out before it
// reaches trace.
const char* text_or_null(const char* s) { return s != nullptr ? s : "(null)"; }

}  // namespace

namespace kr::fmod {

// Points into the events of the Bank that holds this description, so it is valid only while that
// vector is neither resized nor destroyed.
struct EventDescription {
    const EventDef* def;
};

// descriptions[i] belongs to def.events[i]. Each sits behind a unique_ptr, so the address handed
// to the caller stays the same while the vector grows.
struct Bank {
    BankDef def;
    std::vector<std::unique_ptr<EventDescription>> descriptions;
};

// Owns the loaded banks and the instances. Deleting it ends the life of each Bank and
// EventDescription pointer the caller was given.
struct System {
    bool initialised = false;
    std::vector<std::unique_ptr<Bank>> banks;
    std::map<std::uintptr_t, Instance> instances;
    // Starts at 1 so that a null handle, which converts to 0, finds no instance. A number is not
    // reused within one System, even after its instance is erased.
    std::uintptr_t next_instance = 1;

    // Converts the handle back to its number and looks that up, without dereferencing it. The
    // result stays valid until the entry is erased, because map nodes do not move when others are
    // added.
    Instance* find(EventInstance* handle) {
        auto it = instances.find(reinterpret_cast<std::uintptr_t>(handle));
        return it != instances.end() ? &it->second : nullptr;
    }
};

}  // namespace kr::fmod

namespace {

// Instances of the one system; a handle is an instance number, so a stale handle
// is recognised instead of touching freed memory.
System* the_system = nullptr;

Instance* find_instance(EventInstance* handle) { return the_system != nullptr ? the_system->find(handle) : nullptr; }

std::uintptr_t number(EventInstance* handle) { return reinterpret_cast<std::uintptr_t>(handle); }

// Works out the state from the clock when asked; no timer runs. An event of 0.25 seconds reads as
// playing 0.2 seconds after Start and as stopped from 0.25 on.
int playback_state(Instance& i) {
    if (!i.started || i.stopped) return kPlaybackStopped;
    double seconds = i.description->def->seconds;
    // The check for seconds >= 0 keeps loops, stored as -1, from ending by time; they play until
    // Stop. A duration of 0 has already run out at the first query.
    if (seconds >= 0 && std::chrono::duration<double>(Clock::now() - i.start_time).count() >= seconds) {
        // The end is remembered in the instance, so later queries skip the clock until Start
        // clears the flag.
        i.stopped = true;
        return kPlaybackStopped;
    }
    return kPlaybackPlaying;
}

// Shared bounds check for the calls that take a parameter index. A null description, a negative
// index and one past the end all give null; the sign is tested before the cast, which would turn
// -1 into a huge number.
const kr::standin::ParameterDef* parameter(EventDescription* d, int index) {
    if (d == nullptr || index < 0 || static_cast<std::size_t>(index) >= d->def->parameters.size()) return nullptr;
    return &d->def->parameters[static_cast<std::size_t>(index)];
}

const char* path_of(EventDescription* d) { return d != nullptr ? d->def->path.c_str() : "(null)"; }

}  // namespace

// C linkage keeps the plain function name as the symbol, and default visibility exports it even
// when the build hides symbols, so it can be looked up by name.
#define KR_EXPORT extern "C" __attribute__((visibility("default")))

KR_EXPORT Result FMOD_Studio_System_Create(System** system, unsigned header_version) {
    Result r = kOk;
    // One System exists at a time: a second Create fails until Release has cleared the_system. On
    // failure the caller's pointer is left untouched.
    if (system == nullptr || the_system != nullptr) {
        r = kErrInvalidParam;
    } else {
        the_system = new System;
        *system = the_system;
    }
    trace("FMOD_Studio_System_Create %u -> %d", header_version, r);
    return r;
}

KR_EXPORT Result FMOD_Studio_System_Initialize(System* system, int max_channels, unsigned studio_flags,
                                               unsigned core_flags, void* extra_driver_data) {
    // The null test is needed beside the comparison, because before Create the_system is null as
    // well and a null argument would match it.
    Result r = system == the_system && system != nullptr && max_channels > 0 ? kOk : kErrInvalidParam;
    if (r == kOk) system->initialised = true;
    trace("FMOD_Studio_System_Initialize %d %u %u %s -> %d", max_channels, studio_flags, core_flags,
          extra_driver_data != nullptr ? "data" : "null", r);
    return r;
}

KR_EXPORT Result FMOD_Studio_System_Update(System* system) {
    Result r = system == the_system && system != nullptr ? kOk : kErrInvalidHandle;
    if (r == kOk) {
        // Sweeps out instances that are both released and stopped, which makes their handles
        // unknown from here on. A released instance still playing keeps its handle, and a released
        // loop stays until it is stopped.
        for (auto it = system->instances.begin(); it != system->instances.end();) {
            if (it->second.released && playback_state(it->second) == kPlaybackStopped)
                it = system->instances.erase(it);
            else
                ++it;
        }
    }
    trace("FMOD_Studio_System_Update -> %d", r);
    return r;
}

KR_EXPORT Result FMOD_Studio_System_Release(System* system) {
    Result r = system == the_system && system != nullptr ? kOk : kErrInvalidHandle;
    if (r == kOk) {
        // Takes the banks, descriptions and instances with it. Clearing the pointer afterwards
        // makes instance calls return kErrInvalidHandle and allows a new Create.
        delete the_system;
        the_system = nullptr;
    }
    trace("FMOD_Studio_System_Release -> %d", r);
    return r;
}

KR_EXPORT Result FMOD_Studio_System_LoadBankFile(System* system, const char* filename, unsigned flags, Bank** bank) {
    Result r = kOk;
    if (system != the_system || system == nullptr || filename == nullptr || bank == nullptr) {
        r = kErrInvalidParam;
    } else if (!system->initialised) {
        // Loading is the call that insists on Initialize; the arguments are checked before this,
        // and the file is not opened until both checks pass.
        r = kErrUninitialized;
    } else if (std::optional<BankDef> def = kr::standin::read_bank_file(filename)) {
        auto b = std::make_unique<Bank>();
        // The definition is moved to its final place before the descriptions are made, since they
        // keep pointers to its events. Making them first would leave them pointing into the local
        // def.
        b->def = std::move(*def);
        for (const EventDef& e : b->def.events) b->descriptions.push_back(std::make_unique<EventDescription>(&e));
        *bank = b.get();
        // b is empty after this move, so the caller's pointer has to be taken before it. The Bank
        // itself stays at the same address.
        system->banks.push_back(std::move(b));
    } else {
        r = kErrFileBad;
    }
    trace("FMOD_Studio_System_LoadBankFile %s %u -> %d", text_or_null(filename), flags, r);
    return r;
}

KR_EXPORT Result FMOD_Studio_System_GetEvent(System* system, const char* path, EventDescription** description) {
    // Assumes failure until a path matches, so a system with no banks also gives kErrNotFound.
    Result r = kErrNotFound;
    if (system != the_system || system == nullptr || path == nullptr || description == nullptr) {
        r = kErrInvalidParam;
    } else {
        for (auto& bank : system->banks)
            for (auto& d : bank->descriptions)
                if (r != kOk && d->def->path == path) {
                    *description = d.get();
                    r = kOk;
                }
    }
    trace("FMOD_Studio_System_GetEvent %s -> %d", text_or_null(path), r);
    return r;
}

KR_EXPORT Result FMOD_Studio_System_SetListenerAttributes(System* system, int listener, const Attributes3d* a,
                                                          const Vector* at) {
    // Listener 0 is the one index accepted. The attributes are not stored; they appear in the
    // trace line and nowhere else.
    Result r = system == the_system && system != nullptr && a != nullptr && listener == 0 ? kOk : kErrInvalidParam;
    // The full trace line reads through a, so a null one gets its own shorter line and returns
    // early.
    if (a == nullptr) {
        trace("FMOD_Studio_System_SetListenerAttributes %d (null) -> %d", listener, r);
        return r;
    }
    // A missing position prints "(null)" followed by three zeros, so the line has the same number
    // of values either way and a null differs from a real 0 0 0.
    trace("FMOD_Studio_System_SetListenerAttributes %d %g %g %g %g %g %g %g %g %g %g %g %g at %s%g %g %g -> %d",
          listener, a->position.x, a->position.y, a->position.z, a->velocity.x, a->velocity.y, a->velocity.z,
          a->forward.x, a->forward.y, a->forward.z, a->up.x, a->up.y, a->up.z, at != nullptr ? "" : "(null) ",
          at != nullptr ? at->x : 0.0f, at != nullptr ? at->y : 0.0f, at != nullptr ? at->z : 0.0f, r);
    return r;
}

KR_EXPORT Result FMOD_Studio_EventDescription_CreateInstance(EventDescription* description, EventInstance** instance) {
    Result r = kOk;
    // Stays 0 on failure, so the trace shows #0, a number no instance has.
    std::uintptr_t n = 0;
    if (the_system == nullptr || description == nullptr || instance == nullptr) {
        r = kErrInvalidParam;
    } else {
        n = the_system->next_instance++;
        // Indexing the map creates the entry with its defaults: neither started, stopped nor
        // released. It therefore reads as stopped until Start is called.
        the_system->instances[n].description = description;
        *instance = reinterpret_cast<EventInstance*>(n);
    }
    trace("FMOD_Studio_EventDescription_CreateInstance %s -> %d #%zu", path_of(description), r,
          static_cast<std::size_t>(n));
    return r;
}

KR_EXPORT Result FMOD_Studio_EventInstance_Start(EventInstance* instance) {
    Instance* i = find_instance(instance);
    if (i != nullptr) {
        // Start also works as a restart: it clears stopped and takes a new start time, so a
        // finished event plays its full duration again.
        i->started = true;
        i->stopped = false;
        i->start_time = Clock::now();
    }
    Result r = i != nullptr ? kOk : kErrInvalidHandle;
    trace("FMOD_Studio_EventInstance_Start #%zu -> %d", static_cast<std::size_t>(number(instance)), r);
    return r;
}

KR_EXPORT Result FMOD_Studio_EventInstance_Release(EventInstance* instance) {
    Instance* i = find_instance(instance);
    // Only sets the mark. The handle keeps working, for Start and Stop too, until an Update finds
    // the instance stopped and erases it.
    if (i != nullptr) i->released = true;
    Result r = i != nullptr ? kOk : kErrInvalidHandle;
    trace("FMOD_Studio_EventInstance_Release #%zu -> %d", static_cast<std::size_t>(number(instance)), r);
    return r;
}

KR_EXPORT Result FMOD_Studio_EventInstance_Stop(EventInstance* instance, int mode) {
    Instance* i = find_instance(instance);
    // Takes effect at once whatever the mode, which is only traced. Stopping an instance that was
    // never started is accepted and changes nothing a query can see.
    if (i != nullptr) i->stopped = true;
    Result r = i != nullptr ? kOk : kErrInvalidHandle;
    trace("FMOD_Studio_EventInstance_Stop #%zu %d -> %d", static_cast<std::size_t>(number(instance)), mode, r);
    return r;
}

KR_EXPORT Result FMOD_Studio_EventInstance_Set3DAttributes(EventInstance* instance, const Attributes3d* a) {
    Instance* i = find_instance(instance);
    // The handle is judged before the attributes, so an unknown instance with null attributes
    // gives kErrInvalidHandle.
    Result r = i == nullptr ? kErrInvalidHandle : a == nullptr ? kErrInvalidParam : kOk;
    if (a == nullptr) {
        trace("FMOD_Studio_EventInstance_Set3DAttributes #%zu (null) -> %d", static_cast<std::size_t>(number(instance)),
              r);
        return r;
    }
    trace("FMOD_Studio_EventInstance_Set3DAttributes #%zu %g %g %g %g %g %g %g %g %g %g %g %g -> %d",
          static_cast<std::size_t>(number(instance)), a->position.x, a->position.y, a->position.z, a->velocity.x,
          a->velocity.y, a->velocity.z, a->forward.x, a->forward.y, a->forward.z, a->up.x, a->up.y, a->up.z, r);
    return r;
}

KR_EXPORT Result FMOD_Studio_EventInstance_SetParameterByName(EventInstance* instance, const char* name, float value,
                                                              Bool ignore_seek_speed) {
    Instance* i = find_instance(instance);
    // With a good handle and a name the result starts as kErrNotFound, and the loop below turns it
    // into kOk if the event declares that parameter.
    Result r = i == nullptr ? kErrInvalidHandle : name == nullptr ? kErrInvalidParam : kErrNotFound;
    if (i != nullptr && name != nullptr)
        for (const auto& p : i->description->def->parameters)
            if (p.name == name) r = kOk;
    trace("FMOD_Studio_EventInstance_SetParameterByName #%zu %s %g %d -> %d",
          static_cast<std::size_t>(number(instance)), text_or_null(name), value, ignore_seek_speed, r);
    return r;
}

KR_EXPORT Result FMOD_Studio_EventInstance_GetPlaybackState(EventInstance* instance, int* state) {
    Instance* i = find_instance(instance);
    Result r = i == nullptr ? kErrInvalidHandle : state == nullptr ? kErrInvalidParam : kOk;
    // Asking can itself change the instance, because playback_state marks it stopped when its time
    // has run out.
    if (r == kOk) *state = playback_state(*i);
    // state is read back only on success; otherwise it may be null or unset, and -1 is traced
    // instead.
    trace("FMOD_Studio_EventInstance_GetPlaybackState #%zu -> %d %d", static_cast<std::size_t>(number(instance)), r,
          r == kOk ? *state : -1);
    return r;
}

KR_EXPORT Result FMOD_Studio_EventInstance_SetVolume(EventInstance* instance, float volume) {
    // Only checks that the instance exists; the volume goes to the trace and is not stored.
    Result r = find_instance(instance) != nullptr ? kOk : kErrInvalidHandle;
    trace("FMOD_Studio_EventInstance_SetVolume #%zu %g -> %d", static_cast<std::size_t>(number(instance)), volume, r);
    return r;
}

KR_EXPORT Result FMOD_Studio_Bank_GetEventCount(Bank* bank, int* count) {
    Result r = bank != nullptr && count != nullptr ? kOk : kErrInvalidParam;
    // One description is made per event at load, so this equals the number of event lines in the
    // bank file.
    if (r == kOk) *count = static_cast<int>(bank->descriptions.size());
    trace("FMOD_Studio_Bank_GetEventCount %s -> %d %d", bank != nullptr ? bank->def.file_name.c_str() : "(null)", r,
          r == kOk ? *count : -1);
    return r;
}

KR_EXPORT Result FMOD_Studio_Bank_GetEventList(Bank* bank, EventDescription** array, int capacity, int* count) {
    // A null array is allowed only with capacity 0, where the loop writes nothing and the count
    // becomes 0.
    Result r = bank != nullptr && count != nullptr && capacity >= 0 && (array != nullptr || capacity == 0)
                   ? kOk
                   : kErrInvalidParam;
    if (r == kOk) {
        int n = 0;
        for (; n < capacity && static_cast<std::size_t>(n) < bank->descriptions.size(); ++n)
            array[n] = bank->descriptions[static_cast<std::size_t>(n)].get();
        *count = n;
    }
    trace("FMOD_Studio_Bank_GetEventList %s %d -> %d %d", bank != nullptr ? bank->def.file_name.c_str() : "(null)",
          capacity, r, r == kOk ? *count : -1);
    return r;
}

KR_EXPORT Result FMOD_Studio_EventDescription_GetPath(EventDescription* description, char* path, int size,
                                                      int* retrieved) {
    // A null buffer with size 0 asks for the length alone: retrieved is filled and the result is
    // kErrTruncated, as no path fits in 0 bytes.
    Result r = description != nullptr && (path != nullptr || size == 0) && size >= 0 ? kOk : kErrInvalidParam;
    if (r == kOk) {
        const std::string& p = description->def->path;
        // Counts the terminating NUL, and is reported even when the path is cut. "event:/ui/click"
        // has 15 characters, so 16 is needed; with size 8 the buffer gets "event:/" and the result
        // is kErrTruncated.
        int needed = static_cast<int>(p.size()) + 1;
        if (retrieved != nullptr) *retrieved = needed;
        if (size > 0) {
            // One byte is held back for the NUL. size > 0 was tested first, since size - 1 would
            // otherwise wrap to a huge count.
            std::size_t n = std::min(p.size(), static_cast<std::size_t>(size - 1));
            std::memcpy(path, p.data(), n);
            path[n] = '\0';
        }
        if (needed > size) r = kErrTruncated;
    }
    trace("FMOD_Studio_EventDescription_GetPath %s %d -> %d", path_of(description), size, r);
    return r;
}

KR_EXPORT Result FMOD_Studio_EventDescription_GetParameterDescriptionCount(EventDescription* description, int* count) {
    Result r = description != nullptr && count != nullptr ? kOk : kErrInvalidParam;
    if (r == kOk) *count = static_cast<int>(description->def->parameters.size());
    trace("FMOD_Studio_EventDescription_GetParameterDescriptionCount %s -> %d", path_of(description), r);
    return r;
}

KR_EXPORT Result FMOD_Studio_EventDescription_GetParameterDescriptionByIndex(EventDescription* description, int index,
                                                                             ParameterDescription* out) {
    const kr::standin::ParameterDef* p = parameter(description, index);
    Result r = p != nullptr && out != nullptr ? kOk : kErrInvalidParam;
    if (r == kOk) {
        // Clears whatever members are not set below, so the caller sees no leftover bytes.
        std::memset(out, 0, sizeof *out);
        // Points at the bank's own string rather than a copy, so it must not be used after the
        // system is released.
        out->name = p->name.c_str();
        // The id is built from the index within this event, so parameters of different events can
        // share an id.
        out->id = {static_cast<std::uint32_t>(index), 0};
        out->minimum = p->minimum;
        out->maximum = p->maximum;
        out->defaultvalue = p->default_value;
        out->type = 0;
        out->flags = p->labels.empty() ? 0 : kParameterLabeled;
    }
    trace("FMOD_Studio_EventDescription_GetParameterDescriptionByIndex %s %d -> %d", path_of(description), index, r);
    return r;
}

KR_EXPORT Result FMOD_Studio_EventDescription_GetParameterLabelByIndex(EventDescription* description, int index,
                                                                       int label_index, char* label, int size,
                                                                       int* retrieved) {
    const kr::standin::ParameterDef* p = parameter(description, index);
    // Unlike GetPath, this needs a real buffer: a null label or size 0 is refused, so the length
    // cannot be asked for alone. A parameter without labels fails for every label_index.
    Result r = p != nullptr && label_index >= 0 && static_cast<std::size_t>(label_index) < p->labels.size() &&
                       label != nullptr && size > 0
                   ? kOk
                   : kErrInvalidParam;
    if (r == kOk) {
        const std::string& text = p->labels[static_cast<std::size_t>(label_index)];
        // Cuts as GetPath does: "small" into size 4 gives "sma", retrieved 6 and kErrTruncated.
        std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
        std::memcpy(label, text.data(), n);
        label[n] = '\0';
        if (retrieved != nullptr) *retrieved = static_cast<int>(text.size()) + 1;
        if (text.size() + 1 > static_cast<std::size_t>(size)) r = kErrTruncated;
    }
    trace("FMOD_Studio_EventDescription_GetParameterLabelByIndex %s %d %d -> %d", path_of(description), index,
          label_index, r);
    return r;
}

// The host calls these through its own function types; they must agree.
static_assert(std::is_same_v<decltype(&FMOD_Studio_System_Create), SystemCreateFn>);
// The comparison covers the return type and each parameter, so a signature changed on one side
// stops the build instead of garbling a call made through a function pointer.
static_assert(std::is_same_v<decltype(&FMOD_Studio_System_Initialize), SystemInitializeFn>);
static_assert(std::is_same_v<decltype(&FMOD_Studio_System_Update), SystemUpdateFn>);
static_assert(std::is_same_v<decltype(&FMOD_Studio_System_Release), SystemReleaseFn>);
static_assert(std::is_same_v<decltype(&FMOD_Studio_System_LoadBankFile), SystemLoadBankFileFn>);
static_assert(std::is_same_v<decltype(&FMOD_Studio_System_GetEvent), SystemGetEventFn>);
static_assert(std::is_same_v<decltype(&FMOD_Studio_System_SetListenerAttributes), SystemSetListenerAttributesFn>);
static_assert(std::is_same_v<decltype(&FMOD_Studio_EventDescription_CreateInstance), DescriptionCreateInstanceFn>);
static_assert(std::is_same_v<decltype(&FMOD_Studio_EventInstance_Start), InstanceStartFn>);
static_assert(std::is_same_v<decltype(&FMOD_Studio_EventInstance_Release), InstanceReleaseFn>);
static_assert(std::is_same_v<decltype(&FMOD_Studio_EventInstance_Stop), InstanceStopFn>);
static_assert(std::is_same_v<decltype(&FMOD_Studio_EventInstance_Set3DAttributes), InstanceSet3DAttributesFn>);
static_assert(std::is_same_v<decltype(&FMOD_Studio_EventInstance_SetParameterByName), InstanceSetParameterByNameFn>);
static_assert(std::is_same_v<decltype(&FMOD_Studio_EventInstance_GetPlaybackState), InstanceGetPlaybackStateFn>);
static_assert(std::is_same_v<decltype(&FMOD_Studio_EventInstance_SetVolume), InstanceSetVolumeFn>);
static_assert(std::is_same_v<decltype(&FMOD_Studio_Bank_GetEventCount), BankGetEventCountFn>);
static_assert(std::is_same_v<decltype(&FMOD_Studio_Bank_GetEventList), BankGetEventListFn>);
static_assert(std::is_same_v<decltype(&FMOD_Studio_EventDescription_GetPath), DescriptionGetPathFn>);
static_assert(std::is_same_v<decltype(&FMOD_Studio_EventDescription_GetParameterDescriptionCount),
                             DescriptionGetParameterDescriptionCountFn>);
static_assert(std::is_same_v<decltype(&FMOD_Studio_EventDescription_GetParameterDescriptionByIndex),
                             DescriptionGetParameterDescriptionByIndexFn>);
static_assert(std::is_same_v<decltype(&FMOD_Studio_EventDescription_GetParameterLabelByIndex),
                             DescriptionGetParameterLabelByIndexFn>);
