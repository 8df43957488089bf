/*
 * Exports image boxes to real files, links, devices and FIFOs and checks the bytes, the progress
 * reports, the error texts and what is left in the folder. A frame is 220 rows of 240 two-byte
 * words, 105,600 bytes: the box fills the first 176 columns and the rest are white. Most tests
 * make a fresh temporary folder, export into it and read the result back. Tests that change the
 * process or the folder, by umask, file size limit or immutable flag, undo that before their
 * expectations run, since a failed ASSERT leaves the test at once.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <csignal>
#include <cstdlib>
#include <thread>

#include "core/error.h"
#include "core/frame_export.h"
#include "support/error_message.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace velmora {
namespace {

using testing::read_bytes;
using testing::error_message;
using testing::TempDir;

// Reads the word of column x, row y, low byte first: (175, 219) starts at byte 2 * (219 * 240 +
// 175) = 105,470. There is no bounds check, so the frame must be full-sized.
std::uint16_t word_at(const std::vector<std::uint8_t>& frame, int x, int y) {
    const std::size_t at = 2 * (std::size_t(y) * kFrameWidth + std::size_t(x));
    return std::uint16_t(frame[at] | frame[at + 1] << 8);
}

Image filled(int width, int height, std::uint32_t pixel) {
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(std::size_t(width) * std::size_t(height), pixel);
    return image;
}

Picture single(Kind kind, int width, int height, std::uint32_t pixel) {
    return picture_from_images(kind, {filled(width, height, pixel)});
}

// The table agrees with 100 * row / 219 rounded to nearest: row 1 gives 0.46 and so 0, row 2 gives
// 0.91 and so 1. Row 218 gives 99.54, so 100 is already reached one row before the last.
TEST(Progress, FollowsTheRowTable) {
    const std::pair<int, int> table[] = {{0, 0},    {1, 0},    {2, 1},    {3, 1},    {4, 2},   {108, 49},
                                         {109, 50}, {110, 50}, {217, 99}, {218, 100}, {219, 100}};
    for (auto [row, position] : table)
        EXPECT_EQ(progress_after_row(row), position) << row;
}

TEST(FrameExport, BlankBoxGivesBlackColumnsWhiteFillAndKeepsTheBlankPicture) {
    TempDir dir;
    ImageBox box;
    std::vector<int> positions;
    export_frame_file(box, dir / "frame", [&](int position) { positions.push_back(position); });

    // No suffix added, and no temporary file left beside it.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"frame"});
    const auto frame = read_bytes(dir / "frame");
    // An ASSERT, because word_at below would index past the end of a shorter frame.
    ASSERT_EQ(frame.size(), kFrameBytes);
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
            ASSERT_EQ(word_at(frame, x, y), x < 176 ? 0x0000 : 0xFFFF) << x << "," << y;

    // One report for each row, in row order.
    ASSERT_EQ(positions.size(), 220u);
    for (int y = 0; y < 220; ++y)
        EXPECT_EQ(positions[std::size_t(y)], progress_after_row(y));
    EXPECT_EQ(positions.back(), 100);

    // The box started without a picture; exporting gave it a blank bitmap as wide as the box. The
    // second export therefore starts from a box with a picture and must still give the same bytes.
    ASSERT_TRUE(box.picture());
    EXPECT_TRUE(box.picture()->is_bitmap());
    EXPECT_EQ(box.picture()->width(), 176);
    export_frame_file(box, dir / "again");
    EXPECT_EQ(read_bytes(dir / "again"), frame);
}

TEST(FrameExport, PacksLittleEndianWordsFromEachSurface) {
    TempDir dir;
    // Another kind: the painted window, with the background beside the picture.
    ImageBox window_box;
    Image two = filled(2, 1, rgba(255, 0, 0));
    two.pixels[1] = rgba(0, 255, 0);
    window_box.set_picture(picture_from_images(Kind::PortableNetworkGraphic, {two}));
    window_box.paint();
    export_frame_file(window_box, dir / "png.rgb565");
    auto frame = read_bytes(dir / "png.rgb565");
    ASSERT_EQ(frame.size(), kFrameBytes);
    // The first three words, low byte first: red 0xF800, green 0x07E0, then the background 0xF79E,
    // since the picture is only two pixels wide.
    EXPECT_EQ(std::vector<std::uint8_t>(frame.begin(), frame.begin() + 6),
              (std::vector<std::uint8_t>{0x00, 0xF8, 0xE0, 0x07, 0x9E, 0xF7}));
    // Column 175 is the last of the box and still background; the white fill starts at 176.
    EXPECT_EQ(word_at(frame, 175, 219), 0xF79E);
    EXPECT_EQ(word_at(frame, 176, 219), 0xFFFF);

    // A bitmap: reads outside its 100 x 80 pixels give the invalid colour, packed as white.
    ImageBox bitmap_box;
    bitmap_box.set_picture(single(Kind::Bitmap, 100, 80, rgba(128, 128, 128)));
    bitmap_box.paint();
    export_frame_file(bitmap_box, dir / "bmp");
    frame = read_bytes(dir / "bmp");
    // The last pixel inside the bitmap. 128 keeps 5 bits as 16 and 6 bits as 32, so the word is 16
    // << 11 | 32 << 5 | 16 = 0x8410. The next two reads are one step past the right and bottom
    // edges.
    EXPECT_EQ(word_at(frame, 99, 79), 0x8410);
    EXPECT_EQ(word_at(frame, 100, 0), 0xFFFF);
    EXPECT_EQ(word_at(frame, 0, 80), 0xFFFF);
}

TEST(FrameExport, ReplacesAnEarlierFileKeepingItsMode) {
    TempDir dir;
    // Longer than a frame, so old bytes left behind the new ones would show in the size.
    const std::string name = dir.write("frame", std::string(200000, 'x'));
    ImageBox box;
#ifdef _WIN32
    export_frame_file(box, name);
    EXPECT_EQ(read_bytes(name).size(), kFrameBytes);
    GTEST_SKIP() << "the mode bits are POSIX's; the file was replaced";
#else
    ::chmod(name.c_str(), 0640);
    export_frame_file(box, name);
    EXPECT_EQ(read_bytes(name).size(), kFrameBytes);
    struct stat info {};
    ASSERT_EQ(::stat(name.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    // A new file gets the usual 0666 less the mask: 0666 & ~027 = 0640. A private mode carried
    // over from a temporary file would fail here.
    const mode_t old_mask = ::umask(027);
    export_frame_file(box, dir / "new");
    ::umask(old_mask);
    ASSERT_EQ(::stat((dir / "new").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
#endif
}

TEST(FrameExport, SavingThroughASymbolicLinkWritesTheLinkedFile) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links are POSIX's (on Windows they need a privilege)";
#else
    TempDir dir;
    const std::string target = dir.write("target", "old");
    ASSERT_EQ(::symlink(target.c_str(), (dir / "link").c_str()), 0);
    ImageBox box;
    export_frame_file(box, dir / "link");
    struct stat link {};
    // lstat looks at the link itself, where stat would follow it. Renaming a new file over the
    // link would turn it into a regular file and leave the target holding "old".
    ASSERT_EQ(::lstat((dir / "link").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(read_bytes(target).size(), kFrameBytes);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"link", "target"}));
#endif
}

// A folder that takes no new entries (immutable, which binds root too) still lets an
// existing file in it be replaced by writing it in place.
TEST(FrameExport, AnExistingFileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
#ifdef _WIN32
    GTEST_SKIP() << "an immutable folder (chattr +i) is Linux's";
#else
    TempDir dir;
    const std::string name = dir.write("frame", std::string(300000, 'x'));
    if (std::system(("chattr +i '" + dir.path().string() + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "chattr +i is not available here";
    ImageBox box;
    // Both messages are caught and kept, so the immutable flag is cleared before any expectation
    // and the temporary folder can be removed again.
    const std::string error = error_message([&] { export_frame_file(box, name); });
    const std::string missing = error_message([&] { export_frame_file(box, dir / "new"); });
    std::system(("chattr -i '" + dir.path().string() + "'").c_str());
    EXPECT_EQ(error, "");
    EXPECT_EQ(read_bytes(name).size(), kFrameBytes);
    // Writing in place needs an existing file; a new name in the same folder is still refused.
    EXPECT_EQ(missing, "Unable to create file \"" + (dir / "new") + "\"");
#endif
}

TEST(FrameExport, RefusesNamesThatCannotBeCreatedAndTouchesNothing) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "folder");
    const std::string read_only = dir.write("read-only", "keep me");
    std::filesystem::permissions(read_only, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                                std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    // In turn: a parent folder that does not exist, a folder, a file without write permission, and
    // a name ending in a slash.
    const std::string cases[] = {dir / "missing/frame", dir / "folder", read_only, dir / "folder/"};
    for (const auto& name : cases) {
        ImageBox box;
        EXPECT_EQ(error_message([&] { export_frame_file(box, name); }), "Unable to create file \"" + name + "\"");
        // Nothing of the export ran: the box was never read.
        EXPECT_FALSE(box.picture()) << name;
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"folder", "read-only"}));
    EXPECT_EQ(read_bytes(read_only), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    // The failures leave nothing behind that stops the next export.
    ImageBox box;
    EXPECT_EQ(error_message([&] { export_frame_file(box, dir / "frame"); }), "");
    EXPECT_EQ(read_bytes(dir / "frame").size(), 105600u);
}

TEST(FrameExport, AFailedWriteLeavesTheEarlierFileAndNoTemporaryFile) {
#ifdef _WIN32
    GTEST_SKIP() << "no file size limit (RLIMIT_FSIZE) to make a write fail on Windows";
#else
    TempDir dir;
    const std::string name = dir.write("frame", "earlier frame");
    // A file size limit makes writes past 20,000 bytes fail: the row that crosses it is
    // stored in part, and the rest of it fails.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit small = old_limit;
    // Only the soft limit is lowered, so the old value can be put back without privileges. With
    // SIGXFSZ ignored, an oversized write returns an error instead of ending the process.
    small.rlim_cur = 20000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    ImageBox box;
    std::vector<int> positions;
    const auto message = error_message([&] { export_frame_file(box, name, [&](int p) { positions.push_back(p); }); });
    ::setrlimit(RLIMIT_FSIZE, &old_limit);

    EXPECT_EQ(message, "Stream write error");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"frame"});
    // The 13 bytes of "earlier frame", untouched by the failed export.
    EXPECT_EQ(read_bytes(name).size(), 13u);
    // Rows 0-40 fit in 20,000 bytes; the progress stops after the last complete row.
    ASSERT_EQ(positions.size(), 41u);
    EXPECT_EQ(positions.back(), progress_after_row(40));
    export_frame_file(box, name);
    EXPECT_EQ(read_bytes(name).size(), 105600u);
#endif
}

TEST(FrameExport, WritesDevicesInPlace) {
#ifdef _WIN32
    GTEST_SKIP() << "/dev/full and /dev/null are POSIX devices";
#else
    ImageBox box;
    // /dev/full refuses written data as if the disk were full, while /dev/null accepts it all. The
    // same box serves both, so a failed export must not spoil the next one.
    EXPECT_EQ(error_message([&] { export_frame_file(box, "/dev/full"); }), "Stream write error");
    EXPECT_EQ(error_message([&] { export_frame_file(box, "/dev/null"); }), "");
#endif
}

// Written in place and never waited on: with no reader the FIFO is refused at once.
TEST(FrameExport, AFifoWithoutAReaderIsRefusedAtOnce) {
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs are POSIX's";
#else
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    ImageBox box;
    EXPECT_EQ(error_message([&] { export_frame_file(box, dir / "fifo"); }),
              "Unable to create file \"" + (dir / "fifo") + "\"");
    // The refusal comes before the export gives the empty box its blank picture.
    EXPECT_FALSE(box.picture());
    EXPECT_EQ(dir.names(), std::vector<std::string>{"fifo"});
#endif
}

TEST(FrameExport, AFifoWithAReaderGetsTheSameBytesAsAFile) {
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs are POSIX's";
#else
    TempDir dir;
    ImageBox box;
    box.set_picture(single(Kind::JpegImage, 300, 30, rgba(30, 60, 90)));
    box.paint();
    // The regular file is the reference for the bytes the FIFO must deliver.
    export_frame_file(box, dir / "frame");

    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // The reader is there before the export opens the FIFO; a second writer of our own
    // keeps it from seeing the end before the export has begun.
    const int read_end = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(read_end, 0);
    // This open succeeds at once because the read end exists; the non-blocking open above had no
    // writer to wait for. Blocking reads are then restored, so the reader waits for data.
    const int keep_open = ::open((dir / "fifo").c_str(), O_WRONLY);
    ASSERT_GE(keep_open, 0);
    ::fcntl(read_end, F_SETFL, 0);
    std::vector<std::uint8_t> received;
    // The frame is larger than a pipe holds, so the export waits for this reader.
    std::thread reader([&] {
        std::uint8_t buffer[4096];
        // Counts bytes rather than waiting for the end of the stream, which cannot come while
        // keep_open holds a write end.
        while (received.size() < kFrameBytes) {
            const auto got = ::read(read_end, buffer, sizeof buffer);
            if (got <= 0)
                break;
            received.insert(received.end(), buffer, buffer + got);
        }
    });
    const std::string message = error_message([&] { export_frame_file(box, dir / "fifo"); });
    // The reader thread owns received until this join; comparing it or closing read_end earlier
    // would race with the loop.
    reader.join();
    ::close(keep_open);
    ::close(read_end);
    EXPECT_EQ(message, "");
    EXPECT_EQ(received, read_bytes(dir / "frame"));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"fifo", "frame"}));
#endif
}

}  // namespace
}  // namespace velmora
