/*
 * Starts and prepares the process that plays the game's sound. The entry point checks its
 * arguments, maps the shared block, then hands it to a SoundRelay whose start() must succeed
 * before serve() runs. start() goes in a fixed order: libraries, function table, FMOD system,
 * banks, optional diagnostic files, event list, Ready status. Each failure there is written to the
 * block and becomes exit code 5. The list writers share one walk over a bank's events and differ
 * in the visitor they pass to it.
 */
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "audio/audio_event_list.h"
#include "audio/audio_ring.h"
#include "platform/shared_memory.h"
#include "sound_relay/relay_switches.h"
#include "sound_relay/sound_relay.h"

namespace kr {

namespace {

// Only the name's character is lowered, since ext is already lower case: "Master.BANK" passes,
// "Master.bank.txt" does not. The unsigned char cast is needed because tolower is undefined for
// negative char values.
bool has_bank_extension(const std::string& name) {
    constexpr std::string_view ext = ".bank";
    if (name.size() < ext.size()) return false;
    return std::equal(ext.begin(), ext.end(), name.end() - static_cast<std::ptrdiff_t>(ext.size()),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(b)) == a; });
}

// The engine's process id, or nothing when the text is not a plain decimal number.
std::optional<pid_t> parse_pid(const char* text) {
    // strtoul would accept leading spaces and a sign, even turning "-1" into a huge number, so the
    // first character must be a digit. This also rejects empty text.
    if (text[0] < '0' || text[0] > '9') return std::nullopt;
    // strtoul sets errno on overflow but never clears it, so an old error would otherwise reject a
    // good number.
    errno = 0;
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 10);
    // "123x" fails because end stops at the x. The upper bound is the largest signed 32-bit value,
    // so the cast below cannot turn negative.
    if (errno != 0 || *end != '\0' || value == 0 || value > 0x7fffffffUL) return std::nullopt;
    return static_cast<pid_t>(value);
}

}  // namespace

// Exit codes tell the stages apart: 2 for arguments, 3 when the block cannot be opened, 4 when it
// cannot be mapped or its magic is wrong, otherwise what start() or serve() returns.
int sound_relay_main(int argc, char** argv) {
    if (argc < 4) return 2;
    // Without the engine's id the host could not notice the engine's end and would
    // serve an abandoned block for ever.
    std::optional<pid_t> engine_id = parse_pid(argv[3]);
    if (!engine_id) return 2;
    std::string game_folder = argv[1];
    SharedMemory mapping;
    if (!mapping.open(argv[2])) return 3;
    if (!mapping.map(kAudioBlockSize)) return 4;
    auto* block = static_cast<AudioBlock*>(mapping.view());
    if (!audio_block_magic_ok(*block)) return 4;
    // Both sides now hold the block: its name can go, so nothing is left behind
    // however either program ends.
    mapping.unlink_name();
    // The relay keeps using the block through the view, so the view has to outlast this call.
    // mapping is declared before relay and is therefore destroyed after it.
    mapping.close();

    ProcessHandle engine;
    // Only the Gone result counts as an ended engine; another failure to open it is left to
    // serve() to deal with.
    bool engine_gone = engine.open(*engine_id) == ProcessHandle::OpenResult::Gone;

    SoundRelay relay(*block, std::move(game_folder));
    if (int code = relay.start(); code != 0) return code;
    return relay.serve(engine, engine_gone);
}

// The four vectors are position, velocity, forward and up. FMOD wants forward and up to be
// perpendicular unit vectors, which these constants are; the vertical axis of the velocity stays
// zero.
fmod::Attributes3d fmod_3d_attributes(float x, float y, float z, float vx, float vy) {
    return {{x, y, z}, {vx, vy, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}};
}

SoundRelay::SoundRelay(AudioBlock& block, std::string game_folder)
    : block_(block), game_folder_(std::move(game_folder)), slots_(kAudioSlotCount) {}

SoundRelay::~SoundRelay() {
    // Released whichever way the host ends, while the libraries are still loaded.
    if (system_ != nullptr) api_.system_release(system_);
    if (log_ != nullptr) std::fclose(log_);
}

// Returns the exit code so that a caller can report and leave in one statement.
int SoundRelay::report_failure(const std::string& message) {
    audio_report_failure(block_, message);
    return 5;
}

int SoundRelay::start() {
    // The core library goes in first and global, so the studio library's
    // dependency on it is met from the game folder rather than searched for.
    if (!core_.open(game_folder_ + "/" + kFmodCoreLibrary, true) ||
        !studio_.open(game_folder_ + "/" + kFmodStudioLibrary, false))
        return report_failure("fmod.dll / fmodstudio.dll not found in the Kerva folder");
    // The resolver answers with the name of what it could not find; empty text means the table is
    // complete and api_ may be called.
    if (std::string missing = resolve_fmod_studio_api(studio_, api_); !missing.empty())
        return report_failure("missing " + missing);

    if (api_.system_create(&system_, fmod::kHeaderVersion) != fmod::kOk || system_ == nullptr) {
        // Cleared so that the destructor does not release a handle left by a failed create. If
        // initialize fails below, system_ stays set and the destructor does release it.
        system_ = nullptr;
        return report_failure("FMOD_Studio_System_Create failed");
    }
    if (api_.system_initialize(system_, 512, 0, 0, nullptr) != fmod::kOk)
        return report_failure("FMOD_Studio_System_Initialize failed");
    // Built only here because it needs the filled function table and a live system.
    descriptions_.emplace(api_, system_);

    std::vector<std::string> files = bank_files();
    if (files.empty()) return report_failure("no banks in data/audio/Desktop");
    for (const std::string& file : files) {
        fmod::Bank* bank = nullptr;
        // A bank that fails to load is left out and start() goes on; only a folder without bank
        // files is a failure.
        if (api_.system_load_bank_file(system_, file.c_str(), 0, &bank) == fmod::kOk && bank != nullptr)
            banks_.push_back(bank);
    }

    const RelaySwitches& switches = relay_switches();
    if (switches.event_list) write_event_list_file(switches.event_list->c_str());
    if (switches.describe)
        write_describe_file(*switches.describe,
                            switches.describe_file ? switches.describe_file->c_str() : "describe.txt");
    // The list is finished before the status turns Ready, so an engine that waits for Ready finds
    // it complete.
    publish_event_list();
    audio_set_status(block_, AudioStatus::Ready);
    // A log that cannot be opened leaves log_ null and does not stop the host.
    if (switches.play_log) log_ = std::fopen(switches.play_log->c_str(), "w");
    return 0;
}

std::vector<std::string> SoundRelay::bank_files() const {
    // Sorted by name, so the load order does not depend on the file system.
    std::string folder = game_folder_ + "/data/audio/Desktop/";
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code overloads keep a missing folder from throwing: the loop ends at once and the
    // empty result makes start() fail. An error midway keeps the names gathered so far.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (has_bank_extension(name)) names.push_back(std::move(name));
    }
    // The comparison is by character code, so "Z.bank" comes before "a.bank".
    std::sort(names.begin(), names.end());
    for (std::string& name : names) name = folder + name;
    return names;
}

// Asks for the count, fetches that many descriptions, then turns each into a path in one reused
// buffer. The pointer given to visit is valid only during that call, so a visitor must copy what
// it wants to keep.
void SoundRelay::for_each_event_path(fmod::Bank* bank, const std::function<bool(const char*)>& visit) const {
    int count = 0;
    if (api_.bank_get_event_count(bank, &count) != fmod::kOk || count < 0) count = 0;
    // At least one element, so that data() points to real storage even for a bank without events.
    std::vector<fmod::EventDescription*> descriptions(static_cast<std::size_t>(std::max(count, 1)), nullptr);
    int returned = 0;
    api_.bank_get_event_list(bank, descriptions.data(), count, &returned);
    // The library's number is bounded by the array size before it is used as a loop limit.
    returned = std::clamp(returned, 0, count);
    char path[512];
    for (int i = 0; i < returned; ++i) {
        fmod::EventDescription* description = descriptions[static_cast<std::size_t>(i)];
        if (description == nullptr) continue;
        int length = 0;
        // An event whose path cannot be read, for instance because it does not fit the buffer, is
        // skipped without ending the walk.
        if (api_.description_get_path(description, path, sizeof path, &length) != fmod::kOk) continue;
        path[sizeof path - 1] = '\0';
        if (!visit(path)) return;
    }
}

void SoundRelay::write_event_list_file(const char* file_name) const {
    std::FILE* file = std::fopen(file_name, "w");
    for (fmod::Bank* bank : banks_)
        for_each_event_path(bank, [file](const char* path) {
            if (file != nullptr) std::fprintf(file, "%s\n", path);
            return true;
        });
    if (file != nullptr) std::fclose(file);
}

// Splits the text at semicolons and writes one entry per piece. "a;;b" gives three pieces, and the
// empty middle one is written as ": missing".
void SoundRelay::write_describe_file(const std::string& events, const char* file_name) {
    // These functions serve only this report and may stay null, so each is tested before use and a
    // lacking one just shortens the output.
    resolve_fmod_describe_api(studio_, api_);
    std::FILE* file = std::fopen(file_name, "w");
    if (file == nullptr) return;
    std::size_t begin = 0;
    while (true) {
        std::size_t semicolon = events.find(';', begin);
        std::string piece =
            events.substr(begin, semicolon == std::string::npos ? std::string::npos : semicolon - begin);
        fmod::EventDescription* description = nullptr;
        if (piece.empty() || api_.system_get_event(system_, piece.c_str(), &description) != fmod::kOk) {
            std::fprintf(file, "%s: missing\n", piece.c_str());
        } else {
            int count = 0;
            if (api_.description_get_parameter_count == nullptr ||
                api_.description_get_parameter_count(description, &count) != fmod::kOk || count < 0)
                count = 0;
            std::fprintf(file, "%s: %d parameters\n", piece.c_str(), count);
            for (int i = 0; i < count && api_.description_get_parameter_by_index != nullptr; ++i) {
                fmod::ParameterDescription p;
                // The call's result is not checked; zeroing first makes a parameter it leaves
                // untouched print as "?" with zeros.
                std::memset(&p, 0, sizeof p);
                api_.description_get_parameter_by_index(description, i, &p);
                std::fprintf(file, "  %s [%g .. %g] default %g type %d flags %u\n", p.name != nullptr ? p.name : "?",
                             p.minimum, p.maximum, p.defaultvalue, p.type, p.flags);
                if (api_.description_get_parameter_label == nullptr || (p.flags & fmod::kParameterLabeled) == 0)
                    continue;
                char label[128];
                // No label count is asked for: labels are read from 0 until the library refuses
                // one, with 64 as the limit.
                for (int l = 0; l < 64; ++l) {
                    int length = 0;
                    if (api_.description_get_parameter_label(description, i, l, label, sizeof label, &length) !=
                        fmod::kOk)
                        break;
                    label[sizeof label - 1] = '\0';
                    std::fprintf(file, "    label %d: %s\n", l, label);
                }
            }
        }
        // Tested after the piece is written, so the last piece, which has no semicolon behind it,
        // is still handled.
        if (semicolon == std::string::npos) break;
        begin = semicolon + 1;
    }
    std::fclose(file);
}

void SoundRelay::publish_event_list() {
    AudioEventListWriter writer(block_);
    // When append answers false only the current bank's walk stops; the next bank is still tried,
    // and finish() runs in either case.
    for (fmod::Bank* bank : banks_)
        for_each_event_path(bank, [&writer](const char* path) { return writer.append(path); });
    writer.finish();
}

}  // namespace kr
