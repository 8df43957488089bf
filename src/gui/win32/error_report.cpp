// The error report: a modal dialog of our own with the error icon left of the text,
// "&OK" (the default) and "Cancel", centred on the screen.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "gui/toolkit.h"
#include "gui/win32/error_report.h"
#include "gui/win32/native.h"

namespace velmora {
namespace {

constexpr int kMargin = 12;
constexpr int kGap = 8;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

struct Report {
    std::wstring text;
    std::wstring caption;
};

HWND create(HWND dialog, const wchar_t* window_class, const std::wstring& text, DWORD style, int id, RECT place) {
    HWND control = CreateWindowExW(0, window_class, text.c_str(), WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                                   place.right - place.left, place.bottom - place.top, dialog,
                                   reinterpret_cast<HMENU>(INT_PTR(id)), win32::instance(), nullptr);
    SendMessageW(control, WM_SETFONT, WPARAM(win32::message_font()), FALSE);
    return control;
}

// Lays the report out in pixels and centres it on the screen.
void build(HWND dialog, const Report& report) {
    SetWindowTextW(dialog, report.caption.c_str());
    const int screen_width = GetSystemMetrics(SM_CXSCREEN), screen_height = GetSystemMetrics(SM_CYSCREEN);
    const int icon_width = GetSystemMetrics(SM_CXICON), icon_height = GetSystemMetrics(SM_CYICON);

    // Long words (a file's path) break too, as in an edit control.
    RECT text{0, 0, screen_width / 2, 0};
    HDC dc = GetDC(dialog);
    HGDIOBJ old_font = SelectObject(dc, win32::message_font());
    DrawTextW(dc, report.text.c_str(), int(report.text.size()), &text,
              DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS);
    text.right = std::min<LONG>(text.right, screen_width / 2);
    SelectObject(dc, old_font);
    ReleaseDC(dialog, dc);

    const int text_left = kMargin + icon_width + kMargin;
    const int top_height = std::max(icon_height, int(text.bottom));
    const int buttons_width = 2 * kButtonWidth + kGap;
    const int client_width = std::max(text_left + int(text.right) + kMargin, buttons_width + 2 * kMargin);
    const int buttons_top = kMargin + top_height + kMargin;
    const int client_height = buttons_top + kButtonHeight + kMargin;

    HWND icon = create(dialog, L"STATIC", L"", SS_ICON, win32::kReportIconId,
                       {kMargin, kMargin, kMargin + icon_width, kMargin + icon_height});
    SendMessageW(icon, STM_SETICON, WPARAM(LoadIconW(nullptr, IDI_ERROR)), 0);
    create(dialog, L"STATIC", report.text, SS_LEFT | SS_EDITCONTROL | SS_NOPREFIX, win32::kReportTextId,
           {text_left, kMargin, text_left + text.right, kMargin + text.bottom});
    const int buttons_left = (client_width - buttons_width) / 2;
    HWND ok = create(dialog, L"BUTTON", L"&OK", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, IDOK,
                     {buttons_left, buttons_top, buttons_left + kButtonWidth, buttons_top + kButtonHeight});
    create(dialog, L"BUTTON", L"Cancel", WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL,
           {buttons_left + kButtonWidth + kGap, buttons_top, buttons_left + buttons_width, buttons_top + kButtonHeight});
    SendMessageW(dialog, DM_SETDEFID, IDOK, 0);

    RECT outer{0, 0, client_width, client_height};
    AdjustWindowRectEx(&outer, DWORD(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                       DWORD(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    SetWindowPos(dialog, nullptr, (screen_width - width) / 2, (screen_height - height) / 2, width, height,
                 SWP_NOZORDER);
    SetFocus(ok);
}

INT_PTR CALLBACK report_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG:
        build(dialog, *reinterpret_cast<const Report*>(lparam));
        return FALSE;  // the focus is set
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)
            EndDialog(dialog, LOWORD(wparam));
        return TRUE;
    case WM_CLOSE:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

// A dialog template without controls (they are made in pixels when it starts): a
// modal-frame popup with a caption and a close box.
std::vector<std::uint16_t> empty_template() {
    std::vector<std::uint16_t> words(sizeof(DLGTEMPLATE) / 2 + 3, 0);  // then menu, class, title: none
    auto* header = reinterpret_cast<DLGTEMPLATE*>(words.data());
    header->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    return words;
}

}  // namespace

namespace toolkit {

bool show_error_report(const std::string& text, const std::string& caption) {
    Report report;
    // Carriage returns break the text's lines.
    for (wchar_t c : win32::widen(text)) {
        report.text += c;
        if (c == L'\r')
            report.text += L'\n';
    }
    report.caption = win32::widen(caption.empty() ? "Error" : caption);

    HWND owner = win32::application_window();
    if (TForm* main = TForm::main_form(); main && IsWindowVisible(main->native().hwnd))
        owner = main->native().hwnd;
    std::vector<std::uint16_t> layout = empty_template();
    const INT_PTR answer = DialogBoxIndirectParamW(win32::instance(), reinterpret_cast<DLGTEMPLATE*>(layout.data()),
                                                   owner, report_procedure, reinterpret_cast<LPARAM>(&report));
    if (answer == IDOK || answer == IDCANCEL)
        return answer == IDOK;
    // The report could not be made (-1, or 0 for an owner gone meanwhile): the system's
    // own message box says the same with the same buttons. An error nobody can be told
    // of must not pass for Cancel's orderly end.
    const int plain = MessageBoxW(IsWindow(owner) ? owner : nullptr, report.text.c_str(), report.caption.c_str(),
                                  MB_OKCANCEL | MB_ICONERROR | MB_DEFBUTTON1);
    if (plain == 0)
        Application::end_now(win32::kUnshownReportExitCode);
    return plain == IDOK;
}

}  // namespace toolkit
}  // namespace velmora
