/*
 * Builds the main window and checks its settings, focus and visibility, then checks the functions
 * that supply its file types, position, error text, title and icons. The scripted dialogs get no
 * answers here: they are needed only to construct a window. Most of the function checks run a
 * table of inputs and expected results through one loop. The title check relies on the application
 * object that main creates before the tests run.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/convert.h"
#include "core/error.h"
#include "gui/application.h"
#include "gui/application_title.h"
#include "gui/icon_images.h"
#include "tests/gui/neutral/scripted_dialogs.h"

namespace velmora {
namespace {

// Keeps the order of the components, so the comparisons below check order as well as names.
std::vector<std::string> names_of(const auto& components) {
    std::vector<std::string> names;
    for (const auto& c : components)
        names.push_back(c->Name());
    return names;
}

TEST(MainWindow, HasTheDescribedSettings) {
    testing::ScriptedDialogs dialogs;
    TVelmora window(&dialogs);

    EXPECT_EQ(window.Name(), "Velmora");
    EXPECT_EQ(window.Caption(), "Velmora");
    EXPECT_EQ(window.ClientWidth(), 176);
    EXPECT_EQ(window.ClientHeight(), 280);
    EXPECT_EQ(window.designed_position(), (Point{373, 134}));
    EXPECT_TRUE(window.centred_on_show());
    // A tool window with the close box alone: "biMinimize" is dropped for it.
    EXPECT_EQ(window.frame_style(), (FrameStyle{true, false, true, false, false}));
    EXPECT_FALSE(window.Visible());

    EXPECT_EQ(names_of(window.components()),
              (std::vector<std::string>{"Image", "S_Button", "Oe_Button", "ProgressBar", "OpenDialog", "SaveDialog"}));
    // Differs from the creation order above: S_Button comes first, and the image and dialogs are
    // absent. ProgressBar is listed although its TabStop is false.
    EXPECT_EQ(names_of(window.tab_order()), (std::vector<std::string>{"S_Button", "Oe_Button", "ProgressBar"}));

    EXPECT_EQ(window.Image->BoundsRect(), (Bounds{0, 0, 176, 220}));
    EXPECT_EQ(window.ProgressBar->BoundsRect(), (Bounds{0, 224, 176, 19}));
    EXPECT_EQ(window.Oe_Button->BoundsRect(), (Bounds{0, 255, 80, 25}));
    // The right edge meets the client width, 93 + 83 = 176, and the bottom meets its height, 255 +
    // 25 = 280.
    EXPECT_EQ(window.S_Button->BoundsRect(), (Bounds{93, 255, 83, 25}));
    EXPECT_EQ(window.S_Button->Caption(), "Speichern");
    // The two bytes are the UTF-8 form of Ö. The literal is split because a hex escape takes in
    // every hex digit that follows, and f is one.
    EXPECT_EQ(window.Oe_Button->Caption(), "\xC3\x96" "ffnen");
    EXPECT_TRUE(window.S_Button->TabStop());
    EXPECT_TRUE(window.Oe_Button->TabStop());
    EXPECT_FALSE(window.ProgressBar->TabStop());
    EXPECT_FALSE(window.Image->TabStop());
    EXPECT_EQ(window.ProgressBar->Min(), 0);
    EXPECT_EQ(window.ProgressBar->Max(), 100);
    EXPECT_EQ(window.ProgressBar->Position(), 0);
    EXPECT_TRUE(window.Image->Proportional());

    EXPECT_EQ(window.OpenDialog->Title(), "Open existing file");
    EXPECT_EQ(window.OpenDialog->Filter(), "");
    EXPECT_EQ(*window.OpenDialog->kept_setting("left"), PropertyValue(24));
    EXPECT_EQ(*window.OpenDialog->kept_setting("top"), PropertyValue(8));
    EXPECT_EQ(window.SaveDialog->Title(), "Save file as");
    EXPECT_EQ(window.SaveDialog->Filter(), "RGB565|*.rgb565");
    EXPECT_EQ(*window.SaveDialog->kept_setting("left"), PropertyValue(112));
    EXPECT_EQ(*window.SaveDialog->kept_setting("top"), PropertyValue(8));
    EXPECT_EQ(window.OpenDialog->FileName(), "");
    EXPECT_EQ(window.SaveDialog->InitialDir(), "");
    EXPECT_FALSE(window.OpenDialog->ReadOnlyChecked());
}

TEST(MainWindow, ShowingFocusesSpeichernUnlessAControlIsActive) {
    testing::ScriptedDialogs dialogs;
    TVelmora window(&dialogs);
    window.Show();
    EXPECT_TRUE(window.Visible());
    EXPECT_TRUE(window.S_Button->Focused());
    EXPECT_FALSE(window.Oe_Button->Focused());

    // Focus set by hand has to survive hiding, so the second Show must not move it back to
    // S_Button.
    window.Oe_Button->SetFocus();
    window.Hide();
    EXPECT_FALSE(window.Visible());
    window.Show();
    EXPECT_TRUE(window.Oe_Button->Focused());
    EXPECT_FALSE(window.S_Button->Focused());
}

TEST(MainWindow, CloseHidesTheWindow) {
    testing::ScriptedDialogs dialogs;
    TVelmora window(&dialogs);
    window.Show();
    window.Close();
    EXPECT_FALSE(window.Visible());
}

TEST(FileTypes, FilterGivesPairsAndEmptyOffersEveryFile) {
    struct Case {
        std::string filter;
        std::vector<FileType> types;
    };
    // The text is split at each bar and taken in pairs, so a last piece without a partner is
    // dropped: "Lonely" gives no types and the B of "A|*.a|B" disappears. Semicolons stay inside
    // the pattern.
    for (const Case& c : {Case{"", {{"All File Types(*.*)", "*.*"}}}, Case{"RGB565|*.rgb565", {{"RGB565", "*.rgb565"}}},
                          Case{"Pictures|*.png;*.bmp|All|*.*", {{"Pictures", "*.png;*.bmp"}, {"All", "*.*"}}},
                          Case{"Lonely", {}}, Case{"A|*.a|B", {{"A", "*.a"}}}}) {
        testing::ScriptedDialogs dialogs;
        TVelmora window(&dialogs);
        window.SaveDialog->apply({"Filter", c.filter, false});
        EXPECT_EQ(window.SaveDialog->file_types(), c.types) << c.filter;
    }
}

TEST(WindowPlacement, OuterCornerIsCentredByClientSizeOnTheScreensOwnPlace) {
    struct Case {
        Bounds screen;
        Point corner;
    };
    // Each coordinate is the screen's origin plus half the space left by the client size. On the
    // screen at 1920 that is 1920 + (1366 - 176) / 2 = 2515. An odd remainder is cut, (177 - 176)
    // / 2 = 0, and a screen that is too small gives a negative offset, (100 - 176) / 2 = -38.
    for (const Case& c : {Case{{0, 0, 1920, 1080}, {872, 400}}, Case{{0, 0, 1366, 768}, {595, 244}},
                          Case{{0, 0, 1280, 1024}, {552, 372}}, Case{{0, 0, 177, 281}, {0, 0}},
                          Case{{1920, 0, 1366, 768}, {2515, 244}}, Case{{-1280, -1024, 1280, 1024}, {-728, -652}},
                          Case{{0, 0, 100, 200}, {-38, -40}}})
        EXPECT_EQ(TForm::centred_position(c.screen, 176, 280), c.corner)
            << c.screen.Left << "," << c.screen.Top << " " << c.screen.Width << "x" << c.screen.Height;
}

TEST(ErrorReport, TextAddsOneFullStopAndTheTwoLines) {
    const std::string tail = "Press OK to ignore and risk data corruption.\rPress Cancel to kill the program.";
    struct Case {
        const char* message;
        std::string text;
    };
    // Only a final full stop prevents another, so "Stop!" becomes "Stop!." while an empty message
    // gets none.
    for (const Case& c : {Case{"Disk Full", "Disk Full.\r\r" + tail}, Case{"Stream write error.", "Stream write error.\r\r" + tail},
                          Case{"Stop!", "Stop!.\r\r" + tail}, Case{"", "\r\r" + tail},
                          Case{"Unable to open file \"/a b/x.png\"", "Unable to open file \"/a b/x.png\".\r\r" + tail}})
        EXPECT_EQ(error_report_text(c.message), c.text) << c.message;
}

TEST(ErrorReport, MessageOfAnyError) {
    EXPECT_EQ(error_message(std::make_exception_ptr(Error("Disk Full"))), "Disk Full");
    EXPECT_EQ(error_message(std::make_exception_ptr(42)), "Unknown error");
}

TEST(ApplicationTitle, IsTheFileNameWithoutFolderAndExtension) {
    struct Case {
        const char* path;
        const char* title;
    };
    // Backslash, slash and colon all end the folder part, and only the last dot of the remaining
    // name starts the extension. So my.tool.exe gives my.tool, .exe gives nothing, and the dot in
    // x.y is ignored.
    for (const Case& c : {Case{"C:\\Tools\\Velmora.exe", "Velmora"}, Case{"D:\\x.y\\tool", "tool"},
                          Case{"C:\\a\\my.tool.exe", "my.tool"}, Case{"C:\\a\\.exe", ""}, Case{"C:Velmora.exe", "Velmora"},
                          Case{"/usr/bin/velmora", "velmora"}, Case{"/opt/my.pics/velmora", "velmora"},
                          Case{"/x/y/my.tool", "my"}, Case{"./velmora", "velmora"}, Case{"velmora", "velmora"},
                          Case{"", ""}})
        EXPECT_EQ(application_title(c.path), c.title) << c.path;
}

// The expected text is the name of the test executable, so renaming that program means changing it
// here.
TEST(ApplicationTitle, ComesFromArgumentZero) { EXPECT_EQ(Application::instance().title(), "velmora_gui_neutral_tests"); }

// The application icon: six 32-bit images, the 256-pixel one PNG-compressed, all read
// by our own ICO reader.
TEST(ApplicationIcon, HoldsSixImagesOurReaderDecodes) {
    std::ifstream in(VELMORA_SOURCE_DIR "/resources/mainicon.ico", std::ios::binary);
    const std::string ico{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The header takes 6 bytes and each of the six entries 16, so the directory reads below stay
    // inside the string.
    ASSERT_GE(ico.size(), 6u + 6 * 16);
    // Going through unsigned char keeps bytes of 0x80 and above from turning negative.
    auto u8 = [&](std::size_t at) { return unsigned(static_cast<unsigned char>(ico[at])); };
    auto u16 = [&](std::size_t at) { return u8(at) | (u8(at + 1) << 8); };
    auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
    EXPECT_EQ(u16(2), 1u);
    ASSERT_EQ(u16(4), 6u);
    const int sides[] = {256, 128, 64, 48, 32, 16};
    for (std::size_t i = 0; i < 6; ++i) {
        const std::size_t entry = 6 + 16 * i;
        // The side is stored in one byte, so 256 is written as 0.
        EXPECT_EQ(u8(entry) == 0 ? 256 : int(u8(entry)), sides[i]);
        EXPECT_EQ(u16(entry + 6), 32u);
        EXPECT_EQ(ico.compare(u32(entry + 12), 4, "\x89PNG") == 0, sides[i] == 256) << sides[i];
    }

    const std::span<const unsigned char> file(reinterpret_cast<const unsigned char*>(ico.data()), ico.size());
    const std::vector<Image> images = icon_images(file);
    ASSERT_EQ(images.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(images[i].width, sides[i]);
        EXPECT_EQ(images[i].height, sides[i]);
    }
    // The first entry ends at byte 6 + 16 = 22, so 20 bytes cut it short and no image may come
    // out.
    EXPECT_TRUE(icon_images(file.first(20)).empty());
}

}  // namespace
}  // namespace velmora
