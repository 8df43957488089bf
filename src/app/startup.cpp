#include "app/startup.h"

#include <memory>
#include <span>

#include "app/convert.h"
#include "gui/application.h"
#include "gui/resource_list.h"

namespace velmora {

namespace embedded {
extern const std::span<const unsigned char> main_icon;
}

int velmora_main(int argc, char** argv, const StartOptions& options) {
    register_resource("MAINICON", "ICO", embedded::main_icon);

    Application app(argc, argv);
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

    if (options.started)
        app.post([&] { options.started(*window); });
    return app.run(*window);
}

}  // namespace velmora
