#pragma once

// The error report's controls beside "&OK" (IDOK) and "Cancel" (IDCANCEL), for whoever
// looks at a shown report.
namespace velmora::win32 {
inline constexpr int kReportIconId = 1001;
inline constexpr int kReportTextId = 1002;
}  // namespace velmora::win32

namespace velmora::win32 {
// The exit code when neither the report nor a plain message box can be shown: the one a
// failed start ends with, since the program cannot go on without telling its error.
inline constexpr int kUnshownReportExitCode = 217;
}  // namespace velmora::win32
