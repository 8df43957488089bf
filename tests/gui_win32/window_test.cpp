// The main window through the Win32 layer: styles, owner, sizes, places, focus, Tab,
// the taskbar button's commands, painting, the file dialogs and the error report.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/convert.h"
#include "core/open_picture.h"
#include "core/error.h"
#include "gui/application.h"
#include "gui/resource_list.h"
#include "gui/toolkit.h"
#include "gui/win32/native.h"
#include "gui/win32/open_file_name.h"
#include "tests/gui_win32/refused_windows.h"
#include "tests/gui_win32/shown_report.h"

#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>
#include <shlobj.h>

namespace velmora {
namespace {

using testing::window_text;

// File dialogs that record what they are asked and answer from a script.
class RecordingDialogs : public FileDialogBackend {
public:
    // One entry for each run, in order and kept for the whole test, so a test's third dialog is
    // requests[2] even after its answers were replaced.
    std::vector<FileDialogRequest> requests;
    std::deque<std::optional<FileDialogAnswer>> answers;

    // Records the request before looking for an answer, so cancelled dialogs are recorded too. An
    // exhausted script counts as the user cancelling.
    std::optional<FileDialogAnswer> run(TForm*, const FileDialogRequest& request) override {
        requests.push_back(request);
        if (answers.empty())
            return std::nullopt;
        std::optional<FileDialogAnswer> next = answers.front();
        answers.pop_front();
        return next;
    }
};

}  // namespace
namespace embedded {
// Declared outside the unnamed namespace, inside which it would name a different variable with
// internal linkage. The extern is needed because a const at namespace scope is otherwise local to
// its file.
extern const std::span<const unsigned char> main_icon;
}
namespace {

// One application for the whole test program, with the program's icon. Its argv[0] says
// "my.tool.exe", but the title is the executable's own name, as the system reports it.
Application& application() {
    // The arguments are static so that they live as long as the application built from them.
    static int argc = 1;
    static char argument0[] = "C:\\Tools\\my.tool.exe";
    static char* argv[] = {argument0, nullptr};
    static std::unique_ptr<Application> app;
    if (!app) {
        // The icon is registered before the application exists, so it is in place by the time
        // load_icon runs.
        register_resource("MAINICON", "ICO", embedded::main_icon);
        app = std::make_unique<Application>(argc, argv);
        app->load_icon();
    }
    return *app;
}

// Handles what is waiting, as the event loop does.
void pump(HWND dialog_window) {
    MSG message;
    // A null window takes messages for every window of this thread as well as those posted to the
    // thread itself. The loop ends once the queue is empty and never waits for more.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // A quit message is dropped, so that a test which closes the program does not end the test
        // run. With a null dialog_window the dialog step is skipped; a message that dialog_message
        // takes must not be dispatched a second time.
        if (message.message == WM_QUIT || (dialog_window && win32::dialog_message(dialog_window, message)))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Gives a control's place relative to the form's client area, the coordinates its description
// uses. The rectangle is converted as two points: with the client origin at 373,134 on the screen,
// a control whose corner is at 466,389 comes out at 93,255.
RECT rect_in_client(HWND control, HWND form) {
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The buffer holds 63 characters and the terminator; a longer class name would be cut short.
std::string class_of(HWND hwnd) {
    wchar_t name[64];
    GetClassNameW(hwnd, name, 64);
    return win32::narrow(name);
}

// Gives each test a fresh main window with scripted file dialogs, while the application is shared
// by all of them. State a test leaves in the application therefore has to be undone in TearDown.
class Win32Window : public ::testing::Test {
protected:
    void SetUp() override {
        // The application comes first, because its window is the owner of the form created next.
        application();
        window = std::make_unique<TVelmora>(&dialogs);
        form = window->native().hwnd;
    }
    void TearDown() override {
        window.reset();
        // The close command sets this flag in the shared application; left set, it would carry
        // over into the next test.
        application().native().terminated = false;
        // Clears messages still queued, so that they do not reach the next test. The form is gone
        // by now, hence the null.
        pump(nullptr);
    }
    HWND hwnd_of(const TControl* control) const { return control->native().hwnd; }

    // Declared before the window, which holds its address, so that it is also destroyed after it.
    RecordingDialogs dialogs;
    std::unique_ptr<TVelmora> window;
    HWND form = nullptr;
};

// A caption and a close box, but no sizing border and no minimise or maximise box. The frame size
// expected below is worked out from the same value.
constexpr DWORD kToolWindowStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;

TEST_F(Win32Window, IsAToolWindowOwnedByTheApplicationWindowWithTheClientSizeItWasDescribedWith) {
    // Apart from visibility the style is compared as a whole, so an extra bit fails as surely as a
    // missing one.
    EXPECT_EQ(DWORD(GetWindowLongPtrW(form, GWL_STYLE)) & ~DWORD(WS_VISIBLE), kToolWindowStyle);
    const DWORD ex_style = DWORD(GetWindowLongPtrW(form, GWL_EXSTYLE));
    EXPECT_TRUE(ex_style & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(ex_style & WS_EX_APPWINDOW);
    EXPECT_FALSE(ex_style & WS_EX_TOPMOST);
    EXPECT_EQ(GetMenu(form), nullptr);
    EXPECT_EQ(window_text(form), "Velmora");

    HWND app = win32::application_window();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(GetWindow(form, GW_OWNER), app);
    EXPECT_EQ(GetWindow(app, GW_OWNER), nullptr);
    EXPECT_EQ(window_text(app), "velmora_win32_gui_tests");
    EXPECT_FALSE(GetWindowLongPtrW(app, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    // The application icon's images that fit the system's icon sizes best.
    for (const auto& [kind, size] : {std::pair{ICON_BIG, SM_CXICON}, {ICON_SMALL, SM_CXSMICON}}) {
        // The icon stays the window's own and is not destroyed here, unlike the two bitmaps below,
        // which GetIconInfo creates as copies for the caller to delete.
        HICON icon = reinterpret_cast<HICON>(SendMessageW(app, WM_GETICON, kind, 0));
        ICONINFO info{};
        ASSERT_TRUE(icon && GetIconInfo(icon, &info));
        BITMAP colour{};
        GetObjectW(info.hbmColor, sizeof colour, &colour);
        EXPECT_EQ(colour.bmWidth, GetSystemMetrics(size));
        EXPECT_EQ(colour.bmBitsPixel, 32);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }

    RECT client;
    GetClientRect(form, &client);
    EXPECT_EQ(client.right, 176);
    EXPECT_EQ(client.bottom, 280);
    RECT expected{0, 0, 176, 280};
    // Grows the client rectangle by the frame, which moves its left and top below zero. That is
    // why widths and heights are compared rather than corners.
    AdjustWindowRectEx(&expected, kToolWindowStyle, FALSE, WS_EX_TOOLWINDOW);
    RECT outer;
    GetWindowRect(form, &outer);
    EXPECT_EQ(outer.right - outer.left, expected.right - expected.left);
    EXPECT_EQ(outer.bottom - outer.top, expected.bottom - expected.top);
    // Hidden, it waits with its client area at the designed place.
    EXPECT_FALSE(IsWindowVisible(form));
    // The client area's corner, not the frame's, is converted to screen coordinates, so the result
    // does not depend on the system's border and caption sizes.
    POINT origin{0, 0};
    ClientToScreen(form, &origin);
    EXPECT_EQ(origin.x, 373);
    EXPECT_EQ(origin.y, 134);
}

TEST_F(Win32Window, ControlsSitWhereTheDescriptionPutsThemAsTheirSystemKinds) {
    struct Expected {
        TControl* control;
        const char* window_class;
        // In client coordinates, with right and bottom just outside the control: 93,255,176,280 is
        // a button 83 wide and 25 high.
        RECT place;
        const char* text;
        bool tab_stop;
    };
    // The texts are UTF-8. The literal for "Öffnen" is split because a hex escape takes in every
    // hex digit after it, and would swallow the two letters f.
    const Expected table[] = {
        {window->Image, "VelmoraImage", {0, 0, 176, 220}, "", false},
        {window->S_Button, "Button", {93, 255, 176, 280}, "Speichern", true},
        {window->Oe_Button, "Button", {0, 255, 80, 280}, "\xC3\x96" "ffnen", true},
        {window->ProgressBar, "msctls_progress32", {0, 224, 176, 243}, "", false},
    };
    for (const Expected& e : table) {
        HWND hwnd = hwnd_of(e.control);
        SCOPED_TRACE(e.control->Name());
        EXPECT_EQ(GetParent(hwnd), form);
        EXPECT_EQ(class_of(hwnd), e.window_class);
        const RECT place = rect_in_client(hwnd, form);
        EXPECT_EQ(place.left, e.place.left);
        EXPECT_EQ(place.top, e.place.top);
        EXPECT_EQ(place.right, e.place.right);
        EXPECT_EQ(place.bottom, e.place.bottom);
        EXPECT_EQ(window_text(hwnd), e.text);
        const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
        EXPECT_EQ((style & WS_TABSTOP) != 0, e.tab_stop);
        if (e.tab_stop) {
            EXPECT_EQ(style & BS_TYPEMASK, BS_PUSHBUTTON);  // not the default button
            // The dialog manager turns Enter and Escape into commands with these two ids, so a
            // button carrying one of them would answer to that key.
            EXPECT_NE(GetDlgCtrlID(hwnd), IDOK);
            EXPECT_NE(GetDlgCtrlID(hwnd), IDCANCEL);
        }
        if (e.control != window->Image) {
            EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)), win32::message_font());
        }
    }
    HWND bar = hwnd_of(window->ProgressBar);
    PBRANGE range;
    // Both limits are written to the structure; the FALSE merely selects which one is also
    // returned.
    SendMessageW(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.iLow, 0);
    EXPECT_EQ(range.iHigh, 100);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 0);
    EXPECT_FALSE(GetWindowLongPtrW(bar, GWL_STYLE) & PBS_SMOOTH);
}

TEST_F(Win32Window, ShownItIsCentredByTheScreenFormulaWithTheFocusOnSpeichernAndTabMovesIt) {
    window->Show();
    pump(form);
    RECT outer;
    GetWindowRect(form, &outer);
    // The formula centres the client size but places the outer corner there, so the framed window
    // sits slightly right of and below the true centre. On a screen 1024 wide the left edge is
    // (1024 - 176) / 2 = 424.
    EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - 176) / 2);
    EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - 280) / 2);
    EXPECT_TRUE(IsWindowVisible(form));
    EXPECT_EQ(GetFocus(), hwnd_of(window->S_Button));

    // Tab and Shift+Tab as the event loop hands them to the dialog manager.
    auto press = [&](bool shift) {
        // Room for the longest case, Shift+Tab: two keys, each pressed and released.
        INPUT keys[4]{};
        int count = 0;
        // Fills the next free slot; count ends up as the number of events to send.
        auto key = [&](WORD code, bool up) {
            keys[count].type = INPUT_KEYBOARD;
            keys[count].ki.wVk = code;
            keys[count].ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
            ++count;
        };
        // Shift goes down before Tab and up after it, so that it is held when the Tab message is
        // handled.
        if (shift)
            key(VK_SHIFT, false);
        key(VK_TAB, false);
        key(VK_TAB, true);
        if (shift)
            key(VK_SHIFT, true);
        SendInput(UINT(count), keys, sizeof(INPUT));
        // SendInput only queues the keys with the system, and they reach this thread a little
        // later. One pump could find nothing, so the queue is emptied repeatedly over some 200 ms.
        for (int i = 0; i < 20; ++i) {
            pump(form);
            Sleep(10);
        }
    };
    // With two tab stops the second Tab wraps round to the start, and so does the second
    // Shift+Tab.
    press(false);
    EXPECT_EQ(GetFocus(), hwnd_of(window->Oe_Button));
    press(false);
    EXPECT_EQ(GetFocus(), hwnd_of(window->S_Button));
    press(true);
    EXPECT_EQ(GetFocus(), hwnd_of(window->Oe_Button));
    press(true);
    EXPECT_EQ(GetFocus(), hwnd_of(window->S_Button));
}

// The arrows move the focus between the two buttons only (Left and Up back, Right and
// Down on, as Shift+Tab and Tab), never onto the image box or the bar.
TEST_F(Win32Window, ArrowKeysMoveTheFocusBetweenTheButtonsOnly) {
    window->Show();
    pump(form);
    // The steps below assume this start, so a wrong focus ends the test here.
    ASSERT_EQ(GetFocus(), hwnd_of(window->S_Button));
    auto press = [&](WORD code) {
        INPUT keys[2]{};
        for (int i = 0; i < 2; ++i) {
            keys[i].type = INPUT_KEYBOARD;
            keys[i].ki.wVk = code;
            // The first event presses the key, the second releases it.
            keys[i].ki.dwFlags = i ? KEYEVENTF_KEYUP : 0;
        }
        SendInput(2, keys, sizeof(INPUT));
        for (int i = 0; i < 20; ++i) {
            pump(form);
            Sleep(10);
        }
    };
    // With two buttons every arrow switches to the other one, in either direction. Up, Down and
    // Right each come twice in a row to cover the wrap. Eight switches end on the starting button,
    // which the check after the loop relies on.
    const struct {
        WORD key;
        const TButton* focused;
    } steps[] = {{VK_UP, window->Oe_Button},    {VK_UP, window->S_Button},    {VK_LEFT, window->Oe_Button},
                 {VK_DOWN, window->S_Button},  {VK_DOWN, window->Oe_Button}, {VK_RIGHT, window->S_Button},
                 {VK_RIGHT, window->Oe_Button}, {VK_LEFT, window->S_Button}};
    for (const auto& step : steps) {
        press(step.key);
        EXPECT_EQ(GetFocus(), hwnd_of(step.focused)) << "after key " << step.key;
    }
    // The dialog manager's own move onto a control that is not a tab stop is refused.
    for (const TControl* control : {static_cast<const TControl*>(window->Image), static_cast<const TControl*>(window->ProgressBar)}) {
        // With TRUE as the last argument, the first is the handle of the control to focus rather
        // than a direction.
        SendMessageW(form, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hwnd_of(control)), TRUE);
        EXPECT_EQ(GetFocus(), hwnd_of(window->S_Button));
    }
}

TEST_F(Win32Window, TheTaskbarButtonMinimisesRestoresAndClosesTheWindow) {
    window->Show();
    pump(form);
    HWND app = win32::application_window();
    // The taskbar button belongs to the application window, so the commands go there and the form
    // has to follow.
    SendMessageW(app, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    pump(form);
    EXPECT_FALSE(IsWindowVisible(form));
    SendMessageW(app, WM_SYSCOMMAND, SC_RESTORE, 0);
    pump(form);
    EXPECT_TRUE(IsWindowVisible(form));
    EXPECT_NE(GetActiveWindow(), form);  // shown again without being activated

    // Checked beforehand, so that the flag found set below can only come from the close command.
    EXPECT_FALSE(application().native().terminated);
    SendMessageW(app, WM_SYSCOMMAND, SC_CLOSE, 0);
    pump(form);
    EXPECT_TRUE(application().native().terminated);
    EXPECT_FALSE(IsWindowVisible(form));
}

TEST_F(Win32Window, TheImageBoxShowsTheFramebufferAndTheBarShowsEveryPosition) {
    window->Image->box().set_picture(open_picture_file(VELMORA_TESTDATA_DIR "/jpeg/libjpeg-turbo/testorig.jpg"));
    window->Show();
    // The test reads pixels back from the window, so painting has to be finished before it takes
    // the device context.
    UpdateWindow(form);
    pump(form);
    // What the window shows is the framebuffer, pixel for pixel (a colour is 0x00BBGGRR
    // in both), its red and blue not swapped.
    const Framebuffer& shown = window->Image->box().framebuffer();
    HWND box = hwnd_of(window->Image);
    HDC dc = GetDC(box);
    int differing = 0, reddish = 0;
    // Samples a grid, every seventh row and fifth column, since GetPixel is a separate system call
    // for each pixel.
    for (int y = 0; y < Framebuffer::kHeight; y += 7)
        for (int x = 0; x < Framebuffer::kWidth; x += 5) {
            const COLORREF pixel = GetPixel(dc, x, y);
            differing += pixel != shown.at(x, y);
            // Counts pixels whose red exceeds their blue by more than 64. Matching the framebuffer
            // would not reveal colours swapped in both places; a picture with reddish areas does.
            reddish += GetRValue(pixel) > GetBValue(pixel) + 64;
        }
    ReleaseDC(box, dc);
    EXPECT_EQ(differing, 0);
    EXPECT_GT(reddish, 0);

    HWND bar = hwnd_of(window->ProgressBar);
    // Pairs of the position set and the one expected: 250 is cut to 100 and -4 raised to 0. The
    // system control and the wrapper's own Position must agree after each.
    for (const auto& [set, shown] : {std::pair{57, 57}, {100, 100}, {250, 100}, {3, 3}, {-4, 0}}) {
        window->ProgressBar->SetPosition(set);
        EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), shown) << set;
        EXPECT_EQ(window->ProgressBar->Position(), shown) << set;
    }
}

TEST_F(Win32Window, FileDialogsGetTheirTitlesFiltersAndOptions) {
    const FileDialogAnswer chosen{"C:\\pics\\a.png", true};
    // One accepted dialog, then a cancelled one. The cancelled request still shows what the first
    // answer left behind.
    dialogs.answers = {chosen, std::nullopt};
    ASSERT_TRUE(window->OpenDialog->Execute());
    ASSERT_FALSE(window->OpenDialog->Execute());
    ASSERT_EQ(dialogs.requests.size(), 2u);

    const DWORD common = OFN_EXPLORER | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    // Builds the structure the system dialog would receive from the recorded request, without
    // showing a dialog.
    win32::OpenFileName first(dialogs.requests[0], form);
    EXPECT_EQ(first.structure().Flags, common);  // no existence checks, read-only box shown
    EXPECT_EQ(std::wstring(first.structure().lpstrTitle), L"Open existing file");
    // Each label and pattern ends in a null, and one more null ends the list. The expected string
    // is joined from pieces because a plain literal would be cut at its first null.
    EXPECT_EQ(first.filter(), std::wstring(L"All File Types(*.*)") + L'\0' + L"*.*" + L'\0' + L'\0');
    // Compares addresses: the structure points into the object's own filter string, so it can be
    // used only while the object lives.
    EXPECT_EQ(first.structure().lpstrFilter, first.filter().c_str());
    EXPECT_EQ(first.structure().nFilterIndex, 1u);
    EXPECT_EQ(first.structure().nMaxFile, 1000u);
    EXPECT_EQ(first.structure().lpstrDefExt, nullptr);
    EXPECT_EQ(first.structure().lpstrInitialDir, nullptr);
    EXPECT_EQ(std::wstring(first.structure().lpstrFile), L"");
    EXPECT_EQ(first.structure().hwndOwner, form);

    // The second use starts in the chosen file's folder, with its name and the box ticked.
    win32::OpenFileName second(dialogs.requests[1], form);
    EXPECT_EQ(second.structure().Flags, common | OFN_READONLY);
    EXPECT_EQ(std::wstring(second.structure().lpstrInitialDir), L"C:\\pics\\");
    EXPECT_EQ(std::wstring(second.structure().lpstrFile), L"C:\\pics\\a.png");

    // Replaces the used-up script, while requests goes on growing; the save dialog's request is
    // therefore the third.
    dialogs.answers = {FileDialogAnswer{"C:\\frames\\Gr\xC3\xBCn", false}};
    ASSERT_TRUE(window->SaveDialog->Execute());
    win32::OpenFileName save(dialogs.requests[2], form);
    EXPECT_EQ(save.structure().Flags, common | OFN_HIDEREADONLY);  // no overwrite prompt
    EXPECT_EQ(std::wstring(save.structure().lpstrTitle), L"Save file as");
    EXPECT_EQ(save.filter(), std::wstring(L"RGB565") + L'\0' + L"*.rgb565" + L'\0' + L'\0');
    EXPECT_EQ(save.structure().lpstrDefExt, nullptr);
    EXPECT_EQ(window->SaveDialog->FileName(), "C:\\frames\\Gr\xC3\xBCn");
}

// The real open dialog, answered by a timer while it runs: its caption, its read-only
// box, and the name and box state it returns.
struct DialogScript {
    // The caption by which the timer finds the dialog; it must match the request's title exactly.
    std::wstring title;
    std::wstring typed_name;
    bool read_only_box_shown = false;
    // Set at the first tick that finds the dialog, so that it is answered once; the test also
    // reads it to know that the dialog really appeared.
    bool seen = false;
};
// A timer callback has no parameter for data of one's own, so the current script is passed here.
// It has to be set before the timer starts.
DialogScript* script = nullptr;

void CALLBACK answer_file_dialog(HWND, UINT, UINT_PTR timer, DWORD) {
    // "#32770" is the system's window class for dialogs; the title tells the wanted one from
    // others.
    HWND dialog = FindWindowW(L"#32770", script->title.c_str());
    // Until the dialog is up and visible, the tick does nothing and the next one tries again.
    if (!dialog || !IsWindowVisible(dialog) || script->seen)
        return;
    script->seen = true;
    // A timer without a window is known by its id alone, which the callback receives.
    KillTimer(nullptr, timer);
    HWND box = GetDlgItem(dialog, chx1);
    script->read_only_box_shown = box && IsWindowVisible(box);
    if (script->read_only_box_shown)
        SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
    // Explorer-style dialogs may keep the file name in a combo box or in a plain edit field, so
    // the second id is tried when the first finds nothing.
    HWND name = GetDlgItem(dialog, cmb13);
    if (!name)
        name = GetDlgItem(dialog, edt1);
    SetWindowTextW(name, script->typed_name.c_str());
    // Posted rather than sent, so that the callback returns before the dialog starts to close.
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

TEST_F(Win32Window, TheSystemOpenDialogShowsItsReadOnlyBoxAndReturnsTheTypedName) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "velmora-dialog-test";
    std::filesystem::create_directories(folder);
    DialogScript open_script{L"Open existing file", L"not-there.png"};
    script = &open_script;
    FileDialogRequest request{false, "Open existing file", {{"All File Types(*.*)", "*.*"}}, "",
                              win32::narrow(folder.wstring()), false};
    // The next call blocks until the dialog closes. The timer still fires, because the dialog's
    // own message loop delivers it.
    SetTimer(nullptr, 0, 50, answer_file_dialog);
    const std::optional<FileDialogAnswer> answer = system_file_dialogs().run(window.get(), request);
    EXPECT_TRUE(open_script.seen);
    EXPECT_TRUE(open_script.read_only_box_shown);
    ASSERT_TRUE(answer);  // a file that does not exist is returned like any other
    EXPECT_EQ(std::filesystem::path(win32::widen(answer->path)), folder / "not-there.png");
    EXPECT_TRUE(answer->read_only_checked);

    DialogScript save_script{L"Save file as", L"frame"};
    script = &save_script;
    // The leading true turns the request into a save dialog, for which the read-only box is
    // expected to be hidden.
    request = {true, "Save file as", {{"RGB565", "*.rgb565"}}, "", win32::narrow(folder.wstring()), false};
    SetTimer(nullptr, 0, 50, answer_file_dialog);
    const std::optional<FileDialogAnswer> saved = system_file_dialogs().run(window.get(), request);
    EXPECT_TRUE(save_script.seen);
    EXPECT_FALSE(save_script.read_only_box_shown);
    ASSERT_TRUE(saved);
    EXPECT_EQ(std::filesystem::path(win32::widen(saved->path)), folder / "frame");  // no extension added
    script = nullptr;
    std::filesystem::remove_all(folder);
}

TEST_F(Win32Window, APictureAnotherHandleHoldsOpenForWritingIsRefusedAndTheBoxKeepsItsPicture) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "velmora-held.bmp";
    // The writer itself shares reading and writing, so a second open fails only if that open does
    // not allow for an existing writer.
    HANDLE writer = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    const std::string name = win32::narrow(file.wstring());
    dialogs.answers = {FileDialogAnswer{name, false}};
    try {
        // The handler is called directly, so that its exception arrives here instead of in the
        // event loop.
        window->Oe_ButtonClick(window->Oe_Button);
        ADD_FAILURE() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to open file \"" + name + "\"");
    }
    EXPECT_FALSE(window->Image->box().picture());
    // Closed before the removal, because the handle does not share deletion and the file could not
    // be deleted while it is open.
    CloseHandle(writer);
    std::filesystem::remove(file);
}

// The error report, read from its windows while it is shown, then answered.
struct ReportScript {
    // One of the answers answer_report knows: "ok", "cancel", "escape" or "close".
    std::string how;
    std::optional<testing::ShownReport> seen;
};
ReportScript* report_script = nullptr;

void CALLBACK answer_report_timer(HWND, UINT, UINT_PTR timer, DWORD) {
    if (report_script->seen)
        return;
    // Before the report is visible this stays empty and the timer keeps running. Once filled, it
    // holds a copy of what was read, which outlives the dialog.
    report_script->seen = testing::find_report();
    if (!report_script->seen)
        return;
    KillTimer(nullptr, timer);
    testing::answer_report(report_script->seen->dialog, report_script->how);
}

// A drop as the shell hands it over: a DROPFILES block of UTF-16 names in global memory.
HDROP make_drop(const std::vector<std::filesystem::path>& files) {
    // Starts at one for the null that ends the list; each name adds its length and its own null.
    // Names of 5 and 3 characters need 1 + 6 + 4 = 11.
    std::size_t characters = 1;
    for (const auto& file : files)
        characters += file.wstring().size() + 1;
    // GHND fills the block with zeros. The loop below copies just the characters and relies on
    // those zeros for all the terminators.
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + characters * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    // The offset from the start of the block to the first name, which follows the header directly.
    drop->pFiles = sizeof(DROPFILES);
    // The middle of the 176 by 220 image box, in client coordinates.
    drop->pt = {88, 110};
    drop->fWide = TRUE;
    auto* name = reinterpret_cast<wchar_t*>(drop + 1);
    for (const auto& file : files) {
        const std::wstring text = file.wstring();
        std::copy(text.begin(), text.end(), name);
        name += text.size() + 1;
    }
    GlobalUnlock(memory);
    // The memory handle itself is the drop handle. By the shell's convention the receiving window
    // releases it, so the caller must not.
    return static_cast<HDROP>(memory);
}

// Adds a scratch folder for the files to drop, and a way of dropping them.
class Win32Drops : public Win32Window {
protected:
    void SetUp() override {
        Win32Window::SetUp();
        folder = std::filesystem::temp_directory_path() / "velmora-drop-test";
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        // The window goes first, so that it is no longer there when the files it may have opened
        // are deleted.
        Win32Window::TearDown();
        std::filesystem::remove_all(folder);
    }
    // Sends the drop as the shell does, then lets the event loop turn.
    void drop(const std::vector<std::filesystem::path>& files) {
        SendMessageW(form, WM_DROPFILES, reinterpret_cast<WPARAM>(make_drop(files)), 0);
        // Handling waits for the event loop, so without this the drop would have no visible effect
        // yet.
        pump(form);
    }
    std::filesystem::path folder;
};

// The first of the dropped files opens as "Öffnen" opens it: the same preview, and the
// open dialog starts from it next time. A non-ASCII name works.
TEST_F(Win32Drops, TheWindowTakesDroppedFilesAndOpensTheFirstAsOeffnenWould) {
    EXPECT_TRUE(GetWindowLongPtrW(form, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    const std::filesystem::path picture = folder / L"Bild \u00fc.jpg";
    std::filesystem::copy_file(VELMORA_TESTDATA_DIR "/jpeg/libjpeg-turbo/testorig.jpg", picture);
    const std::string name = win32::narrow(picture.wstring());

    // The second file is never created, so an attempt to open it as well would not go unnoticed.
    drop({picture, folder / "second.png"});
    ASSERT_TRUE(window->Image->box().picture());
    // A separate box given the same file serves as the reference. Both are painted before their
    // framebuffers are compared.
    ImageBox opened;
    opened.set_picture(open_picture_file(name));
    opened.paint();
    window->Image->box().paint();
    EXPECT_EQ(window->Image->box().framebuffer().pixels(), opened.framebuffer().pixels());
    EXPECT_EQ(window->OpenDialog->FileName(), name);
    window->Oe_ButtonClick(window->Oe_Button);  // cancelled
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].file_name, name);
    EXPECT_EQ(dialogs.requests[0].initial_dir, win32::narrow(folder.wstring()) + "\\");
}

TEST_F(Win32Drops, ADroppedFileThatIsNoPictureGetsTheReportAndADropDuringADialogIsIgnored) {
    const std::filesystem::path notes = folder / "notes.txt";
    std::FILE* file = _wfopen(notes.c_str(), L"wb");
    ASSERT_TRUE(file);
    std::fputs("hello", file);
    std::fclose(file);
    ReportScript answer{"ok", std::nullopt};
    report_script = &answer;
    SetTimer(nullptr, 0, 20, answer_report_timer);
    // Returns only after the report has been answered, since it is shown while the messages are
    // being handled; the timer must therefore already be running.
    drop({notes});
    report_script = nullptr;
    ASSERT_TRUE(answer.seen);
    EXPECT_EQ(answer.seen->text, error_report_text("Unknown picture extension"));
    EXPECT_FALSE(window->Image->box().picture());

    const std::filesystem::path picture = VELMORA_TESTDATA_DIR "/pngsuite/basn6a08.png";
    {
        // Marks a dialog as shown for as long as it lives. The drop made meanwhile has to be
        // discarded, not kept for later.
        const ModalScope dialog_shown;
        drop({picture});
    }
    // A dialog that comes up between the drop and its handling.
    SendMessageW(form, WM_DROPFILES, reinterpret_cast<WPARAM>(make_drop({picture})), 0);
    {
        // The message was sent before this scope began, and its handling falls inside it; this too
        // must drop the file.
        const ModalScope dialog_shown;
        pump(form);
    }
    // With the scope over, another turn of the loop would bring out a drop that had merely been
    // postponed.
    pump(form);
    EXPECT_FALSE(window->Image->box().picture());
    // The same file is accepted now, which shows that the dialog, and not the picture, was the
    // reason before.
    drop({picture});
    EXPECT_TRUE(window->Image->box().picture());
}

TEST(Win32ErrorReport, ShowsTheTextRightOfTheErrorIconWithOkAsTheDefaultCentredAndWrappedToHalfTheScreen) {
    application();
    // A message with a path far wider than the screen.
    std::string path = "C:";
    // Ten parts of 8 characters and thirty of 9 after "C:" make a path of 352 characters without a
    // single space to break at.
    for (int i = 0; i < 40; ++i)
        path += "\\folder" + std::to_string(i);
    const std::string text = error_report_text("Unable to open file \"" + path + "\"");
    for (const char* how : {"ok", "cancel", "escape", "close"}) {
        SCOPED_TRACE(how);
        ReportScript answer{how, std::nullopt};
        report_script = &answer;
        SetTimer(nullptr, 0, 20, answer_report_timer);
        // Blocks until the timer's answer closes the report, so everything about its windows has
        // to come from the copy in answer.seen.
        const bool ok = toolkit::show_error_report(text, "my.tool");
        EXPECT_EQ(ok, std::string(how) == "ok");
        ASSERT_TRUE(answer.seen);
        const testing::ShownReport& report = *answer.seen;
        EXPECT_EQ(report.caption, "my.tool");
        EXPECT_EQ(report.text, text);
        EXPECT_EQ(report.ok_caption, "&OK");
        EXPECT_EQ(report.cancel_caption, "Cancel");
        EXPECT_TRUE(report.ok_is_default);
        EXPECT_LT(report.ok.left, report.cancel.left);
        EXPECT_LE(report.icon.right, report.text_box.left);
        const int screen_width = GetSystemMetrics(SM_CXSCREEN), screen_height = GetSystemMetrics(SM_CYSCREEN);
        EXPECT_LE(report.text_box.right - report.text_box.left, screen_width / 2);
        EXPECT_GT(report.text_box.bottom - report.text_box.top, 4 * 10);  // the long line wrapped
        // Here the outer size is centred, unlike the main window, whose formula uses its client
        // size.
        EXPECT_EQ(report.window.left, (screen_width - (report.window.right - report.window.left)) / 2);
        EXPECT_EQ(report.window.top, (screen_height - (report.window.bottom - report.window.top)) / 2);
        // The handle is compared after the call has returned: by then the dialog must be
        // destroyed, not just hidden.
        EXPECT_FALSE(IsWindow(report.dialog));
    }
    report_script = nullptr;
    // An empty title makes the caption fall back to "Error".
    ReportScript untitled{"ok", std::nullopt};
    report_script = &untitled;
    SetTimer(nullptr, 0, 20, answer_report_timer);
    toolkit::show_error_report("x", "");
    ASSERT_TRUE(untitled.seen);
    EXPECT_EQ(untitled.seen->caption, "Error");
    report_script = nullptr;
}

// A report the system cannot make falls back to its plain message box, with the same
// caption, text and buttons, whose answer counts as the report's.
std::optional<testing::ShownMessageBox> seen_message_box;
// Read by the timer callback, so it is set before each message box is shown.
const char* message_box_answer = "ok";

void CALLBACK answer_message_box_timer(HWND, UINT, UINT_PTR timer, DWORD) {
    if (seen_message_box)
        return;
    seen_message_box = testing::find_message_box();
    if (!seen_message_box)
        return;
    KillTimer(nullptr, timer);
    // Any answer other than "ok" presses Cancel.
    const int button = std::string(message_box_answer) == "ok" ? IDOK : IDCANCEL;
    // The same command a click produces: the button's id in the low word, the notification in the
    // high word and the button's handle beside them.
    PostMessageW(seen_message_box->window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(seen_message_box->window, button)));
}

TEST(Win32ErrorReport, AReportTheSystemCannotMakeIsShownInAPlainMessageBox) {
    application();
    for (const char* how : {"ok", "cancel"}) {
        SCOPED_TRACE(how);
        // A message box has the same window class as the report's dialog, so exactly one creation
        // is refused; with a second, the fallback could not appear either.
        const testing::RefusedWindows refused(L"#32770", 1);  // the report's own dialog
        ASSERT_TRUE(refused.hooked());
        // Clears the previous round's result, which would otherwise make the timer return at once
        // and leave the box unanswered.
        seen_message_box.reset();
        message_box_answer = how;
        SetTimer(nullptr, 0, 20, answer_message_box_timer);
        const bool ok = toolkit::show_error_report(error_report_text("Disk Full"), "my.tool");
        EXPECT_EQ(refused.refused(), 1);
        EXPECT_EQ(ok, std::string(how) == "ok");
        ASSERT_TRUE(seen_message_box);
        EXPECT_EQ(seen_message_box->caption, "my.tool");
        std::string text;
        // Drops the line feeds, as find_report does, because the program's text separates lines
        // with single carriage returns.
        for (char c : seen_message_box->text)
            if (c != '\n')
                text += c;
        EXPECT_EQ(text, error_report_text("Disk Full"));
    }
}

// While the report (or a file dialog) is shown, the taskbar button's Minimise, Maximise
// and Close wait: the main window stays, the report stays, the program goes on.
struct TaskbarWhileModal {
    bool done = false;
    // The first two start true and are combined with each check, so a single moment of hiding
    // leaves them false.
    bool report_shown_throughout = true, window_shown_throughout = true, terminated = false;
};
TaskbarWhileModal* taskbar_while_modal = nullptr;

void CALLBACK taskbar_while_modal_timer(HWND, UINT, UINT_PTR timer, DWORD) {
    const std::optional<testing::ShownReport> report = testing::find_report();
    if (!report || taskbar_while_modal->done)
        return;
    KillTimer(nullptr, timer);
    taskbar_while_modal->done = true;
    HWND app = win32::application_window();
    HWND main = TForm::main_form()->native().hwnd;
    // Each command is sent, not posted, so it has been dealt with by the time the visibility is
    // read.
    for (WPARAM command : {SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE}) {
        SendMessageW(app, WM_SYSCOMMAND, command, 0);
        taskbar_while_modal->report_shown_throughout &= IsWindowVisible(report->dialog) != FALSE;
        taskbar_while_modal->window_shown_throughout &= IsWindowVisible(main) != FALSE;
    }
    // Tries the direct close message as well, which does not pass through the system command.
    SendMessageW(app, WM_CLOSE, 0, 0);
    taskbar_while_modal->report_shown_throughout &= IsWindowVisible(report->dialog) != FALSE;
    taskbar_while_modal->window_shown_throughout &= IsWindowVisible(main) != FALSE;
    // Read before the report is answered, so it shows the state while the report was still up.
    taskbar_while_modal->terminated = Application::instance().native().terminated;
    testing::answer_report(report->dialog, "ok");
}

TEST_F(Win32Window, TheTaskbarButtonsCommandsWaitWhileTheReportIsShown) {
    window->Show();
    pump(form);
    TaskbarWhileModal seen;
    taskbar_while_modal = &seen;
    SetTimer(nullptr, 0, 20, taskbar_while_modal_timer);
    // True because the timer answers with OK after its commands; the call returns only then.
    EXPECT_TRUE(Application::instance().show_error_report("Disk Full"));
    taskbar_while_modal = nullptr;
    // Without this the other results would be just their starting values, which look like success.
    ASSERT_TRUE(seen.done);
    EXPECT_TRUE(seen.report_shown_throughout);
    EXPECT_TRUE(seen.window_shown_throughout);
    EXPECT_FALSE(seen.terminated);

    // Once it is answered they act again.
    SendMessageW(win32::application_window(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    pump(form);
    EXPECT_FALSE(IsWindowVisible(form));
    // Brings the window back, so that the test ends with the application no longer minimised.
    SendMessageW(win32::application_window(), WM_SYSCOMMAND, SC_RESTORE, 0);
    pump(form);
}

}  // namespace
}  // namespace velmora
