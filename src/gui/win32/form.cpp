// A form as a Win32 top-level window owned by the application window: its frame from
// the description, centring and focus when shown, Tab between its tab stops, clicks,
// close requests and dropped files.
#include "gui/toolkit.h"
#include "gui/win32/native.h"

#include <commctrl.h>
#include <shellapi.h>

#include <optional>

namespace velmora {
namespace {

const wchar_t kFormClass[] = L"VelmoraForm";
TForm* main_form_ = nullptr;

TForm* form_of(HWND hwnd) { return reinterpret_cast<TForm*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

TControl* control_of(const TForm& form, HWND hwnd) {
    for (const auto& component : form.components())
        if (auto* control = dynamic_cast<TControl*>(component.get()); control && control->native().hwnd == hwnd)
            return control;
    return nullptr;
}

bool can_take_focus(const TControl* control) {
    HWND hwnd = control->native().hwnd;
    return control->TabStop() && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd);
}

// The tab stop after (or before) the focused control in the description's tab order.
TControl* next_tab_stop(const TForm& form, bool backwards) {
    const auto& order = form.tab_order();
    const int count = int(order.size());
    int current = -1;
    for (int i = 0; i < count; ++i)
        if (order[std::size_t(i)]->native().hwnd == GetFocus())
            current = i;
    for (int step = 1; step <= count; ++step) {
        int i = current < 0 ? (backwards ? count - step : step - 1)
                            : ((current + (backwards ? -step : step)) % count + count) % count;
        if (can_take_focus(order[std::size_t(i)]))
            return order[std::size_t(i)];
    }
    return nullptr;
}

// The full names of the files a drop carries, in its order; the drop is released.
std::vector<std::string> dropped_files(HDROP drop) {
    std::vector<std::string> files;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::wstring name(std::size_t(DragQueryFileW(drop, i, nullptr, 0)) + 1, L'\0');
        name.resize(DragQueryFileW(drop, i, name.data(), UINT(name.size())));
        if (!name.empty())
            files.push_back(win32::narrow(name));
    }
    DragFinish(drop);
    return files;
}

LRESULT form_message(TForm& form, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_COMMAND: {
        HWND from = reinterpret_cast<HWND>(lparam);
        if (HIWORD(wparam) == BN_CLICKED && from) {
            if (auto* button = dynamic_cast<TButton*>(control_of(form, from)))
                Application::instance().run_handler([button] { button->Click(); });
        } else if (LOWORD(wparam) == IDOK && !from) {
            // Return: presses the focused button.
            if (auto* button = dynamic_cast<TButton*>(control_of(form, GetFocus())))
                Application::instance().run_handler([button] { button->Click(); });
        }
        return 0;
    }
    case WM_NEXTDLGCTL:
        // Tab and Shift+Tab, from the dialog manager. A control named by its handle takes
        // the focus only if it is a tab stop: the image box and the bar never do.
        if (lparam) {
            if (TControl* named = control_of(form, reinterpret_cast<HWND>(wparam)); named && can_take_focus(named))
                named->SetFocus();
        } else if (TControl* next = next_tab_stop(form, wparam != 0)) {
            next->SetFocus();
        }
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wparam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(hwnd, focus))
                form.native().last_focus = focus;
            return 0;
        }
        if (HWND focus = form.native().last_focus; focus && IsWindow(focus) && IsWindowEnabled(focus)) {
            ::SetFocus(focus);
            return 0;
        }
        break;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
        SetBkColor(reinterpret_cast<HDC>(wparam), win32::kBackground);
        return reinterpret_cast<LRESULT>(win32::background_brush());
    case WM_CLOSE:
        Application::instance().run_handler([&form] { form.Close(); });
        return 0;
    case WM_DROPFILES:
        form.files_dropped(dropped_files(reinterpret_cast<HDROP>(wparam)));
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT CALLBACK form_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (TForm* form = form_of(hwnd))
        return form_message(*form, hwnd, message, wparam, lparam);
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

const wchar_t* form_class() {
    static const bool registered = [] {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = form_procedure;
        window_class.hInstance = win32::instance();
        window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        window_class.hbrBackground = win32::background_brush();
        window_class.lpszClassName = kFormClass;
        return RegisterClassExW(&window_class) != 0;
    }();
    (void)registered;
    return kFormClass;
}

// An arrow key for the form rather than for the focused control: none of the form's
// controls asks for arrows, so the dialog manager would move the focus to the next
// control of its group, tab stop or not.
std::optional<bool> arrow_backwards(HWND form_window, const MSG& message) {
    if (message.message != WM_KEYDOWN || !(message.hwnd == form_window || IsChild(form_window, message.hwnd)))
        return std::nullopt;
    bool backwards = false;
    switch (message.wParam) {
    case VK_LEFT:
    case VK_UP:
        backwards = true;
        break;
    case VK_RIGHT:
    case VK_DOWN:
        break;
    default:
        return std::nullopt;
    }
    MSG copy = message;
    if (SendMessageW(message.hwnd, WM_GETDLGCODE, message.wParam, reinterpret_cast<LPARAM>(&copy)) & DLGC_WANTARROWS)
        return std::nullopt;
    return backwards;
}

}  // namespace

// Left and Up move the focus to the tab stop before the focused one, Right and Down to
// the one after it, as Shift+Tab and Tab do: only the buttons ever take the focus.
bool win32::dialog_message(HWND form_window, MSG& message) {
    if (const std::optional<bool> backwards = arrow_backwards(form_window, message)) {
        if (TForm* form = form_of(form_window))
            if (TControl* next = next_tab_stop(*form, *backwards))
                next->SetFocus();
        return true;
    }
    return IsDialogMessageW(form_window, &message) != FALSE;
}

TForm::TForm() : native_(std::make_unique<Native>()) {
    native_->hwnd = CreateWindowExW(0, form_class(), L"", WS_CAPTION | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                                    win32::application_window(), nullptr, win32::instance(), nullptr);
    if (!native_->hwnd)
        throw Error("Unable to create a window");
    SetWindowLongPtrW(native_->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (!main_form_)
        main_form_ = this;
}

TForm::~TForm() {
    if (main_form_ == this)
        main_form_ = nullptr;
    // The controls' windows go first, while the form's window still exists.
    components_.clear();
    SetWindowLongPtrW(native_->hwnd, GWLP_USERDATA, 0);
    DestroyWindow(native_->hwnd);
}

TForm* TForm::main_form() { return main_form_; }

void TForm::Hide() { ShowWindow(native_->hwnd, SW_HIDE); }

bool TForm::Visible() const { return IsWindowVisible(native_->hwnd) != FALSE; }

namespace toolkit {

// The caption, the frame and the client size from the description: the outer size is
// the client size grown by what the system adds for that style and extended style.
void form_described(TForm& form) {
    HWND hwnd = form.native().hwnd;
    const DWORD style = win32::window_style(form.frame_style());
    const DWORD ex_style = win32::window_ex_style(form.frame_style());
    SetWindowLongPtrW(hwnd, GWL_STYLE, LONG_PTR(style | (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VISIBLE)));
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, LONG_PTR(ex_style));
    SetWindowTextW(hwnd, win32::widen(form.Caption()).c_str());
    RECT outer{0, 0, form.ClientWidth(), form.ClientHeight()};
    AdjustWindowRectEx(&outer, style, FALSE, ex_style);
    const Point designed = form.designed_position();
    SetWindowPos(hwnd, nullptr, designed.X + outer.left, designed.Y + outer.top, outer.right - outer.left,
                 outer.bottom - outer.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    for (const auto& component : form.components())
        if (auto* bar = dynamic_cast<TProgressBar*>(component.get())) {
            SendMessageW(bar->native().hwnd, PBM_SETRANGE32, WPARAM(bar->Min()), LPARAM(bar->Max()));
            SendMessageW(bar->native().hwnd, PBM_SETPOS, WPARAM(bar->Position()), 0);
        }
}

void move_form(TForm& form, Point corner) {
    SetWindowPos(form.native().hwnd, nullptr, corner.X, corner.Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void accept_files(TForm& form) { DragAcceptFiles(form.native().hwnd, TRUE); }

void show_form(TForm& form) {
    HWND hwnd = form.native().hwnd;
    // The control chosen for the focus while the window was hidden keeps it.
    HWND chosen = GetFocus();
    if (!chosen || !IsChild(hwnd, chosen))
        chosen = form.native().last_focus;
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    if (chosen && IsChild(hwnd, chosen) && GetFocus() != chosen)
        ::SetFocus(chosen);
}

}  // namespace toolkit
}  // namespace velmora
