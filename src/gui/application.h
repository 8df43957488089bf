#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace velmora {

class TForm;

// The error report's text: the message, with "." appended unless it already ends in
// one, two carriage returns, the OK line, one carriage return, the Cancel line.
std::string error_report_text(const std::string& message);

// The application object: its title, its icon, the event loop, and the error report
// for every error that leaves an event handler. One exists per process.
class Application {
public:
    // Starts the toolkit; throws Error when it cannot. The executable's path (argv[0],
    // UTF-8, where the system has no better one) gives the title.
    Application(int& argc, char** argv);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application& instance();

    // The executable's file name without folder and extension, derived on every request.
    std::string title() const;

    // Loads the icon of the resource "MAINICON", if there is one and our ICO reader reads it.
    void load_icon();

    // Shows the main form and handles events until it is closed; returns 0.
    int run(TForm& main_form);
    // Ends the event loop after the current event (closing the main form calls it).
    void terminate();
    // Runs work once the event loop is running (or at its next turn), through run_handler.
    void post(std::function<void()> work);

    // Shows the report for an error modally; true after OK. An error while a report is
    // already shown ends the program at once with exit code 0.
    bool show_error_report(const std::string& message);
    // The report for an error that left a handler: returns after OK, ends the program
    // with exit code 0 after any other answer.
    void handle_exception(std::exception_ptr error);
    // Runs an event handler, sending any error that leaves it to the report. The
    // toolkits dispatch every click and event through it.
    void run_handler(const std::function<void()>& handler);

    // Ends the process at once, without running any further handler.
    [[noreturn]] static void end_now(int exit_code);

    struct Native;
    Native& native() const { return *native_; }

private:
    std::string executable_path_;
    bool in_report_ = false;
    std::unique_ptr<Native> native_;
};

// Marks, while it exists, that a modal dialog or the error report is shown: the
// program's windows then take no dropped files. Nests.
class ModalScope {
public:
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
    static bool active();
};

// The report for an error before any application exists (it could not be started):
// captioned with the executable's name; true after OK.
bool show_start_error_report(const std::string& message, const char* argument0);

// The message an exception carries, as the user sees it.
std::string error_message(std::exception_ptr error);

}  // namespace velmora
