#include <gtest/gtest.h>

#include "tests/gui/qt_printers.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "gui/application.h"
#include "gui/application_title.h"
#include "gui/error_report.h"

namespace velmora {
namespace {

TEST(ErrorReport, TextAddsOneFullStopAndTheTwoLines) {
    const QString tail = "Press OK to ignore and risk data corruption.\rPress Cancel to kill the program.";
    struct Case {
        const char* message;
        QString text;
    };
    for (const Case& c : {Case{"Disk Full", "Disk Full.\r\r" + tail}, Case{"Stream write error.", "Stream write error.\r\r" + tail},
                          Case{"Stop!", "Stop!.\r\r" + tail}, Case{"", "\r\r" + tail},
                          Case{"Unable to open file \"/a b/x.png\"", "Unable to open file \"/a b/x.png\".\r\r" + tail}})
        EXPECT_EQ(error_report_text(QString::fromUtf8(c.message)), c.text) << c.message;
}

TEST(ErrorReport, ShowsCaptionIconTextAndButtonsInOrder) {
    ErrorReport report("Disk Full", "my.tool");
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
    EXPECT_LT(report.ok_button()->geometry().right(), report.cancel_button()->geometry().left());
    EXPECT_LT(report.icon_label()->geometry().right(), text->geometry().left());
    EXPECT_FALSE(report.windowFlags() & Qt::WindowMinimizeButtonHint);
}

TEST(ErrorReport, EmptyTitleCaptionsError) {
    ErrorReport report("x", "");
    EXPECT_EQ(report.windowTitle(), "Error");
}

// Runs the report modally and gives it one answer once it is shown.
int answer_report(const std::function<void(ErrorReport&)>& answer) {
    ErrorReport report("Disk Full", "velmora");
    QTimer::singleShot(0, &report, [&] { answer(report); });
    return report.exec();
}

TEST(ErrorReport, OnlyOkAccepts) {
    EXPECT_EQ(answer_report([](ErrorReport& r) { r.ok_button()->click(); }), QDialog::Accepted);
    EXPECT_EQ(answer_report([](ErrorReport& r) { QTest::keyClick(&r, Qt::Key_Return); }), QDialog::Accepted);
    EXPECT_EQ(answer_report([](ErrorReport& r) { r.cancel_button()->click(); }), QDialog::Rejected);
    EXPECT_EQ(answer_report([](ErrorReport& r) { QTest::keyClick(&r, Qt::Key_Escape); }), QDialog::Rejected);
    EXPECT_EQ(answer_report([](ErrorReport& r) { r.close(); }), QDialog::Rejected);
}

TEST(ApplicationTitle, IsTheFileNameWithoutFolderAndExtension) {
    struct Case {
        const char* path;
        const char* title;
    };
    for (const Case& c : {Case{"C:\\Tools\\Velmora.exe", "Velmora"}, Case{"D:\\x.y\\tool", "tool"},
                          Case{"C:\\a\\my.tool.exe", "my.tool"}, Case{"C:\\a\\.exe", ""}, Case{"C:Velmora.exe", "Velmora"},
                          Case{"/usr/bin/velmora", "velmora"}, Case{"/opt/my.pics/velmora", "velmora"},
                          Case{"/x/y/my.tool", "my"}, Case{"./velmora", "velmora"}, Case{"velmora", "velmora"},
                          Case{"", ""}})
        EXPECT_EQ(application_title(c.path), c.title) << c.path;
}

TEST(ApplicationTitle, ComesFromArgumentZero) {
    EXPECT_EQ(Application::instance()->title(), "velmora_gui_tests");
    EXPECT_EQ(QCoreApplication::applicationName(), "velmora_gui_tests");
}

}  // namespace
}  // namespace velmora
