#pragma once

// The error report's controls beside "&OK" (IDOK) and "Cancel" (IDCANCEL), for whoever
// looks at a shown report.
namespace velmora::win32 {
inline constexpr int kReportIconId = 1001;
inline constexpr int kReportTextId = 1002;
}  // namespace velmora::win32
