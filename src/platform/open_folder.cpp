/*
 * Starts xdg-open and moves its handle into a detached thread, whose unlimited wait keeps the
 * ended child from staying a zombie.
 */
#include "platform/open_folder.h"

#include <thread>
#include <utility>

#include "platform/process_handle.h"

namespace kr {

bool open_folder(const std::filesystem::path& folder) {
    ProcessHandle child;
    if (!child.spawn("/usr/bin/xdg-open", {folder.string()})) return false;
    std::thread([child = std::move(child)]() mutable { child.wait_for_exit(-1); }).detach();
    return true;
}

}  // namespace kr
