#include "app/convert.h"

#include <QFile>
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
    register_handler(QStringLiteral("Oe_ButtonClick"), [this](QObject* sender) { Oe_ButtonClick(sender); });
    register_handler(QStringLiteral("S_ButtonClick"), [this](QObject* sender) { S_ButtonClick(sender); });
    load_description(QStringLiteral("TVelmora"));
    bind_field(OpenDialog, "OpenDialog");
    bind_field(ProgressBar, "ProgressBar");
    bind_field(SaveDialog, "SaveDialog");
    bind_field(S_Button, "S_Button");
    bind_field(Oe_Button, "Oe_Button");
    bind_field(Image, "Image");
    if (dialogs) {
        OpenDialog->set_backend(dialogs);
        SaveDialog->set_backend(dialogs);
    }
}

void TVelmora::Oe_ButtonClick(QObject*) {
    if (!OpenDialog->Execute())
        return;
    Image->box().set_picture(open_picture_file(QFile::encodeName(OpenDialog->FileName()).toStdString()));
}

void TVelmora::S_ButtonClick(QObject*) {
    if (!SaveDialog->Execute())
        return;
    const QString name = SaveDialog->FileName() + QString::fromLatin1(kFrameSuffix);
    export_frame_file(Image->box(), QFile::encodeName(name).toStdString(),
                      [this](int position) { ProgressBar->set_position(position); });
}

}  // namespace velmora
