// The application on Win32: the hidden application window that carries the taskbar
// button (minimise, restore and close from it reach the main window), the message loop
// with the dialog manager's keyboard handling, and the application icon.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gui/toolkit.h"
#include "gui/win32/native.h"

#include <commctrl.h>

namespace velmora {
namespace {

const wchar_t kApplicationClass[] = L"VelmoraApplication";
constexpr UINT kRunPosted = WM_APP + 1;
Application* instance_ = nullptr;

HWND main_window() {
    TForm* form = TForm::main_form();
    return form ? form->native().hwnd : nullptr;
}

// The modal window shown over the program's windows (a file dialog, the error report):
// a visible, enabled window of this thread owned by the application window or the main
// window, directly or through other windows.
HWND modal_window(HWND application) {
    struct Search {
        HWND application, main, found;
    } search{application, main_window(), nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM data) -> BOOL {
            auto& search = *reinterpret_cast<Search*>(data);
            if (hwnd == search.application || hwnd == search.main || !IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd))
                return TRUE;
            for (HWND owner = GetWindow(hwnd, GW_OWNER); owner; owner = GetWindow(owner, GW_OWNER))
                if (owner == search.application || owner == search.main) {
                    search.found = hwnd;
                    return FALSE;
                }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// While a file dialog or the error report is shown, the taskbar button's Minimise,
// Maximise and Close wait, as they do for any Windows program with a modal window: the
// modal window comes to the front instead. Minimising would hide its owner and leave it
// alone on the screen; closing would end the program under it.
bool wait_for_modal_window(HWND application) {
    if (!ModalScope::active())
        return false;
    if (HWND modal = modal_window(application)) {
        SetForegroundWindow(modal);
        FLASHWINFO flash{sizeof flash, modal, FLASHW_CAPTION, 2, 0};
        FlashWindowEx(&flash);
    }
    return true;
}

LRESULT CALLBACK application_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case kRunPosted:
        if (instance_ && !instance_->native().posted.empty()) {
            std::function<void()> work = std::move(instance_->native().posted.front());
            instance_->native().posted.pop_front();
            instance_->run_handler(work);
        }
        return 0;
    case WM_SYSCOMMAND: {
        HWND main = main_window();
        switch (wparam & 0xFFF0) {
        case SC_MINIMIZE:
        case SC_MAXIMIZE:
        case SC_CLOSE:
            if (wait_for_modal_window(hwnd))
                return 0;
            if ((wparam & 0xFFF0) != SC_MINIMIZE)
                break;
            // Minimising from the taskbar button hides the main window.
            if (main)
                ShowWindow(main, SW_HIDE);
            break;
        case SC_RESTORE: {
            const LRESULT result = DefWindowProcW(hwnd, message, wparam, lparam);
            if (main)
                ShowWindow(main, SW_SHOWNA);
            return result;
        }
        default:
            break;
        }
        break;
    }
    case WM_CLOSE:
        // Close from the taskbar button's menu is a close request on the main window.
        if (wait_for_modal_window(hwnd))
            return 0;
        if (HWND main = main_window())
            SendMessageW(main, WM_CLOSE, 0, 0);
        return 0;
    case WM_ACTIVATE:
        // Clicking the taskbar button activates the window the user works in.
        if (LOWORD(wparam) != WA_INACTIVE && !IsIconic(hwnd)) {
            HWND popup = GetLastActivePopup(hwnd);
            if (popup == hwnd)
                popup = main_window();
            if (popup && popup != hwnd && IsWindowVisible(popup) && IsWindowEnabled(popup)) {
                SetActiveWindow(popup);
                return 0;
            }
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

// An icon from one image: a 32-bit colour bitmap whose alpha carries the transparency,
// and a mask that agrees with it for systems that draw without alpha.
HICON icon_from_image(const Image& image) {
    const int width = image.width, height = image.height;
    const bool masked = !image.has_alpha && image.mask.size() == image.pixels.size();
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = width;
    header.bV5Height = -height;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!colour)
        return nullptr;
    const int mask_stride = ((width + 15) / 16) * 2;
    std::vector<std::uint8_t> mask_bits(std::size_t(mask_stride) * std::size_t(height), 0);
    auto* out = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = image.at(x, y);
            std::uint32_t alpha = image.has_alpha ? p >> 24 : 0xFF;
            if (masked && image.mask[std::size_t(y) * std::size_t(width) + std::size_t(x)])
                alpha = 0;
            if (alpha == 0)
                mask_bits[std::size_t(y) * std::size_t(mask_stride) + std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
            out[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                (alpha << 24) | ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
        }
    HBITMAP mask = CreateBitmap(width, height, 1, 1, mask_bits.data());
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(mask);
    DeleteObject(colour);
    return icon;
}

// The image that best fits a size: nearest width, then nearest height, then the most
// colours; the first of equals.
const Image* best_fit(const std::vector<Image>& images, int width, int height) {
    const Image* best = nullptr;
    for (const Image& image : images) {
        if (image.empty())
            continue;
        if (!best) {
            best = &image;
            continue;
        }
        const int dw = std::abs(image.width - width) - std::abs(best->width - width);
        const int dh = std::abs(image.height - height) - std::abs(best->height - height);
        if (dw < 0 || (dw == 0 && (dh < 0 || (dh == 0 && image.bits_per_pixel > best->bits_per_pixel))))
            best = &image;
    }
    return best;
}

void register_application_class() {
    static const bool registered = [] {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = application_procedure;
        window_class.hInstance = win32::instance();
        // Until the application icon is loaded, the executable's own icon group.
        window_class.hIcon = LoadIconW(win32::instance(), L"MAINICON");
        window_class.hIconSm = static_cast<HICON>(LoadImageW(win32::instance(), L"MAINICON", IMAGE_ICON,
                                                             GetSystemMetrics(SM_CXSMICON),
                                                             GetSystemMetrics(SM_CYSMICON), 0));
        window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        window_class.lpszClassName = kApplicationClass;
        return RegisterClassExW(&window_class) != 0;
    }();
    (void)registered;
}

}  // namespace

HWND win32::application_window() { return instance_ ? instance_->native().window : nullptr; }

Application::Application(int& argc, char** argv)
    : executable_path_(toolkit::executable_path(argc > 0 && argv ? argv[0] : nullptr)), native_(std::make_unique<Native>()) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    register_application_class();
    // Invisible by its size: shown, it carries the taskbar button and the switcher entry.
    const int x = GetSystemMetrics(SM_CXSCREEN) / 2, y = GetSystemMetrics(SM_CYSCREEN) / 2;
    native_->window = CreateWindowExW(0, kApplicationClass, win32::widen(title()).c_str(),
                                      WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, x, y, 0, 0,
                                      nullptr, nullptr, win32::instance(), nullptr);
    if (!native_->window)
        throw Error("Unable to create the application window");
    instance_ = this;
}

Application::~Application() {
    instance_ = nullptr;
    DestroyWindow(native_->window);
    if (native_->large_icon)
        DestroyIcon(native_->large_icon);
    if (native_->small_icon)
        DestroyIcon(native_->small_icon);
}

Application& Application::instance() {
    if (!instance_)
        std::abort();
    return *instance_;
}

int Application::run(TForm& main_form) {
    ShowWindow(native_->window, SW_SHOWNOACTIVATE);
    main_form.Show();
    MSG message;
    while (!native_->terminated && GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab, Shift+Tab, Return, Escape and the arrows in the main window go to the dialog manager.
        if (HWND main = main_form.native().hwnd; win32::dialog_message(main, message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

void Application::terminate() {
    native_->terminated = true;
    PostQuitMessage(0);
}

void Application::post(std::function<void()> work) {
    native_->posted.push_back(std::move(work));
    PostMessageW(native_->window, kRunPosted, 0, 0);
}

namespace toolkit {

void set_application_icon(const std::vector<Image>& images) {
    if (!instance_)
        return;
    Application::Native& native = instance_->native();
    const Image* large = best_fit(images, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    const Image* small = best_fit(images, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
    if (!large || !small)
        return;
    HICON large_icon = icon_from_image(*large);
    HICON small_icon = icon_from_image(*small);
    SendMessageW(native.window, WM_SETICON, ICON_BIG, LPARAM(large_icon));
    SendMessageW(native.window, WM_SETICON, ICON_SMALL, LPARAM(small_icon));
    if (native.large_icon)
        DestroyIcon(native.large_icon);
    if (native.small_icon)
        DestroyIcon(native.small_icon);
    native.large_icon = large_icon;
    native.small_icon = small_icon;
}

}  // namespace toolkit
}  // namespace velmora
