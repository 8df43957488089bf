#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "gui/components.h"
#include "gui/window_description.h"

namespace velmora {

struct Point {
    int X = 0;
    int Y = 0;
    bool operator==(const Point&) const = default;
};

// The window's frame, from BorderStyle and BorderIcons.
struct FrameStyle {
    bool tool_window = false;  // "bsToolWindow": short caption, no taskbar entry of its own
    bool sizeable = false;     // "bsSizeable" only
    bool system_menu = false;  // and with it the close box
    bool minimize_box = false;  // only for single and sizeable frames
    bool maximize_box = false;  // only for single and sizeable frames
    bool operator==(const FrameStyle&) const = default;
};

// A window built from a window description registered in the resource list (kind
// "FORMDATA", named by the window's class). The description creates the controls in its
// order, applies their settings, and names each button's click handler in its
// "OnClick" setting; the derived class registers its handlers by name first and binds
// its fields to the controls by name afterwards. The first form created is the main
// form: closing it ends the event loop.
class TForm : public TObject {
public:
    TForm();
    ~TForm() override;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    // The first form created, as long as it exists.
    static TForm* main_form();

    const std::string& Name() const { return name_; }
    const std::string& Caption() const { return caption_; }  // "windowTitle"
    int ClientWidth() const { return client_width_; }
    int ClientHeight() const { return client_height_; }
    FrameStyle frame_style() const { return frame_; }
    bool centred_on_show() const { return centre_on_show_; }  // "poScreenCenter"
    // The client area's place while hidden, as designed ("geometry").
    Point designed_position() const { return designed_; }

    // Every component in creation order, and the controls in tab order.
    const std::vector<std::unique_ptr<TComponent>>& components() const { return components_; }
    const std::vector<TControl*>& tab_order() const { return tab_order_; }
    TComponent* find_component(const std::string& name) const;

    // Shows the window: centred first when the description asks for it, and with the
    // focus on the first tab stop when no control has it.
    void Show();
    void Hide();
    bool Visible() const;
    // A close request, as from the close box: closing the main form ends the event loop.
    void Close();

    // Files dropped onto the window: their full names (UTF-8), in the order the desktop
    // gave them.
    using FilesHandler = std::function<void(const std::vector<std::string>& files)>;
    // Lets the window take files dropped onto it; they go to handler. Without one the
    // window takes no drops.
    void accept_files(FilesHandler handler);
    // Whether a drop would be taken now: there is a handler and no modal dialog or error
    // report is shown.
    bool accepts_files() const;
    // A drop of local files, from the toolkit. The handler runs when the event loop next
    // turns (so the desktop's drag has ended before any report is shown), inside
    // Application::run_handler; a drop of nothing, or one while a modal dialog or the
    // error report is shown, is ignored.
    void files_dropped(std::vector<std::string> files);

    // Where the outer top-left corner goes when a window of that client size is centred
    // on a screen: the screen's origin plus half of what is left, truncated.
    static Point centred_position(const Bounds& screen, int client_width, int client_height);

    struct Native;
    Native& native() const { return *native_; }

protected:
    using Handler = std::function<void(TObject* Sender)>;
    void register_handler(const std::string& name, Handler handler);

    // Builds the window from the description registered under class_name; throws Error.
    void load_description(const std::string& class_name);

    template <class T>
    void bind_field(T*& field, const char* name) {
        field = dynamic_cast<T*>(find_component(name));
        if (!field)
            throw Error(std::string("The window description has no component \"") + name + "\" of the expected kind");
    }

private:
    void apply(const DescribedProperty& property);
    void bind_click(TComponent& component, const std::string& handler_name);

    std::unique_ptr<Native> native_;
    std::map<std::string, Handler> handlers_;
    // Drops waiting to be handled hold it weakly: one left when the form is gone does nothing.
    std::shared_ptr<FilesHandler> files_handler_;
    std::vector<std::unique_ptr<TComponent>> components_;
    std::vector<TControl*> tab_order_;
    std::string name_;
    std::string caption_;
    std::string border_style_ = "bsSizeable";
    std::string border_icons_ = "biSystemMenu|biMinimize|biMaximize";
    FrameStyle frame_;
    Point designed_;
    int client_width_ = 0;
    int client_height_ = 0;
    bool centre_on_show_ = false;
};

}  // namespace velmora
