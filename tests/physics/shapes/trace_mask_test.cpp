/*
 * Traces the outlines of small masks with trace_mask and checks their points, order, direction and
 * hole flags, then tests the simplifiers on hand-written contours. Contours run along pixel
 * corners and repeat their first point at the end. An outer contour has a negative shoelace sum
 * and a hole a positive one, each twice the enclosed area. One flag per contour is appended to the
 * caller's vector, in the same order.
 */
#include "physics/mask_trace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "physics/contour_simplify.h"

namespace {

using kr::phys::IPoint;
using Contour = std::vector<IPoint>;

// Rows of '#' (solid) and '.' (empty).
std::vector<unsigned char> mask_of(const std::vector<std::string>& rows) {
    std::vector<unsigned char> m;
    for (const std::string& r : rows)
        for (char c : r) m.push_back(c == '#' ? 1 : 0);
    return m;
}

// The width comes from the first row, so rows must not be empty and must all have the same length.
std::vector<Contour> trace(const std::vector<std::string>& rows, float tol, std::vector<bool>* flags) {
    const std::vector<unsigned char> m = mask_of(rows);
    return kr::phys::trace_mask(m.data(), int(rows[0].size()), int(rows.size()), tol, flags);
}

TEST(TraceMask, EmptyMaskGivesNothing) {
    // The preset entry shows that an empty result leaves the caller's flags alone.
    std::vector<bool> flags{true};
    EXPECT_TRUE(trace({"...", "..."}, 0.0f, &flags).empty());
    EXPECT_EQ(flags, std::vector<bool>{true});
}

TEST(TraceMask, SinglePixel) {
    std::vector<bool> flags;
    EXPECT_EQ(trace({"#"}, 0.0f, &flags), (std::vector<Contour>{{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}}));
    EXPECT_EQ(flags, std::vector<bool>{false});

    // At tolerance 1 the two middle corners lie sqrt(0.5) from the diagonal.
    flags = {true};  // flags already present are kept
    EXPECT_EQ(trace({"#"}, 1.0f, &flags), (std::vector<Contour>{{{0, 0}, {1, 1}, {0, 0}}}));
    EXPECT_EQ(flags, (std::vector<bool>{true, false}));
}

TEST(TraceMask, DiagonalContactKeepsRegionsApart) {
    // Both diagonals are tried because the shared corner can be resolved differently for each.
    for (const auto& rows : {std::vector<std::string>{"#.", ".#"}, std::vector<std::string>{".#", "#."}}) {
        std::vector<bool> flags;
        const std::vector<Contour> cs = trace(rows, 0.0f, &flags);
        ASSERT_EQ(cs.size(), 2u) << rows[0];
        for (const Contour& c : cs) {
            EXPECT_EQ(c.size(), 5u);
            // Minus twice the area of one pixel; a merged contour would give -4.
            EXPECT_EQ(kr::phys::shoelace_sum(c), -2.0);
        }
        EXPECT_EQ(flags, (std::vector<bool>{false, false}));
    }
}

TEST(TraceMask, RingGivesOuterThenHole) {
    std::vector<bool> flags;
    const std::vector<Contour> cs = trace({"###", "#.#", "###"}, 0.0f, &flags);
    EXPECT_EQ(cs, (std::vector<Contour>{{{0, 0}, {0, 3}, {3, 3}, {3, 0}, {0, 0}},
                                        {{1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}}}));
    EXPECT_EQ(flags, (std::vector<bool>{false, true}));
    EXPECT_EQ(kr::phys::shoelace_sum(cs[1]), 2.0);

    // A one-pixel hole collapses at tolerance 1 and is not reported as a hole.
    flags.clear();
    // The hole stays in the list as three points that enclose no area, so its sum is not positive
    // and its flag is false.
    const std::vector<Contour> coarse = trace({"###", "#.#", "###"}, 1.0f, &flags);
    ASSERT_EQ(coarse.size(), 2u);
    EXPECT_EQ(coarse[1].size(), 3u);
    EXPECT_EQ(flags, (std::vector<bool>{false, false}));
}

TEST(TraceMask, ExactAreasOfAMixedMask) {
    // At tolerance 0 only collinear corners go, so outer minus hole area is the pixel count.
    const int w = 48, h = 40;
    std::vector<unsigned char> m(size_t(w) * h);
    // A fixed seed with wrapping 32-bit arithmetic gives the same mask on every run, about 55
    // percent solid.
    uint32_t seed = 12345;
    int count = 0;
    for (unsigned char& b : m) {
        seed = seed * 1103515245u + 12345u;
        b = (seed >> 16) % 100 < 55 ? 1 : 0;
        count += b;
    }
    std::vector<bool> flags;
    const std::vector<Contour> cs = kr::phys::trace_mask(m.data(), w, h, 0.0f, &flags);
    ASSERT_EQ(flags.size(), cs.size());
    double sum = 0.0;
    bool any_hole = false;
    for (size_t i = 0; i < cs.size(); ++i) {
        // The smallest closed contour is a rectangle: four corners and the repeated first point.
        ASSERT_GE(cs[i].size(), 5u);
        EXPECT_EQ(cs[i].front(), cs[i].back());
        const double s = kr::phys::shoelace_sum(cs[i]);
        EXPECT_EQ(flags[i], s > 0.0);
        // Guards against a mask without holes, which would leave the positive sign untested.
        any_hole |= flags[i];
        sum += s;
        for (const IPoint& p : cs[i]) {
            EXPECT_TRUE(p.x >= 0 && p.x <= w && p.y >= 0 && p.y <= h);
        }
    }
    EXPECT_TRUE(any_hole);
    // Outer contours add minus twice their area and holes give theirs back. All terms are whole
    // numbers, so exact comparison works.
    EXPECT_EQ(sum, -2.0 * count);
}

TEST(TraceMask, SimplifyKeepsEndsAndFarCorners) {
    // A staircase within tolerance becomes its end points; a spike beyond it stays.
    const Contour stairs{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}};
    // The inner corners alternate between lying on the diagonal and sqrt(0.5), about 0.71, away
    // from it.
    EXPECT_EQ(kr::phys::simplify_open(stairs, 1.0f), (Contour{{0, 0}, {3, 3}}));
    const Contour spike{{0, 0}, {5, 0}, {5, 4}, {6, 0}, {10, 0}};
    // The tip is 4 from the base line. Measured against the chords through the tip, (5, 0) is
    // about 3.1 away and (6, 0) 2.5, so both stay.
    EXPECT_EQ(kr::phys::simplify_open(spike, 1.0f), (Contour{{0, 0}, {5, 0}, {5, 4}, {6, 0}, {10, 0}}));
    EXPECT_EQ(kr::phys::simplify_open(Contour{{0, 0}, {4, 4}}, 1.0f), (Contour{{0, 0}, {4, 4}}));
    // The input is not closed; the result gains the first point at its end. All three corners
    // survive although the tolerance exceeds the size of the triangle.
    EXPECT_EQ(kr::phys::simplify_closed(Contour{{0, 0}, {0, 2}, {2, 0}}, 5.0f),
              (Contour{{0, 0}, {0, 2}, {2, 0}, {0, 0}}));
}

}  // namespace
