#include "core/frame_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/error.h"

namespace velmora {
namespace {

constexpr int kImageColumns = ImageBox::kWidth;
constexpr std::size_t kRowBytes = std::size_t(kFrameWidth) * 2;

Error unable_to_create(const std::string& file_name) {
    return Error("Unable to create file \"" + file_name + "\"");
}

// The whole frame is packed first and written with as few calls as the system allows;
// the progress still follows the rows, reported for each row once its last byte is
// written. A write that stores nothing more fails the export; a short one is retried
// for the rest.
void write_frame(ImageBox& box, int fd, const ProgressCallback& progress) {
    std::vector<std::uint8_t> frame(kFrameBytes, 0xFF);  // the right 64 columns of every row are white
    for (int y = 0; y < kFrameHeight; ++y) {
        std::uint8_t* row = &frame[std::size_t(y) * kRowBytes];
        for (int x = 0; x < kImageColumns; ++x) {
            const std::uint16_t word = ColorToRGB565(box.Canvas().Pixels(x, y));
            row[std::size_t(x) * 2] = std::uint8_t(word & 0xFF);
            row[std::size_t(x) * 2 + 1] = std::uint8_t(word >> 8);
        }
    }
    std::size_t written = 0;
    int rows_reported = 0;
    while (written < frame.size()) {
        const auto result = ::write(fd, frame.data() + written, frame.size() - written);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            throw Error("Stream write error");
        written += std::size_t(result);
        for (; rows_reported < int(written / kRowBytes); ++rows_reported) {
            if (progress)
                progress(progress_after_row(rows_reported));
        }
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
    static std::uint64_t counter = 0;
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
void export_in_place(ImageBox& box, const std::string& target, const std::string& file_name, bool empty_first,
                     const ProgressCallback& progress) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | (empty_first ? O_TRUNC : 0));
    if (fd < 0)
        throw unable_to_create(file_name);
    try {
        write_frame(box, fd, progress);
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

}  // namespace

int progress_after_row(int y) { return int(std::lround(double(y * 100) / 219.0)); }

void export_frame_to_descriptor(ImageBox& box, int fd, const ProgressCallback& progress) {
    write_frame(box, fd, progress);
}

void export_frame_file(ImageBox& box, const std::string& file_name, const ProgressCallback& progress) {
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
            export_in_place(box, target, file_name, false, progress);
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
        export_in_place(box, target, file_name, true, progress);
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

    write_frame(box, temp.fd(), progress);
    if (::fsync(temp.fd()) != 0 || !temp.close())
        throw Error("Stream write error");
    if (::rename(temp.name().c_str(), target.c_str()) != 0)
        throw unable_to_create(file_name);
    temp.keep();

    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);  // best effort: the rename survives a crash
        ::close(dir);
    }
}

}  // namespace velmora
