#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/image_box.h"
#include "gui/window_description.h"

namespace velmora {

class TForm;

// The root of everything a click handler can be sent.
class TObject {
public:
    virtual ~TObject() = default;
};

// A part of a window, owned by it and found by name: a control or a non-visual
// component such as a file dialog.
class TComponent : public TObject {
public:
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const std::string& Name() const { return name_; }
    TForm& Owner() const { return owner_; }

    // Applies one setting of the window description. A standard setting the component
    // does not know, or a value of the wrong type, throws Error; a non-standard one is
    // kept as it was read (designer positions, the click handler's name).
    virtual void apply(const DescribedProperty& property);
    // A kept non-standard setting, or nullptr.
    const PropertyValue* kept_setting(const std::string& name) const;

protected:
    TComponent(TForm& owner, std::string name);

private:
    TForm& owner_;
    std::string name_;
    std::map<std::string, PropertyValue> kept_;
};

// A visible control on the window's client area. Each toolkit keeps its own native
// part (a QWidget, an HWND) in Native, which only that toolkit's files define.
class TControl : public TComponent {
public:
    ~TControl() override;

    // The place relative to the window's client area ("geometry" in the description).
    Bounds BoundsRect() const { return bounds_; }
    void SetBounds(const Bounds& bounds);

    // Whether Tab stops at the control.
    bool TabStop() const { return tab_stop_; }
    bool Focused() const;
    void SetFocus();

    void apply(const DescribedProperty& property) override;

    struct Native;
    Native& native() const { return *native_; }

protected:
    TControl(TForm& owner, std::string name, bool tab_stop, std::unique_ptr<Native> native);

private:
    Bounds bounds_;
    bool tab_stop_;
    std::unique_ptr<Native> native_;
};

// A push button: a tab stop, neither the default nor the cancel button.
class TButton : public TControl {
public:
    TButton(TForm& owner, std::string name);

    const std::string& Caption() const { return caption_; }  // "text" in the description
    void SetCaption(const std::string& caption);

    // Runs on a click, with the button as the sender.
    std::function<void(TObject* Sender)> OnClick;
    // What a click does: runs OnClick. The toolkit calls it for a real click, inside
    // Application::run_handler, so that an error that leaves it gets the error report.
    void Click();

    void apply(const DescribedProperty& property) override;

private:
    std::string caption_;
};

// A horizontal progress bar without text; no tab stop.
class TProgressBar : public TControl {
public:
    TProgressBar(TForm& owner, std::string name);

    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }
    // Stores the position clamped to Min..Max and hands it to the native bar, which
    // redraws at once without handling any other event; the current value again does
    // nothing.
    void SetPosition(int position);

    void apply(const DescribedProperty& property) override;

private:
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
};

// The preview box: shows the image box's framebuffer, painting it first when the
// picture changed since the last paint. It takes no focus.
class TImage : public TControl {
public:
    TImage(TForm& owner, std::string name);

    ImageBox& box() { return box_; }
    // Pictures larger than the box are shrunk to fit, keeping their aspect ratio; the
    // box shows pictures no other way, so False is refused.
    bool Proportional() const { return true; }

    void apply(const DescribedProperty& property) override;

private:
    ImageBox box_;
};

}  // namespace velmora
