#include "web/web_conversion.h"

#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "cli/batch.h"
#include "conversion/clip_conversion.h"
#include "conversion/conversion.h"
#include "cli/explanations.h"
#include "cli/option_table.h"
#include "core/ascii.h"
#include "cli/options.h"
#include "core/byte_source.h"
#include "core/error.h"

namespace velmora::web {
namespace {

// The folder the command line names; it is only ever part of the output names.
constexpr const char* kFolder = "frames";

// Each output kept in memory under its name.
class MemoryOutputs final : public Outputs {
public:
    void put(const std::string& name, const std::function<void(ByteSink&)>& write) override {
        MemorySink sink;
        write(sink);
        outputs_[name] = sink.take();
    }
    std::vector<std::uint8_t> take(const std::string& name) { return std::move(outputs_.at(name)); }

private:
    std::map<std::string, std::vector<std::uint8_t>> outputs_;
};

// "--dither" of "--dither=ordered"; empty for anything that is not an option.
std::string option_name(const std::string& argument) {
    if (argument.size() < 2 || argument[0] != '-')
        return {};
    return argument.substr(0, argument.starts_with("--") ? argument.find('=') : 2);
}

// The page offers only what shapes a conversion's output: files, folders and the run's
// own steering belong to the command line.
void refuse_other_options(const std::vector<std::string>& options) {
    for (const std::string& argument : options) {
        const std::string name = option_name(argument);
        if (const cli::OptionInfo* option = name.empty() ? nullptr : cli::find_option(name);
            option && !option->shapes_output)
            throw Error(std::string(option->name) + " is not an option of a conversion in memory", ErrorKind::Usage);
    }
}

// The value given to the option `name` ("--palette=bw" or "--palette" "bw"), or nothing.
std::optional<std::string> value_given(const std::vector<std::string>& options, const std::string& name) {
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (options[i].starts_with(name + "="))
            return options[i].substr(name.size() + 1);
        if (options[i] == name && i + 1 < options.size())
            return options[i + 1];
    }
    return std::nullopt;
}

// A palette is taken by name alone: there is no file system to read a palette file from.
void refuse_palette_files(const std::vector<std::string>& options) {
    const cli::OptionInfo& option = *cli::find_option("--palette");
    const std::string name(option.name);
    const std::optional<std::string> value = value_given(options, name);
    if (!value)
        return;
    std::string names, lowered = *value;
    for (char& c : lowered)
        c = ascii_lower(c);
    for (std::size_t i = 0; i < option.named_values.size(); ++i) {
        if (option.named_values[i] == lowered)
            return;
        names += (i == 0 ? "" : i + 1 == option.named_values.size() ? " or " : ", ") + std::string(option.named_values[i]);
    }
    throw Error(name + " " + *value + " would be read from a file, which a conversion in memory does not have: give " +
                    names,
                ErrorKind::Usage);
}

// Why the command line cannot be run: its usage error ("--dither is ... not x").
Error usage_error_of(const cli::ParsedCommandLine& command) {
    return command.usage_error ? *command.usage_error : Error(command.out, ErrorKind::Usage);
}

bool asks_for_frames(const std::vector<std::string>& options) {
    for (const std::string& argument : options)
        if (option_name(argument) == "--frames")
            return true;
    return false;
}

// The command line read as for `OPTION... -o OUTPUT [--preview PNG] -- FILE_NAME`, or its problem thrown.
cli::Options clip_options(const std::vector<std::string>& options, const std::string& file_name, bool with_preview) {
    // Stand-ins for the names: the clip's output is named once its format is known.
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"-o", "output"});
    if (with_preview)
        arguments.insert(arguments.end(), {"--preview", "preview.png"});
    arguments.insert(arguments.end(), {"--", file_name});
    cli::ParsedCommandLine command = cli::parse_command_line(arguments);
    if (command.exit_status)
        throw usage_error_of(command);
    return std::move(command.options);
}

// A clip (--frames) as `velmora-convert OPTION... --frames FILE_NAME -o NAME --preview NAME.png`
// writes it, NAME the clip's name with the suffix -d would give a still's frame.
WebConversion convert_clip(const ByteSource& bytes, const std::string& file_name,
                           const std::vector<std::string>& options, bool with_preview,
                           const std::function<void(std::uint64_t)>& progress) {
    // Standard input, a stream of PNM pictures, is the command line's alone.
    if (file_name == "-")
        throw Error("--frames - reads standard input, which a conversion in memory does not have");
    const cli::Options parsed = clip_options(options, file_name, with_preview);
    const std::string name = clip_name(file_name);
    ClipJob job;
    job.clip = file_name;
    job.output = name + frame_suffix(parsed.encoding);
    if (with_preview)
        job.preview = name + ".png";
    job.frames_per_second = parsed.frames_per_second;
    ClipInMemory clip = convert_clip_in_memory(bytes, job, parsed.encoding, progress);
    return {job.output, std::move(clip.output), std::move(clip.preview)};
}

std::string without_folder(const std::string& name) {
    const std::string prefix = std::string(kFolder) + "/";
    return name.starts_with(prefix) ? name.substr(prefix.size()) : name;
}

}  // namespace

WebConversion convert_in_memory(const ByteSource& bytes, const std::string& file_name,
                                const std::vector<std::string>& options, bool with_preview,
                                const std::function<void(std::uint64_t)>& progress) {
    refuse_other_options(options);
    refuse_palette_files(options);
    if (asks_for_frames(options))
        return convert_clip(bytes, file_name, options, with_preview, progress);
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"-d", kFolder});
    if (with_preview)
        arguments.push_back("--preview");
    arguments.insert(arguments.end(), {"--", file_name});
    const cli::ParsedCommandLine command = cli::parse_command_line(arguments);
    if (command.exit_status)
        throw usage_error_of(command);
    const std::vector<Job> jobs = cli::folder_jobs(command.options);
    if (jobs.size() != 1)
        throw Error("one picture at a time");
    const Job& job = jobs.front();

    MemoryOutputs outputs;
    try {
        convert_picture_from(bytes, job, command.options.encoding, outputs);
    } catch (const Error& error) {
        // The converter's second line, where it has one, goes with its message.
        const std::string hint = cli::extension_hint(error, file_name);
        if (hint.empty())
            throw;
        throw Error(std::string(error.what()) + "\n" + hint, error.kind());
    }
    WebConversion result;
    result.frame_name = without_folder(job.frame);
    result.frame = outputs.take(job.frame);
    if (job.preview)
        result.preview = outputs.take(*job.preview);
    return result;
}

WebConversion convert_in_memory(std::span<const std::uint8_t> bytes, const std::string& file_name,
                                const std::vector<std::string>& options, bool with_preview,
                                const std::function<void(std::uint64_t)>& progress) {
    return convert_in_memory(MemorySource(bytes), file_name, options, with_preview, progress);
}

}  // namespace velmora::web
