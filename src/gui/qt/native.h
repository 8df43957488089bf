#pragma once

// The Qt parts of the components: each control is a QWidget on its window's QWidget.

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "gui/application.h"
#include "gui/components.h"
#include "gui/form.h"
#include "gui/qt/platform_choice.h"

namespace velmora {

struct TControl::Native {
    QPointer<QWidget> widget;
};

// A form's top-level window: its close box is a close request on the form, and local
// files dropped onto it (once the form accepts files) go to the form.
class FormWindow : public QWidget {
public:
    explicit FormWindow(TForm& form) : form_(form) {}

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TForm& form_;
};

struct TForm::Native {
    std::unique_ptr<FormWindow> window;
};

// Qt's application object; every error that leaves an event's handling goes to the
// error report.
class QtApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

struct Application::Native {
    Native(int& argc, char** argv) : platform_chosen((choose_qt_platform(argc, argv), true)), app(argc, argv) {}
    bool platform_chosen;  // before Qt starts
    QtApplication app;
};

}  // namespace velmora
