#pragma once

// What a shown error report holds, read from its windows, and ways to answer it.
#include <optional>
#include <string>

#include "gui/win32/error_report.h"
#include "gui/win32/native.h"

namespace velmora::testing {

struct ShownReport {
    HWND dialog = nullptr;
    std::string caption;
    std::string text;  // line breaks as the single carriage returns the program gave
    std::string ok_caption, cancel_caption;
    bool ok_is_default = false;
    RECT window{}, icon{}, text_box{}, ok{}, cancel{};  // on the screen
};

inline std::string window_text(HWND hwnd) {
    std::wstring text(std::size_t(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(hwnd, text.data(), int(text.size()))));
    return win32::narrow(text);
}

inline RECT screen_rect(HWND hwnd) {
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    return rect;
}

// The error report this thread shows, if any.
inline std::optional<ShownReport> find_report() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM result) -> BOOL {
            if (IsWindowVisible(hwnd) && GetDlgItem(hwnd, win32::kReportTextId)) {
                *reinterpret_cast<HWND*>(result) = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    if (!found)
        return std::nullopt;
    ShownReport report;
    report.dialog = found;
    report.caption = window_text(found);
    for (char c : window_text(GetDlgItem(found, win32::kReportTextId)))
        if (c != '\n')
            report.text += c;
    HWND ok = GetDlgItem(found, IDOK), cancel = GetDlgItem(found, IDCANCEL);
    report.ok_caption = window_text(ok);
    report.cancel_caption = window_text(cancel);
    report.ok_is_default = (GetWindowLongPtrW(ok, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    report.window = screen_rect(found);
    report.icon = screen_rect(GetDlgItem(found, win32::kReportIconId));
    report.text_box = screen_rect(GetDlgItem(found, win32::kReportTextId));
    report.ok = screen_rect(ok);
    report.cancel = screen_rect(cancel);
    return report;
}

// Answers the report as a user would: "ok" and "cancel" click a button, "escape" presses
// Escape, "close" uses the close box.
inline void answer_report(HWND dialog, const std::string& how) {
    if (how == "ok")
        PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    else if (how == "cancel")
        PostMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
    else if (how == "escape")
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
    else if (how == "close")
        PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
}

}  // namespace velmora::testing
