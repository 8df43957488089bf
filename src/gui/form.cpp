/*
 * Builds a window from its registered description, then shows it, closes it and passes dropped
 * files on. load_description drives the build: form settings go through apply, components are
 * created and given theirs, tab stops and click handlers are resolved by name, and the finished
 * form goes to the toolkit. Click handlers must be registered before that call, because bind_click
 * looks them up during it. Bad input throws an Error partway, so a form whose load threw may hold
 * only some of its components.
 */
#include "gui/form.h"

#include <set>

#include "gui/application.h"
#include "gui/file_dialogs.h"
#include "gui/resource_list.h"
#include "gui/toolkit.h"

namespace velmora {
namespace {

[[noreturn]] void refuse(const std::string& what) { throw Error("Window description: " + what); }

// The component kinds a description may name.
std::unique_ptr<TComponent> create_component(const std::string& kind, TForm& form, const std::string& name) {
    if (kind == "TButton")
        return std::make_unique<TButton>(form, name);
    if (kind == "TProgressBar")
        return std::make_unique<TProgressBar>(form, name);
    if (kind == "TImage")
        return std::make_unique<TImage>(form, name);
    if (kind == "TOpenDialog")
        return std::make_unique<TOpenDialog>(form, name);
    if (kind == "TSaveDialog")
        return std::make_unique<TSaveDialog>(form, name);
    refuse("unknown component kind \"" + kind + "\"");
}

// Empty parts are dropped: "a||b" gives "a" and "b", and an empty text gives no parts at all.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // start may equal the size, as after a trailing separator; the last pass sets it to size + 1,
    // which ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The frame BorderStyle and BorderIcons give. Tool windows and dialogs are fixed in
// size and have no minimise or maximise box; a single frame is fixed and may have a
// minimise box; only a sizeable frame may have both boxes. The boxes need the system menu.
FrameStyle frame_for(const std::string& border_style, const std::string& border_icons) {
    FrameStyle frame;
    bool frame_with_boxes = false;
    if (border_style == "bsToolWindow") {
        frame.tool_window = true;
    } else if (border_style == "bsDialog") {
    } else if (border_style == "bsSingle") {
        frame_with_boxes = true;
    } else if (border_style == "bsSizeable") {
        frame.sizeable = true;
        frame_with_boxes = true;
    } else {
        refuse("unknown BorderStyle \"" + border_style + "\"");
    }
    std::set<std::string> icons;
    for (const std::string& icon : split(border_icons, '|')) {
        if (icon != "biSystemMenu" && icon != "biMinimize" && icon != "biMaximize")
            refuse("unknown BorderIcons value \"" + icon + "\"");
        icons.insert(icon);
    }
    // For example, "bsSingle" with all three icons gives the system menu and a minimise box but no
    // maximise box, because sizeable is false.
    if (icons.count("biSystemMenu")) {
        frame.system_menu = true;
        frame.minimize_box = frame_with_boxes && icons.count("biMinimize");
        frame.maximize_box = frame_with_boxes && frame.sizeable && icons.count("biMaximize");
    }
    return frame;
}

}  // namespace

// Gives a pointer to a component the form still owns, or null. Names are unique because
// load_description refuses a second component of the same name.
TComponent* TForm::find_component(const std::string& name) const {
    for (const auto& component : components_)
        if (component->Name() == name)
            return component.get();
    return nullptr;
}

// A second registration under a name replaces the first, but buttons already bound keep the copy
// they were given.
void TForm::register_handler(const std::string& name, Handler handler) { handlers_[name] = std::move(handler); }

void TForm::load_description(const std::string& class_name) {
    const Resource* resource = find_resource(class_name, "FORMDATA");
    if (!resource)
        refuse("none registered for \"" + class_name + "\"");
    const WindowDescription description = read_window_description(resource->data);
    if (description.class_name != class_name)
        refuse("not the description of \"" + class_name + "\"");

    // Set before any setting is applied, because the refusals below quote it.
    name_ = description.name;
    // Held back until all settings are read: its size is only a fallback for the client size,
    // whatever order they come in.
    Bounds designed;
    for (const DescribedProperty& property : description.properties) {
        if (property.name == "geometry") {
            const Bounds* bounds = std::get_if<Bounds>(&property.value);
            if (!bounds)
                refuse("invalid value for \"geometry\" of \"" + name_ + "\"");
            designed = *bounds;
        } else {
            apply(property);
        }
    }

    for (const DescribedComponent& described : description.components) {
        if (find_component(described.name))
            refuse("two components are named \"" + described.name + "\"");
        // The component joins the list before its settings are applied, so the form already owns
        // it if one of them throws.
        components_.push_back(create_component(described.kind, *this, described.name));
        for (const DescribedProperty& property : described.properties) {
            if (property.name == "geometry" && !dynamic_cast<TControl*>(components_.back().get()))
                refuse("\"" + described.name + "\" is not visible and has no geometry");
            components_.back()->apply(property);
        }
    }

    // Resolved once all components exist, so the order may name any of them. An unknown name gives
    // null, which the cast passes on, so it is refused just like a component that is no control.
    for (const std::string& name : description.tab_order) {
        auto* control = dynamic_cast<TControl*>(find_component(name));
        if (!control)
            refuse("tab stop \"" + name + "\" is no control");
        tab_order_.push_back(control);
    }

    for (const auto& component : components_)
        if (const PropertyValue* handler = component->kept_setting("OnClick")) {
            const std::string* handler_name = std::get_if<std::string>(handler);
            if (!handler_name)
                refuse("invalid value for \"OnClick\" of \"" + component->Name() + "\"");
            bind_click(*component, *handler_name);
        }

    // Worked out only now because BorderStyle and BorderIcons may come in either order, or be left
    // at their defaults.
    frame_ = frame_for(border_style_, border_icons_);
    designed_ = {designed.Left, designed.Top};
    // A positive ClientWidth wins over the geometry: with ClientWidth 0 and a geometry 640 wide,
    // the client width becomes 640.
    if (client_width_ <= 0)
        client_width_ = designed.Width;
    if (client_height_ <= 0)
        client_height_ = designed.Height;
    toolkit::form_described(*this);
}

void TForm::apply(const DescribedProperty& property) {
    auto text = [&]() -> const std::string& {
        const std::string* value = std::get_if<std::string>(&property.value);
        if (!value)
            refuse("invalid value for \"" + property.name + "\" of \"" + name_ + "\"");
        return *value;
    };
    auto number = [&] {
        const int* value = std::get_if<int>(&property.value);
        if (!value)
            refuse("invalid value for \"" + property.name + "\" of \"" + name_ + "\"");
        return *value;
    };
    if (property.name == "windowTitle") {
        caption_ = text();
    } else if (property.name == "ClientWidth") {
        client_width_ = number();
    } else if (property.name == "ClientHeight") {
        client_height_ = number();
    } else if (property.name == "BorderStyle") {
        border_style_ = text();
    } else if (property.name == "BorderIcons") {
        border_icons_ = text();
    } else if (property.name == "Position") {
        if (text() == "poScreenCenter")
            centre_on_show_ = true;
        else if (text() == "poDesigned")
            centre_on_show_ = false;
        else
            refuse("unknown Position \"" + text() + "\"");
    } else if (property.standard) {
        refuse("\"" + name_ + "\" has no property \"" + property.name + "\"");
    }
    // Other non-standard settings (VertScrollBar.Visible) need nothing at run time.
}

void TForm::bind_click(TComponent& component, const std::string& handler_name) {
    auto* button = dynamic_cast<TButton*>(&component);
    if (!button)
        refuse("\"" + component.Name() + "\" cannot be clicked");
    const auto handler = handlers_.find(handler_name);
    if (handler == handlers_.end())
        refuse("no handler \"" + handler_name + "\" for \"" + component.Name() + "\"");
    button->OnClick = handler->second;
}

void TForm::accept_files(FilesHandler handler) {
    // A new handler object each time: drops posted for an earlier handler hold that one weakly and
    // lapse once it is replaced.
    files_handler_ = std::make_shared<FilesHandler>(std::move(handler));
    toolkit::accept_files(*this);
}

bool TForm::accepts_files() const { return files_handler_ && !ModalScope::active(); }

void TForm::files_dropped(std::vector<std::string> files) {
    if (files.empty() || !accepts_files())
        return;
    // A modal loop (a file dialog's, the report's) also runs posted work: checked again.
    Application::instance().post([handler = std::weak_ptr<FilesHandler>(files_handler_), files = std::move(files)] {
        // The locked pointer keeps the handler alive for the whole call, even if the form goes
        // away during it.
        if (const std::shared_ptr<FilesHandler> alive = handler.lock(); alive && !ModalScope::active())
            (*alive)(files);
    });
}

// On a screen 1920 wide with origin 0, a width of 801 gives 1119 / 2 = 559. A window larger than
// the screen gets a negative offset and sticks out on both sides.
Point TForm::centred_position(const Bounds& screen, int client_width, int client_height) {
    return {screen.Left + (screen.Width - client_width) / 2, screen.Top + (screen.Height - client_height) / 2};
}

void TForm::Show() {
    if (Visible())
        return;
    if (centre_on_show_)
        toolkit::move_form(*this, centred_position(toolkit::primary_screen(), client_width_, client_height_));
    // Focus is placed only when no control holds it, so a focus set before the window is shown is
    // kept.
    bool has_active_control = false;
    for (const auto& component : components_)
        if (auto* control = dynamic_cast<TControl*>(component.get()); control && control->Focused())
            has_active_control = true;
    if (!has_active_control)
        for (TControl* control : tab_order_)
            if (control->TabStop()) {
                control->SetFocus();
                break;
            }
    toolkit::show_form(*this);
}

// Only hides the window; the object and its components stay, so it can be shown again.
void TForm::Close() {
    Hide();
    if (main_form() == this)
        Application::instance().terminate();
}

}  // namespace velmora
