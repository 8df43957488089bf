// The file layer as the POSIX systems see it; the Windows side has its own tests.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/system/files.h"
#include "core/system/process.h"
#include "support/error_message.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

using testing::error_message;
using testing::TempDir;

std::string text_of(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(InputFile, RefusesAnythingButARegularFileWithoutWaiting) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    // A FIFO with no writer would block an ordinary open for ever.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    const std::string unreadable = dir.write("unreadable", "x");
    ::chmod(unreadable.c_str(), 0);
    std::vector<std::string> names = {dir / "missing", dir / "folder", dir / "fifo", "/dev/zero", ""};
    if (::geteuid() != 0)
        names.push_back(unreadable);
    for (const auto& name : names)
        EXPECT_EQ(error_message([&] { InputFile file(name); }), "Unable to open file \"" + name + "\"");
}

TEST(InputFile, ReadsInPiecesUntilTheEnd) {
    TempDir dir;
    std::string content(10000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = char(i * 7);
    InputFile file(dir.write("data", content));
    EXPECT_EQ(file.size(), 10000u);
    std::vector<std::uint8_t> piece(4096), all;
    std::vector<std::size_t> counts;
    while (const std::size_t got = file.read(piece)) {
        counts.push_back(got);
        all.insert(all.end(), piece.begin(), piece.begin() + std::ptrdiff_t(got));
    }
    EXPECT_EQ(counts, (std::vector<std::size_t>{4096, 4096, 1808}));
    EXPECT_EQ(std::string(all.begin(), all.end()), content);
}

// Positioned reads take the bytes the file had when it was opened, from any offset,
// without moving the position of ordinary reads; a file that grows is read to its old
// size, one that shrinks ends early.
TEST(InputFile, ReadsAtAnOffsetWithinTheSizeItWasOpenedWith) {
    TempDir dir;
    std::string content(10000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = char(i * 13);
    const std::string name = dir.write("data", content);
    InputFile file(name);
    std::vector<std::uint8_t> piece(300);
    EXPECT_EQ(file.read_at(9800, piece), 200u);
    EXPECT_EQ(std::string(piece.begin(), piece.begin() + 200), content.substr(9800));
    EXPECT_EQ(file.read_at(10000, piece), 0u);
    EXPECT_EQ(file.read_at(1u << 31, piece), 0u);
    std::vector<std::uint8_t> first(4);
    ASSERT_EQ(file.read(first), 4u);
    EXPECT_EQ(file.read_at(5000, piece), 300u);
    EXPECT_EQ(std::string(piece.begin(), piece.end()), content.substr(5000, 300));
    ASSERT_EQ(file.read(first), 4u);
    EXPECT_EQ(std::string(first.begin(), first.end()), content.substr(4, 4));

    {
        std::ofstream grow(name, std::ios::binary | std::ios::app);
        grow << std::string(500, 'x');
    }
    EXPECT_EQ(file.size(), 10000u);
    EXPECT_EQ(file.read_at(9900, piece), 100u);
    std::filesystem::resize_file(name, 6000);
    EXPECT_EQ(file.read_at(5900, piece), 100u);
    EXPECT_EQ(file.read_at(7000, piece), 0u);
}

// A FIFO whose reader stops taking data, or goes away, fails the write instead of
// holding the program.
TEST(OutputFile, AFifoReaderThatStallsOrLeavesGivesAWriteError) {
    ignore_write_signals();
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    const std::vector<std::uint8_t> frame(105600, 0x5A);
    for (const bool reader_leaves : {false, true}) {
        const int read_end = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(read_end, 0);
        const std::string message = error_message([&] {
            OutputFile file(dir / "fifo");
            EXPECT_FALSE(file.whole_or_nothing());
            if (reader_leaves)
                ::close(read_end);
            file.write(frame);
            file.commit();
        });
        if (!reader_leaves)
            ::close(read_end);
        EXPECT_EQ(message, "Stream write error") << reader_leaves;
    }
}

TEST(OutputFile, NothingIsInPlaceUntilCommitted) {
    TempDir dir;
    const std::string name = dir.write("frame", "earlier");
    {
        OutputFile file(name);
        EXPECT_TRUE(file.whole_or_nothing());
        file.write(std::vector<std::uint8_t>{'n', 'e', 'w'});
        EXPECT_EQ(dir.names().size(), 2u);
    }
    EXPECT_EQ(dir.names(), std::vector<std::string>{"frame"});
    EXPECT_EQ(std::filesystem::file_size(name), 7u);
    OutputFile file(name);
    file.write(std::vector<std::uint8_t>{'n', 'e', 'w'});
    file.commit();
    EXPECT_EQ(std::filesystem::file_size(name), 3u);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"frame"});
}

// A batch's files take their names only after the flush that makes their content durable,
// so that a crash in between leaves the earlier files, never a frame not yet on the disk.
TEST(OutputFile, ABatchsFilesTakeTheirNamesOnlyAfterItsFlush) {
    TempDir dir;
    const std::string earlier = dir.write("earlier", "earlier");
    std::vector<OutputFile> files;
    for (const std::string& name : {earlier, dir / "new", dir / "dropped"}) {
        files.emplace_back(name);
        files.back().write(std::vector<std::uint8_t>{'n', 'e', 'w'});
        files.back().commit(OutputFile::Flush::Later);
    }
    EXPECT_EQ(dir.names().size(), 4u);  // the earlier file and three temporary ones
    EXPECT_EQ(text_of(earlier), "earlier");
    files.pop_back();  // a file that never takes its name leaves nothing behind
    ASSERT_TRUE(OutputFile::flush_to_disk({&files[0], &files[1]}, OutputFile::Step::Contents));
    EXPECT_EQ(text_of(earlier), "earlier");
    for (OutputFile& file : files)
        file.take_name();
    EXPECT_TRUE(OutputFile::flush_to_disk({&files[0], &files[1]}, OutputFile::Step::Names));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"earlier", "new"}));
    EXPECT_EQ(text_of(earlier), "new");
    EXPECT_EQ(text_of(dir / "new"), "new");
}

}  // namespace
}  // namespace velmora

#endif
