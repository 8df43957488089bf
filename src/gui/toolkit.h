#pragma once

#include <string>
#include <vector>

#include "core/image.h"
#include "gui/window_description.h"

namespace velmora {
class TForm;
struct Point;
}  // namespace velmora

// What each toolkit (Qt on Linux, Win32 on Windows) provides beside the native parts of
// the components: the toolkit-neutral code of src/gui calls these.
//
// The members that make, change or release a native part are each toolkit's too (they
// need its complete Native): the constructors and destructors of TControl, TButton,
// TProgressBar, TImage, TForm and Application; TControl::SetBounds, Focused, SetFocus;
// TButton::SetCaption; TProgressBar::SetPosition; TForm::main_form, Hide, Visible;
// Application::instance, run, terminate, post; and system_file_dialogs(). Everything
// else is defined once, by the neutral files. A native click calls TButton::Click
// inside Application::run_handler; the close box calls TForm::Close.
namespace velmora::toolkit {

// The path of the running executable as the system knows it, from which the application
// takes its title: on Windows the module's own file (so "velmora" typed in a console still
// gives "Velmora" for Velmora.exe); elsewhere argument0, the program's argv[0].
std::string executable_path(const char* argument0);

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

// Gives the form's native window, and its controls' native parts, what the description
// set: caption, frame style, client size at the designed position, tab order, the
// progress bars' range and position. Called once, when the description has been read.
void form_described(TForm& form);

// Moves the form's hidden window so that its outer top-left corner is at corner.
void move_form(TForm& form, Point corner);

// Lets the form's window take files dropped from the desktop: each drop of local files
// goes to TForm::files_dropped.
void accept_files(TForm& form);

// Makes the form's window visible (TForm::Show has placed it and chosen the focus).
void show_form(TForm& form);

}  // namespace velmora::toolkit
