// velmora_win32_where TITLE [CONTROL]: the screen place of the visible top-level window
// of that title, or of its child control of that text, as "X Y WIDTH HEIGHT".
// velmora_win32_where --screen: the primary screen's size as programs see it.
// velmora_win32_where --text TITLE ID: the text of control ID of that window (UTF-8).
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct Search {
    const wchar_t* text;
    HWND found = nullptr;
};

// A visible window of that text that takes room on the screen: the application window,
// which shares the main window's title, has none.
BOOL CALLBACK match(HWND hwnd, LPARAM lparam) {
    auto* search = reinterpret_cast<Search*>(lparam);
    wchar_t text[256];
    GetWindowTextW(hwnd, text, 256);
    RECT rect;
    GetWindowRect(hwnd, &rect);
    if (IsWindowVisible(hwnd) && !IsRectEmpty(&rect) && std::wstring(text) == search->text) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2)
        return 2;
    if (std::wstring(argv[1]) == L"--screen") {
        std::printf("%d %d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        return 0;
    }
    if (std::wstring(argv[1]) == L"--text" && argc > 3) {
        Search window{argv[2]};
        EnumWindows(match, reinterpret_cast<LPARAM>(&window));
        if (!window.found)
            return 1;
        wchar_t text[1024] = L"";
        GetDlgItemTextW(window.found, _wtoi(argv[3]), text, 1024);
        char utf8[4096] = "";
        WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
        std::printf("%s\n", utf8);
        return 0;
    }
    Search window{argv[1]};
    EnumWindows(match, reinterpret_cast<LPARAM>(&window));
    HWND target = window.found;
    if (target && argc > 2) {
        Search control{argv[2]};
        EnumChildWindows(target, match, reinterpret_cast<LPARAM>(&control));
        target = control.found;
    }
    if (!target)
        return 1;
    RECT rect;
    GetWindowRect(target, &rect);
    std::printf("%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    return 0;
}
