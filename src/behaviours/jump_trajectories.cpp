/*
 * Reads jump arcs from text such as "3,4;;5,6,2", which yields (3,4,1) and (5,6,2) because empty
 * pieces are skipped.
 */
#include "behaviours/jump_trajectories.h"

#include <cstdio>
#include <map>

namespace kr {

std::vector<PathRequest::Jump> parse_jump_trajectories(const std::string& text) {
    std::vector<PathRequest::Jump> out;
    size_t start = 0;
    while (start <= text.size()) {
        // Without a further ";" find returns npos, which min turns into the end of the text.
        const size_t end = std::min(text.find(';', start), text.size());
        PathRequest::Jump j{0, 0, 1};
        const std::string piece = text.substr(start, end - start);
        if (!piece.empty()) {
            std::sscanf(piece.c_str(), "%f,%f,%f", &j.x, &j.y, &j.lob);
            out.push_back(j);
        }
        start = end + 1;
    }
    return out;
}

const std::vector<PathRequest::Jump>& jump_trajectories_of(const std::string& text) {
    // Map entries do not move when others are added, so returned references stay valid.
    static std::map<std::string, std::vector<PathRequest::Jump>> cache;
    auto it = cache.find(text);
    if (it == cache.end()) it = cache.emplace(text, parse_jump_trajectories(text)).first;
    return it->second;
}

}  // namespace kr
