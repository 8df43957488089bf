// Runs the real program start-up on Win32 with scripted file dialogs and answers every
// error report it shows, printing what it saw, so the tests can check the exit codes:
//   velmora_win32_probe click-error ok|cancel|escape|close   two failing saves, then close
//   velmora_win32_probe taskbar-close                        close from the taskbar button
//   velmora_win32_probe nested                               an error while a report is shown
//   velmora_win32_probe build-fail ok|cancel                 a broken window description
//   velmora_win32_probe no-application-window ok|cancel      the system refuses the hidden
//                                                            application window
//   velmora_win32_probe no-report                            a failing save, and the system
//                                                            refuses every dialog window
//   velmora_win32_probe start ok|cancel FRAME ARGUMENT...    started with the arguments; once
//                                                            shown, prints what the open dialog
//                                                            recorded and saves the frame as FRAME
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/convert.h"
#include "app/startup.h"
#include "core/error.h"
#include "core/system/process.h"
#include "gui/resource_list.h"
#include "gui/win32/native.h"
#include "tests/gui_win32/refused_windows.h"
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

// Every dialog answers with the same name: by default one whose save fails.
class FixedAnswer : public velmora::FileDialogBackend {
public:
    std::string path = "C:\\nonexistent-velmora-folder\\frame";
    std::optional<velmora::FileDialogAnswer> run(velmora::TForm*, const velmora::FileDialogRequest&) override {
        return velmora::FileDialogAnswer{path, false};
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

    // The program sees its name and, in "start" mode, the arguments after FRAME.
    // argv is in the ANSI code page: the UTF-16 command line gives every name whole.
    std::vector<std::string> arguments = velmora::command_line_arguments(argc, argv);
    std::vector<char*> program_arguments{arguments[0].data()};
    FixedAnswer dialogs;
    if (mode == "start" && arguments.size() > 3) {
        dialogs.path = arguments[3];
        for (std::size_t i = 4; i < arguments.size(); ++i)
            program_arguments.push_back(arguments[i].data());
    }
    const int program_argc = int(program_arguments.size());
    program_arguments.push_back(nullptr);

    std::unique_ptr<velmora::testing::RefusedWindows> refused;
    if (mode == "no-application-window") {
        refused = std::make_unique<velmora::testing::RefusedWindows>(L"VelmoraApplication", -1);
        SetTimer(nullptr, 0, 10, answer_reports);  // no application calls "initialised"
    } else if (mode == "no-report") {
        refused = std::make_unique<velmora::testing::RefusedWindows>(L"#32770", -1);
    }

    velmora::StartOptions options;
    options.dialogs = &dialogs;
    options.initialised = [] { SetTimer(nullptr, 0, 10, answer_reports); };
    options.started = [](velmora::TVelmora& window) {
        say("WINDOW|" + velmora::testing::window_text(window.native().hwnd));
        if (mode == "start") {
            UpdateWindow(window.Image->native().hwnd);  // the repaint after opening, before the click
            say("OPENED|" + window.OpenDialog->FileName() + "|" + window.OpenDialog->InitialDir() + "|" +
                (window.Image->box().picture() ? "picture" : "empty"));
            SendMessageW(window.S_Button->native().hwnd, BM_CLICK, 0, 0);
            say("SAVED");
            PostMessageW(window.native().hwnd, WM_CLOSE, 0, 0);
            return;
        }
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
    const int code = velmora::velmora_main(program_argc, program_arguments.data(), options);
    say("RETURNED " + std::to_string(code));
    return code;
}
