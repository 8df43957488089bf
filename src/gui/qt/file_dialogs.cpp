#include <QFileDialog>

#include "gui/qt/file_names.h"
#include "gui/qt/native.h"
#include "gui/qt/native_access.h"

namespace velmora {
namespace {

// QFileDialog's own (non-native) dialogs: the same on every desktop, no existence
// checks, no overwrite question, no extension added. It has no read-only check box, so
// the box's state stays as it was asked for.
class QtFileDialogs : public FileDialogBackend {
public:
    std::optional<FileDialogAnswer> run(TForm* owner, const FileDialogRequest& request) override {
        QFileDialog dialog(owner ? qt_window(*owner) : nullptr, QString::fromStdString(request.title));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        if (request.save)
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setNameFilters(qt_name_filters(request.file_types));
        // Names are the file system's bytes. Qt's dialog lists no name that is not valid
        // UTF-8, but one it starts with (a picture dropped or named at start) comes back whole.
        if (!request.initial_dir.empty())
            dialog.setDirectory(shown_file_name(request.initial_dir));
        if (!request.file_name.empty())
            dialog.selectFile(shown_file_name(request.file_name));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return FileDialogAnswer{chosen_file_name(dialog.selectedFiles().first(), request.file_name),
                                request.read_only_checked};
    }
};

}  // namespace

QStringList qt_name_filters(const std::vector<FileType>& types) {
    QStringList filters;
    for (const FileType& type : types) {
        QStringList patterns = QString::fromStdString(type.patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns)
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
        filters << QStringLiteral("%1 (%2)").arg(QString::fromStdString(type.description), patterns.join(' '));
    }
    return filters;
}

FileDialogBackend& system_file_dialogs() {
    static QtFileDialogs dialogs;
    return dialogs;
}

}  // namespace velmora
