#pragma once

#include <string>
#include <vector>

#include "gui/file_dialogs.h"
#include "gui/win32/native.h"

namespace velmora::win32 {

// The system file dialogs' file-name buffer, in characters.
inline constexpr int kFileNameBufferLength = 1000;

// What GetOpenFileNameW and GetSaveFileNameW are given for a request: the structure and
// the strings it points into. Neither dialog checks that the file or its folder exists;
// the open dialog shows its read-only check box; the save dialog does not ask before
// replacing a file and adds no extension; both leave the current directory alone.
class OpenFileName {
public:
    OpenFileName(const FileDialogRequest& request, HWND owner);
    OpenFileName(const OpenFileName&) = delete;
    OpenFileName& operator=(const OpenFileName&) = delete;

    OPENFILENAMEW& structure() { return structure_; }
    const OPENFILENAMEW& structure() const { return structure_; }
    // The filter as the dialog gets it: description and pattern of each file type, each
    // ended by a NUL, the list ended by a second NUL.
    const std::wstring& filter() const { return filter_; }

    // What the user chose, after the dialog returned true.
    FileDialogAnswer answer() const;

private:
    std::wstring title_;
    std::wstring filter_;
    std::wstring initial_dir_;
    std::vector<wchar_t> file_name_;
    OPENFILENAMEW structure_{};
};

}  // namespace velmora::win32
