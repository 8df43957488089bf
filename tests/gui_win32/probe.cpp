// Runs the real program start-up on Win32 with scripted file dialogs and answers every
// error report it shows, printing what it saw, so the tests can check the exit codes:
//   velmora_win32_probe click-error ok|cancel|escape|close   two failing saves, then close
//   velmora_win32_probe taskbar-close                        close from the taskbar button
//   velmora_win32_probe nested                               an error while a report is shown
//   velmora_win32_probe build-fail ok|cancel                 a broken window description
#include <cstdio>
#include <optional>
#include <string>

#include "app/convert.h"
#include "app/startup.h"
#include "core/error.h"
#include "gui/resource_list.h"
#include "gui/win32/native.h"
#include "tests/gui_win32/shown_report.h"

namespace {

std::string mode, how;

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string escaped(const std::string& text) {
    std::string result;
    for (char c : text)
        result += c == '\r' ? std::string("\\r") : std::string(1, c);
    return result;
}

class FailingSaves : public velmora::FileDialogBackend {
public:
    std::optional<velmora::FileDialogAnswer> run(velmora::TForm*, const velmora::FileDialogRequest&) override {
        return velmora::FileDialogAnswer{"C:\\nonexistent-velmora-folder\\frame", false};
    }
};

HWND answered = nullptr;

void CALLBACK answer_reports(HWND, UINT, UINT_PTR, DWORD) {
    const std::optional<velmora::testing::ShownReport> report = velmora::testing::find_report();
    if (!report || report->dialog == answered)
        return;
    answered = report->dialog;
    say("REPORT|" + report->caption + "|" + escaped(report->text));
    if (mode == "nested") {
        velmora::Application::instance().run_handler([] { throw velmora::Error("Second error"); });
        say("NOT ENDED");
        velmora::testing::answer_report(report->dialog, "cancel");
        return;
    }
    velmora::testing::answer_report(report->dialog, how);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    mode = argv[1];
    how = argc > 2 ? argv[2] : mode;

    std::string broken;
    if (mode == "build-fail") {
        const velmora::Resource* real = velmora::find_resource("TVelmora", "FORMDATA");
        broken.assign(reinterpret_cast<const char*>(real->data.data()), real->data.size());
        broken.replace(broken.find(">S_ButtonClick<"), 15, ">S_ButtonKlick<");
        velmora::register_resource("TVelmora", "FORMDATA",
                                   {reinterpret_cast<const unsigned char*>(broken.data()), broken.size()});
    }

    FailingSaves dialogs;
    velmora::StartOptions options;
    options.dialogs = &dialogs;
    options.initialised = [] { SetTimer(nullptr, 0, 10, answer_reports); };
    options.started = [](velmora::TVelmora& window) {
        say("WINDOW|" + velmora::testing::window_text(window.native().hwnd));
        if (mode == "taskbar-close") {
            SendMessageW(velmora::win32::application_window(), WM_SYSCOMMAND, SC_CLOSE, 0);
            return;
        }
        for (int click = 1; click <= 2; ++click) {
            SendMessageW(window.S_Button->native().hwnd, BM_CLICK, 0, 0);
            say("AFTER " + std::to_string(click));
        }
        PostMessageW(window.native().hwnd, WM_CLOSE, 0, 0);
    };
    const int code = velmora::velmora_main(argc, argv, options);
    say("RETURNED " + std::to_string(code));
    return code;
}
