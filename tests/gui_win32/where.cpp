// velmora_win32_where TITLE [CONTROL]: the screen place of the visible top-level window
// of that title, or of its child control of that text, as "X Y WIDTH HEIGHT".
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct Search {
    const wchar_t* text;
    HWND found = nullptr;
};

BOOL CALLBACK match(HWND hwnd, LPARAM lparam) {
    auto* search = reinterpret_cast<Search*>(lparam);
    wchar_t text[256];
    GetWindowTextW(hwnd, text, 256);
    if (IsWindowVisible(hwnd) && std::wstring(text) == search->text) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2)
        return 2;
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
