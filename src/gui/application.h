#pragma once

#include <QApplication>
#include <exception>

namespace velmora {

// The application object: its title, its icon, and the error report for every error
// that leaves an event handler.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    static Application* instance() { return static_cast<Application*>(QCoreApplication::instance()); }

    // The executable's file name without folder and extension, derived on every request.
    QString title() const;

    // Loads the icon of the resource "MAINICON", if there is one and our ICO reader reads it.
    void load_icon();

    // Shows the report for an error; true after OK. An error while a report is already
    // shown ends the program at once with exit code 0.
    bool show_error_report(const QString& message);
    // The report for an error that left a handler: returns after OK, ends the program
    // with exit code 0 after any other answer.
    void handle_exception(std::exception_ptr error);

    bool notify(QObject* receiver, QEvent* event) override;

    // Ends the process at once, without running any further handler.
    [[noreturn]] static void end_now(int exit_code);

private:
    QByteArray argument0_;
    bool in_report_ = false;
};

// The message an exception carries, as the user sees it.
QString error_message(std::exception_ptr error);

}  // namespace velmora
