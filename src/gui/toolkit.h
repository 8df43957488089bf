#pragma once

#include <string>
#include <vector>

#include "core/image.h"
#include "gui/window_description.h"

// What each toolkit (Qt on Linux, Win32 on Windows) provides beside the native parts of
// the components: the toolkit-neutral code of src/gui calls these.
namespace velmora::toolkit {

// The primary screen's rectangle, its origin included.
Bounds primary_screen();

// Shows the modal error report: the error image left of the text (carriage returns
// break its lines), "&OK" (the default) and "Cancel" in that order, captioned with
// caption ("Error" when empty), centred on the screen. True after OK; Cancel, Escape
// and the close box answer false.
bool show_error_report(const std::string& text, const std::string& caption);

// Gives the application (its taskbar entry and its windows) the icon made of these
// images; each toolkit picks the sizes it needs.
void set_application_icon(const std::vector<Image>& images);

}  // namespace velmora::toolkit
