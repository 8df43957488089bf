// velmora-convert: opens pictures as the window's open button does, paints each into the
// image box as the window does, and writes its frame as the save button does (without
// adding a suffix to the name given), alone or many at once into a folder.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli/batch.h"
#include "conversion/clip_conversion.h"
#include "conversion/conversion.h"
#include "cli/explanations.h"
#include "conversion/interruption.h"
#include "cli/options.h"
#include "core/error.h"
#include "core/encoding/c_source.h"
#include "core/system/files.h"
#include "core/system/process.h"
#include "core/thousands.h"

namespace {

using namespace velmora;
using namespace velmora::cli;

// Lines naming what the jobs would overwrite; a run with any does nothing and exits 2.
bool refuse_conflicts(const std::vector<Job>& jobs) {
    const auto problems = conflicts(jobs);
    for (const auto& line : problems)
        std::fprintf(stderr, "velmora-convert: %s\n", line.c_str());
    if (!problems.empty())
        std::fprintf(stderr, "velmora-convert: nothing was converted\n");
    return !problems.empty();
}

// Makes the folder and those above it. False, after "Unable to create folder" and why on
// the line below, when it is not there afterwards.
bool make_folder(const std::string& folder) {
    std::error_code error;
    const std::filesystem::path path(std::u8string(folder.begin(), folder.end()));
    std::filesystem::create_directories(path, error);
    std::error_code unknown;
    if (std::filesystem::is_directory(path, unknown))
        return true;
    std::fprintf(stderr, "Unable to create folder \"%s\"\n", folder.c_str());
    if (std::filesystem::exists(path, unknown))
        std::fprintf(stderr, "velmora-convert: \"%s\" is a file\n", folder.c_str());
    else if (error) {
        // Windows' own words end in a line break.
        std::string reason = error.message();
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
            reason.pop_back();
        std::fprintf(stderr, "velmora-convert: %s\n", reason.c_str());
    }
    return false;
}

// The lines after a failure's message, which is the window's own: why, and for a picture
// refused for its extension the option that opens it.
void explain(const std::exception& error, bool named_output, const std::string& picture = {}) {
    for (const std::string& line : {reason_line(error, named_output), extension_hint(error, picture)})
        if (!line.empty())
            std::fprintf(stderr, "velmora-convert: %s\n", line.c_str());
}

int run_single(const Options& options) {
    const Job job{options.test_pattern ? std::string("the test pattern") : options.pictures.front(), options.output,
                  options.preview, options.test_pattern};
    if (refuse_conflicts({job}))
        return 2;
    try {
        convert_picture(job, options.encoding);
    } catch (const std::exception& error) {
        // The message alone, exactly as the window's error report would carry it.
        std::fprintf(stderr, "%s\n", error.what());
        explain(error, true, job.picture);
        return 1;
    }
    return 0;
}

int run_frames(const Options& options) {
    ClipJob job{options.pictures.front(), options.output, options.folder, options.preview, options.frames_per_second};
    if (options.previews_in_folder)
        job.preview = (options.folder.ends_with('/') ? options.folder : options.folder + "/") + clip_name(job.clip) + ".png";
    // A clip is whole or nothing: a folder made for it and left empty by a failure goes again.
    const std::filesystem::path folder(std::u8string(options.folder.begin(), options.folder.end()));
    std::error_code unknown;
    const bool folder_is_new = !options.folder.empty() && !std::filesystem::exists(folder, unknown);
    const auto remove_new_empty_folder = [&] {
        if (folder_is_new && std::filesystem::is_empty(folder, unknown))
            std::filesystem::remove(folder, unknown);
    };
    if (!options.folder.empty() && !make_folder(options.folder)) {
        return 1;
    }
    const bool terminal = velmora::standard_error_is_terminal();
    const auto progress = [&](std::uint64_t frames) {
        if (terminal)
            std::fprintf(stderr, "\rframe %llu", static_cast<unsigned long long>(frames));
    };
    const auto clear_progress = [&] {
        if (terminal)
            std::fprintf(stderr, "\r%*s\r", 30, "");
    };
    try {
        const ClipResult result = convert_clip(job, options.encoding, progress);
        clear_progress();
        std::fprintf(stderr, "velmora-convert: %llu frame%s, %s bytes\n", static_cast<unsigned long long>(result.frames),
                     result.frames == 1 ? "" : "s", velmora::with_thousands(result.bytes).c_str());
    } catch (const std::exception& error) {
        clear_progress();
        remove_new_empty_folder();
        std::fprintf(stderr, "%s\n", error.what());
        explain(error, options.folder.empty(), job.clip);
        return 1;
    } catch (const Interrupted&) {
        clear_progress();
        remove_new_empty_folder();
        throw;
    }
    return 0;
}

int run_inspect(const Options& options) {
    try {
        std::string description;
        inspect_frame(options.inspected_frame, options.output, options.encoding, &description);
        std::fputs(description.c_str(), stdout);
    } catch (const velmora::Error& error) {
        if (error.kind() == velmora::ErrorKind::Usage) {
            std::fprintf(stderr, "velmora-convert: %s\n", error.what());
            return 2;
        }
        std::fprintf(stderr, "%s\n", error.what());
        explain(error, true);
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}


int run_batch(const Options& options) {
    const auto jobs = folder_jobs(options);
    if (refuse_conflicts(jobs))
        return 2;
    if (!make_folder(options.folder)) {
        return 1;
    }
    const unsigned threads = options.jobs ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    const BatchResult result = run_jobs(jobs, options.encoding, threads, velmora::standard_error_is_terminal());
    for (const auto& [hint, pictures] : result.hints)
        std::fprintf(stderr, "velmora-convert: %s (%zu picture%s)\n", hint.c_str(), pictures, pictures == 1 ? "" : "s");
    const std::size_t undone = jobs.size() - result.converted - result.failed;
    if (undone)
        std::fprintf(stderr, "velmora-convert: interrupted: %zu converted, %zu failed, %zu not converted\n",
                     result.converted, result.failed, undone);
    else
        std::fprintf(stderr, "velmora-convert: %zu converted, %zu failed\n", result.converted, result.failed);
    return result.failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The arguments in UTF-8 on every system.
    const std::vector<std::string> arguments = velmora::command_line_arguments(argc, argv);
    const ParsedCommandLine command =
        parse_command_line(std::vector<std::string>(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end()),
                           velmora::standard_output_is_terminal());
    if (command.exit_status) {
        std::fputs(command.out.c_str(), stdout);
        std::fputs(command.err.c_str(), stderr);
        return *command.exit_status;
    }

    velmora::ignore_write_signals();
    catch_interruptions();

    int status = 0;
    try {
        switch (command.options.mode) {
        case Mode::Inspect:
            status = run_inspect(command.options);
            break;
        case Mode::Batch:
            status = run_batch(command.options);
            break;
        case Mode::Single:
            status = run_single(command.options);
            break;
        case Mode::Frames:
            status = run_frames(command.options);
            break;
        }
    } catch (const Interrupted&) {
        // The files not under their names are gone with the stack; say nothing more, as a
        // program ended by Ctrl-C would.
    }
    // Even when the work was done: a shell script running the converter stops as it
    // would for any program ended by Ctrl-C.
    end_if_interrupted();
    return status;
}
