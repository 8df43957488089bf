/*
 * Checks the error dialog at three levels: its look when built directly, the result of each way to
 * close it, and the answer that comes back through the application. A modal call blocks, so those
 * tests queue a zero-delay timer first, and the answer is given from inside the dialog's own event
 * loop. The first test spells the full message out, while the others compare with a shared
 * constant.
 */
#include <gtest/gtest.h>

#include "tests/gui/qt_printers.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "gui/application.h"
#include "gui/form.h"
#include "gui/qt/error_report.h"
#include "gui/toolkit.h"

namespace velmora {
namespace {

// Built before main runs, which is fine because a QString needs no application object.
const QString kText = QString::fromStdString(error_report_text("Disk Full"));

TEST(QtErrorReport, ShowsCaptionIconTextAndButtonsInOrder) {
    ErrorReport report(kText, "my.tool");
    EXPECT_EQ(report.windowTitle(), "my.tool");
    EXPECT_TRUE(report.isModal());
    EXPECT_FALSE(report.icon_label()->pixmap().isNull());
    EXPECT_EQ(report.ok_button()->text(), "&OK");
    EXPECT_EQ(report.cancel_button()->text(), "Cancel");
    EXPECT_TRUE(report.ok_button()->isDefault());
    EXPECT_FALSE(report.cancel_button()->isDefault());
    auto* text = report.findChild<QLabel*>("Text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(),
              "Disk Full.\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the program.");
    report.show();
    // Positions count only after show() has laid the dialog out. QRect's right() is the last pixel
    // inside, so a strict "less than" means the two do not overlap.
    EXPECT_LT(report.ok_button()->geometry().right(), report.cancel_button()->geometry().left());
    EXPECT_LT(report.icon_label()->geometry().right(), text->geometry().left());
    EXPECT_FALSE(report.windowFlags() & Qt::WindowMinimizeButtonHint);
    // The frame's outer size is centred, not the client area, so this too has to follow show().
    const Point centred = TForm::centred_position(toolkit::primary_screen(), report.frameGeometry().width(),
                                                  report.frameGeometry().height());
    EXPECT_EQ(report.frameGeometry().topLeft(), QPoint(centred.X, centred.Y));
}

TEST(QtErrorReport, EmptyTitleCaptionsError) {
    ErrorReport report("x", "");
    EXPECT_EQ(report.windowTitle(), "Error");
}

// Runs the report modally and gives it one answer once it is shown.
int answer_report(const std::function<void(ErrorReport&)>& answer) {
    ErrorReport report(kText, "velmora");
    // Queued before exec(), since nothing after that call runs until the dialog closes. With the
    // report as context object, the call is dropped if the report is destroyed first.
    QTimer::singleShot(0, &report, [&] { answer(report); });
    return report.exec();
}

TEST(QtErrorReport, OnlyOkAccepts) {
    EXPECT_EQ(answer_report([](ErrorReport& r) { r.ok_button()->click(); }), QDialog::Accepted);
    EXPECT_EQ(answer_report([](ErrorReport& r) { QTest::keyClick(&r, Qt::Key_Return); }), QDialog::Accepted);
    EXPECT_EQ(answer_report([](ErrorReport& r) { r.cancel_button()->click(); }), QDialog::Rejected);
    EXPECT_EQ(answer_report([](ErrorReport& r) { QTest::keyClick(&r, Qt::Key_Escape); }), QDialog::Rejected);
    // Closing the window without a button counts as Cancel.
    EXPECT_EQ(answer_report([](ErrorReport& r) { r.close(); }), QDialog::Rejected);
}

// The toolkit's report answers true for OK only, and the application's report shows
// error_report_text with the application title as caption.
TEST(QtErrorReport, ApplicationReportShowsTheTextAndAnswers) {
    for (bool ok : {true, false}) {
        QString seen_text, seen_caption;
        QTimer::singleShot(0, [&] {
            auto* report = qobject_cast<ErrorReport*>(QApplication::activeModalWidget());
            ASSERT_NE(report, nullptr);
            seen_text = report->text();
            seen_caption = report->windowTitle();
            (ok ? report->ok_button() : report->cancel_button())->click();
        });
        EXPECT_EQ(Application::instance().show_error_report("Disk Full"), ok);
        EXPECT_EQ(seen_text, kText);
        EXPECT_EQ(seen_caption, "velmora_gui_tests");
    }
    // Ties the literal caption expected above to Qt's application name.
    EXPECT_EQ(QCoreApplication::applicationName(), "velmora_gui_tests");
}

}  // namespace
}  // namespace velmora
