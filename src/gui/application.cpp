/*
 * Turns an exception that leaves an event handler into a modal report and, unless the user accepts
 * it, the end of the process. run_handler catches, handle_exception extracts the message, and
 * show_error_report hands it to the toolkit. A process-wide count of live ModalScope objects
 * records that a dialog is up, also for the report shown before an application exists.
 */
#include "gui/application.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "gui/application_title.h"
#include "gui/icon_images.h"
#include "gui/resource_list.h"
#include "gui/toolkit.h"

namespace velmora {

std::string error_report_text(const std::string& message) {
    std::string shown = message;
    // An empty message gets no full stop, and back() must not be called on it.
    if (!shown.empty() && shown.back() != '.')
        shown += '.';
    return shown + "\r\rPress OK to ignore and risk data corruption.\rPress Cancel to kill the program.";
}

std::string error_message(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

namespace {
int modal_depth = 0;
}  // namespace

ModalScope::ModalScope() { ++modal_depth; }
ModalScope::~ModalScope() { --modal_depth; }
bool ModalScope::active() { return modal_depth > 0; }

std::string Application::title() const { return application_title(executable_path_); }

void Application::load_icon() {
    const Resource* icon = find_resource("MAINICON", "ICO");
    if (!icon)
        return;
    const std::vector<Image> images = icon_images(icon->data);
    if (!images.empty())
        toolkit::set_application_icon(images);
}

bool Application::show_error_report(const std::string& message) {
    // An error raised while the report is still up ends the process here instead of nesting a
    // second report.
    if (in_report_)
        end_now(0);
    in_report_ = true;
    // Clears the flag even when the toolkit call throws, so a later error is not taken for a
    // nested one.
    struct EndOfReport {
        bool& in_report;
        ~EndOfReport() { in_report = false; }
    } end_of_report{in_report_};
    const ModalScope modal;
    return toolkit::show_error_report(error_report_text(message), title());
}

bool show_start_error_report(const std::string& message, const char* argument0) {
    const ModalScope modal;
    return toolkit::show_error_report(error_report_text(message),
                                      application_title(toolkit::executable_path(argument0)));
}

void Application::handle_exception(std::exception_ptr error) {
    if (!show_error_report(error_message(error)))
        end_now(0);
}

void Application::run_handler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        handle_exception(std::current_exception());
    }
}

void Application::end_now(int exit_code) {
    // _Exit need not flush open streams, so buffered output is written first.
    std::fflush(nullptr);
    std::_Exit(exit_code);
}

}  // namespace velmora
