/*
 * Finds the game's folder from its archive path by text alone, without following links:
 * /g/data/a.wak and /g/a.wak both give /g.
 */
#include "platform/game_folder.h"

namespace kr {

std::filesystem::path game_folder(const std::filesystem::path& wak_path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(wak_path, ec);
    if (ec) absolute = wak_path;
    std::filesystem::path folder = absolute.lexically_normal().parent_path();
    if (folder.filename() == "data") folder = folder.parent_path();
    return folder;
}

}  // namespace kr
