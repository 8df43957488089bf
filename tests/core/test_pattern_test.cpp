// The test pattern: its bars, names, ramp and mark where a look at the device expects them,
// at any size.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/test_pattern.h"

namespace velmora {
namespace {

constexpr std::uint32_t rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return 0xFF000000u | std::uint32_t(b) << 16 | std::uint32_t(g) << 8 | r;
}
constexpr std::uint32_t kWhite = rgb(255, 255, 255);
constexpr std::uint32_t kBlack = rgb(0, 0, 0);

// In the middle of each bar, above the names at the bars' foot and below the mark.
TEST(TestPattern, BarsRampAndMarkWhereTheyBelong) {
    const Image image = test_pattern_image(200, 100);
    const struct {
        int x, y;
        std::uint32_t colour;
    } points[] = {
        {20, 20, rgb(255, 0, 0)},     {60, 20, rgb(0, 255, 0)},    {100, 20, rgb(0, 0, 255)},
        {140, 20, kWhite},            {180, 20, kBlack},
        {25, 45, rgb(128, 0, 0)},     {75, 45, rgb(0, 128, 0)},    {125, 45, rgb(0, 0, 128)},
        {175, 45, rgb(128, 128, 128)},
        // The ramp: 255 x / 199, black at the left.
        {0, 99, kBlack},              {199, 70, kWhite},           {100, 85, rgb(128, 128, 128)},
        // The mark: 25 wide and 12 high in the corner, the red bar beside it.
        {0, 0, kWhite},               {23, 0, kWhite},             {0, 11, kWhite},
        {24, 11, rgb(255, 0, 0)},     {0, 12, rgb(255, 0, 0)},     {25, 0, rgb(255, 0, 0)},
    };
    for (const auto& p : points)
        EXPECT_EQ(image.at(p.x, p.y), p.colour) << p.x << "," << p.y;
    EXPECT_FALSE(image.has_alpha);
}

// The names are drawn in the ink that shows on their bar: white on red, black on green.
TEST(TestPattern, NamesInTheirBarsInk) {
    const Image image = test_pattern_image(200, 100);
    const auto count = [&](int left, int right, int top, int bottom, std::uint32_t colour) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                n += image.at(x, y) == colour;
        return n;
    };
    // The full bars' names sit in rows 32 to 38, the half bars' in 62 to 68.
    EXPECT_GT(count(0, 40, 30, 40, kWhite), 20);   // RED
    EXPECT_GT(count(40, 80, 30, 40, kBlack), 20);  // GREEN
    EXPECT_GT(count(160, 200, 30, 40, kWhite), 20);  // BLACK
    EXPECT_GT(count(150, 200, 60, 70, kBlack), 20);  // WHITE 50%
    EXPECT_EQ(count(0, 200, 20, 30, kWhite), count(120, 160, 20, 30, kWhite));  // no ink above the names
}

// Too small for names, too small for anything but a row: the pattern is drawn all the
// same, and the mark's corner is always white.
TEST(TestPattern, AnySize) {
    const Image tiny = test_pattern_image(32, 16);
    // 6 rows of full bars, no room for a 7-row name: the red bar holds red and the mark alone.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_TRUE(tiny.at(x, y) == rgb(255, 0, 0) || tiny.at(x, y) == kWhite) << x << "," << y;
    for (const auto& [width, height] : {std::pair{1, 1}, {1, 300}, {4096, 3}, {5, 4096}}) {
        const Image image = test_pattern_image(width, height);
        ASSERT_EQ(image.width, width);
        ASSERT_EQ(image.height, height);
        EXPECT_EQ(image.at(0, 0), kWhite) << width << "x" << height;
    }
}

// Drawn at the target's size, or with its sides swapped where a quarter turn follows, so
// that the turned pattern fills the frame.
TEST(TestPattern, PictureAtTheTargetsSize) {
    Placement placement;
    placement.target = {64, 40};
    placement.frame_is_target = true;
    EXPECT_EQ(test_pattern_picture(placement).width(), 64);
    EXPECT_EQ(test_pattern_picture(placement).height(), 40);
    placement.orientation = Orientation::turned(90);
    EXPECT_EQ(test_pattern_picture(placement).width(), 40);
    EXPECT_EQ(test_pattern_picture(placement).height(), 64);
    EXPECT_EQ(test_pattern_picture(Placement{}).width(), 176);  // the box
}

}  // namespace
}  // namespace velmora
