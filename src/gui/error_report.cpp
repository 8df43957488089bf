/*
 * Builds an application-modal dialog around an error message, with all its parts made in the
 * constructor. text_ keeps the report with its carriage returns, while the label shows a copy with
 * newlines. The two buttons lead to QDialog's accept and reject, so the dialog's result carries
 * the user's choice. Centring waits for showEvent, because it needs the size of the finished
 * window.
 */
#include "gui/error_report.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace velmora {

QString error_report_text(const QString& message) {
    QString shown = message;
    if (!shown.isEmpty() && !shown.endsWith(QLatin1Char('.')))
        shown += QLatin1Char('.');
    // The arg() overload with several strings replaces all markers in one pass, so a "%2" inside
    // the message stays as it is.
    return QStringLiteral("%1%2Press OK to ignore and risk data corruption.%3Press Cancel to kill the program.")
        .arg(shown, QStringLiteral("\r\r"), QStringLiteral("\r"));
}

ErrorReport::ErrorReport(const QString& message, const QString& caption)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      text_(error_report_text(message)) {
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Error") : caption);
    setWindowModality(Qt::ApplicationModal);

    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("ErrorImage"));
    icon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    icon_->setAlignment(Qt::AlignTop);

    // Carriage returns are the line breaks of the report's text.
    label_ = new QLabel(QString(text_).replace(QLatin1Char('\r'), QLatin1Char('\n')), this);
    label_->setObjectName(QStringLiteral("Text"));
    // Keeps a message that looks like HTML from being rendered as rich text.
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    // Long lines wrap at half the screen's width, 960 pixels on a screen of 1920.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        label_->setMaximumWidth(screen->size().width() / 2);

    ok_ = new QPushButton(QStringLiteral("&OK"), this);
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(icon_);
    top->addWidget(label_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // Ties the dialog to its layout's preferred size, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    ok_->setFocus();
}

QString ErrorReport::text() const { return text_; }

void ErrorReport::showEvent(QShowEvent* event) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize s = screen->size();
        // A frame of 400 by 200 on a screen of 1920 by 1080 goes to (760, 440).
        move((s.width() - frameGeometry().width()) / 2, (s.height() - frameGeometry().height()) / 2);
    }
    QDialog::showEvent(event);
}

}  // namespace velmora
