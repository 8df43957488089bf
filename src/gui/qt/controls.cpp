/*
 * Implements the controls with Qt widgets. Each control's constructor creates its widget as a
 * child of the owner form's window and wraps it in a Native, which TControl then uses for bounds,
 * focus and deletion. Clicks travel from the widget through Application::run_handler to
 * TButton::Click, while changes of picture or position flow from the control to its widget. The
 * form's native window must therefore exist before a control is created.
 */
#include <QKeyEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "gui/qt/native.h"
#include "gui/qt/native_access.h"

namespace velmora {
namespace {

QWidget* parent_of(TForm& owner) { return owner.native().window.get(); }

std::unique_ptr<TControl::Native> native_of(QWidget* widget) {
    auto native = std::make_unique<TControl::Native>();
    native->widget = widget;
    return native;
}

// A push button that Return and Enter press while it has the focus, as Space does and
// as the dialog manager does on Windows: Qt gives Return only to a dialog's default button.
class ButtonWidget : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // The keypad's Enter carries KeypadModifier, so that one is masked out; Return with Ctrl,
        // Shift or Alt goes on to the base class.
        if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            event->accept();
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

QPushButton* new_button(TForm& owner) {
    auto* button = new ButtonWidget(parent_of(owner));
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

QProgressBar* new_progress_bar(TForm& owner) {
    auto* bar = new QProgressBar(parent_of(owner));
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setOrientation(Qt::Horizontal);
    bar->setTextVisible(false);
    bar->setFocusPolicy(Qt::NoFocus);
    return bar;
}

// Paints the image box's framebuffer, painting the box first when its picture changed.
class ImageWidget : public QWidget {
public:
    ImageWidget(QWidget* parent, TImage& image) : QWidget(parent), image_(image) {
        setFocusPolicy(Qt::NoFocus);
        // Tells Qt not to fill the background before paintEvent, so what is drawn there has to
        // cover the widget.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        ImageBox& box = image_.box();
        if (box.needs_repaint())
            box.paint();
        const Framebuffer& frame = box.framebuffer();
        QImage shown(Framebuffer::kWidth, Framebuffer::kHeight, QImage::Format_RGB32);
        for (int y = 0; y < Framebuffer::kHeight; ++y) {
            auto* line = reinterpret_cast<QRgb*>(shown.scanLine(y));
            for (int x = 0; x < Framebuffer::kWidth; ++x) {
                const TColor c = frame.at(x, y);
                // TColor has red in its lowest byte, while qRgb takes red, green, blue: 0x0000FF
                // gives pure red.
                line[x] = qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
            }
        }
        QPainter painter(this);
        painter.drawImage(0, 0, shown);
    }

private:
    TImage& image_;
};

}  // namespace

TControl::TControl(TForm& owner, std::string name, bool tab_stop, std::unique_ptr<Native> native)
    : TComponent(owner, std::move(name)), tab_stop_(tab_stop), native_(std::move(native)) {
    native_->widget->setObjectName(QString::fromStdString(Name()));
}

// Deleting a child widget takes it off its Qt parent's list, so the window does not delete it a
// second time.
TControl::~TControl() { delete native_->widget.data(); }

void TControl::SetBounds(const Bounds& bounds) {
    bounds_ = bounds;
    native_->widget->setGeometry(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
}

// The control its window gives the focus to, now or when the window is next active.
bool TControl::Focused() const { return native_->widget->window()->focusWidget() == native_->widget; }

void TControl::SetFocus() { native_->widget->setFocus(); }

QWidget* qt_widget(const TControl& control) { return control.native().widget.data(); }

TButton::TButton(TForm& owner, std::string name) : TControl(owner, std::move(name), true, native_of(new_button(owner))) {
    auto* button = static_cast<QPushButton*>(native().widget.data());
    // With the button as context the connection ends with the widget, so the captured control is
    // not called after it has deleted its widget.
    QObject::connect(button, &QPushButton::clicked, button,
                     [this] { Application::instance().run_handler([this] { Click(); }); });
}

void TButton::SetCaption(const std::string& caption) {
    caption_ = caption;
    static_cast<QPushButton*>(native().widget.data())->setText(QString::fromStdString(caption));
}

TProgressBar::TProgressBar(TForm& owner, std::string name)
    : TControl(owner, std::move(name), false, native_of(new_progress_bar(owner))) {}

void TProgressBar::SetPosition(int position) {
    // Clamped before the comparison: with a range of 0 to 100 and the position at 100, setting 120
    // changes nothing.
    position = std::clamp(position, min_, max_);
    if (position == position_)
        return;
    position_ = position;
    auto* bar = static_cast<QProgressBar*>(native().widget.data());
    bar->setRange(min_, max_);
    bar->setValue(position_);
    // Paints at once, so progress shows even while a long handler keeps the event loop from
    // running.
    bar->repaint();
}

// The widget gets a reference to an image still under construction; its constructor only stores
// it, and painting is the first use.
TImage::TImage(TForm& owner, std::string name)
    : TControl(owner, std::move(name), false, native_of(new ImageWidget(parent_of(owner), *this))) {
    QWidget* widget = native().widget.data();
    box_.on_picture_changed([widget] { widget->update(); });
}

}  // namespace velmora
