#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace velmora {

// The modal error report: error image left of the text, "&OK" (default) and "Cancel"
// in that order. OK accepts; Cancel, Escape and the close box reject.
class ErrorReport : public QDialog {
    Q_OBJECT
public:
    // text: as error_report_text made it; caption: the application title, an empty one
    // shows as "Error".
    ErrorReport(const QString& text, const QString& caption);

    QString text() const { return text_; }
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
