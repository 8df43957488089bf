/*
 * Adapts Qt widgets to the window's controls and runs its file dialogs. TImage has its ImageBox
 * paint a framebuffer when needed and copies that to the screen in paintEvent; a picture change
 * only schedules this. TFileDialog::Execute gathers its fields into a request, hands it to the
 * backend that was set or to a shared QFileDialog one, and stores the answer for the next use. The
 * process's current directory may change during that call, and CurrentDirectoryKeeper puts it
 * back.
 */
#include "gui/controls.h"

#include <QDir>
#include <algorithm>
#include <QFileDialog>
#include <QPainter>

#include "core/error.h"

namespace velmora {

TButton::TButton(QWidget* parent) : QPushButton(parent) {
    // Push buttons inside a QDialog are auto-default, so without this Enter could click one.
    setAutoDefault(false);
    setDefault(false);
    setFocusPolicy(Qt::StrongFocus);
}

TProgressBar::TProgressBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 100);
    setValue(0);
    setOrientation(Qt::Horizontal);
    setTextVisible(false);
    setFocusPolicy(Qt::NoFocus);
}

void TProgressBar::set_position(int position) {
    position = std::clamp(position, minimum(), maximum());
    if (position == value())
        return;
    setValue(position);
    // repaint() draws now instead of queueing an update, so the bar moves even while a long
    // operation keeps the event loop from running.
    repaint();
}

TImage::TImage(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    // Tells Qt not to erase the background before paintEvent, which avoids flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    box_.on_picture_changed([this] { update(); });
}

void TImage::set_proportional(bool proportional) {
    if (!proportional)
        throw Error("The image box only shows pictures proportionally");
}

void TImage::paintEvent(QPaintEvent*) {
    if (box_.needs_repaint())
        box_.paint();
    const Framebuffer& frame = box_.framebuffer();
    QImage shown(Framebuffer::kWidth, Framebuffer::kHeight, QImage::Format_RGB32);
    for (int y = 0; y < Framebuffer::kHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(shown.scanLine(y));
        for (int x = 0; x < Framebuffer::kWidth; ++x) {
            const TColor c = frame.at(x, y);
            // TColor has red in its lowest byte, QRgb in its third: 0x0000FF becomes qRgb(255, 0,
            // 0).
            line[x] = qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
        }
    }
    QPainter painter(this);
    painter.drawImage(0, 0, shown);
}

std::optional<QString> QtFileDialogBackend::run(QWidget* parent, const FileDialogRequest& request) {
    QFileDialog dialog(parent, request.title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (request.save)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(request.name_filters);
    if (!request.initial_dir.isEmpty())
        dialog.setDirectory(request.initial_dir);
    if (!request.file_name.isEmpty())
        dialog.selectFile(request.file_name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

TFileDialog::TFileDialog(QObject* parent, bool save, QString title)
    : QObject(parent), save_(save), title_(std::move(title)) {}

QStringList TFileDialog::name_filters() const {
    if (filter_.isEmpty())
        return {QStringLiteral("All File Types(*.*) (*)")};
    QStringList result;
    const QStringList parts = filter_.split(QLatin1Char('|'));
    // A last part without a partner is dropped. "RGB565|*.rgb565;*.bin" gives the one entry
    // "RGB565 (*.rgb565 *.bin)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // "*.*" lists every file, also those without a dot in their name.
        for (QString& p : patterns)
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
        result << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
    }
    return result;
}

namespace {

class CurrentDirectoryKeeper {
public:
    CurrentDirectoryKeeper() : saved_(QDir::currentPath()) {}
    ~CurrentDirectoryKeeper() { QDir::setCurrent(saved_); }
    CurrentDirectoryKeeper(const CurrentDirectoryKeeper&) = delete;
    CurrentDirectoryKeeper& operator=(const CurrentDirectoryKeeper&) = delete;

private:
    QString saved_;
};

}  // namespace

bool TFileDialog::Execute() {
    static QtFileDialogBackend qt_dialogs;
    FileDialogBackend& dialogs = backend_ ? *backend_ : qt_dialogs;

    std::optional<QString> chosen;
    {
        // Restores the directory at the end of this block, also when the backend throws.
        CurrentDirectoryKeeper keeper;
        if (!initial_dir_.isEmpty())
            QDir::setCurrent(initial_dir_);
        // Null when the parent is not a widget; QFileDialog then opens without a parent window.
        QWidget* owner = qobject_cast<QWidget*>(parent());
        chosen = dialogs.run(owner, {save_, title_, name_filters(), file_name_, initial_dir_});
    }
    if (!chosen) {
        file_name_.clear();
        return false;
    }
    file_name_ = *chosen;
    // The slash is kept, so "/b.bin" gives the root "/" and not an empty folder, which would count
    // as none set.
    const qsizetype slash = file_name_.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        initial_dir_ = file_name_.left(slash + 1);
    return true;
}

}  // namespace velmora
