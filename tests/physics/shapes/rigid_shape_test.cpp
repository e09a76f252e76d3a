/*
 * Feeds small hand-built ARGB images to make_rigid_shape and checks the mask, centroid, moment,
 * radius and outline of the shape that comes back. The centroid is in image pixels, with pixel
 * centres at half coordinates, while outline points are relative to the centroid. A null result
 * means there was nothing solid to build from, so the cases that expect a shape assert on the
 * pointer before reading it.
 */
#include "physics/rigid_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

std::vector<uint32_t> image(int w, int h, uint32_t fill = 0) { return std::vector<uint32_t>(size_t(w) * h, fill); }

TEST(RigidShape, EmptyImagesGiveNoShape) {
    // Every bit except the top alpha bit is set, so null can only come from that bit being clear.
    const std::vector<uint32_t> clear = image(4, 4, 0x7FFFFFFFu);
    EXPECT_EQ(kr::make_rigid_shape(clear.data(), 4, 4), nullptr);
    const std::vector<uint32_t> solid = image(4, 4, kOpaque);
    EXPECT_EQ(kr::make_rigid_shape(solid.data(), 0, 4), nullptr);
    EXPECT_EQ(kr::make_rigid_shape(solid.data(), 4, 0), nullptr);
    EXPECT_EQ(kr::make_rigid_shape(nullptr, 4, 4), nullptr);
}

TEST(RigidShape, OnlyTheTopAlphaBitDecides) {
    std::vector<uint32_t> img = image(2, 1);
    img[0] = 0x80000000u;  // black, alpha 128
    img[1] = 0x7FFFFFFFu;  // white, alpha 127
    auto s = kr::make_rigid_shape(img.data(), 2, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mask, (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(s->pixel_count, 1.0);
}

TEST(RigidShape, SinglePixel) {
    std::vector<uint32_t> img = image(4, 3);
    // Row 1, column 2; the pixel centre is therefore (2.5, 1.5).
    img[1 * 4 + 2] = kOpaque;
    auto s = kr::make_rigid_shape(img.data(), 4, 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 4);
    EXPECT_EQ(s->height, 3);
    EXPECT_DOUBLE_EQ(s->centroid_x, 2.5);
    EXPECT_DOUBLE_EQ(s->centroid_y, 1.5);
    EXPECT_EQ(s->pixel_count, 1.0);
    // The squared distance to the centroid sums to 0 here, yet the moment is expected to be 1 and
    // not zero.
    EXPECT_EQ(s->moment, 1.0);
    EXPECT_EQ(s->radius, 1.0);
    ASSERT_EQ(s->outline.size(), 1u);
    EXPECT_EQ(s->outline[0], (kr::phys::DPoint{0.0, 0.0}));
}

TEST(RigidShape, ThreeByThreeBlock) {
    const std::vector<uint32_t> img = image(3, 3, kOpaque);
    auto s = kr::make_rigid_shape(img.data(), 3, 3);
    ASSERT_NE(s, nullptr);
    EXPECT_DOUBLE_EQ(s->centroid_x, 1.5);
    EXPECT_DOUBLE_EQ(s->centroid_y, 1.5);
    EXPECT_EQ(s->pixel_count, 9.0);
    // Sum of squared distances of pixel centres to the centroid: four corners at 2 and four sides
    // at 1 give 12.
    EXPECT_DOUBLE_EQ(s->moment, 12.0);
    // The farthest pixel centre plus one pixel.
    EXPECT_DOUBLE_EQ(s->radius, std::sqrt(2.0) + 1.0);
    // Row by row; the centre is missing because all four of its side neighbours are solid.
    const std::vector<kr::phys::DPoint> expected{{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    EXPECT_EQ(s->outline, expected);
}

TEST(RigidShape, DiagonalGapsDoNotMakeBoundaryPixels) {
    // A plus sign: the centre's four side neighbours are solid, its diagonals are not.
    std::vector<uint32_t> img = image(3, 3);
    for (int i : {1, 3, 4, 5, 7}) img[size_t(i)] = kOpaque;
    auto s = kr::make_rigid_shape(img.data(), 3, 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->outline.size(), 4u);
    EXPECT_DOUBLE_EQ(s->moment, 4.0);
}

TEST(RigidShape, OutlineThinning) {
    // A one-pixel row: every pixel is a boundary pixel.
    struct Case {
        int boundary;
        size_t points;
    };
    // The counts fit keeping every pixel, every second and every third: 127, 128 / 2 = 64, and 200
    // / 3 rounded up = 67.
    for (const Case c : {Case{127, 127}, Case{128, 64}, Case{200, 67}}) {
        const std::vector<uint32_t> img = image(c.boundary, 1, kOpaque);
        auto s = kr::make_rigid_shape(img.data(), c.boundary, 1);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->outline.size(), c.points) << c.boundary << " boundary pixels";
        // Thinning must keep the first pixel: for 128 its centre 0.5 minus the centroid 64 gives
        // -63.5.
        EXPECT_DOUBLE_EQ(s->outline.front().x, 0.5 - c.boundary / 2.0);
    }
}

TEST(RigidShape, LargeBlockOutlineIsItsBorder) {
    // 20 x 20: 76 border pixels, all kept; pixels on the image edge count as boundary.
    const std::vector<uint32_t> img = image(20, 20, kOpaque);
    auto s = kr::make_rigid_shape(img.data(), 20, 20);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->outline.size(), 76u);
    for (const kr::phys::DPoint& p : s->outline) EXPECT_TRUE(std::abs(p.x) == 9.5 || std::abs(p.y) == 9.5);
    EXPECT_DOUBLE_EQ(s->radius, std::hypot(9.5, 9.5) + 1.0);
}

}  // namespace
