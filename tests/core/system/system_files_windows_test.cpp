// The file layer as Windows sees it: share modes, replacing a file, UTF-16 names.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/system/files.h"
#include "support/error_message.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

using testing::error_message;
using testing::TempDir;

// Copies the path's UTF-8 bytes one by one from char8_t to char. On Windows path.string() would
// convert to the system's narrow code page instead, which need not hold every character.
std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// Another program's handle on a file, opened with the given access and sharing.
class OtherHandle {
public:
    // OPEN_EXISTING never creates the file, and a refused open leaves INVALID_HANDLE_VALUE in
    // handle_, so a test asks valid() before it relies on the handle.
    OtherHandle(const std::filesystem::path& path, DWORD access, DWORD share)
        : handle_(::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~OtherHandle() {
        if (handle_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle_);
    }
    // A copy would close the same handle a second time.
    OtherHandle(const OtherHandle&) = delete;
    OtherHandle& operator=(const OtherHandle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// The buffer is one byte longer than the file, so the last read still has room and its 0 means the
// end of the file, not a full buffer. An empty file gives an empty string.
std::string content_of(const std::string& name) {
    InputFile file(name);
    std::vector<std::uint8_t> data(std::size_t(file.size()) + 1);
    std::size_t done = 0;
    while (const std::size_t got = file.read(std::span(data).subspan(done)))
        done += got;
    return {data.begin(), data.begin() + std::ptrdiff_t(done)};
}

// The refusal tests run all three steps through this function, so an error from opening, writing
// or committing counts alike.
void replace_content(const std::string& name, const std::string& content) {
    OutputFile file(name);
    file.write(std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
    file.commit();
}

TEST(WindowsFiles, ReadingRefusesAFileOpenForWritingAndWhatIsNoFile) {
    TempDir dir;
    const std::string name = dir.write("picture.bmp", "pixels");
    EXPECT_EQ(content_of(name), "pixels");
    {
        // Another reader does not stop us; a writer does.
        OtherHandle reader(name, GENERIC_READ, FILE_SHARE_READ);
        ASSERT_TRUE(reader.valid());
        EXPECT_EQ(content_of(name), "pixels");
    }
    {
        // This handle shares both reading and writing, so the refusal has to come from InputFile's
        // side. The reader above must be closed by now: it shares reading only and would keep the
        // writer from opening.
        OtherHandle writer(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(writer.valid());
        EXPECT_EQ(error_message([&] { InputFile file(name); }), "Unable to open file \"" + name + "\"");
    }
    std::filesystem::create_directory(dir.path() / "folder");
    // Windows can open NUL as a device, so refusing it takes more than a failed open.
    for (const std::string& refused : {dir / "missing.bmp", dir / "folder", std::string("NUL")})
        EXPECT_EQ(error_message([&] { InputFile file(refused); }), "Unable to open file \"" + refused + "\"");
}

// Positioned reads (two decoders of one file each keep their own place) do not move
// the position of ordinary reads, and end at the file's end.
TEST(WindowsFiles, ReadsAtAnOffsetWithoutMovingThePosition) {
    TempDir dir;
    std::string content(10000, '\0');
    // 13 is odd, so the bytes repeat only every 256 places, and a read from a wrong offset shows
    // unless it is off by a multiple of 256.
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = char(i * 13);
    InputFile file(dir.write("data", content));
    std::vector<std::uint8_t> first(4), piece(300);
    ASSERT_EQ(file.read(first), 4u);
    // 10000 - 9800 leaves 200 of the 300 bytes asked for.
    EXPECT_EQ(file.read_at(9800, piece), 200u);
    EXPECT_EQ(std::string(piece.begin(), piece.begin() + 200), content.substr(9800));
    EXPECT_EQ(file.read_at(10000, piece), 0u);
    // The low 32 bits of 1 << 33 are all zero, so an offset cut to 32 bits would read 300 bytes
    // from the start instead of none.
    EXPECT_EQ(file.read_at(std::uint64_t(1) << 33, piece), 0u);
    EXPECT_EQ(file.read_at(5000, piece), 300u);
    EXPECT_EQ(std::string(piece.begin(), piece.end()), content.substr(5000, 300));
    ASSERT_EQ(file.read(first), 4u);
    EXPECT_EQ(std::string(first.begin(), first.end()), content.substr(4, 4));
}

TEST(WindowsFiles, ReplacingWritesAnUnsharedTemporaryFileThenRenamesIt) {
    TempDir dir;
    const std::string name = dir.write("frame.rgb565", "earlier frame");
    {
        OutputFile file(name);
        EXPECT_TRUE(file.whole_or_nothing());
        file.write(std::vector<std::uint8_t>(105600, 0xA5));
        const auto names = dir.names();
        ASSERT_EQ(names.size(), 2u);
        // Whichever name is not the frame's is the temporary file. The handle tried on it next
        // shares everything, so only the share mode of the file being written can refuse it.
        const std::string temporary = names[0] == "frame.rgb565" ? names[1] : names[0];
        // No one else may open the frame while it is written.
        EXPECT_FALSE(OtherHandle(dir.path() / temporary, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE |
                                                                           FILE_SHARE_DELETE).valid());
        EXPECT_EQ(content_of(name), "earlier frame");
        file.commit();
    }
    EXPECT_EQ(content_of(name), std::string(105600, '\xA5'));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"frame.rgb565"});
}

// Whether the other program shares writing or not, the earlier frame stays whole, the
// error is clear and no temporary file is left.
TEST(WindowsFiles, AFrameHeldOpenByAnotherProgramIsNotReplaced) {
    TempDir dir;
    const std::string name = dir.write("frame.rgb565", "earlier frame");
    // Neither mode includes FILE_SHARE_DELETE, without which Windows does not let a rename replace
    // an open file.
    for (const DWORD share : {DWORD(FILE_SHARE_READ), DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE)}) {
        OtherHandle viewer(name, GENERIC_READ, share);
        ASSERT_TRUE(viewer.valid());
        EXPECT_EQ(error_message([&] { replace_content(name, "new frame"); }),
                  "Unable to create file \"" + name + "\"")
            << share;
        EXPECT_EQ(content_of(name), "earlier frame");
        EXPECT_EQ(dir.names(), std::vector<std::string>{"frame.rgb565"});
    }
    // The viewer's handle closes at the end of each turn of the loop, so the same call now
    // succeeds, which shows that the open handle caused the refusals.
    replace_content(name, "new frame");
    EXPECT_EQ(content_of(name), "new frame");
}

TEST(WindowsFiles, RefusesWhatCannotBeCreatedAndTouchesNothing) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "folder");
    const std::string read_only = dir.write("read-only", "keep me");
    ASSERT_TRUE(::SetFileAttributesW(std::filesystem::path(read_only).c_str(), FILE_ATTRIBUTE_READONLY));
    for (const std::string& name : {dir / "missing\\frame", dir / "folder", read_only, dir / "folder\\"})
        EXPECT_EQ(error_message([&] { replace_content(name, "x"); }), "Unable to create file \"" + name + "\"");
    // The read-only attribute is cleared after this check, since DeleteFile refuses a file that
    // carries it.
    EXPECT_EQ(content_of(read_only), "keep me");
    ::SetFileAttributesW(std::filesystem::path(read_only).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"folder", "read-only"}));
}

TEST(WindowsFiles, NamesAreUtf8) {
    TempDir dir;
    const std::string name = utf8(dir.path() / u8"Grün €.rgb565");
    replace_content(name, "frame");
    // Asks the file system directly. If writing and reading both misread the name in the same way,
    // content_of() would still find the frame, but under a garbled name.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / u8"Grün €.rgb565"));
    EXPECT_EQ(content_of(name), "frame");
    replace_content(name, "again");
    EXPECT_EQ(content_of(name), "again");
    EXPECT_EQ(error_message([&] { InputFile file(name + "x"); }), "Unable to open file \"" + name + "x\"");
}

}  // namespace
}  // namespace velmora

#endif
