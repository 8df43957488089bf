#include "core/open_picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/error.h"
#include "core/huge_pages.h"
#include "core/registry.h"

namespace velmora {
namespace {

// Closes the descriptor on every way out.
class OpenFile {
public:
    explicit OpenFile(const std::string& name) : fd_(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
    ~OpenFile() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

std::vector<std::uint8_t> read_whole_file(int fd, std::uint64_t size) {
    std::vector<std::uint8_t> data;
    data.reserve(size);
    prefer_huge_pages(data.data(), size);
    data.resize(size);
    std::size_t done = 0;
    while (done < data.size()) {
        auto got = ::read(fd, data.data() + done, data.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw Error("Stream read error");
        if (got == 0)
            break;  // the file shrank while we read it
        done += std::size_t(got);
    }
    data.resize(done);
    return data;
}

}  // namespace

Picture open_picture_file(const std::string& file_name, const Limits& limits) {
    const std::string extension = file_extension(file_name);

    OpenFile file(file_name);
    struct stat info {};
    if (file.fd() < 0 || ::fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode))
        throw Error("Unable to open file \"" + file_name + "\"");

    const KindEntry* entry = find_kind(extension);
    if (!entry)
        throw Error("Unknown picture extension");

    if (std::uint64_t(info.st_size) > limits.max_file_bytes)
        throw Error("Picture file too large: " + std::to_string(info.st_size) + " bytes (at most " +
                    std::to_string(limits.max_file_bytes) + ")");

    const auto data = read_whole_file(file.fd(), std::uint64_t(info.st_size));
    if (data.empty()) {
        Picture empty;
        empty.kind = entry->kind;
        return empty;
    }

    entry->check(data);
    PictureBuilder builder(entry->kind);
    entry->decode(data, limits, builder);
    return builder.finish();
}

}  // namespace velmora
