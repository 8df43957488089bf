/*
 * Runs velmora-convert as a program, each test in its own temporary folder, and checks the exit
 * status, what it prints and which files are left. Status 0 is success, 1 a picture or output that
 * failed, and 2 a command line that cannot be run. On a failure the first line of the error output
 * is the message, and a second one, where there is one, starts with the program's name and gives a
 * reason or a hint. Several tests end by comparing the folder's full list of names, so a stray or
 * partial output fails them even when the messages are right.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/mount.h>
#endif

#include <cerrno>
#include <cstring>

#include "core/error.h"
#include "core/frame_export.h"
#include "core/image_box.h"
#include "support/run_converter.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace velmora {
namespace {

using testing::convert;
using testing::read_bytes;
using testing::same_err;
using testing::system_words;
using testing::TempDir;
using CliResult = testing::ProgramRun;
using Arguments = std::vector<std::string>;

// Turns a file's bytes into a string, so that its contents can be compared with a literal, as
// after a failed write that must leave the earlier text.
std::string text_of(const std::string& path) {
    const auto bytes = read_bytes(path);
    return {bytes.begin(), bytes.end()};
}

// Text as written: on Windows the C library ends each line with CR LF.
std::string text_lines(std::string text) {
#ifdef _WIN32
    // Only the CR of a CR LF pair goes; a CR on its own stays and would still fail a comparison.
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.erase(at, 1);
#endif
    return text;
}

// Labels a failed case with its command line. An empty argument shows as two quotes, so {"a.png",
// "-o", ""} reads a.png -o '' and not like a missing value.
std::string joined(const Arguments& arguments) {
    std::string text;
    for (const auto& argument : arguments)
        text += (text.empty() ? "" : " ") + (argument.empty() ? "''" : argument);
    return text;
}

// The third command line names a picture that does not exist and gives no output, so it passes
// only if --help is answered before either is looked at.
TEST(ConvertCli, HelpAndVersion) {
    TempDir dir;
    for (const Arguments& help : {Arguments{"--help"}, Arguments{"-h"}, Arguments{"x.png", "--help"}}) {
        const CliResult run = convert(dir, help);
        EXPECT_EQ(run.exit_code, 0) << joined(help);
        EXPECT_NE(run.out.find("Usage: velmora-convert PICTURE -o FRAME"), std::string::npos) << joined(help);
        EXPECT_EQ(run.err, "");
    }
    const CliResult version = convert(dir, {"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(text_lines(version.out), "velmora-convert 1.0.0\n");
}

// In order: nothing at all, no output, no picture, -o without its value, an unknown option, two
// pictures for one -o, -o given twice, and an empty output name. None of the pictures exists, so
// status 2 instead of 1 also shows that the command line is judged before a picture is opened.
TEST(ConvertCli, UsageErrorsExitWithTwo) {
    TempDir dir;
    const Arguments cases[] = {{},
                               {"a.png"},
                               {"-o", "f"},
                               {"a.png", "-o"},
                               {"a.png", "-o", "f", "--bogus"},
                               {"a.png", "b.png", "-o", "f"},
                               {"a.png", "-o", "f", "-o", "g"},
                               {"a.png", "-o", ""}};
    for (const Arguments& arguments : cases) {
        const CliResult run = convert(dir, arguments);
        EXPECT_EQ(run.exit_code, 2) << joined(arguments);
        EXPECT_NE(run.err.find("Usage: velmora-convert PICTURE -o FRAME"), std::string::npos) << joined(arguments);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

// The expected text is the whole error output less its last line end, so a hint too many fails a
// case just as a missing one does.
TEST(ConvertCli, FailuresPrintTheMessageAndLeaveNoFrame) {
    TempDir dir;
    dir.write("notes.gif", "GIF89a");
    dir.write("fake.png", "not a png at all");
    dir.write("photo.TIF", "II*");
    dir.write("notes.txt", "notes");
    // The message holds both lines where two are expected; only the second carries the program's
    // name.
    struct Case {
        Arguments arguments;
        std::string message;
    } cases[] = {
        // The window's message, then the system's reason.
        {{"missing.png", "-o", "frame"}, "Unable to open file \"missing.png\"\nvelmora-convert: " + system_words(ENOENT)},
        // A hint follows for the kinds that --frames opens.
        {{"notes.gif", "-o", "frame"},
         "Unknown picture extension\nvelmora-convert: --frames opens GIF, animated PNG and WebP files"},
        // and for those that --all-kinds opens, whatever the case of their extension.
        {{"photo.TIF", "-o", "frame"},
         "Unknown picture extension\nvelmora-convert: --all-kinds opens TGA, QOI, TIFF and XBM pictures"},
        {{"notes.txt", "-o", "frame"}, "Unknown picture extension"},
        {{"fake.png", "-o", "frame"}, "Wrong image format"},
        {{"fake.png", "-o", "nowhere/frame"}, "Wrong image format"},
        // A picture under another kind's extension: what it holds, by its signature.
        {{"png.jpg", "-o", "frame"}, "JPEG error\nvelmora-convert: the file holds a PNG picture"},
        {{"png.ico", "-o", "frame"}, "Stream is not an Icon type\nvelmora-convert: the file holds a PNG picture"},
        {{"jpeg.png", "-o", "frame"}, "Wrong image format\nvelmora-convert: the file holds a JPEG picture"},
        {{"tiff.bmp", "-o", "frame"}, "Wrong image format\nvelmora-convert: the file holds a TIFF picture"},
        // and the kinds that only a clip's reader opens.
        {{"gif.png", "-o", "frame"}, "Wrong image format\nvelmora-convert: the file holds a GIF picture"},
        {{"webp.jpg", "-o", "frame"}, "JPEG error\nvelmora-convert: the file holds a WebP picture"},
        // Its own kind, damaged: nothing more to say.
        {{"cut.png", "-o", "frame"}, "PNG error: end of stream"},
        {{"folder", "-o", "frame"}, "Unable to open file \"folder\"\nvelmora-convert: \"folder\" is a folder"},
    };
    // The table above holds names alone, so the files may be written after it, as long as they are
    // there before the loop runs.
    const auto png = read_bytes(testing::testdata("pngsuite/basn2c08.png"));
    dir.write("png.jpg", std::string(png.begin(), png.end()));
    dir.write("png.ico", std::string(png.begin(), png.end()));
    // The first 100 bytes still hold the PNG signature (8 bytes) and the header chunk (25), so the
    // file is known as a PNG and fails only when the data runs out.
    dir.write("cut.png", std::string(png.begin(), png.begin() + 100));
    const auto jpeg = read_bytes(testing::testdata("jpeg/generated/testorig-444.jpg"));
    dir.write("jpeg.png", std::string(jpeg.begin(), jpeg.end()));
    // The length is given because the signature has zero bytes in it: made from the literal alone,
    // the string would end after "MM".
    dir.write("tiff.bmp", std::string("MM\0*\0\0\0\x08", 8));
    dir.write("gif.png", "GIF89a\x01\x00\x01\x00\x00\x00\x00;");
    // Twelve bytes, zeros included, reach just to the end of the WEBP mark that tells this RIFF
    // file from others.
    dir.write("webp.jpg", std::string("RIFF\x04\x00\x00\x00WEBP", 12));
    std::filesystem::create_directory(dir / "folder");
    for (const auto& c : cases) {
        const CliResult run = convert(dir, c.arguments);
        EXPECT_EQ(run.exit_code, 1) << joined(c.arguments);
        EXPECT_TRUE(same_err(run.err, c.message + "\n")) << joined(c.arguments) << "\n" << run.err;
    }
    // A picture that opens, written where it cannot go: the system's reason follows.
    dir.write("empty.png", "");
    // An empty .png counts as a picture, so this run gets as far as creating the output. fake.png
    // above, with the same missing folder, stops at its contents and never reports the folder.
    const CliResult run = convert(dir, {"empty.png", "-o", "nowhere/frame"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(same_err(run.err, "Unable to create file \"nowhere/frame\"\nvelmora-convert: " + system_words(ENOENT) + "\n"))
        << run.err;
    // Only the inputs are listed: no case left a file called frame.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"cut.png", "empty.png", "fake.png", "folder", "gif.png", "jpeg.png", "notes.gif",
                                                     "notes.txt", "photo.TIF", "png.ico", "png.jpg", "tiff.bmp",
                                                     "webp.jpg"}));
}

TEST(ConvertCli, WritesTheFrameUnderTheNameGivenOrToStandardOutput) {
    TempDir dir;
    dir.write("empty.png", "");
    dir.write("-dash.png", "");
    dir.write("empty.bmp", "");
    // The output may come after or before the picture, or be joined to -o; the "--" lets a
    // picture's name begin with a dash.
    for (const Arguments& arguments : {Arguments{"empty.png", "-o", "frame"}, Arguments{"-o", "frame", "empty.png"},
                                       Arguments{"-oframe", "--", "-dash.png"}}) {
        const CliResult run = convert(dir, arguments);
        ASSERT_EQ(run.exit_code, 0) << joined(arguments) << run.err;
        EXPECT_EQ(run.out, "");
        const auto frame = read_bytes(dir / "frame");
        // 240 x 220 pixels of two bytes each: 105,600.
        ASSERT_EQ(frame.size(), 105600u);
        // An empty picture of a kind other than bitmap: the window's background, packed.
        EXPECT_EQ(frame[0], 0x9E);
        // The low byte comes first, so 9E F7 is the word 0xF79E.
        EXPECT_EQ(frame[1], 0xF7);
        // Byte 350 starts pixel 175, the last one of the background in the first row; byte 352
        // starts pixel 176, where the words turn to 0xFFFF.
        EXPECT_EQ(frame[350], 0x9E);
        EXPECT_EQ(frame[352], 0xFF);
        // Without this, the next arrangement could pass on the frame that this one wrote.
        std::filesystem::remove(dir / "frame");
    }
    const CliResult to_stdout = convert(dir, {"empty.png", "-o", "-"});
    EXPECT_EQ(to_stdout.exit_code, 0);
    ASSERT_EQ(to_stdout.out.size(), 105600u);
    // Where char is signed, 0x9E would be negative and never equal the literal, hence the cast.
    EXPECT_EQ(std::uint8_t(to_stdout.out[0]), 0x9E);

    // An empty bitmap picture supplies no pixel at all: every read is the invalid colour.
    const CliResult bitmap = convert(dir, {"empty.bmp", "-o", "-"});
    EXPECT_EQ(bitmap.exit_code, 0);
    EXPECT_EQ(bitmap.out, std::string(105600, '\xFF'));

#ifndef _WIN32
    // /dev/full can be opened, but each write to it fails for lack of space, so the error comes
    // from writing and not from creating the file.
    EXPECT_EQ(convert(dir, {"empty.png", "-o", "/dev/full"}).err, "Stream write error\n");
#endif
    // No file named "-" either: that output name went to standard output.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"-dash.png", "empty.bmp", "empty.png"}));
}

TEST(ConvertCli, FramesThatCannotBeWrittenKeepWhatWasThere) {
    TempDir dir;
    dir.write("empty.png", "");
    std::filesystem::create_directory(dir / "folder");
    const std::string read_only = dir.write("read-only", "keep me");
    // The write permission is taken from owner, group and others alike, so the file is read-only
    // for whoever runs the test.
    std::filesystem::permissions(read_only, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                                std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    // The reason is the second line of the error output, less the program's name. "folder/"
    // differs from "folder" in that the slash alone makes it a folder's name.
    const struct {
        const char* name;
        const char* reason;
    } refused[] = {
        {"folder", "\"folder\" is a folder; -d writes into a folder"},
        {"folder/", "\"folder/\" names a folder; -d writes into a folder"},
        {"read-only", "\"read-only\" is read-only"},
    };
    for (const auto& [name, reason] : refused) {
        const CliResult run = convert(dir, {"empty.png", "-o", name});
        EXPECT_EQ(run.exit_code, 1) << name;
        EXPECT_EQ(run.err, "Unable to create file \"" + std::string(name) + "\"\nvelmora-convert: " + reason + "\n");
    }
    EXPECT_EQ(text_of(read_only), "keep me");

    // Under a file size limit of 20 KiB the write fails part way; the earlier frame stays.
    // (Windows has no such limit to set on a process.)
    dir.write("frame", "earlier frame");
#ifndef _WIN32
    // The third argument is the file size limit: 20,480 bytes against a frame of 105,600.
    const CliResult cut = convert(dir, {"empty.png", "-o", "frame"}, 20 * 1024);
    EXPECT_EQ(cut.exit_code, 1);
    EXPECT_EQ(cut.err, "Stream write error\n");
    EXPECT_EQ(text_of(dir / "frame"), "earlier frame");
#endif

    // And the next one works.
    const CliResult next = convert(dir, {"empty.png", "-o", "next"});
    EXPECT_EQ(next.exit_code, 0) << next.err;
    EXPECT_EQ(read_bytes(dir / "next").size(), 105600u);
    // No leftover of the cut write is listed. "frame" is there on Windows too, since the earlier
    // frame is written outside the #ifndef.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"empty.png", "folder", "frame", "next", "read-only"}));
}

#ifndef _WIN32
// A real full disk: a 64 KiB tmpfs cannot hold a 105,600-byte frame. Mounting needs root
// (or a user namespace); elsewhere the test is skipped.
class FullDisk {
public:
    // Makes the folder and mounts the small disk on it. A mount that fails does not throw: its
    // reason is kept for the test to skip with.
    explicit FullDisk(const std::string& path) : path_(path) {
        std::filesystem::create_directory(path);
        if (::mount("velmora-test", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
            error_ = std::strerror(errno);
    }
    // Unmounts only what was mounted. MNT_DETACH takes the disk out of the folder tree at once,
    // even if something still has a file open on it.
    ~FullDisk() {
        if (error_.empty())
            ::umount2(path_.c_str(), MNT_DETACH);
    }
    // A copy would unmount the same path a second time.
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    // Empty when the disk is mounted.
    const std::string& error() const { return error_; }

private:
    std::string path_;
    std::string error_;
};
#endif

TEST(ConvertCli, AFullDiskGivesAWriteErrorAndKeepsTheEarlierFrame) {
#ifdef _WIN32
    GTEST_SKIP() << "mounting a small disk is Linux's (tmpfs)";
#else
    TempDir dir;
    dir.write("empty.png", "");
    // Declared after the TempDir so that it is destroyed first: the disk is unmounted before the
    // folder holding it is removed.
    FullDisk disk(dir / "full");
    if (!disk.error().empty())
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.error();
    // Written after the mount, so that it lies on the small disk; a file put in the folder earlier
    // would be hidden by it.
    const std::string earlier = dir.write("full/frame", "earlier frame");

    const CliResult run = convert(dir, {"empty.png", "-o", "full/frame"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "Stream write error\n");

    // The same failure through the library call, in this process. If nothing is thrown, message
    // stays empty and the comparison below fails.
    ImageBox box;
    std::string message;
    try {
        export_frame_file(box, earlier);
    } catch (const Error& e) {
        message = e.what();
    }
    EXPECT_EQ(message, "Stream write error");

    // Neither left a partial frame behind, and the space they took is free again.
    EXPECT_EQ(text_of(earlier), "earlier frame");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "full"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"frame"});
    // The same box is exported outside the small disk, which shows that the failure came from the
    // disk and left the box usable.
    EXPECT_NO_THROW(export_frame_file(box, dir / "frame"));
    EXPECT_EQ(read_bytes(dir / "frame").size(), 105600u);
#endif
}

}  // namespace
}  // namespace velmora
