#pragma once

// Makes the system refuse to create some windows of this thread, as it does when it runs
// out of resources, so that the tests can see what the program does then.
#include <optional>
#include <string>

#include "gui/win32/native.h"
#include "tests/gui_win32/shown_report.h"

namespace velmora::testing {

// While it exists, the next `count` windows of the class (every one when count < 0)
// that this thread creates are refused: CreateWindowExW, DialogBox... and MessageBoxW fail.
class RefusedWindows {
public:
    RefusedWindows(std::wstring window_class, int count) : class_(std::move(window_class)), left_(count) {
        current_ = this;
        hook_ = SetWindowsHookExW(WH_CBT, &RefusedWindows::hook, nullptr, GetCurrentThreadId());
    }
    ~RefusedWindows() {
        UnhookWindowsHookEx(hook_);
        current_ = nullptr;
    }
    RefusedWindows(const RefusedWindows&) = delete;
    RefusedWindows& operator=(const RefusedWindows&) = delete;

    bool hooked() const { return hook_ != nullptr; }
    int refused() const { return refused_; }

private:
    static LRESULT CALLBACK hook(int code, WPARAM wparam, LPARAM lparam) {
        if (code == HCBT_CREATEWND && current_ && current_->left_ != 0) {
            wchar_t name[64] = {};
            GetClassNameW(reinterpret_cast<HWND>(wparam), name, 64);
            if (current_->class_ == name) {
                if (current_->left_ > 0)
                    --current_->left_;
                ++current_->refused_;
                return 1;
            }
        }
        return CallNextHookEx(nullptr, code, wparam, lparam);
    }

    static inline RefusedWindows* current_ = nullptr;
    std::wstring class_;
    int left_;
    int refused_ = 0;
    HHOOK hook_ = nullptr;
};

// The system's message box this thread shows, if any: its window, caption and text.
struct ShownMessageBox {
    HWND window = nullptr;
    std::string caption, text;
};

inline std::optional<ShownMessageBox> find_message_box() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM result) -> BOOL {
            wchar_t name[64] = {};
            GetClassNameW(hwnd, name, 64);
            if (IsWindowVisible(hwnd) && std::wstring(name) == L"#32770" && GetDlgItem(hwnd, IDOK) &&
                !GetDlgItem(hwnd, win32::kReportTextId)) {
                *reinterpret_cast<HWND*>(result) = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    if (!found)
        return std::nullopt;
    ShownMessageBox box{found, window_text(found), {}};
    // The text is the static control that holds text (the icon's holds none).
    for (HWND child = GetWindow(found, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t kind[16] = {};
        GetClassNameW(child, kind, 16);
        if (lstrcmpiW(kind, L"Static") == 0 && GetWindowTextLengthW(child) > 0)
            box.text = window_text(child);
    }
    return box;
}

}  // namespace velmora::testing
