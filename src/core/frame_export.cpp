#include "core/frame_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "core/error.h"

namespace velmora {
namespace {

// Writes a file's whole content to an open descriptor; throws on a failed write.
using ContentWriter = std::function<void(int fd)>;

constexpr int kImageColumns = ImageBox::kWidth;
constexpr std::size_t kRowBytes = std::size_t(kFrameWidth) * 2;

Error unable_to_create(const std::string& file_name) {
    return Error("Unable to create file \"" + file_name + "\"");
}

// All of the buffer or an error: a short write is retried for the rest, and a write that
// stores nothing more fails the export.
void write_all(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const auto written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw Error("Stream write error");
        data += written;
        size -= std::size_t(written);
    }
}

void write_frame(ImageBox& box, int fd, const ProgressCallback& progress) {
    std::array<std::uint8_t, kRowBytes> row;
    // The right 64 columns of every row are white.
    row.fill(0xFF);
    for (int y = 0; y < kFrameHeight; ++y) {
        for (int x = 0; x < kImageColumns; ++x) {
            const std::uint16_t word = ColorToRGB565(box.Canvas().Pixels(x, y));
            row[std::size_t(x) * 2] = std::uint8_t(word & 0xFF);
            row[std::size_t(x) * 2 + 1] = std::uint8_t(word >> 8);
        }
        write_all(fd, row.data(), row.size());
        if (progress)
            progress(progress_after_row(y));
    }
}

void split_path(const std::string& file_name, std::string& folder, std::string& base) {
    const auto slash = file_name.rfind('/');
    if (slash == std::string::npos) {
        folder = ".";
        base = file_name;
    } else {
        folder = slash == 0 ? "/" : file_name.substr(0, slash);
        base = file_name.substr(slash + 1);
    }
}

// A fresh file ".<base>.XXXXXX" in the folder, created exclusively with mode 0666 so
// that the umask applies as it would to the final file.
int create_temporary(const std::string& folder, const std::string& base, std::string& temp_name) {
    // Batches write from several threads at once.
    static std::atomic<std::uint64_t> counter = 0;
    const std::string stem = base.size() > 200 ? std::string("velmora-frame") : base;
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint64_t seed = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                             (std::uint64_t(::getpid()) << 32) ^ (++counter * 0x9E3779B97F4A7C15ull);
        seed ^= seed >> 31;
        seed *= 0xBF58476D1CE4E5B9ull;
        seed ^= seed >> 29;
        std::string suffix(6, 'X');
        for (char& c : suffix) {
            c = kLetters[seed % (sizeof kLetters - 1)];
            seed /= sizeof kLetters - 1;
        }
        temp_name = (folder == "/" ? std::string("/") : folder + "/") + "." + stem + "." + suffix;
        const int fd = ::open(temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Removes the temporary file unless the frame was renamed into place.
class TemporaryFile {
public:
    TemporaryFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
    ~TemporaryFile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!name_.empty())
            ::unlink(name_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    int fd() const { return fd_; }
    const std::string& name() const { return name_; }
    // Closes the file; false when the data may not have reached it.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    void keep() { name_.clear(); }

private:
    int fd_;
    std::string name_;
};

// Writes the frame straight into an existing file of the final name: devices and FIFOs,
// which must never be renamed over, and a writable file in a folder where no temporary
// file can be made. A regular file is emptied first.
void write_in_place(const std::string& target, const std::string& file_name, bool empty_first,
                    const ContentWriter& write_content) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | (empty_first ? O_TRUNC : 0));
    if (fd < 0)
        throw unable_to_create(file_name);
    try {
        write_content(fd);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0)
        throw Error("Stream write error");
}

// The file a name stands for: a symbolic link is followed to the file it points to, so
// that saving through a link writes the linked file, as writing into it would.
std::string resolve_links(const std::string& file_name) {
    struct stat link {};
    if (::lstat(file_name.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return file_name;
    char* resolved = ::realpath(file_name.c_str(), nullptr);
    if (!resolved)
        return file_name;  // a dangling link is replaced by the frame
    std::string target(resolved);
    std::free(resolved);
    return target;
}

// Complete under its name, or not at all with any earlier file of that name untouched.
void write_file_safely(const std::string& file_name, const ContentWriter& write_content, Sync sync = Sync::Now) {
    if (file_name.empty() || file_name.back() == '/')
        throw unable_to_create(file_name);
    // Errors name the file as it was given; the work goes to the file it stands for.
    const std::string target = resolve_links(file_name);

    // The final name is checked as the file would be created: an existing folder, a file
    // that cannot be written, or a read-only file is refused. The write-bit test matters
    // when running as root, for whom opening a read-only file succeeds.
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode))
            throw unable_to_create(file_name);
        if (!S_ISREG(existing.st_mode)) {
            write_in_place(target, file_name, false, write_content);
            return;
        }
        if ((existing.st_mode & 0222) == 0)
            throw unable_to_create(file_name);
        const int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
        if (probe < 0)
            throw unable_to_create(file_name);
        ::close(probe);
    }

    std::string folder, base;
    split_path(target, folder, base);
    std::string temp_name;
    const int fd = create_temporary(folder, base, temp_name);
    if (fd < 0 && exists) {
        // The folder takes no new file but the file itself may be written: write it in
        // place, as the only way left to save.
        write_in_place(target, file_name, true, write_content);
        return;
    }
    if (fd < 0)
        throw unable_to_create(file_name);
    TemporaryFile temp(fd, temp_name);
    // A replaced file keeps its permissions (and, where we may, its owner); a new file
    // gets 0666 less the umask from its creation.
    if (exists) {
        ::fchmod(temp.fd(), existing.st_mode & 07777);
        if (::fchown(temp.fd(), existing.st_uid, existing.st_gid) != 0) {
            // Not permitted for others' files unless privileged; the file becomes ours.
        }
    }

    write_content(temp.fd());
    if ((sync == Sync::Now && ::fsync(temp.fd()) != 0) || !temp.close())
        throw Error("Stream write error");
    if (::rename(temp.name().c_str(), target.c_str()) != 0)
        throw unable_to_create(file_name);
    temp.keep();

    if (sync == Sync::Later)
        return;
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);  // best effort: the rename survives a crash
        ::close(dir);
    }
}

}  // namespace

int progress_after_row(int y) { return int(std::lround(double(y * 100) / 219.0)); }

void export_frame_to_descriptor(ImageBox& box, int fd, const ProgressCallback& progress) {
    write_frame(box, fd, progress);
}

void export_frame_file(ImageBox& box, const std::string& file_name, const ProgressCallback& progress) {
    write_file_safely(file_name, [&](int fd) { write_frame(box, fd, progress); });
}

void write_file(const std::string& file_name, const std::vector<std::uint8_t>& bytes, Sync sync) {
    write_file_safely(file_name, [&](int fd) { write_all(fd, bytes.data(), bytes.size()); }, sync);
}

bool flush_to_disk(const std::string& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
#ifdef __linux__
    const bool flushed = ::syncfs(dir) == 0 && ::fsync(dir) == 0;
#else
    ::sync();
    const bool flushed = ::fsync(dir) == 0;
#endif
    ::close(dir);
    return flushed;
}

}  // namespace velmora
