/*
 * Checks slash-separated paths as text and looks them up on disk below a root folder. The text
 * checks touch no files; the data-or-mods rule adds its own conditions to the containment check.
 * The lookup does not repeat them: it relies on a contained path and tests only where the file
 * really lies, after symlinks, before handing it out.
 */
#include "data/loose_path.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace kr {

namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

bool is_contained_relative_path(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
    size_t start = 0;
    // The bound is <= so that a trailing slash is caught: for "a/" start reaches 2, the path's
    // size, and the empty last part fails. For "a/b" start ends at 4 and the loop stops.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

bool is_data_or_mods_path(std::string_view path) {
    const size_t slash = path.find('/');
    if (slash == std::string_view::npos) return false;
    const std::string_view first = path.substr(0, slash);
    if (!equal_ignoring_case(first, "data") && !equal_ignoring_case(first, "mods")) return false;
    return path.find(':') == std::string_view::npos && is_contained_relative_path(path);
}

bool resolves_inside(const std::filesystem::path& root, const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::path real_root = std::filesystem::weakly_canonical(root, ec);
    if (ec) return false;
    const std::filesystem::path real_file = std::filesystem::weakly_canonical(file, ec);
    if (ec) return false;
    // Compared by whole components, so root /game does not take in /game2/x, as a plain text
    // prefix would.
    return std::mismatch(real_root.begin(), real_root.end(), real_file.begin(), real_file.end()).first ==
           real_root.end();
}

bool find_regular_file_any_case(const std::filesystem::path& root, std::string_view path,
                                std::filesystem::path& found) {
    std::error_code ec;
    std::filesystem::path exact = root / std::string(path);
    if (std::filesystem::is_regular_file(exact, ec) && resolves_inside(root, exact)) {
        found = exact;
        return true;
    }
    std::filesystem::path at = root;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        std::filesystem::path next = at / std::string(part);
        // A component that exists as written is taken as it is; the folder is scanned only for one
        // that does not.
        if (!std::filesystem::exists(next, ec)) {
            bool matched = false;
            // A folder that cannot be opened or read sets ec, which ends the scan without a match.
            for (std::filesystem::directory_iterator it(at, ec), last; !ec && it != last; it.increment(ec)) {
                if (equal_ignoring_case(it->path().filename().native(), part)) {
                    next = it->path();
                    matched = true;
                    break;
                }
            }
            if (!matched) return false;
        }
        at = next;
        start = end + 1;
    }
    // The walk may have gone through a symlink, so the final location is tested here as well.
    if (!std::filesystem::is_regular_file(at, ec) || !resolves_inside(root, at)) return false;
    found = at;
    return true;
}

}  // namespace kr
