#pragma once

// The one place that asks the operating system for files (POSIX or Win32, chosen when the
// project is configured). Names are UTF-8 everywhere; on Windows they become UTF-16 only
// at the system call.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/byte_sink.h"
#include "core/byte_source.h"

namespace velmora {

// A regular file opened for reading. Anything else (a folder, a FIFO, a device, a file
// that does not exist or may not be read) is refused at once, without waiting for a
// writer. On Windows the file is opened sharing reading only, so a file another program
// has open for writing is refused too. As a byte source it holds the bytes the file had
// when it was opened: a file that grows meanwhile is read up to that size, one that
// shrinks ends early.
class InputFile final : public ByteSource {
public:
    // Throws Error("Unable to open file "<name>"").
    explicit InputFile(const std::string& name);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The size when the file was opened.
    std::uint64_t size() const override { return size_; }

    // Reads the next bytes into the buffer and returns how many were read: 0 only at the
    // end of the file (or for an empty buffer). Throws Error("Stream read error").
    std::size_t read(std::span<std::uint8_t> buffer);

    // Reads at an offset without moving the position of read(), from any thread.
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) const override;

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    std::uint64_t size_ = 0;
};

// Where a file's new content goes, whole or not at all where the system allows it.
//
// A regular file, new or existing, is written under a temporary name in its folder
// (created exclusively and unshared) and becomes the file only in commit(): flushed to
// the disk, then renamed over the name in one step. Until then, and after any failure,
// an earlier file of that name is untouched, and the temporary file is removed when the
// OutputFile goes away. A replaced file keeps its permissions.
//
// Written in place, and so not whole-or-nothing: a device or a FIFO, and an existing
// writable file in a folder that takes no new file (emptied first). Writing in place never
// waits for long: a FIFO with no reader is refused, and a reader that takes nothing for
// kStallSeconds makes the write fail.
//
// A symbolic link is followed: the linked file gets the content. A folder, a read-only
// file (even for a user who could write it), a name ending in a separator and a name in a
// missing folder are refused before anything is written.
class OutputFile final : public ByteSink {
public:
    static constexpr int kStallSeconds = 5;

    // Throws Error("Unable to create file "<name>"").
    explicit OutputFile(const std::string& name);
    // The program's standard output, written in place (in binary mode on Windows).
    static OutputFile standard_output();
    ~OutputFile();
    OutputFile(OutputFile&&) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // All of the data, or Error("Stream write error"); a short write is retried for the rest.
    void write(std::span<const std::uint8_t> data) override;

    // When commit() makes the content durable. Now: the file is flushed to the disk, then
    // takes its name, then the folder is flushed. Later, for a batch of files: the file is
    // written out and closed but keeps its temporary name until take_name(), which the
    // batch calls for each file after one flush_to_disk of them all, so that even a
    // system crash never leaves an incomplete file under the name. On Windows Later is Now.
    enum class Flush { Now, Later };

    // Makes what was written the file's content. Throws Error("Stream write error") when
    // it may not have reached the disk, Error("Unable to create file "<name>"") when the
    // file cannot be put under its name (on Windows: another program holds it open).
    void commit(Flush flush = Flush::Now);

    // After commit(Flush::Later) and flush_to_disk(..., Step::Contents): puts the file
    // under its name (nothing to do for any other file). Throws
    // Error("Unable to create file "<name>"").
    void take_name();

    // For files committed with Flush::Later: Contents makes their content durable with one
    // flush of each file system they are written on, before any takes its name; Names
    // makes their names durable after take_name(). False when a flush fails.
    enum class Step { Contents, Names };
    static bool flush_to_disk(const std::vector<const OutputFile*>& files, Step step);

    // Sends to the disk what waits to be written on the file system that holds `folder`
    // (whoever wrote it), and waits for that: a batch calls it now and then from a thread
    // of its own while it converts, so that its flush_to_disk at the end finds little left
    // to write. It makes no file durable that the flush would not; on Linux only (elsewhere
    // it does nothing).
    static void write_back(const std::string& folder);

    // False when the content is written straight into the file (see above).
    bool whole_or_nothing() const;

private:
    struct Handle;
    explicit OutputFile(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
};

}  // namespace velmora
