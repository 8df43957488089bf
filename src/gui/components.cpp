/*
 * Applies window-description settings by passing each one up the class chain: a class handles the
 * names it knows and hands the rest to its base. TComponent::apply ends the chain, refusing
 * unknown standard settings and keeping the others for kept_setting. Values that a class uses
 * itself go through value_of, so a wrong type throws an Error naming the component and the
 * setting.
 */
#include "gui/components.h"

#include <algorithm>

#include "core/error.h"
#include "gui/form.h"

namespace velmora {
namespace {

[[noreturn]] void refuse(const std::string& what) { throw Error("Window description: " + what); }

// The property's value as a T, or an error naming the component and the setting.
template <class T>
const T& value_of(const DescribedProperty& property, const std::string& component) {
    // get_if matches the held alternative exactly: an int is not accepted where a bool is asked
    // for.
    const T* value = std::get_if<T>(&property.value);
    if (!value)
        refuse("invalid value for \"" + property.name + "\" of \"" + component + "\"");
    return *value;
}

}  // namespace

TComponent::TComponent(TForm& owner, std::string name) : owner_(owner), name_(std::move(name)) {}

void TComponent::apply(const DescribedProperty& property) {
    if (property.standard)
        refuse("\"" + name_ + "\" has no property \"" + property.name + "\"");
    // A setting given twice keeps its last value.
    kept_[property.name] = property.value;
}

const PropertyValue* TComponent::kept_setting(const std::string& name) const {
    auto found = kept_.find(name);
    return found == kept_.end() ? nullptr : &found->second;
}

void TControl::apply(const DescribedProperty& property) {
    if (property.name == "geometry")
        SetBounds(value_of<Bounds>(property, Name()));
    else
        TComponent::apply(property);
}

void TButton::apply(const DescribedProperty& property) {
    if (property.name == "text") {
        SetCaption(value_of<std::string>(property, Name()));
    } else if (property.name == "OnClick") {
        // The handler's name, bound by the window once every component exists.
        value_of<std::string>(property, Name());
        DescribedProperty kept = property;
        // TComponent::apply refuses whatever is marked standard, so a copy with the mark cleared
        // goes up and the handler's name ends in kept_.
        kept.standard = false;
        TControl::apply(kept);
    } else {
        TControl::apply(property);
    }
}

void TButton::Click() {
    if (OnClick)
        OnClick(this);
}

void TProgressBar::apply(const DescribedProperty& property) {
    if (property.name == "minimum") {
        min_ = value_of<int>(property, Name());
    } else if (property.name == "maximum") {
        max_ = value_of<int>(property, Name());
    } else if (property.name == "value") {
        position_ = value_of<int>(property, Name());
    } else if (property.name == "orientation") {
        if (value_of<std::string>(property, Name()) != "Horizontal")
            refuse("\"" + Name() + "\" can only be horizontal");
    } else if (property.name == "textVisible") {
        if (value_of<bool>(property, Name()))
            refuse("\"" + Name() + "\" shows no text");
    } else {
        TControl::apply(property);
        return;
    }
    // Checked after each range setting, so their order counts: with the initial 0..100, a minimum
    // of 200 is refused unless a larger maximum came first.
    if (min_ > max_)
        refuse("\"" + Name() + "\" has a minimum above its maximum");
    // Clamps to the range known so far: a value of 150 before a maximum of 200 is stored as 100
    // and stays 100.
    position_ = std::clamp(position_, min_, max_);
}

void TImage::apply(const DescribedProperty& property) {
    if (property.name == "Proportional") {
        if (!value_of<bool>(property, Name()))
            throw Error("The image box only shows pictures proportionally");
    } else {
        TControl::apply(property);
    }
}

}  // namespace velmora
