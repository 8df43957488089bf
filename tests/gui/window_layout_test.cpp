/*
 * Builds the real window on Qt and checks the resulting widgets: their settings, places, focus
 * order, key handling, closing and the application icon. Each window test gives TVelmora a
 * scripted dialog backend, then reaches the Qt widgets behind its controls through qt_window and
 * qt_widget. Key presses go to whichever widget has the focus, so those tests first show the
 * window and wait until it is active. The backend's record of uses then tells which button was
 * pressed.
 */
#include <gtest/gtest.h>

#include "tests/gui/qt_printers.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "app/convert.h"
#include "gui/qt/native_access.h"
#include "gui/toolkit.h"
#include "tests/gui/neutral/scripted_dialogs.h"

namespace velmora {
namespace {

// Takes the expected place from the form's own calculation, so the tests check where the window
// lands and not the formula itself.
QPoint centred_on_primary_screen() {
    const Point p = TForm::centred_position(toolkit::primary_screen(), 176, 280);
    return {p.X, p.Y};
}

TEST(QtWindow, WindowHasTheDescribedSettings) {
    // Declared before the window, so it is destroyed after it: the window is given its address.
    testing::ScriptedDialogs dialogs;
    TVelmora velmora(&dialogs);
    QWidget* window = qt_window(velmora);

    EXPECT_EQ(window->objectName(), "Velmora");
    EXPECT_EQ(window->windowTitle(), "Velmora");
    EXPECT_EQ(window->size(), QSize(176, 280));
    // Minimum and maximum both equal the size, so the user cannot resize the window.
    EXPECT_EQ(window->minimumSize(), QSize(176, 280));
    EXPECT_EQ(window->maximumSize(), QSize(176, 280));
    EXPECT_EQ(window->geometry().topLeft(), QPoint(373, 134));  // designed, while hidden

    const Qt::WindowFlags flags = window->windowFlags();
    // The type is compared as a whole under the mask, because Qt::Tool and other types contain the
    // Qt::Window bit as well.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);  // a normal top-level window, no tool window
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(240, 240, 240));
    EXPECT_TRUE(window->autoFillBackground());
}

TEST(QtWindow, ControlsArePlacedAndSetAsDescribed) {
    testing::ScriptedDialogs dialogs;
    TVelmora window(&dialogs);

    EXPECT_EQ(qt_widget(*window.Image)->geometry(), QRect(0, 0, 176, 220));
    EXPECT_EQ(qt_widget(*window.ProgressBar)->geometry(), QRect(0, 224, 176, 19));
    EXPECT_EQ(qt_widget(*window.Oe_Button)->geometry(), QRect(0, 255, 80, 25));
    // The right button ends flush with the window, 93 + 83 = 176, and both buttons end at its
    // bottom, 255 + 25 = 280.
    EXPECT_EQ(qt_widget(*window.S_Button)->geometry(), QRect(93, 255, 83, 25));

    auto* save = qobject_cast<QPushButton*>(qt_widget(*window.S_Button));
    auto* open = qobject_cast<QPushButton*>(qt_widget(*window.Oe_Button));
    // qobject_cast gives null for any other widget class, so this stops the test before the
    // pointers are used.
    ASSERT_TRUE(save && open);
    EXPECT_EQ(save->text(), "Speichern");
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the
    // two f's of "ffnen" would become part of \x96.
    EXPECT_EQ(open->text(), QString::fromUtf8("\xC3\x96" "ffnen"));
    for (QPushButton* button : {save, open}) {
        EXPECT_FALSE(button->isDefault());
        EXPECT_FALSE(button->autoDefault());
        // Tests one bit, so any policy that includes Tab focus passes.
        EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus);
    }

    auto* bar = qobject_cast<QProgressBar*>(qt_widget(*window.ProgressBar));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(bar->orientation(), Qt::Horizontal);
    EXPECT_FALSE(bar->isTextVisible());
    // The bar and the image take no focus, which leaves just the two buttons in the Tab cycle.
    EXPECT_EQ(bar->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(qt_widget(*window.Image)->focusPolicy(), Qt::NoFocus);

    // The widgets are made in the described order.
    QStringList order;
    // children() lists objects in the order they were added. Unnamed helpers and Qt's own "qt_"
    // objects are left out. The order matters because Qt's default Tab order follows creation,
    // which puts S_Button first although it stands on the right.
    for (QObject* child : qt_window(window)->children())
        if (!child->objectName().isEmpty() && !child->objectName().startsWith("qt_"))
            order << child->objectName();
    EXPECT_EQ(order, (QStringList{"Image", "S_Button", "Oe_Button", "ProgressBar"}));
}

TEST(QtWindow, ShowingCentresOnThePrimaryScreenAndFocusesSpeichern) {
    testing::ScriptedDialogs dialogs;
    TVelmora velmora(&dialogs);
    QWidget* window = qt_window(velmora);
    velmora.Show();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(toolkit::primary_screen(), (Bounds{screen.x(), screen.y(), screen.width(), screen.height()}));
    // The frame's corner, title bar included, is what gets centred, while size() leaves the frame
    // out.
    EXPECT_EQ(window->frameGeometry().topLeft(), centred_on_primary_screen());
    EXPECT_EQ(window->size(), QSize(176, 280));

    window->activateWindow();
    // Activation arrives later through the event loop, and until then focusWidget() may be null,
    // which the key clicks below could not use.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QWidget* save = qt_widget(*velmora.S_Button);
    QWidget* open = qt_widget(*velmora.Oe_Button);
    EXPECT_EQ(QApplication::focusWidget(), save);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), open);
    EXPECT_TRUE(velmora.Oe_Button->Focused());
    // With two buttons the second Tab wraps round to the first; Backtab below runs the same cycle
    // backwards.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), save);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), open);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), save);

    // Shown again (restored from the taskbar, say): centred again.
    velmora.Hide();
    // Moves the hidden window away from the centre, so that a Show that leaves it in place cannot
    // pass.
    window->move(10, 10);
    velmora.Show();
    EXPECT_EQ(window->frameGeometry().topLeft(), centred_on_primary_screen());
}

// Return, the keypad's Enter and Space press the focused button, as on Windows; the
// arrows never take the focus off the two buttons.
TEST(QtWindow, ReturnEnterAndSpacePressTheFocusedButtonAndArrowsKeepTheFocusOnTheButtons) {
    testing::ScriptedDialogs dialogs;
    TVelmora velmora(&dialogs);
    QWidget* window = qt_window(velmora);
    velmora.Show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The keypad's Enter carries the keypad modifier, as a real press of that key does.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> presses[] = {
        {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}, {Qt::Key_Space, Qt::NoModifier}};
    for (const auto& [key, modifiers] : presses)
        for (TButton* button : {velmora.S_Button, velmora.Oe_Button}) {
            SCOPED_TRACE(int(key));
            button->SetFocus();
            const std::size_t before = dialogs.uses().size();
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
            ASSERT_EQ(dialogs.uses().size(), before + 1);  // Cancel answers it
            // The kind of dialog identifies the button: S_Button asks for a save dialog, Oe_Button
            // for an open one. The count asserted above guarantees that back() has an entry.
            EXPECT_EQ(dialogs.uses().back().request.save, button == velmora.S_Button);
        }

    const QWidget* buttons[] = {qt_widget(*velmora.S_Button), qt_widget(*velmora.Oe_Button)};
    // The focus is not reset between presses, so each arrow starts where the one before left it.
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Left, Qt::Key_Down, Qt::Key_Down, Qt::Key_Right}) {
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_TRUE(QApplication::focusWidget() == buttons[0] || QApplication::focusWidget() == buttons[1])
            << int(key);
    }
    // Six is three keys times two buttons from the loop above.
    EXPECT_EQ(dialogs.uses().size(), 6u);  // no arrow pressed a button
}

TEST(QtWindow, CloseBoxIsACloseRequest) {
    testing::ScriptedDialogs dialogs;
    TVelmora velmora(&dialogs);
    velmora.Show();
    ASSERT_TRUE(velmora.Visible());
    // close() sends the same close event as a click on the title bar's close box.
    qt_window(velmora)->close();
    EXPECT_FALSE(velmora.Visible());
}

TEST(QtWindow, ApplicationIconHasEveryImageOfMainIcon) {
    // The icon belongs to the whole application, so it is cleared first; the sizes found below can
    // then come only from the images set here.
    QApplication::setWindowIcon(QIcon());
    std::vector<Image> images;
    for (int side : {32, 16})
        images.push_back(Image::blank(side, side));
    toolkit::set_application_icon(images);
    EXPECT_EQ(QApplication::windowIcon().availableSizes(), (QList<QSize>{QSize(32, 32), QSize(16, 16)}));
}

}  // namespace
}  // namespace velmora
