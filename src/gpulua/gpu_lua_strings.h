#pragma once
// Strings on the GPU are numbers: every string a register-machine program can
// see gets an id per program, and the constants text gives those ids their
// meaning (named ids for the runtime, sort ranks, numeric values). The
// utilities library is checked against its reviewed compiled forms here too.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kr {

struct ScriptTranslation;
struct PrototypeInfo;

inline constexpr std::string_view kUtilitiesPath = "data/scripts/lib/utilities.lua";

// A name the runtime compares against, with the string it stands for.
struct KrpRuntimeName {
    std::string_view constant;  // after "KRP_"
    std::string_view text;
};

// The two reviewed compiled forms of the utilities library: FNV-1a 64 of
// their stripped bytecode dumps.
extern const std::array<uint64_t, 2> kReviewedLibraryFingerprints;

// In ascending order of the constant's name.
inline constexpr std::array<KrpRuntimeName, 6> kKrpRuntimeNames{{
    {"GRAVITY", "gravity_y"},
    {"MOTION", "mVelocity"},
    {"PROJECTILE", "ProjectileComponent"},
    {"UTIL", "data/scripts/lib/utilities.lua"},
    {"VELOCITY", "VelocityComponent"},
    {"WHO", "mWhoShot"},
}};

// FNV-1a 64 over the stripped bytecode dump of the library text compiled as
// data/scripts/lib/utilities.lua. Throws the compile errors and
// "Lua GPU: cannot fingerprint compiled library".
uint64_t library_fingerprint_of(const std::string& library_text);

// Sets t.library_fingerprint, fills t.library_globals from the library's
// leading constant assignments and adds its string constants to t.string_ids.
// Throws when the fingerprint is not a reviewed one or the library starts
// with anything but constant assignments.
void check_library_fingerprints(ScriptTranslation& t, const std::string& library_text);

// The walk of check_library_fingerprints over the library's main function:
// constant assignments to globals up to the first function definition; any
// other code there throws the library path + ": unsupported library initializer".
void read_library_globals(ScriptTranslation& t, const PrototypeInfo& library);

// The constants text of a translated script: the six KRP_ ids, krp_rank,
// krp_parse_number and the forward declaration of krp_module_init. Adds the
// runtime names that are still missing to t.string_ids.
std::string emit_krp_constants(ScriptTranslation& t);

}  // namespace kr
