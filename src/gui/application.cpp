#include "gui/application.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "gui/application_title.h"
#include "gui/error_report.h"
#include "gui/icon.h"
#include "gui/resource_list.h"

namespace velmora {

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv), argument0_(argc > 0 ? QByteArray(argv[0]) : QByteArray()) {
    setApplicationName(title());
}

QString Application::title() const {
    return QString::fromStdString(application_title(QString::fromLocal8Bit(argument0_).toStdString()));
}

void Application::load_icon() {
    const Resource* icon = find_resource("MAINICON", "ICO");
    if (!icon)
        return;
    QIcon decoded = icon_from_ico(icon->data);
    if (!decoded.isNull())
        setWindowIcon(decoded);
}

QString error_message(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

bool Application::show_error_report(const QString& message) {
    if (in_report_)
        end_now(0);
    in_report_ = true;
    ErrorReport report(message, title());
    const bool ok = report.exec() == QDialog::Accepted;
    in_report_ = false;
    return ok;
}

void Application::handle_exception(std::exception_ptr error) {
    if (!show_error_report(error_message(error)))
        end_now(0);
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        handle_exception(std::current_exception());
        return false;
    }
}

void Application::end_now(int exit_code) {
    std::fflush(nullptr);
    std::_Exit(exit_code);
}

}  // namespace velmora
