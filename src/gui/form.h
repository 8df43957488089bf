#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "core/error.h"

namespace velmora {

// A window built from a window description (a Qt Designer .ui file in the resource
// list, kind "FORMDATA", named by the window's class). The description creates the
// controls in its order, applies their settings, and names each button's click handler
// in its "OnClick" property; the derived class registers its handlers by name first
// and binds its fields to the controls by name afterwards.
class TForm : public QWidget {
    Q_OBJECT
    // "bsToolWindow", "bsSingle", "bsDialog": fixed size; "bsSizeable": resizable.
    Q_PROPERTY(QString BorderStyle MEMBER border_style_)
    // Any of "biSystemMenu" (the close box), "biMinimize", "biMaximize", joined by "|".
    // Minimise and maximise boxes are only given to single and sizeable frames.
    Q_PROPERTY(QString BorderIcons MEMBER border_icons_)
    // "poScreenCenter": centred on the primary screen whenever shown; "poDesigned".
    Q_PROPERTY(QString Position MEMBER position_)
    Q_PROPERTY(int ClientWidth MEMBER client_width_)
    Q_PROPERTY(int ClientHeight MEMBER client_height_)
public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    // The first window created, as long as it exists.
    static TForm* main_form() { return main_form_; }

    // The controls in tab order, as the description lists them.
    const QList<QPointer<QWidget>>& tab_order() const { return tab_order_; }

    // Where the outer top-left corner goes when a centred window is shown.
    static QPoint centred_position(QSize screen, QSize client);

    void setVisible(bool visible) override;

protected:
    using Handler = std::function<void(QObject* sender)>;
    void register_handler(const QString& name, Handler handler);

    // Builds the window from the description registered under class_name; throws Error.
    void load_description(const QString& class_name);

    template <class T>
    void bind_field(T*& field, const char* name) {
        field = findChild<T*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
        if (!field)
            throw Error(std::string("The window description has no component \"") + name + "\" of the expected kind");
    }

    void closeEvent(QCloseEvent* event) override;

private:
    void apply_form_settings(QRect designed);
    void bind_click(QObject* control, const QString& handler_name);

    static inline TForm* main_form_ = nullptr;
    QHash<QString, Handler> handlers_;
    QList<QPointer<QWidget>> tab_order_;
    QString border_style_ = QStringLiteral("bsSizeable");
    QString border_icons_ = QStringLiteral("biSystemMenu|biMinimize|biMaximize");
    QString position_ = QStringLiteral("poDesigned");
    int client_width_ = 0;
    int client_height_ = 0;
    bool centre_on_show_ = false;
};

}  // namespace velmora
