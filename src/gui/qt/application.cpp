/*
 * Runs the Qt application object, its event loop and the work posted to it, and supplies the
 * toolkit's screen, path and icon functions. The Application constructor records itself in
 * the_application, through which notify and posted work reach it, so it must exist before events
 * are handled. run shows the main form and blocks in the loop until terminate makes it quit.
 */
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include "gui/qt/native.h"
#include "gui/toolkit.h"

namespace velmora {
namespace {

Application* the_application = nullptr;

// The image as a QImage with alpha; pixels that its mask marks transparent get alpha 0.
QImage to_qimage(const Image& image) {
    QImage result(image.width, image.height, QImage::Format_ARGB32);
    // A mask of any other size than the pixels is ignored, which keeps the index below in range.
    const bool masked = !image.has_alpha && image.mask.size() == image.pixels.size();
    for (int y = 0; y < image.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t p = image.at(x, y);
            int alpha = image.has_alpha ? int(p >> 24) : 0xFF;
            if (masked && image.mask[std::size_t(y) * std::size_t(image.width) + std::size_t(x)])
                alpha = 0;
            line[x] = qRgba(int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF), alpha);
        }
    }
    return result;
}

}  // namespace

bool QtApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Qt's event loop must not be unwound by an exception, so what an event handler throws is
        // dealt with here and the event is reported as not handled.
        Application::instance().handle_exception(std::current_exception());
        return false;
    }
}

Application::Application(int& argc, char** argv)
    : executable_path_(toolkit::executable_path(argc > 0 ? argv[0] : nullptr)), native_(std::make_unique<Native>(argc, argv)) {
    the_application = this;
    // On Linux the application's name is its window class, by which taskbars group it.
    QCoreApplication::setApplicationName(QString::fromStdString(title()));
    // Only closing the main form ends the event loop.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

Application::~Application() {
    if (the_application == this)
        the_application = nullptr;
}

// There must be a live Application when this is called.
Application& Application::instance() { return *the_application; }

int Application::run(TForm& main_form) {
    main_form.Show();
    native_->app.exec();
    return 0;
}

void Application::terminate() { QCoreApplication::quit(); }

void Application::post(std::function<void()> work) {
    // A zero timer fires on a later turn of the event loop, not inside this call; with the
    // application object as its context it lapses when that object is gone.
    QTimer::singleShot(0, &native_->app, [work = std::move(work)] { Application::instance().run_handler(work); });
}

namespace toolkit {

std::string executable_path(const char* argument0) { return argument0 ? argument0 : ""; }

Bounds primary_screen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect r = screen->geometry();
    return {r.x(), r.y(), r.width(), r.height()};
}

void set_application_icon(const std::vector<Image>& images) {
    QIcon icon;
    for (const Image& image : images)
        icon.addPixmap(QPixmap::fromImage(to_qimage(image)));
    QApplication::setWindowIcon(icon);
}

}  // namespace toolkit
}  // namespace velmora
