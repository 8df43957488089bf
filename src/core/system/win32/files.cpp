#include "core/system/files.h"

#include <windows.h>
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

#include "core/error.h"
#include "core/system/win32/utf16.h"

namespace velmora {
namespace {

// The system's words for an error code, in the user's language: "The system cannot find
// the path specified."
std::string system_reason(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words = length && text ? std::wstring(text, length) : std::wstring();
    ::LocalFree(text);
    while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' || words.back() == L' '))
        words.pop_back();
    const std::string reason = utf16_to_utf8(words);
    return reason.empty() ? "system error " + std::to_string(code) : reason;
}

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// The window's message, and why: `reason`, or the system's words for the last error.
Error unable_to_create(const std::string& file_name, std::string reason) {
    return Error("Unable to create file " + quoted(file_name), ErrorKind::Conversion, std::move(reason));
}
Error unable_to_create(const std::string& file_name) {
    return unable_to_create(file_name, system_reason(::GetLastError()));
}

Error folder_in_the_way(const std::string& file_name, const char* is) {
    return Error("Unable to create file " + quoted(file_name), ErrorKind::OutputIsFolder,
                 quoted(file_name) + " " + is + " a folder");
}

// Closes the handle on every way out unless it was released.
class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~OwnedHandle() { close(); }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        close();
        std::swap(handle_, other.handle_);
        return *this;
    }
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    // Closes it; false when written data may not have reached the file.
    bool close() {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return handle == INVALID_HANDLE_VALUE || handle == nullptr || ::CloseHandle(handle) != 0;
    }

private:
    HANDLE handle_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr std::size_t kMostPerCall = std::size_t(1) << 30;

// The file a name stands for: a symbolic link is followed to the file it points to, so
// that saving through a link writes the linked file. A dangling link is replaced.
std::wstring resolve_links(const std::wstring& name) {
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return name;
    OwnedHandle linked(::CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                     nullptr));
    if (!linked.valid())
        return name;
    std::wstring target(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(linked.get(), target.data(), DWORD(target.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return name;
        if (length < target.size()) {
            target.resize(length);
            return target;
        }
        target.resize(length + 1);
    }
}

void split_path(const std::wstring& file_name, std::wstring& folder, std::wstring& base) {
    const auto separator = file_name.find_last_of(L"\\/:");
    if (separator == std::wstring::npos) {
        folder.clear();
        base = file_name;
    } else {
        folder = file_name.substr(0, separator + 1);
        base = file_name.substr(separator + 1);
    }
}

// A fresh file ".<base>.XXXXXX" in the folder, created exclusively and shared with no
// one while the frame is written into it.
HANDLE create_temporary(const std::wstring& folder, const std::wstring& base, std::wstring& temp_name) {
    // Batches make files from several threads at once.
    static std::atomic<std::uint64_t> counter = 0;
    const std::wstring stem = base.size() > 200 ? std::wstring(L"velmora-frame") : base;
    static constexpr wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint64_t seed = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                             (std::uint64_t(::GetCurrentProcessId()) << 32) ^ (++counter * 0x9E3779B97F4A7C15ull);
        seed ^= seed >> 31;
        seed *= 0xBF58476D1CE4E5B9ull;
        seed ^= seed >> 29;
        std::wstring suffix(6, L'X');
        for (wchar_t& c : suffix) {
            c = kLetters[seed % (std::size(kLetters) - 1)];
            seed /= std::size(kLetters) - 1;
        }
        temp_name = folder + L"." + stem + L"." + suffix;
        const HANDLE file = ::CreateFileW(temp_name.c_str(), GENERIC_WRITE | WRITE_DAC | FILE_WRITE_ATTRIBUTES, 0,
                                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return INVALID_HANDLE_VALUE;
    }
    return INVALID_HANDLE_VALUE;
}

// The replaced file's access rules and visible attributes go to its successor (best
// effort: a file we may replace but not read the rules of gets the folder's).
void copy_permissions(HANDLE from, DWORD attributes, HANDLE to) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(from, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                          &descriptor) == ERROR_SUCCESS) {
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        ::GetSecurityDescriptorControl(descriptor, &control, &revision);
        const SECURITY_INFORMATION which =
            DACL_SECURITY_INFORMATION |
            ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
        ::SetSecurityInfo(to, SE_FILE_OBJECT, which, nullptr, nullptr, dacl, nullptr);
        ::LocalFree(descriptor);
    }
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (attributes & kKept) {
        FILE_BASIC_INFO info{};
        info.FileAttributes = (attributes & kKept) | FILE_ATTRIBUTE_ARCHIVE;
        ::SetFileInformationByHandle(to, FileBasicInfo, &info, sizeof info);
    }
}

}  // namespace

struct InputFile::Handle {
    OwnedHandle file;
    // Where read() goes on. A read at an offset moves the handle's own file pointer too,
    // so read() keeps its place here and reads at it.
    std::uint64_t position = 0;
};

namespace {

// One ReadFile at an offset: on a handle opened for synchronous reads the offset in
// OVERLAPPED makes it a positioned read, and each call has its own, so threads reading
// one file do not disturb each other.
std::size_t read_file_at(HANDLE file, std::uint64_t offset, std::span<std::uint8_t> buffer) {
    OVERLAPPED at{};
    at.Offset = DWORD(offset & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(offset >> 32);
    DWORD got = 0;
    if (!::ReadFile(file, buffer.data(), DWORD(std::min(buffer.size(), kMostPerCall)), &got, &at)) {
        if (::GetLastError() == ERROR_HANDLE_EOF)
            return 0;
        throw Error(kStreamReadError);
    }
    return got;
}

}  // namespace

InputFile::InputFile(const std::string& name)
    // Sharing reading only: a file another program has open for writing is refused.
    : handle_(new Handle{OwnedHandle(::CreateFileW(utf8_to_utf16(name).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                   nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr))}) {
    const auto unable_to_open = [&](std::string reason) {
        return Error("Unable to open file " + quoted(name), ErrorKind::Conversion, std::move(reason));
    };
    BY_HANDLE_FILE_INFORMATION info{};
    if (!handle_->file.valid()) {
        const DWORD failure = ::GetLastError();
        // A folder is not opened without backup semantics: the system says only "Access is denied".
        const DWORD attributes = ::GetFileAttributesW(utf8_to_utf16(name).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            throw unable_to_open(quoted(name) + " is a folder");
        throw unable_to_open(system_reason(failure));
    }
    if (::GetFileType(handle_->file.get()) != FILE_TYPE_DISK)
        throw unable_to_open(quoted(name) + " is not a regular file");
    if (!::GetFileInformationByHandle(handle_->file.get(), &info))
        throw unable_to_open(system_reason(::GetLastError()));
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        throw unable_to_open(quoted(name) + " is a folder");
    size_ = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

InputFile::~InputFile() = default;

std::size_t InputFile::read(std::span<std::uint8_t> buffer) {
    const std::size_t got = read_file_at(handle_->file.get(), handle_->position, buffer);
    handle_->position += got;
    return got;
}

std::size_t InputFile::read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) const {
    if (offset >= size_)
        return 0;
    const auto wanted = std::size_t(std::min<std::uint64_t>(buffer.size(), size_ - offset));
    return read_file_at(handle_->file.get(), offset, buffer.first(wanted));
}

struct OutputFile::Handle {
    OwnedHandle file;
    HANDLE standard_output = INVALID_HANDLE_VALUE;  // not ours to close
    std::string file_name;                          // as given, for messages
    std::wstring target;                            // the file it stands for
    std::wstring temp_name;                         // empty when written in place
    bool committed = false;

    HANDLE get() const { return file.valid() ? file.get() : standard_output; }
    ~Handle() {
        file.close();
        if (!temp_name.empty() && !committed)
            ::DeleteFileW(temp_name.c_str());
    }
};

OutputFile::OutputFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
OutputFile::OutputFile(OutputFile&&) noexcept = default;
OutputFile::~OutputFile() = default;

OutputFile OutputFile::standard_output() {
    auto handle = std::make_unique<Handle>();
    handle->file_name = "-";
    // Anything written through the C library goes out as it is, with no CR added.
    std::fflush(stdout);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    handle->standard_output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (handle->standard_output == INVALID_HANDLE_VALUE || handle->standard_output == nullptr)
        throw unable_to_create("-");
    return OutputFile(std::move(handle));
}

OutputFile::OutputFile(const std::string& name) : handle_(std::make_unique<Handle>()) {
    Handle& h = *handle_;
    h.file_name = name;
    const std::wstring wide = utf8_to_utf16(name);
    if (wide.empty())
        throw unable_to_create(name, name.empty() ? "the name is empty" : "the name is not valid UTF-8");
    if (wide.back() == L'/' || wide.back() == L'\\')
        throw folder_in_the_way(name, "names");
    // Errors name the file as it was given; the work goes to the file it stands for.
    h.target = resolve_links(wide);

    // The final name is checked as the file would be created: an existing folder, a
    // read-only file, a missing folder or a file that cannot be opened for writing (another
    // program holds it open without sharing writing) is refused.
    const DWORD attributes = ::GetFileAttributesW(h.target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw folder_in_the_way(name, "is");
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        throw unable_to_create(name, quoted(name) + " is read-only");
    OwnedHandle existing(::CreateFileW(h.target.c_str(), GENERIC_WRITE | READ_CONTROL, kShareAll, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (const DWORD failure = existing.valid() ? ERROR_SUCCESS : ::GetLastError();
        failure != ERROR_SUCCESS && failure != ERROR_FILE_NOT_FOUND)
        throw unable_to_create(name, system_reason(failure));
    if (existing.valid() && ::GetFileType(existing.get()) != FILE_TYPE_DISK) {
        // A device (NUL, a port, a pipe) is never renamed over: written in place.
        h.file = std::move(existing);
        return;
    }

    std::wstring folder, base;
    split_path(h.target, folder, base);
    h.file = OwnedHandle(create_temporary(folder, base, h.temp_name));
    if (!h.file.valid()) {
        const DWORD failure = ::GetLastError();
        h.temp_name.clear();
        if (!existing.valid())
            throw unable_to_create(name, system_reason(failure));
        // The folder takes no new file but the file itself may be written: write it in
        // place, emptied first, as the only way left to save.
        existing.close();
        h.file = OwnedHandle(::CreateFileW(h.target.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!h.file.valid())
            throw unable_to_create(name);
        return;
    }
    if (existing.valid())
        copy_permissions(existing.get(), attributes, h.file.get());
}

bool OutputFile::whole_or_nothing() const { return !handle_->temp_name.empty(); }

void OutputFile::write(std::span<const std::uint8_t> data) {
    while (!data.empty()) {
        DWORD written = 0;
        if (!::WriteFile(handle_->get(), data.data(), DWORD(std::min(data.size(), kMostPerCall)), &written, nullptr) ||
            written == 0)
            throw Error("Stream write error");
        data = data.subspan(written);
    }
}

// Windows has no flush of a whole file system short of one that needs administrator
// rights, so every commit flushes its own file.
void OutputFile::commit(Flush) {
    Handle& h = *handle_;
    if (h.temp_name.empty()) {
        if (!h.file.close())
            throw Error("Stream write error");
        h.committed = true;
        return;
    }
    if (!::FlushFileBuffers(h.file.get()) || !h.file.close())
        throw Error("Stream write error");
    // One rename, written through to the disk before it returns. A file that another
    // program holds open cannot be replaced: the earlier file stays whole.
    if (!::MoveFileExW(h.temp_name.c_str(), h.target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw unable_to_create(h.file_name);
    h.committed = true;
}

// Every commit flushes its file on Windows, so a batch has nothing left to do.
void OutputFile::take_name() {}

bool OutputFile::flush_to_disk(const std::vector<const OutputFile*>&, Step) { return true; }

void OutputFile::write_back(const std::string&) {}

}  // namespace velmora
