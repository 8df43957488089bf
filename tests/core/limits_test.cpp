// The limits on hostile input shared by every reader: picture size and file size.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <limits>
#include <string>

#include "core/error.h"
#include "core/limits.h"
#include "core/open_picture.h"
#include "support/error_message.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

// Yields the text of the Error that check_picture_size throws, or an empty string when it lets the
// size through, so one table can hold both outcomes.
std::string size_error(std::int64_t width, std::int64_t height) {
    return testing::error_message([&] { check_picture_size(width, height, Limits{}); });
}

TEST(Limits, PictureSizeBoundaries) {
    const std::string too_large = " pixels (at most 65535 per side and 268435456 in all)";
    struct Case {
        std::int64_t width, height;
        std::string message;
    };
    // The cases sit on both sides of each limit. 16385 x 16384 has legal sides but is 16384 pixels
    // over 2^28, so only the total can refuse it. 2^40 x 2^40 would be 2^80 pixels, past 64 bits,
    // so the check must not rest on a plain product of the sides.
    const Case cases[] = {
        {65535, 1, ""},
        {1, 65535, ""},
        {65536, 1, "Picture too large: 65536 x 1" + too_large},
        {1, 65536, "Picture too large: 1 x 65536" + too_large},
        {16384, 16384, ""},  // exactly 2^28 pixels
        {16385, 16384, "Picture too large: 16385 x 16384" + too_large},
        {65535, 65535, "Picture too large: 65535 x 65535" + too_large},
        {0, 0, ""},
        {-1, 1, "Invalid picture size"},
        {1, -1, "Invalid picture size"},
        {std::int64_t(1) << 40, std::int64_t(1) << 40, "Picture too large: 1099511627776 x 1099511627776" + too_large},
    };
    for (const Case& c : cases)
        EXPECT_EQ(size_error(c.width, c.height), c.message) << c.width << " x " << c.height;
}

TEST(Limits, CheckedArithmeticRefusesOverflow) {
    const std::size_t max = std::numeric_limits<std::size_t>::max();
    // The maximum is odd, so halving drops one and doubling gives max - 1, the largest even value.
    // One more in the first factor makes the product exactly one past the maximum, which unsigned
    // arithmetic would wrap to 0.
    EXPECT_EQ(checked_mul(max / 2, 2), max - 1);
    EXPECT_THROW(checked_mul(max / 2 + 1, 2), Error);
    // Zero is a valid factor, which a check that divides by an operand has to handle separately.
    EXPECT_EQ(checked_mul(0, max), 0u);
    EXPECT_EQ(checked_add(max - 1, 1), max);
    EXPECT_THROW(checked_add(max, 1), Error);
}

// The size is judged before a byte is read: a sparse file just over 1 GiB costs no disk.
TEST(Limits, FilesOverOneGibibyteAreRefusedBeforeReading) {
    testing::TempDir dir;
    const std::string name = dir / "huge.bmp";
    // The temporary stream closes at the end of this statement, so the two bytes are written
    // before truncate stretches the file.
    std::ofstream(name) << "BM";
    ASSERT_EQ(::truncate(name.c_str(), (off_t(1) << 30) + 1), 0);
    try {
        (void)open_picture_file(name);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Picture file too large: 1073741825 bytes (at most 1073741824)");
    }

    // At the limit a file is read; here the content check then refuses it.
    ASSERT_EQ(::truncate(name.c_str(), 100), 0);
    Limits limits;
    limits.max_file_bytes = 100;
    try {
        (void)open_picture_file(name, limits);
    } catch (const Error& e) {
        // No failure is recorded if the opening succeeds: this step only demands that 100 bytes
        // under a limit of 100 are not called too large.
        EXPECT_EQ(std::string(e.what()).find("too large"), std::string::npos) << e.what();
    }
    // One below the file's size: together with the step above this fixes the limit as inclusive.
    limits.max_file_bytes = 99;
    try {
        (void)open_picture_file(name, limits);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Picture file too large: 100 bytes (at most 99)");
    }
}

}  // namespace
}  // namespace velmora
