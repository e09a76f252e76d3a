/*
 * Loads the world file and its text companion at start-up and writes both at exit. The link
 * between the two moments is the WorldSave: load_world_at_start records how it found each file,
 * and save_world_at_exit decides from that whether to write, to keep the old file aside first, or
 * to leave the path alone. Companion lines the run could not take travel in the same record and
 * are written back. The load must therefore come first, and its result must be handed on to the
 * save unchanged.
 */
#include "capture/world_save_steps.h"

#include <cstdio>

#include "capture/regular_file.h"
#include "capture/world_file.h"
#include "entities/material_conversion_hooks.h"
#include "platform/file_replace.h"

namespace kr {

namespace {

void not_loaded(const std::string& path, const std::string& reason) {
    std::printf("world file %s not loaded: %s\n", path.c_str(), reason.c_str());
}

bool read_whole(const std::string& path, std::string& text, std::string& reason) {
    const FilePtr f = open_regular_file(path, &reason);
    if (!f) return false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) text.append(buf, n);
    // fread returns 0 both at the end and on an error; only ferror tells them apart. Without this
    // check half a companion would pass for a whole one, and the exit would overwrite the rest.
    if (std::ferror(f.get())) {
        reason = "read error";
        return false;
    }
    return true;
}

SaveFileStanding load_companion(const std::string& path, const WorldSaveTargets& t, WorldSave& save) {
    std::string text, reason;
    if (!read_whole(path, text, reason)) {
        not_loaded(path, reason);
        return SaveFileStanding::refused;
    }
    save.kept_lines = read_world_state(text, t);
    std::printf("world state: %zu material conversions, %zu globals%c", t.conversions.pending.size(),
                t.globals ? t.globals->size() : size_t(0), '\n');
    if (!save.kept_lines.empty()) std::printf("world state: %zu lines not taken, kept\n", save.kept_lines.size());
    return SaveFileStanding::read;
}

// A path that held no regular file stays untouched.
SaveFileStanding standing_at_start(const std::string& path) {
    switch (path_kind(path)) {
    case PathKind::missing: return SaveFileStanding::missing;
    case PathKind::other: not_loaded(path, "not a regular file"); return SaveFileStanding::not_regular;
    case PathKind::regular: break;
    }
    // This is provisional: a regular file is there to be tried. The caller changes it to refused
    // when reading fails.
    return SaveFileStanding::read;
}

// False when a refused file could not be kept aside (it is then not overwritten either).
bool keep_if_refused(const std::string& path, SaveFileStanding standing) {
    // A refused file that has since gone from its path needs no keeping, so writing may go ahead.
    if (standing != SaveFileStanding::refused || path_kind(path) == PathKind::missing) return true;
    std::string reason;
    const std::string kept = keep_aside(path, reason);
    if (kept.empty()) {
        std::printf("world file %s not saved: it cannot be kept aside: %s\n", path.c_str(), reason.c_str());
        return false;
    }
    std::printf("world file %s kept as %s\n", path.c_str(), kept.c_str());
    return true;
}

}  // namespace

WorldSave load_world_at_start(const std::string& path, int32_t check, const WorldSaveTargets& t) {
    WorldSave save;
    save.path = path;
    save.world = standing_at_start(path);
    if (save.world == SaveFileStanding::read) {
        std::string reason;
        if (load_world_file(t.chunks, path, check, &reason)) {
            std::printf("loaded %zu stored tiles from %s\n", t.chunks.size(), path.c_str());
        } else {
            not_loaded(path, reason);
            // At exit this makes keep_if_refused rename the file before a new one is written.
            save.world = SaveFileStanding::refused;
        }
    }
    const std::string state = companion_path(path);
    const bool world_usable = save.world == SaveFileStanding::read || save.world == SaveFileStanding::missing;
    if (!world_usable) {
        // Another world's conversions and globals stay out of this one, and its companion is kept with it.
        const PathKind kind = path_kind(state);
        // The companion is not opened here. A regular one is marked refused although nobody tried
        // to read it, so that the exit moves it aside instead of writing over it.
        save.companion = kind == PathKind::regular ? SaveFileStanding::refused
                         : kind == PathKind::other ? SaveFileStanding::not_regular
                                                   : SaveFileStanding::missing;
        return save;
    }
    // A missing world file still lets the companion load, so conversions and globals can come back
    // without any stored chunks.
    save.companion = standing_at_start(state);
    if (save.companion == SaveFileStanding::read) save.companion = load_companion(state, t, save);
    return save;
}

void save_world_at_exit(const WorldSave& save, int32_t check, const WorldSaveTargets& t) {
    if (save.world == SaveFileStanding::not_regular) {
        std::printf("world file %s not saved: not a regular file\n", save.path.c_str());
        return;
    }
    const std::string state = companion_path(save.path);
    // When the old world file cannot be moved aside, neither file is written.
    if (!keep_if_refused(save.path, save.world)) return;
    // The companion is moved aside before the world is saved, but a failure here holds back only
    // the companion. A path that was not a regular file is ruled out first and never renamed.
    const bool state_writable = save.companion != SaveFileStanding::not_regular && keep_if_refused(state, save.companion);
    const bool saved = save_world_file(t.chunks, save.path, check);
    std::printf("saving %zu tiles to %s: %s\n", t.chunks.size(), save.path.c_str(), saved ? "ok" : "failed");
    if (!state_writable) return;
    // This runs even when saving the world failed; the two files are replaced separately.
    replace_file_or_report("world state", state, {world_state_text(t, save.kept_lines)});
}

}  // namespace kr
