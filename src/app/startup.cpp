#include "app/startup.h"

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/convert.h"
#include "app/start_arguments.h"
#include "core/error.h"
#include "gui/application.h"
#include "gui/resource_list.h"

namespace velmora {

namespace embedded {
extern const std::span<const unsigned char> main_icon;
}

namespace {

std::vector<std::string> arguments_after_name(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        if (argv[i])
            arguments.emplace_back(argv[i]);
    return arguments;
}

}  // namespace

int velmora_main(int argc, char** argv, const StartOptions& options) {
    // Help and the version need no display: answered before the toolkit starts.
    const StartArguments asked = read_start_arguments(arguments_after_name(argc, argv));
    if (asked.action != StartArguments::Action::Run) {
        const std::string text =
            asked.action == StartArguments::Action::Help ? start_help_text() : start_version_text();
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    register_resource("MAINICON", "ICO", embedded::main_icon);

    std::unique_ptr<Application> application;
    try {
        application = std::make_unique<Application>(argc, argv);
    } catch (...) {
        // Without the application (on Windows, its hidden window) there is nothing to go
        // on with: reported as a window that cannot be built is.
        if (!show_start_error_report(error_message(std::current_exception()), argc > 0 ? argv[0] : nullptr))
            Application::end_now(0);
        return 217;
    }
    Application& app = *application;
    // The toolkit has taken its own options (Qt's -style, -platform...) out of argv.
    const StartArguments start = read_start_arguments(arguments_after_name(argc, argv));
    app.load_icon();
    if (options.initialised)
        options.initialised();

    std::unique_ptr<TVelmora> window;
    try {
        window = std::make_unique<TVelmora>(options.dialogs);
    } catch (...) {
        // No window to go on with: the program ends whatever the answer.
        if (!app.show_error_report(error_message(std::current_exception())))
            Application::end_now(0);
        return 217;
    }

    // Once the window is shown, so that a report of the picture's failure has its owner;
    // the start-up hook runs after that report has been answered.
    app.post([&] {
        app.run_handler([&] {
            if (start.picture)
                window->open_picture(*start.picture);
            else if (!start.problem.empty())
                throw Error(start.problem);
        });
        if (options.started)
            options.started(*window);
    });
    return app.run(*window);
}

}  // namespace velmora
