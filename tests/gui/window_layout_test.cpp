#include <gtest/gtest.h>

#include "tests/gui/qt_printers.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "app/convert.h"
#include "tests/gui/scripted_dialogs.h"

namespace velmora {
namespace {

TEST(WindowLayout, WindowHasTheDescribedSettings) {
    testing::ScriptedDialogs dialogs;
    TVelmora window(&dialogs);

    EXPECT_EQ(window.objectName(), "Velmora");
    EXPECT_EQ(window.windowTitle(), "Velmora");
    EXPECT_EQ(window.size(), QSize(176, 280));
    EXPECT_EQ(window.minimumSize(), QSize(176, 280));
    EXPECT_EQ(window.maximumSize(), QSize(176, 280));
    EXPECT_EQ(window.geometry().topLeft(), QPoint(373, 134));  // designed, while hidden

    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(240, 240, 240));
    EXPECT_TRUE(window.autoFillBackground());
}

TEST(WindowLayout, ControlsArePlacedAndSetAsDescribed) {
    testing::ScriptedDialogs dialogs;
    TVelmora window(&dialogs);

    EXPECT_EQ(window.Image->geometry(), QRect(0, 0, 176, 220));
    EXPECT_EQ(window.ProgressBar->geometry(), QRect(0, 224, 176, 19));
    EXPECT_EQ(window.Oe_Button->geometry(), QRect(0, 255, 80, 25));
    EXPECT_EQ(window.S_Button->geometry(), QRect(93, 255, 83, 25));

    EXPECT_EQ(window.S_Button->text(), "Speichern");
    EXPECT_EQ(window.Oe_Button->text(), QString::fromUtf8("\xC3\x96" "ffnen"));
    for (TButton* button : {window.S_Button, window.Oe_Button}) {
        EXPECT_FALSE(button->isDefault());
        EXPECT_FALSE(button->autoDefault());
        EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus);
    }

    EXPECT_EQ(window.ProgressBar->minimum(), 0);
    EXPECT_EQ(window.ProgressBar->maximum(), 100);
    EXPECT_EQ(window.ProgressBar->value(), 0);
    EXPECT_EQ(window.ProgressBar->orientation(), Qt::Horizontal);
    EXPECT_FALSE(window.ProgressBar->isTextVisible());
    EXPECT_EQ(window.ProgressBar->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(window.Image->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(window.Image->proportional());

    EXPECT_EQ(window.OpenDialog->Title(), "Open existing file");
    EXPECT_EQ(window.OpenDialog->name_filters(), QStringList{"All File Types(*.*) (*)"});
    EXPECT_EQ(window.OpenDialog->property("left").toInt(), 24);
    EXPECT_EQ(window.OpenDialog->property("top").toInt(), 8);
    EXPECT_EQ(window.SaveDialog->Title(), "Save file as");
    EXPECT_EQ(window.SaveDialog->name_filters(), QStringList{"RGB565 (*.rgb565)"});
    EXPECT_EQ(window.SaveDialog->property("left").toInt(), 112);
    EXPECT_EQ(window.SaveDialog->property("top").toInt(), 8);
    EXPECT_TRUE(window.OpenDialog->FileName().isEmpty());
    EXPECT_TRUE(window.SaveDialog->InitialDir().isEmpty());

    // Controls are created in the described order.
    QStringList order;
    for (QObject* child : window.children())
        if (!child->objectName().isEmpty() && !child->objectName().startsWith("qt_"))
            order << child->objectName();
    EXPECT_EQ(order, (QStringList{"Image", "S_Button", "Oe_Button", "ProgressBar", "OpenDialog", "SaveDialog"}));
}

TEST(WindowPlacement, OuterCornerIsCentredByClientSize) {
    struct Case {
        QSize screen;
        QPoint corner;
    };
    for (const Case& c : {Case{{1920, 1080}, {872, 400}}, Case{{1366, 768}, {595, 244}},
                          Case{{1280, 1024}, {552, 372}}, Case{{177, 281}, {0, 0}}})
        EXPECT_EQ(TForm::centred_position(c.screen, {176, 280}), c.corner) << c.screen.width();
}

TEST(WindowPlacement, ShowingCentresOnThePrimaryScreenAndFocusesSpeichern) {
    testing::ScriptedDialogs dialogs;
    TVelmora window(&dialogs);
    window.show();
    const QSize screen = QGuiApplication::primaryScreen()->size();
    EXPECT_EQ(window.frameGeometry().topLeft(), TForm::centred_position(screen, {176, 280}));
    EXPECT_EQ(window.size(), QSize(176, 280));

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(QApplication::focusWidget(), window.S_Button);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.Oe_Button);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.S_Button);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), window.Oe_Button);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), window.S_Button);

    // Shown again (restored from the taskbar, say): centred again.
    window.hide();
    window.move(10, 10);
    window.show();
    EXPECT_EQ(window.frameGeometry().topLeft(), TForm::centred_position(screen, {176, 280}));
}

}  // namespace
}  // namespace velmora
