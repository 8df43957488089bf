/*
 * Builds and runs a modal dialog that shows an error text and tells the caller whether the user
 * chose OK. show_error_report creates it on the stack and blocks in exec; showEvent centres it on
 * the primary screen just before it appears, when its size is known.
 */
#include "gui/qt/error_report.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "gui/form.h"
#include "gui/toolkit.h"

namespace velmora {

ErrorReport::ErrorReport(const QString& text, const QString& caption)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      text_(text) {
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Error") : caption);
    setWindowModality(Qt::ApplicationModal);

    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("ErrorImage"));
    icon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    icon_->setAlignment(Qt::AlignTop);

    // Carriage returns are the line breaks of the report's text.
    label_ = new QLabel(QString(text_).replace(QLatin1Char('\r'), QLatin1Char('\n')), this);
    label_->setObjectName(QStringLiteral("Text"));
    // Plain text keeps angle brackets in a message from being read as markup.
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    // Long lines wrap at half the screen's width at most: 960 pixels on a screen 1920 wide.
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
    // The dialog takes the size its layout asks for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    ok_->setFocus();
}

void ErrorReport::showEvent(QShowEvent* event) {
    // The frame's size, with title bar and borders, is what has to be centred, since move places
    // the outer corner.
    const QRect frame = frameGeometry();
    const Point corner = TForm::centred_position(toolkit::primary_screen(), frame.width(), frame.height());
    move(corner.X, corner.Y);
    QDialog::showEvent(event);
}

namespace toolkit {

bool show_error_report(const std::string& text, const std::string& caption) {
    ErrorReport report(QString::fromStdString(text), QString::fromStdString(caption));
    return report.exec() == QDialog::Accepted;
}

}  // namespace toolkit
}  // namespace velmora
