/*
 * Ties the window's controls to opening and saving pictures. The constructor registers the click
 * handlers, loads the description and binds the fields; from then on a click or a drop runs one of
 * the methods below. Both ways of opening read the name back from the open dialog, and nothing
 * here catches a failure.
 */
#include "app/convert.h"

#include <span>

#include "core/frame_export.h"
#include "core/open_picture.h"
#include "gui/resource_list.h"

namespace velmora {

namespace embedded {
extern const std::span<const unsigned char> window_description;
}

namespace {
// The window description is in the resource list before the program starts.
const bool description_registered =
    (register_resource("TVelmora", "FORMDATA", embedded::window_description), true);
}  // namespace

TVelmora::TVelmora(FileDialogBackend* dialogs) {
    (void)description_registered;
    register_handler("Oe_ButtonClick", [this](TObject* sender) { Oe_ButtonClick(sender); });
    register_handler("S_ButtonClick", [this](TObject* sender) { S_ButtonClick(sender); });
    load_description("TVelmora");
    bind_field(OpenDialog, "OpenDialog");
    bind_field(ProgressBar, "ProgressBar");
    bind_field(SaveDialog, "SaveDialog");
    bind_field(S_Button, "S_Button");
    bind_field(Oe_Button, "Oe_Button");
    bind_field(Image, "Image");
    // The dialog pointers are null until bound above, so this cannot come earlier.
    if (dialogs) {
        OpenDialog->set_backend(dialogs);
        SaveDialog->set_backend(dialogs);
    }
    // Of several files dropped at once the first is opened: the box shows one picture.
    accept_files([this](const std::vector<std::string>& files) { open_picture(files.front()); });
}

void TVelmora::Oe_ButtonClick(TObject*) {
    if (!OpenDialog->Execute())
        return;
    // The file is opened before set_picture is called, so an exception leaves the box untouched.
    Image->box().set_picture(open_picture_file(OpenDialog->FileName()));
}

void TVelmora::open_picture(const std::string& file_name) {
    OpenDialog->choose(file_name);
    Image->box().set_picture(open_picture_file(OpenDialog->FileName()));
}

void TVelmora::S_ButtonClick(TObject*) {
    if (!SaveDialog->Execute())
        return;
    // The suffix is added without looking for one: if FileName() gives "a.rgb565",
    // "a.rgb565.rgb565" is written.
    export_frame_file(Image->box(), SaveDialog->FileName() + kFrameSuffix,
                      [this](int position) { ProgressBar->SetPosition(position); });
}

}  // namespace velmora
