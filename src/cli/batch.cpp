#include "cli/batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "cli/explanations.h"
#include "conversion/interruption.h"
#include "core/file_names.h"

namespace velmora::cli {
namespace {

std::string in_folder(const std::string& folder, const std::string& name) {
    if (kPathSeparators.find(folder.back()) != std::string_view::npos)
        return folder + name;
    return folder + "/" + name;
}

// Names compared as a file system that ignores case would compare them, so that a batch
// means the same on every system.
std::string folded(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return name;
}

std::filesystem::path path_of(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The file a name stands for, links and ".." resolved, to tell when two names are one file.
// A batch names many files in few folders: each folder is resolved once, and only a name
// that is itself a link is resolved on its own.
class Identities {
public:
    std::filesystem::path of(const std::string& name) {
        const std::filesystem::path path = path_of(name);
        const std::filesystem::path file = path.filename();
        std::error_code error;
        if (file.empty() || file == "." || file == ".." ||
            std::filesystem::is_symlink(std::filesystem::symlink_status(path, error)))
            return resolved(path);
        const std::filesystem::path parent = path.parent_path();
        auto folder = folders_.find(parent.native());
        if (folder == folders_.end())
            folder = folders_.emplace(parent.native(), resolved(parent.empty() ? "." : parent)).first;
        return folder->second / file;
    }

private:
    static std::filesystem::path resolved(const std::filesystem::path& path) {
        std::error_code error;
        auto canonical = std::filesystem::weakly_canonical(path, error);
        return error ? path.lexically_normal() : canonical;
    }
    // Keyed by the names as given: comparing paths part by part would cost more than all
    // the rest of a batch's checks.
    std::map<std::filesystem::path::string_type, std::filesystem::path> folders_;
};

// The one-line progress count, drawn and cleared under the lock that failure lines take.
class Progress {
public:
    Progress(std::size_t total, bool shown) : total_(total), shown_(shown) {}
    void draw(std::size_t done) {
        if (shown_)
            std::fprintf(stderr, "\r%zu/%zu pictures", done, total_);
    }
    void clear() {
        if (shown_)
            std::fprintf(stderr, "\r%*s\r", int(width()), "");
    }

private:
    std::size_t width() const { return std::to_string(total_).size() * 2 + 10; }
    std::size_t total_;
    bool shown_;
};

// The folder a file name is in.
std::string folder_of(const std::string& name) {
    const auto separator = name.find_last_of(kPathSeparators);
    if (separator == std::string::npos)
        return ".";
    return separator == 0 ? name.substr(0, 1) : name.substr(0, separator);
}

// While the pictures are converted, what they have written is sent to the disk every 30
// ms from a thread of its own, so that the one flush at the end (which a batch of small
// pictures would otherwise spend a good part of its time waiting for) finds little left
// to write. A batch done within the first interval never writes back early.
class EarlyWriteBack {
public:
    explicit EarlyWriteBack(std::set<std::string> folders)
        : folders_(std::move(folders)), thread_([this] { run(); }) {}
    ~EarlyWriteBack() {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        stop_.notify_one();
        thread_.join();
    }
    EarlyWriteBack(const EarlyWriteBack&) = delete;
    EarlyWriteBack& operator=(const EarlyWriteBack&) = delete;

private:
    void run() {
        constexpr auto kInterval = std::chrono::milliseconds(30);
        std::unique_lock lock(mutex_);
        while (!stop_.wait_for(lock, kInterval, [this] { return stopped_; })) {
            lock.unlock();
            for (const std::string& folder : folders_)
                OutputFile::write_back(folder);
            lock.lock();
        }
    }

    std::set<std::string> folders_;
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopped_ = false;
    std::thread thread_;  // last: it starts once the rest is ready
};

}  // namespace

std::vector<Job> folder_jobs(const Options& options) {
    std::vector<Job> jobs;
    for (const std::string& picture : options.pictures) {
        const std::string stem = file_stem(picture);
        Job job{picture, in_folder(options.folder, stem + frame_suffix(options.encoding)), std::nullopt};
        if (options.previews_in_folder)
            job.preview = in_folder(options.folder, stem + ".png");
        jobs.push_back(std::move(job));
    }
    return jobs;
}

std::vector<std::string> conflicts(const std::vector<Job>& jobs) {
    std::vector<std::string> lines;
    std::map<std::string, const std::string*> writer_of;  // folded output name -> picture
    // Identities are normal paths, so their names are equal exactly when they are.
    std::map<std::filesystem::path::string_type, const std::string*> pictures;
    Identities identities;
    for (const Job& job : jobs)
        if (!job.test_pattern)  // its picture is a name, not a file
            pictures.emplace(identities.of(job.picture).native(), &job.picture);
    for (const Job& job : jobs) {
        for (const std::string* output : {&job.frame, job.preview ? &*job.preview : nullptr}) {
            if (!output || *output == "-")
                continue;
            const auto [at, fresh] = writer_of.emplace(folded(*output), &job.picture);
            if (!fresh)
                lines.push_back(at->second == &job.picture
                                    ? job.picture + " would write \"" + *output + "\" twice"
                                    : *at->second + " and " + job.picture + " would both write \"" + *output + "\"");
            if (const auto picture = pictures.find(identities.of(*output).native()); picture != pictures.end())
                lines.push_back(job.picture + " would write \"" + *output + "\" over the picture " +
                                *picture->second);
        }
    }
    return lines;
}

BatchResult run_jobs(const std::vector<Job>& jobs, const Encoding& encoding, unsigned threads, bool show_progress) {
    std::atomic<std::size_t> next = 0;
    std::size_t done = 0;
    BatchResult result;
    std::mutex report;
    Progress progress(jobs.size(), show_progress);
    // Each job's files, written and closed under temporary names; empty when it failed.
    std::vector<std::vector<OutputFile>> written(jobs.size());

    // "PICTURE: message (reason)", and the hint it adds to the batch's.
    struct Failure {
        std::string line;
        std::string hint;
    };
    const auto failure_of = [&](std::size_t job, const std::exception& error) {
        const std::string reason = reason_line(error, false);
        return Failure{jobs[job].picture + ": " + error.what() + (reason.empty() ? "" : " (" + reason + ")"),
                       extension_hint(error, jobs[job].picture)};
    };
    const auto report_failure = [&](const Failure& failure) {
        ++result.failed;
        progress.clear();
        std::fprintf(stderr, "%s\n", failure.line.c_str());
        if (!failure.hint.empty())
            ++result.hints[failure.hint];
    };
    // Once interrupted, no picture is started and the ones under way end without a file.
    auto work = [&] {
        for (std::size_t i = next++; i < jobs.size() && !interrupted(); i = next++) {
            std::optional<Failure> failure;
            try {
                written[i] = convert_picture(jobs[i], encoding, OutputFile::Flush::Later);
            } catch (const Interrupted&) {
                return;
            } catch (const std::exception& error) {
                failure = failure_of(i, error);
            }
            const std::lock_guard lock(report);
            ++done;
            if (failure)
                report_failure(*failure);
            progress.draw(done);
        }
    };
    threads = std::max(1u, std::min<unsigned>(threads, unsigned(jobs.size())));
    {
        std::set<std::string> folders;
        for (const Job& job : jobs) {
            folders.insert(folder_of(job.frame));
            if (job.preview)
                folders.insert(folder_of(*job.preview));
        }
        const EarlyWriteBack write_back(std::move(folders));
        std::vector<std::thread> workers;
        for (unsigned t = 1; t < threads; ++t)
            workers.emplace_back(work);
        work();
        for (auto& worker : workers)
            worker.join();
    }
    progress.clear();

    // One flush for the whole batch instead of two per file, and only then do the files
    // take their names: a crash at any moment leaves each frame whole or absent. An
    // interruption before a job's files take their names leaves them out: their
    // temporary files go with `written`.
    std::vector<const OutputFile*> files;
    for (const auto& job_files : written)
        for (const OutputFile& file : job_files)
            files.push_back(&file);
    const bool durable = !interrupted() && OutputFile::flush_to_disk(files, OutputFile::Step::Contents);
    for (std::size_t i = 0; i < jobs.size() && !interrupted(); ++i) {
        if (written[i].empty())
            continue;
        if (!durable) {
            report_failure(failure_of(i, Error("Stream write error")));
            continue;
        }
        try {
            for (OutputFile& file : written[i])
                file.take_name();
            ++result.converted;
        } catch (const std::exception& error) {
            report_failure(failure_of(i, error));
        }
    }
    // Best effort, as for a single file: the names survive a crash.
    if (result.converted)
        OutputFile::flush_to_disk(files, OutputFile::Step::Names);
    return result;
}

}  // namespace velmora::cli
