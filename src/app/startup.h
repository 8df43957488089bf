#pragma once

#include <functional>

namespace velmora {

class FileDialogBackend;
class TVelmora;

struct StartOptions {
    // What shows the file dialogs; the system's file dialogs unless given.
    FileDialogBackend* dialogs = nullptr;
    // Runs once the application is initialised, before the main window is created.
    std::function<void()> initialised;
    // Runs once the event loop has started, with the main window shown.
    std::function<void(TVelmora&)> started;
};

// The whole program: registers the icon, initialises the application, creates the main
// window, opens the picture the arguments name once the window is shown (or reports an
// unknown option) and runs until the window is closed. Returns the exit code: 0 after a
// close, 217 after OK in the report of an error while the application or the main window
// was being built;
// with --help or --version prints the text and returns 0 without starting the toolkit.
// argv[0] is the program's name; every argument is UTF-8.
int velmora_main(int argc, char** argv, const StartOptions& options = {});

}  // namespace velmora
