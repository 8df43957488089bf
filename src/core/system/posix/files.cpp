#include "core/system/files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <set>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/error.h"

namespace velmora {
namespace {

// strerror_r's result in its GNU form (the text, maybe not in the buffer) or its POSIX
// one (0 when the buffer holds the text).
[[maybe_unused]] const char* text_of(const char* text, const char*) { return text; }
[[maybe_unused]] const char* text_of(int result, const char* buffer) { return result == 0 ? buffer : "unknown error"; }

// The system's words for an error number: "No such file or directory". Batches make files
// from several threads, so not strerror's shared buffer.
std::string system_reason(int error_number) {
    char buffer[256] = "";
    return text_of(::strerror_r(error_number, buffer, sizeof buffer), buffer);
}

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// The window's message, and why: `reason`, or the system's words for errno.
Error unable_to_create(const std::string& file_name, std::string reason) {
    return Error("Unable to create file " + quoted(file_name), ErrorKind::Conversion, std::move(reason));
}
Error unable_to_create(const std::string& file_name) { return unable_to_create(file_name, system_reason(errno)); }

Error folder_in_the_way(const std::string& file_name, const char* is) {
    return Error("Unable to create file " + quoted(file_name), ErrorKind::OutputIsFolder,
                 quoted(file_name) + " " + is + " a folder");
}

Error unable_to_open(const std::string& file_name, std::string reason) {
    return Error("Unable to open file " + quoted(file_name), ErrorKind::Conversion, std::move(reason));
}

// Closes the descriptor on every way out unless it was released.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&& other) noexcept {
        close();
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    // Closes it; false when written data may not have reached the file.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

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
    // Batches make files from several threads at once.
    static std::atomic<std::uint64_t> counter = 0;
    const std::string stem = base.size() > 200 ? std::string("velmora-frame") : base;
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        static const std::uint64_t process = std::uint64_t(::getpid()) << 32;
        std::uint64_t seed = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^ process ^
                             (++counter * 0x9E3779B97F4A7C15ull);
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

// The file a name stands for: a symbolic link is followed to the file it points to, so
// that saving through a link writes the linked file, as writing into it would. `exists`
// and `info` tell whether that file exists and what it is.
std::string resolve_links(const std::string& file_name, bool& exists, struct stat& info) {
    exists = ::lstat(file_name.c_str(), &info) == 0;
    if (!exists || !S_ISLNK(info.st_mode))
        return file_name;
    char* resolved = ::realpath(file_name.c_str(), nullptr);
    std::string target = resolved ? std::string(resolved) : file_name;  // a dangling link is replaced by the frame
    std::free(resolved);
    exists = ::stat(target.c_str(), &info) == 0;
    return target;
}

}  // namespace

struct InputFile::Handle {
    Descriptor fd;
};

InputFile::InputFile(const std::string& name)
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    : handle_(new Handle{Descriptor(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK))}) {
    struct stat info {};
    if (handle_->fd.get() < 0 || ::fstat(handle_->fd.get(), &info) != 0)
        throw unable_to_open(name, system_reason(errno));
    if (S_ISDIR(info.st_mode))
        throw unable_to_open(name, quoted(name) + " is a folder");
    if (!S_ISREG(info.st_mode))
        throw unable_to_open(name, quoted(name) + " is not a regular file");
    size_ = std::uint64_t(info.st_size);
}

InputFile::~InputFile() = default;

std::size_t InputFile::read(std::span<std::uint8_t> buffer) {
    for (;;) {
        const auto got = ::read(handle_->fd.get(), buffer.data(), buffer.size());
        if (got >= 0)
            return std::size_t(got);
        if (errno != EINTR)
            throw Error(kStreamReadError);
    }
}

std::size_t InputFile::read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) const {
    if (offset >= size_)
        return 0;
    const std::size_t wanted = std::size_t(std::min<std::uint64_t>(buffer.size(), size_ - offset));
    for (;;) {
        const auto got = ::pread(handle_->fd.get(), buffer.data(), wanted, off_t(offset));
        if (got >= 0)
            return std::size_t(got);
        if (errno != EINTR)
            throw Error(kStreamReadError);
    }
}

struct OutputFile::Handle {
    Descriptor fd;
    std::string file_name;  // as given, for messages
    std::string target;     // the file it stands for
    std::string folder;
    std::string temp_name;  // empty when written in place
    bool awaiting_name = false;  // committed with Flush::Later, not yet renamed
    bool committed = false;
    off_t written = 0;         // bytes written so far
    off_t handed_to_disk = 0;  // of those, how many the disk has been asked to start writing

    ~Handle() {
        fd.close();
        if (!temp_name.empty() && !committed)
            ::unlink(temp_name.c_str());
    }
};

OutputFile::OutputFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
OutputFile::OutputFile(OutputFile&&) noexcept = default;
OutputFile::~OutputFile() = default;

OutputFile OutputFile::standard_output() {
    auto handle = std::make_unique<Handle>();
    handle->fd = Descriptor(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0));
    handle->file_name = "-";
    if (handle->fd.get() < 0)
        throw unable_to_create("-");
    return OutputFile(std::move(handle));
}

OutputFile::OutputFile(const std::string& name) : handle_(std::make_unique<Handle>()) {
    Handle& h = *handle_;
    h.file_name = name;
    if (name.empty())
        throw unable_to_create(name, "the name is empty");
    if (name.back() == '/')
        throw folder_in_the_way(name, "names");
    // Errors name the file as it was given; the work goes to the file it stands for.
    struct stat existing {};
    bool exists = false;
    h.target = resolve_links(name, exists, existing);

    // The final name is checked as the file would be created: an existing folder, a file
    // that cannot be written, or a read-only file is refused. The write-bit test matters
    // when running as root, for whom opening a read-only file succeeds.
    if (exists) {
        if (S_ISDIR(existing.st_mode))
            throw folder_in_the_way(name, "is");
        if (!S_ISREG(existing.st_mode)) {
            // Devices and FIFOs are never renamed over. Non-blocking: a FIFO without a
            // reader is refused at once rather than waited on.
            h.fd = Descriptor(::open(h.target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK));
            if (h.fd.get() < 0 && S_ISFIFO(existing.st_mode) && errno == ENXIO)
                throw unable_to_create(name, "no program reads from the FIFO " + quoted(name));
            if (h.fd.get() < 0)
                throw unable_to_create(name);
            return;
        }
        if ((existing.st_mode & 0222) == 0)
            throw unable_to_create(name, quoted(name) + " is read-only");
        Descriptor probe(::open(h.target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK));
        if (probe.get() < 0)
            throw unable_to_create(name);
    }

    std::string base;
    split_path(h.target, h.folder, base);
    h.fd = Descriptor(create_temporary(h.folder, base, h.temp_name));
    if (h.fd.get() < 0) {
        const int failure = errno;
        h.temp_name.clear();
        if (!exists)
            throw unable_to_create(name, system_reason(failure));
        // The folder takes no new file but the file itself may be written: write it in
        // place, emptied first, as the only way left to save.
        h.fd = Descriptor(::open(h.target.c_str(), O_WRONLY | O_CLOEXEC | O_TRUNC));
        if (h.fd.get() < 0)
            throw unable_to_create(name);
        return;
    }
    // A replaced file keeps its permissions (and, where we may, its owner); a new file
    // gets 0666 less the umask from its creation.
    if (exists) {
        ::fchmod(h.fd.get(), existing.st_mode & 07777);
        if (::fchown(h.fd.get(), existing.st_uid, existing.st_gid) != 0) {
            // Not permitted for others' files unless privileged; the file becomes ours.
        }
    }
}

bool OutputFile::whole_or_nothing() const { return !handle_->temp_name.empty(); }

void OutputFile::write(std::span<const std::uint8_t> data) {
    const int fd = handle_->fd.get();
    while (!data.empty()) {
        const auto written = ::write(fd, data.data(), data.size());
        if (written > 0) {
            data = data.subspan(std::size_t(written));
            handle_->written += written;
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A full pipe or a busy device opened without blocking: wait a while for the
            // reader, but never for ever.
            pollfd ready{fd, POLLOUT, 0};
            int woken;
            do
                woken = ::poll(&ready, 1, kStallSeconds * 1000);
            while (woken < 0 && errno == EINTR);
            if (woken > 0)
                continue;
        }
        throw Error("Stream write error");
    }
#ifdef __linux__
    // A long output (a clip) is handed to the disk as it grows, so that the flush before
    // its rename has little left to wait for.
    Handle& h = *handle_;
    constexpr off_t kStep = 2 << 20;
    if (!h.temp_name.empty() && h.written - h.handed_to_disk >= kStep) {
        ::sync_file_range(fd, h.handed_to_disk, h.written - h.handed_to_disk, SYNC_FILE_RANGE_WRITE);
        h.handed_to_disk = h.written;
    }
#endif
}

void OutputFile::commit(Flush flush) {
    Handle& h = *handle_;
    if (h.temp_name.empty()) {
        if (!h.fd.close())
            throw Error("Stream write error");
        h.committed = true;
        return;
    }
    if (flush == Flush::Later) {
        if (!h.fd.close())
            throw Error("Stream write error");
        h.awaiting_name = true;
        return;
    }
    if (::fsync(h.fd.get()) != 0 || !h.fd.close())
        throw Error("Stream write error");
    h.awaiting_name = true;
    take_name();
    Descriptor folder(::open(h.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get());  // best effort: the rename survives a crash
}

void OutputFile::take_name() {
    Handle& h = *handle_;
    if (!h.awaiting_name)
        return;
    h.awaiting_name = false;
    if (::rename(h.temp_name.c_str(), h.target.c_str()) != 0)
        throw unable_to_create(h.file_name);
    h.committed = true;
}

bool OutputFile::flush_to_disk(const std::vector<const OutputFile*>& files, Step step) {
    // The folders the files are written in, each flushed once.
    std::set<std::string> folders;
    for (const OutputFile* file : files)
        if (!file->handle_->temp_name.empty())
            folders.insert(file->handle_->folder);
    std::set<dev_t> flushed_systems;
    for (const std::string& name : folders) {
        Descriptor folder(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat info {};
        if (folder.get() < 0 || ::fstat(folder.get(), &info) != 0)
            return false;
        if (step == Step::Names) {
            if (::fsync(folder.get()) != 0)
                return false;
            continue;
        }
#ifdef __linux__
        if (flushed_systems.insert(info.st_dev).second && ::syncfs(folder.get()) != 0)
            return false;
#else
        if (flushed_systems.insert(info.st_dev).second)
            ::sync();
#endif
    }
    return true;
}

void OutputFile::write_back([[maybe_unused]] const std::string& folder) {
#ifdef __linux__
    const Descriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (descriptor.get() >= 0)
        ::syncfs(descriptor.get());
#endif
}

}  // namespace velmora
