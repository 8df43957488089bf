// Velmora.exe's own resources: the icon group "MAINICON" with its six images, the
// manifest asking for common controls 6, and the version information.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/win32/native.h"

namespace {

// Opens the built executable as a data file, so that none of its code runs, and checks the raw
// bytes of its resources. The helper copies a resource into a string, which stays valid after the
// module is freed; a resource that is not found gives an empty string. The version block is read
// separately, by path, through the version API.
std::string resource_text(HMODULE module, const wchar_t* name, const wchar_t* type) {
    HRSRC found = FindResourceW(module, name, type);
    if (!found)
        return {};
    const auto* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
    return std::string(data, SizeofResource(module, found));
}

TEST(Win32Resources, VelmoraExeCarriesItsIconGroupManifestAndVersion) {
    const std::wstring exe = velmora::win32::widen(VELMORA_EXE);
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);

    const std::string icon_group = resource_text(module, L"MAINICON", MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_GE(icon_group.size(), 6u);
    // The count is stored low byte first at offset 4, so the bytes 06 00 give 6 | (0 << 8) = 6.
    EXPECT_EQ(icon_group[4] | (icon_group[5] << 8), 6);  // the directory's image count

    const std::string manifest = resource_text(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(manifest.find("level=\"asInvoker\" uiAccess=\"false\""), std::string::npos);
    EXPECT_EQ(manifest.find("dpiAware"), std::string::npos);
    FreeLibrary(module);

    DWORD ignored = 0;
    std::vector<char> version(GetFileVersionInfoSizeW(exe.c_str(), &ignored));
    ASSERT_FALSE(version.empty());
    ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, DWORD(version.size()), version.data()));
    // VerQueryValueW hands out pointers into the version buffer, so nothing is freed here and the
    // vector must outlive them.
    wchar_t* product = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(version.data(), L"\\StringFileInfo\\040904B0\\ProductName",
                               reinterpret_cast<void**>(&product), &length));
    EXPECT_EQ(std::wstring(product), L"Velmora");
    VS_FIXEDFILEINFO* fixed = nullptr;
    ASSERT_TRUE(VerQueryValueW(version.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // The high word is the major version and the low word the minor one.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);  // 1.0
    EXPECT_EQ(fixed->dwFileType, DWORD(VFT_APP));
}

}  // namespace
