// A batch interrupted part way: no temporary file is left, no frame is left incomplete,
// and the converter ends as the signal would have ended it. POSIX only: the signals are
// sent with kill().

#ifndef _WIN32

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_files.h"

namespace velmora {
namespace {

using testing::read_bytes;
using testing::TempDir;

// The converter started on `arguments` in `folder`, standard error into `error_file`,
// with SIGINT, SIGTERM and SIGHUP at their default actions (a test run in the background
// of a shell script starts with SIGINT ignored, and the converter keeps ignoring it then).
// With `input` (a descriptor) as its standard input.
pid_t start_converter(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                      const std::string& error_file, int input = -1) {
    std::vector<char*> argv{const_cast<char*>(VELMORA_CONVERT_EXE)};
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            std::signal(signal, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const int err = ::open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || ::dup2(err, 2) < 0 || ::chdir(folder.c_str()) != 0 || (input >= 0 && ::dup2(input, 0) < 0))
            ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

struct FolderState {
    std::size_t temporary = 0;  // names starting with "."
    std::size_t frames = 0;
};

FolderState state_of(const std::filesystem::path& folder) {
    FolderState state;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error))
        ++(entry->path().filename().string().front() == '.' ? state.temporary : state.frames);
    return state;
}

// Starts a batch of `count` pictures and sends `signal` while it converts them: once a
// converted frame waits under its temporary name and none has its final name yet. Returns
// the wait status, or nothing when the batch ended before it could be caught so.
std::optional<int> interrupt_batch(const TempDir& dir, std::size_t count, int signal) {
    std::vector<std::string> arguments;
    for (std::size_t i = 0; i < count; ++i)
        arguments.push_back("pictures/" + std::to_string(i) + ".png");
    for (const std::string extra : {"-d", "out", "-j", "1"})
        arguments.push_back(extra);
    const pid_t child = start_converter(arguments, dir.path(), dir / "err.txt");
    EXPECT_GT(child, 0);
    if (child <= 0)
        return std::nullopt;
    int status = 0;
    for (;;) {
        if (::waitpid(child, &status, WNOHANG) == child)
            return std::nullopt;
        const FolderState state = state_of(dir.path() / "out");
        if (state.temporary > 0 && state.frames == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(child, signal);
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return status;
}

TEST(ConvertInterrupt, AnInterruptedBatchLeavesNoTemporaryFileAndNoPartFrame) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        TempDir dir;
        const auto picture = read_bytes(testing::testdata("pngsuite/basn2c08.png"));
        const std::string expected_frame = [&] {
            std::filesystem::create_directory(dir.path() / "alone");
            const pid_t alone = start_converter({testing::testdata("pngsuite/basn2c08.png"), "-o", "alone/frame"},
                                                dir.path(), dir / "err.txt");
            int status = 0;
            ::waitpid(alone, &status, 0);
            const auto bytes = read_bytes(dir / "alone/frame");
            return std::string(bytes.begin(), bytes.end());
        }();
        ASSERT_EQ(expected_frame.size(), 105600u);

        // Made bigger until the batch is caught in the middle (a fast machine may be
        // through a small one before the folder is looked at).
        std::optional<int> status;
        std::size_t count = 150;
        for (int attempt = 0; attempt < 4 && !status; ++attempt) {
            count *= 2;
            std::filesystem::remove_all(dir.path() / "out");
            std::filesystem::create_directories(dir.path() / "pictures");
            for (std::size_t i = 0; i < count; ++i)
                dir.write("pictures/" + std::to_string(i) + ".png", std::string(picture.begin(), picture.end()));
            status = interrupt_batch(dir, count, signal);
        }
        ASSERT_TRUE(status) << "every batch ended before it could be interrupted";
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal)
            << strsignal(signal) << ": wait status " << *status;

        // Only whole frames under their final names: the ones named before the signal.
        std::size_t frames = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "out")) {
            const std::string name = entry.path().filename().string();
            if (name.front() == '.') {
                ADD_FAILURE() << strsignal(signal) << ": " << name << " was left";
                continue;
            }
            const auto bytes = read_bytes(entry.path().string());
            EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == expected_frame)
                << strsignal(signal) << ": " << name << " has " << bytes.size() << " bytes";
            ++frames;
        }
        EXPECT_LT(frames, count);
        const auto err = read_bytes(dir / "err.txt");
        EXPECT_EQ(std::string(err.begin(), err.end()),
                  "velmora-convert: interrupted: " + std::to_string(frames) + " converted, 0 failed, " +
                      std::to_string(count - frames) + " not converted\n")
            << strsignal(signal);
    }
}

// A clip interrupted while its reader waits for the next picture of a stream that neither
// comes nor ends: the converter ends as the signal would have, and leaves nothing. (It
// waited for ever before: a test that hangs runs into its time limit.)
TEST(ConvertInterrupt, AClipWaitingForItsStreamEndsAtTheSignal) {
    for (const int signal : {SIGINT, SIGTERM}) {
        TempDir dir;
        std::filesystem::create_directory(dir.path() / "out");
        int pipe_ends[2];
        ASSERT_EQ(::pipe(pipe_ends), 0);
        std::string picture = "P6\n64 32\n255\n";
        picture.append(64 * 32 * 3, char(0x80));
        ASSERT_EQ(::write(pipe_ends[1], picture.data(), picture.size()), ssize_t(picture.size()));
        const pid_t child = start_converter({"--frames", "-", "-d", "out"}, dir.path(), dir / "err.txt", pipe_ends[0]);
        ::close(pipe_ends[0]);
        ASSERT_GT(child, 0);
        // The first frame waits under its temporary name; the reader, for the next picture.
        int status = 0;
        while (state_of(dir.path() / "out").temporary == 0) {
            ASSERT_NE(::waitpid(child, &status, WNOHANG), child) << "ended early, wait status " << status;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::kill(child, signal);
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        ::close(pipe_ends[1]);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
            << strsignal(signal) << ": wait status " << status;
        EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "out")) << strsignal(signal);
    }
}

}  // namespace
}  // namespace velmora

#endif
