// Text conversion, the font, the background and the screen: what every Win32 part uses.
#include "gui/toolkit.h"
#include "gui/win32/native.h"

namespace velmora {
namespace win32 {

std::wstring widen(std::string_view utf8) {
    // The system call treats a length of zero as an error, so empty text is answered before it.
    if (utf8.empty())
        return {};
    // The first call only measures, the second fills. The length is passed explicitly, so no
    // terminator is counted and a NUL inside the text is carried over.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring result(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), result.data(), length);
    return result;
}

// The reverse of widen, with the same measuring and filling calls. For UTF-8 the last two
// arguments, the default character and its flag, must be null.
std::string narrow(std::wstring_view utf16) {
    if (utf16.empty())
        return {};
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), nullptr, 0, nullptr, nullptr);
    std::string result(std::size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), result.data(), length, nullptr, nullptr);
    return result;
}

HFONT message_font() {
    // Made on first use and shared by later calls, so a caller must not delete it. The stock font
    // also stands in when creating the message font fails.
    static const HFONT font = [] {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
            if (HFONT created = CreateFontIndirectW(&metrics.lfMessageFont))
                return created;
        return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }();
    return font;
}

HBRUSH background_brush() {
    static const HBRUSH brush = CreateSolidBrush(kBackground);
    return brush;
}

HINSTANCE instance() { return GetModuleHandleW(nullptr); }

DWORD window_style(const FrameStyle& frame) {
    DWORD style = WS_CAPTION | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    if (frame.system_menu)
        style |= WS_SYSMENU;
    if (frame.sizeable)
        style |= WS_THICKFRAME;
    if (frame.minimize_box)
        style |= WS_MINIMIZEBOX;
    if (frame.maximize_box)
        style |= WS_MAXIMIZEBOX;
    return style;
}

DWORD window_ex_style(const FrameStyle& frame) { return frame.tool_window ? WS_EX_TOOLWINDOW : 0; }

}  // namespace win32

namespace toolkit {

// GetModuleFileNameW cuts a path longer than its buffer: the buffer grows until it fits.
std::string executable_path(const char* argument0) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return argument0 ? argument0 : "";
        // A path that was cut returns the whole buffer size, so only a smaller length proves that
        // it fitted; that length leaves out the NUL.
        if (length < path.size()) {
            path.resize(length);
            return win32::narrow(path);
        }
        // Doubling from 260 gives 520, 1040 and so on up to 33280, the first size past this limit.
        // If even that is filled, the fallback is the program's argument.
        if (path.size() >= 32768)
            return argument0 ? argument0 : "";
        path.resize(path.size() * 2);
    }
}

// The primary display's size as the system reports it; its origin is always (0, 0).
Bounds primary_screen() { return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

}  // namespace toolkit
}  // namespace velmora
