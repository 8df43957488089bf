#pragma once

// The Qt widgets behind the components, for Qt-only tests.

#include <QStringList>
#include <QWidget>
#include <vector>

#include "gui/components.h"
#include "gui/file_dialogs.h"
#include "gui/form.h"

namespace velmora {

QWidget* qt_widget(const TControl& control);
QWidget* qt_window(const TForm& form);
// Qt's name filters for a file-type list: "RGB565 (*.rgb565)"; "*.*" becomes "*" so
// that names without a dot are listed too.
QStringList qt_name_filters(const std::vector<FileType>& types);

}  // namespace velmora
