#include "gui/form.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDomDocument>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QPalette>
#include <QRect>
#include <QScreen>

#include "core/image_box.h"
#include "gui/application.h"
#include "gui/controls.h"
#include "gui/resource_list.h"

namespace velmora {
namespace {

[[noreturn]] void refuse(const QString& what) { throw Error(("Window description: " + what).toStdString()); }

// The control kinds a description may name.
QObject* create_component(const QString& kind, QWidget* form) {
    if (kind == QLatin1String("TButton"))
        return new TButton(form);
    if (kind == QLatin1String("TProgressBar"))
        return new TProgressBar(form);
    if (kind == QLatin1String("TImage"))
        return new TImage(form);
    if (kind == QLatin1String("TOpenDialog"))
        return new TOpenDialog(form);
    if (kind == QLatin1String("TSaveDialog"))
        return new TSaveDialog(form);
    refuse(QStringLiteral("unknown component kind \"%1\"").arg(kind));
}

int to_int(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        refuse(QStringLiteral("\"%1\" is not a number").arg(text));
    return value;
}

QVariant property_value(const QDomElement& property) {
    const QDomElement value = property.firstChildElement();
    const QString type = value.tagName();
    if (type == QLatin1String("string") || type == QLatin1String("set"))
        return value.text();
    if (type == QLatin1String("enum")) {
        QString key = value.text();
        return key.mid(key.lastIndexOf(QLatin1String("::")) + (key.contains(QLatin1String("::")) ? 2 : 0));
    }
    if (type == QLatin1String("number"))
        return to_int(value.text());
    if (type == QLatin1String("bool")) {
        if (value.text() == QLatin1String("true"))
            return true;
        if (value.text() == QLatin1String("false"))
            return false;
        refuse(QStringLiteral("\"%1\" is not true or false").arg(value.text()));
    }
    if (type == QLatin1String("rect"))
        return QRect(to_int(value.firstChildElement(QStringLiteral("x")).text()),
                     to_int(value.firstChildElement(QStringLiteral("y")).text()),
                     to_int(value.firstChildElement(QStringLiteral("width")).text()),
                     to_int(value.firstChildElement(QStringLiteral("height")).text()));
    refuse(QStringLiteral("property \"%1\" has a value of unknown type \"%2\"")
               .arg(property.attribute(QStringLiteral("name")), type));
}

// Sets a property of the description on the component. A property the component
// declares must take the value; one it does not declare must be marked stdset="0" and
// is kept as a dynamic property (the click handler's name, designer-only settings).
void apply_property(QObject* component, const QDomElement& property) {
    const QString name = property.attribute(QStringLiteral("name"));
    const QVariant value = property_value(property);
    const QByteArray key = name.toUtf8();
    const int index = component->metaObject()->indexOfProperty(key.constData());
    if (index >= 0) {
        if (!component->metaObject()->property(index).write(component, value))
            refuse(QStringLiteral("invalid value for \"%1\" of \"%2\"").arg(name, component->objectName()));
        return;
    }
    if (property.attribute(QStringLiteral("stdset")) != QLatin1String("0"))
        refuse(QStringLiteral("\"%1\" has no property \"%2\"").arg(component->objectName(), name));
    component->setProperty(key.constData(), value);
}

}  // namespace

TForm::TForm(QWidget* parent) : QWidget(parent) {
    if (!main_form_)
        main_form_ = this;
}

TForm::~TForm() {
    if (main_form_ == this)
        main_form_ = nullptr;
}

void TForm::register_handler(const QString& name, Handler handler) { handlers_.insert(name, std::move(handler)); }

void TForm::load_description(const QString& class_name) {
    const Resource* resource = find_resource(class_name.toStdString(), "FORMDATA");
    if (!resource)
        refuse(QStringLiteral("none registered for \"%1\"").arg(class_name));
    QDomDocument document;
    const QByteArray bytes(reinterpret_cast<const char*>(resource->data.data()), qsizetype(resource->data.size()));
    QString problem;
    int line = 0;
    if (!document.setContent(bytes, &problem, &line))
        refuse(QStringLiteral("line %1: %2").arg(line).arg(problem));
    const QDomElement ui = document.documentElement();
    if (ui.tagName() != QLatin1String("ui") ||
        ui.firstChildElement(QStringLiteral("class")).text() != class_name)
        refuse(QStringLiteral("not the description of \"%1\"").arg(class_name));

    const QDomElement window = ui.firstChildElement(QStringLiteral("widget"));
    setObjectName(window.attribute(QStringLiteral("name")));

    QRect designed(pos(), size());
    QList<QObject*> created;
    for (QDomElement e = window.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("property")) {
            if (e.attribute(QStringLiteral("name")) == QLatin1String("geometry"))
                designed = property_value(e).toRect();
            else
                apply_property(this, e);
        } else if (e.tagName() == QLatin1String("widget")) {
            QObject* component = create_component(e.attribute(QStringLiteral("class")), this);
            component->setObjectName(e.attribute(QStringLiteral("name")));
            created << component;
            for (QDomElement p = e.firstChildElement(QStringLiteral("property")); !p.isNull();
                 p = p.nextSiblingElement(QStringLiteral("property"))) {
                if (p.attribute(QStringLiteral("name")) == QLatin1String("geometry")) {
                    auto* control = qobject_cast<QWidget*>(component);
                    if (!control)
                        refuse(QStringLiteral("\"%1\" is not visible and has no geometry").arg(component->objectName()));
                    control->setGeometry(property_value(p).toRect());
                } else {
                    apply_property(component, p);
                }
            }
        }
    }

    const QDomElement tabstops = ui.firstChildElement(QStringLiteral("tabstops"));
    for (QDomElement t = tabstops.firstChildElement(QStringLiteral("tabstop")); !t.isNull();
         t = t.nextSiblingElement(QStringLiteral("tabstop"))) {
        auto* control = findChild<QWidget*>(t.text(), Qt::FindDirectChildrenOnly);
        if (!control)
            refuse(QStringLiteral("tab stop \"%1\" is no control").arg(t.text()));
        if (!tab_order_.isEmpty())
            QWidget::setTabOrder(tab_order_.last(), control);
        tab_order_ << control;
    }

    for (QObject* component : created) {
        const QVariant handler = component->property("OnClick");
        if (handler.isValid())
            bind_click(component, handler.toString());
    }
    apply_form_settings(designed);
}

void TForm::bind_click(QObject* control, const QString& handler_name) {
    auto* button = qobject_cast<QAbstractButton*>(control);
    if (!button)
        refuse(QStringLiteral("\"%1\" cannot be clicked").arg(control->objectName()));
    const auto handler = handlers_.constFind(handler_name);
    if (handler == handlers_.constEnd())
        refuse(QStringLiteral("no handler \"%1\" for \"%2\"").arg(handler_name, control->objectName()));
    // The error report is shown here, while the click is being handled, so that no
    // exception has to pass through Qt's own code.
    connect(button, &QAbstractButton::clicked, this, [run = *handler, button] {
        try {
            run(button);
        } catch (...) {
            Application::instance()->handle_exception(std::current_exception());
        }
    });
}

void TForm::apply_form_settings(QRect designed) {
    bool fixed_size = false;
    bool frame_with_boxes = false;
    if (border_style_ == QLatin1String("bsToolWindow") || border_style_ == QLatin1String("bsDialog")) {
        fixed_size = true;
    } else if (border_style_ == QLatin1String("bsSingle")) {
        fixed_size = true;
        frame_with_boxes = true;
    } else if (border_style_ == QLatin1String("bsSizeable")) {
        frame_with_boxes = true;
    } else {
        refuse(QStringLiteral("unknown BorderStyle \"%1\"").arg(border_style_));
    }
    const QStringList icons = border_icons_.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    for (const QString& icon : icons)
        if (icon != QLatin1String("biSystemMenu") && icon != QLatin1String("biMinimize") &&
            icon != QLatin1String("biMaximize"))
            refuse(QStringLiteral("unknown BorderIcons value \"%1\"").arg(icon));

    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (icons.contains(QLatin1String("biSystemMenu"))) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (frame_with_boxes && icons.contains(QLatin1String("biMinimize")))
            flags |= Qt::WindowMinimizeButtonHint;
        if (frame_with_boxes && !fixed_size && icons.contains(QLatin1String("biMaximize")))
            flags |= Qt::WindowMaximizeButtonHint;
    }
    if (fixed_size)
        flags |= Qt::MSWindowsFixedSizeDialogHint;
    setWindowFlags(flags);

    if (position_ == QLatin1String("poScreenCenter"))
        centre_on_show_ = true;
    else if (position_ != QLatin1String("poDesigned"))
        refuse(QStringLiteral("unknown Position \"%1\"").arg(position_));

    QSize client = designed.size();
    if (client_width_ > 0)
        client.setWidth(client_width_);
    if (client_height_ > 0)
        client.setHeight(client_height_);
    setGeometry(QRect(designed.topLeft(), client));
    if (fixed_size)
        setFixedSize(client);

    // The window background is the same light grey whatever the desktop theme.
    QPalette palette = this->palette();
    const TColor face = kWindowBackground;
    palette.setColor(QPalette::Window, QColor(int(face & 0xFF), int((face >> 8) & 0xFF), int((face >> 16) & 0xFF)));
    setPalette(palette);
    setAutoFillBackground(true);
}

QPoint TForm::centred_position(QSize screen, QSize client) {
    return {(screen.width() - client.width()) / 2, (screen.height() - client.height()) / 2};
}

void TForm::setVisible(bool visible) {
    if (visible && !isVisible() && !parentWidget()) {
        if (centre_on_show_)
            if (const QScreen* screen = QGuiApplication::primaryScreen())
                move(centred_position(screen->size(), size()));
        if (!focusWidget())
            for (const QPointer<QWidget>& control : tab_order_)
                if (control && (control->focusPolicy() & Qt::TabFocus) && control->isEnabled()) {
                    control->setFocus();
                    break;
                }
    }
    QWidget::setVisible(visible);
}

void TForm::closeEvent(QCloseEvent* event) {
    event->accept();
    if (main_form_ == this)
        QCoreApplication::quit();
}

}  // namespace velmora
