// The file system's part of a batch alone: reads each picture whole and writes one frame
// of 105,600 bytes per picture as velmora-convert -d does (a temporary name, one syncfs
// for the batch, then the final names), on one thread per core, with no decoding at all.
// What it takes is a floor under any converter that keeps its frames durable.
//   io_floor FOLDER PICTURE...
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kFrameBytes = 105600;

bool write_frame(const char* picture, const std::string& name) {
    static thread_local std::vector<char> buffer(std::size_t(1) << 20);
    const int in = open(picture, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    while (read(in, buffer.data(), buffer.size()) > 0) {
    }
    close(in);
    const int out = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0)
        return false;
    const bool written = write(out, buffer.data(), kFrameBytes) == ssize_t(kFrameBytes);
    return close(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: io_floor FOLDER PICTURE...\n");
        return 2;
    }
    const std::string folder = argv[1];
    mkdir(folder.c_str(), 0777);
    const int count = argc - 2;
    auto temporary = [&](int i) { return folder + "/.frame" + std::to_string(i); };
    std::atomic<int> next = 0;
    std::atomic<bool> failed = false;
    auto work = [&] {
        for (int i = next++; i < count; i = next++)
            if (!write_frame(argv[2 + i], temporary(i)))
                failed = true;
    };
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
        threads.emplace_back(work);
    work();
    for (auto& thread : threads)
        thread.join();
    const int directory = open(folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (failed || directory < 0 || syncfs(directory) != 0) {
        std::fprintf(stderr, "io_floor: a file could not be read or written\n");
        return 1;
    }
    for (int i = 0; i < count; ++i)
        rename(temporary(i).c_str(), (folder + "/frame" + std::to_string(i) + ".rgb565").c_str());
    syncfs(directory);
    close(directory);
    return 0;
}
