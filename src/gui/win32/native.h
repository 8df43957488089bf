#pragma once

// The Win32 parts of the window layer, shared by its files and by the Win32 window tests.
#ifndef UNICODE
#define UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "gui/application.h"
#include "gui/components.h"
#include "gui/form.h"

namespace velmora {

struct TControl::Native {
    HWND hwnd = nullptr;
};

struct TForm::Native {
    HWND hwnd = nullptr;
    // The control that had the focus when the window was last deactivated.
    HWND last_focus = nullptr;
};

struct Application::Native {
    // The hidden window that carries the taskbar button and the window-switcher entry.
    HWND window = nullptr;
    HICON large_icon = nullptr;
    HICON small_icon = nullptr;
    std::deque<std::function<void()>> posted;
    bool terminated = false;
};

namespace win32 {

inline constexpr COLORREF kBackground = RGB(240, 240, 240);

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The system's message font (the default GUI font when the system gives none); one per process.
HFONT message_font();
// A brush of the window background.
HBRUSH background_brush();
HINSTANCE instance();

// The application window, or nullptr before the application is initialised.
HWND application_window();

// Hands a message of the form's thread to the dialog manager's keyboard handling (Tab,
// Shift+Tab, Return, Escape, the arrows), the arrows moving between tab stops only; true
// when it was handled there.
bool dialog_message(HWND form_window, MSG& message);

// The style and extended style of a window with that frame.
DWORD window_style(const FrameStyle& frame);
DWORD window_ex_style(const FrameStyle& frame);

}  // namespace win32
}  // namespace velmora
