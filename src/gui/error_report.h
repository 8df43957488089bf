#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace velmora {

// The report's text: the message, with "." appended unless it already ends in one,
// two carriage returns, the OK line, one carriage return, the Cancel line.
QString error_report_text(const QString& message);

// The modal error report: error image left of the text, "&OK" (default) and "Cancel"
// in that order. OK accepts; Cancel, Escape and the close box reject.
class ErrorReport : public QDialog {
    Q_OBJECT
public:
    // caption: the application title; an empty one shows as "Error".
    ErrorReport(const QString& message, const QString& caption);

    QString text() const;  // as built by error_report_text
    QPushButton* ok_button() const { return ok_; }
    QPushButton* cancel_button() const { return cancel_; }
    QLabel* icon_label() const { return icon_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString text_;
    QLabel* icon_;
    QLabel* label_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

}  // namespace velmora
