#pragma once

#include <string>
#include <string_view>

namespace velmora {

// The application's title from the executable's path: the file name without folder and
// extension. "\", ":" and "/" all end a folder part; the name is cut at its last ".".
// So C:\Tools\Velmora.exe gives "Velmora", C:\a\my.tool.exe "my.tool", C:\a\.exe "".
std::string application_title(std::string_view executable_path);

}  // namespace velmora
