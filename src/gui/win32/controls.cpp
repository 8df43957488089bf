// The controls as Win32 child windows: push buttons, the common controls' progress bar
// and a window class of our own that shows the image box's framebuffer.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "gui/win32/native.h"

#include <commctrl.h>

namespace velmora {
namespace {

const wchar_t kImageClass[] = L"VelmoraImage";

// Control identifiers stay clear of IDOK and IDCANCEL, which the dialog manager sends
// for Return and Escape.
int next_control_id() {
    static int id = 100;
    return id++;
}

std::unique_ptr<TControl::Native> create_child(TForm& owner, const wchar_t* window_class, DWORD style) {
    auto native = std::make_unique<TControl::Native>();
    native->hwnd = CreateWindowExW(0, window_class, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                                   owner.native().hwnd, reinterpret_cast<HMENU>(INT_PTR(next_control_id())),
                                   win32::instance(), nullptr);
    if (!native->hwnd)
        throw Error("Unable to create a control of the window");
    SendMessageW(native->hwnd, WM_SETFONT, WPARAM(win32::message_font()), FALSE);
    return native;
}

// Draws the framebuffer as a 32-bit top-down device-independent bitmap (blue, green,
// red, unused in memory), stretched only if the control is not the box's size.
void draw_framebuffer(HDC dc, const Framebuffer& framebuffer, const RECT& client) {
    std::vector<std::uint32_t> bits = framebuffer.pixels();
    std::transform(bits.begin(), bits.end(), bits.begin(), [](TColor color) {
        return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
    });
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = Framebuffer::kWidth;
    info.bmiHeader.biHeight = -Framebuffer::kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, Framebuffer::kWidth, Framebuffer::kHeight,
                  bits.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

LRESULT CALLBACK image_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* image = reinterpret_cast<TImage*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
    case WM_ERASEBKGND:
        return 1;  // the paint covers every pixel
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        if (image) {
            Application::instance().run_handler([&] {
                if (image->box().needs_repaint())
                    image->box().paint();
            });
            RECT client;
            GetClientRect(hwnd, &client);
            draw_framebuffer(dc, image->box().framebuffer(), client);
        }
        EndPaint(hwnd, &paint);
        return 0;
    }
    default:
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

const wchar_t* image_class() {
    static const bool registered = [] {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = image_procedure;
        window_class.hInstance = win32::instance();
        window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        window_class.lpszClassName = kImageClass;
        return RegisterClassExW(&window_class) != 0;
    }();
    (void)registered;
    return kImageClass;
}

}  // namespace

TControl::TControl(TForm& owner, std::string name, bool tab_stop, std::unique_ptr<Native> native)
    : TComponent(owner, std::move(name)), tab_stop_(tab_stop), native_(std::move(native)) {}

TControl::~TControl() {
    if (native_ && native_->hwnd)
        DestroyWindow(native_->hwnd);
}

void TControl::SetBounds(const Bounds& bounds) {
    bounds_ = bounds;
    MoveWindow(native_->hwnd, bounds.Left, bounds.Top, bounds.Width, bounds.Height, TRUE);
}

// The control that has its window's focus: the keyboard focus while the window is active,
// the control that had it when the window was last deactivated or hidden otherwise.
bool TControl::Focused() const {
    HWND focus = GetFocus();
    HWND window = Owner().native().hwnd;
    if (focus && (focus == window || IsChild(window, focus)))
        return focus == native_->hwnd;
    return Owner().native().last_focus == native_->hwnd;
}

void TControl::SetFocus() { ::SetFocus(native_->hwnd); }

TButton::TButton(TForm& owner, std::string name)
    : TControl(owner, std::move(name), true, create_child(owner, WC_BUTTONW, WS_TABSTOP | BS_PUSHBUTTON)) {}

void TButton::SetCaption(const std::string& caption) {
    caption_ = caption;
    SetWindowTextW(native().hwnd, win32::widen(caption).c_str());
}

TProgressBar::TProgressBar(TForm& owner, std::string name)
    : TControl(owner, std::move(name), false, create_child(owner, PROGRESS_CLASSW, 0)) {
    SendMessageW(native().hwnd, PBM_SETRANGE32, WPARAM(min_), LPARAM(max_));
    SendMessageW(native().hwnd, PBM_SETPOS, WPARAM(position_), 0);
}

void TProgressBar::SetPosition(int position) {
    position = std::clamp(position, min_, std::max(min_, max_));
    if (position == position_)
        return;
    position_ = position;
    HWND bar = native().hwnd;
    SendMessageW(bar, PBM_SETRANGE32, WPARAM(min_), LPARAM(max_));
    // A themed bar glides towards a higher position but drops to a lower one at once:
    // going one past and back shows the new position without the glide.
    if (position_ < max_) {
        SendMessageW(bar, PBM_SETPOS, WPARAM(position_ + 1), 0);
    } else {
        SendMessageW(bar, PBM_SETRANGE32, WPARAM(min_), LPARAM(max_ + 1));
        SendMessageW(bar, PBM_SETPOS, WPARAM(max_ + 1), 0);
        SendMessageW(bar, PBM_SETPOS, WPARAM(position_), 0);
        SendMessageW(bar, PBM_SETRANGE32, WPARAM(min_), LPARAM(max_));
    }
    SendMessageW(bar, PBM_SETPOS, WPARAM(position_), 0);
    UpdateWindow(bar);
}

TImage::TImage(TForm& owner, std::string name)
    : TControl(owner, std::move(name), false, create_child(owner, image_class(), 0)) {
    HWND hwnd = native().hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    box_.on_picture_changed([hwnd] { InvalidateRect(hwnd, nullptr, FALSE); });
}

}  // namespace velmora
