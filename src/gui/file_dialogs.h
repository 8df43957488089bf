#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/components.h"

namespace velmora {

// One entry of a dialog's file-type list: its description and its patterns
// ("*.rgb565"; several separated by ';').
struct FileType {
    std::string description;
    std::string patterns;
    bool operator==(const FileType&) const = default;
};

// What a file dialog is asked to show.
struct FileDialogRequest {
    bool save = false;
    std::string title;
    std::vector<FileType> file_types;  // the first one is selected
    std::string file_name;             // the name it starts with (UTF-8)
    std::string initial_dir;           // the folder it starts in; empty lets the dialog choose
    bool read_only_checked = false;    // open dialog: how its read-only check box starts
};

struct FileDialogAnswer {
    std::string path;  // the chosen file's full path (UTF-8)
    bool read_only_checked = false;
};

// Shows file dialogs: each toolkit has its system's (system_file_dialogs()); tests
// answer from a script.
class FileDialogBackend {
public:
    virtual ~FileDialogBackend() = default;
    // The answer, or nothing after Cancel. owner: the window the dialog is modal to.
    virtual std::optional<FileDialogAnswer> run(TForm* owner, const FileDialogRequest& request) = 0;
};

// The toolkit's own file dialogs.
FileDialogBackend& system_file_dialogs();

// A non-visual file dialog component. It keeps FileName and InitialDir (and the open
// dialog's read-only check box) between uses within a run; Cancel empties FileName.
// While shown, the process's current directory is InitialDir (when set); afterwards it
// is what it was before.
class TFileDialog : public TComponent {
public:
    const std::string& Title() const { return title_; }
    // Pairs of description and pattern separated by "|"; empty offers every file.
    const std::string& Filter() const { return filter_; }
    const std::string& FileName() const { return file_name_; }
    const std::string& InitialDir() const { return initial_dir_; }
    bool ReadOnlyChecked() const { return read_only_checked_; }

    // The file-type list Filter gives: empty gives {"All File Types(*.*)", "*.*"}.
    std::vector<FileType> file_types() const;

    // Shows the dialog modally; true when a file was chosen.
    bool Execute();
    // Takes name as the dialog's answer, as if it had been chosen in the dialog:
    // FileName becomes its full name (a relative name is relative to the current
    // directory) and InitialDir its folder; the read-only box stays as it is.
    void choose(const std::string& name);

    // The dialogs to show; system_file_dialogs() unless set.
    void set_backend(FileDialogBackend* backend) { backend_ = backend; }

    void apply(const DescribedProperty& property) override;

protected:
    TFileDialog(TForm& owner, std::string name, bool save, std::string title);

private:
    void record(const std::string& path);

    bool save_;
    std::string title_;
    std::string filter_;
    std::string file_name_;
    std::string initial_dir_;
    bool read_only_checked_ = false;
    FileDialogBackend* backend_ = nullptr;
};

class TOpenDialog : public TFileDialog {
public:
    TOpenDialog(TForm& owner, std::string name) : TFileDialog(owner, std::move(name), false, "Open existing file") {}
};

class TSaveDialog : public TFileDialog {
public:
    TSaveDialog(TForm& owner, std::string name) : TFileDialog(owner, std::move(name), true, "Save file as") {}
};

}  // namespace velmora
