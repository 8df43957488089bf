// The system's file dialogs: GetOpenFileNameW and GetSaveFileNameW.
#include <algorithm>
#include <cstdio>

#include "core/error.h"
#include "gui/win32/open_file_name.h"

#include <commdlg.h>

namespace velmora {
namespace win32 {

// The structure holds raw pointers into this object's own strings and buffer, so the object must
// stay alive until the dialog has returned and the answer has been read.
OpenFileName::OpenFileName(const FileDialogRequest& request, HWND owner)
    : title_(widen(request.title)), initial_dir_(widen(request.initial_dir)),
      file_name_(std::size_t(kFileNameBufferLength), L'\0') {
    for (const FileType& type : request.file_types) {
        // A type "Text" with patterns "*.txt" adds Text, NUL, *.txt, NUL.
        filter_ += widen(type.description) + L'\0';
        filter_ += widen(type.patterns) + L'\0';
    }
    filter_ += L'\0';
    const std::wstring start_name = widen(request.file_name);
    // At most 999 characters are copied, so the buffer's last element stays NUL; a longer start
    // name is cut without an error.
    std::copy_n(start_name.begin(), std::min<std::size_t>(start_name.size(), kFileNameBufferLength - 1),
                file_name_.begin());

    // The pointers are taken only once the filter is complete, because appending to it could move
    // its characters.
    structure_.lStructSize = sizeof structure_;
    structure_.hwndOwner = owner;
    structure_.lpstrFilter = filter_.c_str();
    structure_.nFilterIndex = 1;
    structure_.lpstrFile = file_name_.data();
    structure_.nMaxFile = kFileNameBufferLength;
    structure_.lpstrInitialDir = initial_dir_.empty() ? nullptr : initial_dir_.c_str();
    structure_.lpstrTitle = title_.c_str();
    structure_.lpstrDefExt = nullptr;
    // The caller keeps and restores the current directory itself; the dialog must not
    // move it while it is shown.
    structure_.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    if (request.save)
        structure_.Flags |= OFN_HIDEREADONLY;  // a read-only choice means nothing for a file to be written
    else if (request.read_only_checked)
        structure_.Flags |= OFN_READONLY;
}

// The name ends at its first NUL, and the search for it stops at the buffer's end. The dialog
// writes the state of its read-only box back into Flags, so the structure is read again here.
FileDialogAnswer OpenFileName::answer() const {
    const wchar_t* name = file_name_.data();
    return {narrow(std::wstring_view(name, wcsnlen(name, file_name_.size()))), (structure_.Flags & OFN_READONLY) != 0};
}

}  // namespace win32

namespace {

class SystemFileDialogs : public FileDialogBackend {
public:
    std::optional<FileDialogAnswer> run(TForm* owner, const FileDialogRequest& request) override {
        win32::OpenFileName dialog(request, owner ? owner->native().hwnd : win32::application_window());
        const BOOL chosen = request.save ? GetSaveFileNameW(&dialog.structure()) : GetOpenFileNameW(&dialog.structure());
        if (chosen)
            return dialog.answer();
        // The dialogs return false both for a cancel and for a failure; only a nonzero extended
        // error marks a failure, so a cancel falls through to the empty answer.
        if (const DWORD failure = CommDlgExtendedError(); failure != 0) {
            if (failure == FNERR_BUFFERTOOSMALL)
                throw Error("The file name is longer than " + std::to_string(win32::kFileNameBufferLength - 1) +
                            " characters");
            char code[16];
            std::snprintf(code, sizeof code, "0x%04lX", static_cast<unsigned long>(failure));
            throw Error(std::string("The file dialog failed (error ") + code + ")");
        }
        return std::nullopt;
    }
};

}  // namespace

FileDialogBackend& system_file_dialogs() {
    static SystemFileDialogs dialogs;
    return dialogs;
}

}  // namespace velmora
