#include "gui/file_dialogs.h"

#include <filesystem>
#include <system_error>

#include "core/error.h"
#include "gui/application.h"
#include "gui/form.h"

namespace velmora {
namespace {

std::filesystem::path path_from_utf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// Sets the process's current directory back to what it was when made.
class CurrentDirectoryKeeper {
public:
    CurrentDirectoryKeeper() : saved_(std::filesystem::current_path(error_)) {}
    ~CurrentDirectoryKeeper() {
        if (!error_)
            std::filesystem::current_path(saved_, error_);
    }
    CurrentDirectoryKeeper(const CurrentDirectoryKeeper&) = delete;
    CurrentDirectoryKeeper& operator=(const CurrentDirectoryKeeper&) = delete;

private:
    std::error_code error_;
    std::filesystem::path saved_;
};

// The full name of a file, as a file dialog gives it: a relative name is taken relative
// to the current directory. On Windows the system resolves "." and ".." as well; elsewhere
// only "." is dropped, since ".." after a symbolic link is not the folder it names
// lexically. A name that cannot be resolved stays as it is.
std::string full_name(const std::string& name) {
    if (name.empty())
        return name;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path_from_utf8(name), error);
    if (error)
        return name;
    std::filesystem::path full;
    for (const std::filesystem::path& part : absolute)
        if (part != ".")
            full /= part;
    const std::u8string text = full.u8string();
    return {text.begin(), text.end()};
}

#ifdef _WIN32
constexpr const char* kFolderSeparators = "\\/:";
#else
constexpr const char* kFolderSeparators = "/";
#endif

}  // namespace

TFileDialog::TFileDialog(TForm& owner, std::string name, bool save, std::string title)
    : TComponent(owner, std::move(name)), save_(save), title_(std::move(title)) {}

void TFileDialog::apply(const DescribedProperty& property) {
    std::string* field = property.name == "Title"        ? &title_
                         : property.name == "Filter"     ? &filter_
                         : property.name == "FileName"   ? &file_name_
                         : property.name == "InitialDir" ? &initial_dir_
                                                         : nullptr;
    if (!field) {
        TComponent::apply(property);
        return;
    }
    const std::string* text = std::get_if<std::string>(&property.value);
    if (!text)
        throw Error("Window description: invalid value for \"" + property.name + "\" of \"" + Name() + "\"");
    *field = *text;
}

std::vector<FileType> TFileDialog::file_types() const {
    if (filter_.empty())
        return {{"All File Types(*.*)", "*.*"}};
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = filter_.find('|', start);
        parts.push_back(filter_.substr(start, bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    std::vector<FileType> types;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        types.push_back({parts[i], parts[i + 1]});
    return types;
}

bool TFileDialog::Execute() {
    FileDialogBackend& dialogs = backend_ ? *backend_ : system_file_dialogs();
    const FileDialogRequest request{save_, title_, file_types(), file_name_, initial_dir_, read_only_checked_};
    std::optional<FileDialogAnswer> chosen;
    {
        CurrentDirectoryKeeper keeper;
        if (!initial_dir_.empty()) {
            std::error_code ignored;  // a folder that is gone leaves the dialog to choose
            std::filesystem::current_path(path_from_utf8(initial_dir_), ignored);
        }
        const ModalScope modal;
        chosen = dialogs.run(&Owner(), request);
    }
    if (!chosen) {
        file_name_.clear();
        return false;
    }
    if (!save_)
        read_only_checked_ = chosen->read_only_checked;
    record(chosen->path);
    return true;
}

void TFileDialog::choose(const std::string& name) { record(full_name(name)); }

void TFileDialog::record(const std::string& path) {
    file_name_ = path;
    if (const auto separator = file_name_.find_last_of(kFolderSeparators); separator != std::string::npos)
        initial_dir_ = file_name_.substr(0, separator + 1);
}

}  // namespace velmora
