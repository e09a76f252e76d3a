#pragma once
// A folder shown in the desktop's file manager: the stand-in of the shell's
// "open" verb. /usr/bin/xdg-open is started with the path as its one
// argument, never through a shell; the child is reaped on a thread of its own.
#include <filesystem>

namespace kr {

// False when xdg-open could not be started (no desktop, not installed).
bool open_folder(const std::filesystem::path& folder);

}  // namespace kr
