#include <QCloseEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPalette>
#include <QProgressBar>

#include "core/image_box.h"
#include "gui/qt/file_names.h"
#include "gui/qt/native.h"
#include "gui/qt/native_access.h"
#include "gui/toolkit.h"

namespace velmora {
namespace {

TForm* the_main_form = nullptr;

Qt::WindowFlags window_flags(const FrameStyle& frame) {
    // Not a Qt::Tool window even for a tool-window frame: without an application window
    // to carry it, the program would then have no taskbar entry at all.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (frame.system_menu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (frame.minimize_box)
        flags |= Qt::WindowMinimizeButtonHint;
    if (frame.maximize_box)
        flags |= Qt::WindowMaximizeButtonHint;
    if (!frame.sizeable)
        flags |= Qt::MSWindowsFixedSizeDialogHint;
    return flags;
}

// The local files a drag carries, in its order, as the file system names them.
std::vector<std::string> local_files(const QMimeData* data) {
    std::vector<std::string> files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.push_back(local_file_name(url));
    return files;
}

// Takes a drag of local files as a copy (or a link), never as a move: the source must
// not delete the picture because it was dropped here. False when it cannot be taken.
bool take(TForm& form, QDropEvent* event) {
    const Qt::DropActions possible = event->possibleActions();
    const Qt::DropAction action = possible & Qt::CopyAction   ? Qt::CopyAction
                                  : possible & Qt::LinkAction ? Qt::LinkAction
                                                              : Qt::IgnoreAction;
    if (action == Qt::IgnoreAction || !form.accepts_files() || local_files(event->mimeData()).empty()) {
        event->ignore();
        return false;
    }
    event->setDropAction(action);
    event->accept();
    return true;
}

}  // namespace

void FormWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    Application::instance().run_handler([this] { form_.Close(); });
}

void FormWindow::dragEnterEvent(QDragEnterEvent* event) { take(form_, event); }

void FormWindow::dragMoveEvent(QDragMoveEvent* event) { take(form_, event); }

void FormWindow::dropEvent(QDropEvent* event) {
    if (take(form_, event))
        form_.files_dropped(local_files(event->mimeData()));
}

TForm::TForm() : native_(std::make_unique<Native>()) {
    native_->window = std::make_unique<FormWindow>(*this);
    if (!the_main_form)
        the_main_form = this;
}

TForm::~TForm() {
    if (the_main_form == this)
        the_main_form = nullptr;
    // The controls' widgets go before the window that holds them.
    tab_order_.clear();
    components_.clear();
}

TForm* TForm::main_form() { return the_main_form; }

void TForm::Hide() { native_->window->hide(); }

bool TForm::Visible() const { return native_->window->isVisible(); }

QWidget* qt_window(const TForm& form) { return form.native().window.get(); }

namespace toolkit {

void form_described(TForm& form) {
    QWidget& window = *form.native().window;
    window.setObjectName(QString::fromStdString(form.Name()));
    window.setWindowTitle(QString::fromStdString(form.Caption()));
    window.setWindowFlags(window_flags(form.frame_style()));
    const Point designed = form.designed_position();
    window.setGeometry(designed.X, designed.Y, form.ClientWidth(), form.ClientHeight());
    if (!form.frame_style().sizeable)
        window.setFixedSize(form.ClientWidth(), form.ClientHeight());

    // The window background is the same light grey whatever the desktop theme.
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(int(kWindowBackground & 0xFF), int((kWindowBackground >> 8) & 0xFF),
                                              int((kWindowBackground >> 16) & 0xFF)));
    window.setPalette(palette);
    window.setAutoFillBackground(true);

    QWidget* previous = nullptr;
    for (TControl* control : form.tab_order()) {
        QWidget* widget = qt_widget(*control);
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
    for (const auto& component : form.components())
        if (auto* bar = dynamic_cast<TProgressBar*>(component.get())) {
            auto* native = static_cast<QProgressBar*>(qt_widget(*bar));
            native->setRange(bar->Min(), bar->Max());
            native->setValue(bar->Position());
        }
}

void move_form(TForm& form, Point corner) { form.native().window->move(corner.X, corner.Y); }

void accept_files(TForm& form) { form.native().window->setAcceptDrops(true); }

void show_form(TForm& form) { form.native().window->show(); }

}  // namespace toolkit
}  // namespace velmora
