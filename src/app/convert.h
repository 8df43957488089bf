#pragma once

#include "gui/components.h"
#include "gui/file_dialogs.h"
#include "gui/form.h"

namespace velmora {

// The main window. Its controls and their settings come from the window description
// "TVelmora"; the fields are bound to them by name.
class TVelmora : public TForm {
public:
    // dialogs: what shows the file dialogs; the system's unless given.
    explicit TVelmora(FileDialogBackend* dialogs = nullptr);

    TOpenDialog* OpenDialog = nullptr;
    TProgressBar* ProgressBar = nullptr;
    TSaveDialog* SaveDialog = nullptr;
    TButton* S_Button = nullptr;
    TButton* Oe_Button = nullptr;
    TImage* Image = nullptr;

    // "Öffnen": asks for a picture file and opens it into the image box; the box keeps
    // its picture when the file cannot be opened.
    void Oe_ButtonClick(TObject* Sender);
    // Opens a picture file as "Öffnen" does once that file has been chosen in the open
    // dialog: the dialog records it (its FileName becomes the full name, a relative name
    // taken relative to the current directory, and InitialDir its folder), then the file
    // is opened into the image box, which keeps its picture when that fails. Used for the
    // picture named at start and for the first of the files dropped onto the window.
    void open_picture(const std::string& file_name);

    // "Speichern": asks for a name and writes the frame of the image box under it with
    // ".rgb565" appended, moving the progress bar after every row.
    void S_ButtonClick(TObject* Sender);
};

}  // namespace velmora
