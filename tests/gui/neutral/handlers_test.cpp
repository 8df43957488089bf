/*
 * Runs the main window's open and save handlers against scripted file dialogs and checks what was
 * asked, which files reach the disk and which picture the window holds afterwards. Answers are
 * queued before the handlers run, because a dialog use takes the next one in order. What a dialog
 * remembers shows up in the request of its next use, so some tests click again with a cancel just
 * to read it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/convert.h"
#include "app/start_arguments.h"
#include "core/error.h"
#include "tests/gui/neutral/scripted_dialogs.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

// Binary mode keeps the byte count exact for the frame size checks. A file that cannot be opened
// gives an empty string, so a missing frame shows up as size 0.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Catches only Error, so an exception of another type still fails the test. When nothing is
// thrown, the text returned matches no expected message.
std::string thrown_message(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

// Each test gets a fresh folder, script and window, so dialog memory does not leak between tests.
// The current directory belongs to the whole process and is not reset here, so tests compare it or
// restore it themselves.
class Handlers : public ::testing::Test {
protected:
    testing::TempDir folder;
    testing::ScriptedDialogs dialogs;
    // Declared after the dialogs whose address it takes, so the script is built before the window
    // and destroyed after it.
    TVelmora window{&dialogs};

    std::string path(const std::string& name) const { return folder / name; }
    // The folder as the dialogs record it: with its final separator.
    std::string folder_with_separator() const {
        return folder.path().string() + char(std::filesystem::path::preferred_separator);
    }
};

TEST_F(Handlers, OpenDialogKeepsNameFolderAndReadOnlyBoxAndRestoresTheCurrentDirectory) {
    const auto before = std::filesystem::current_path();
    folder.write("empty.png", "");
    // OK with the box ticked, then two cancels. A request is recorded before its answer is taken,
    // so the second use shows the state after the OK and the third the state after the first
    // cancel.
    dialogs.answer(path("empty.png"), true);
    dialogs.answer(std::nullopt);
    dialogs.answer(std::nullopt);

    for (int use = 0; use < 3; ++use)
        window.Oe_ButtonClick(window.Oe_Button);

    ASSERT_EQ(dialogs.uses().size(), 3u);
    const auto& first = dialogs.uses()[0].request;
    EXPECT_FALSE(first.save);
    EXPECT_EQ(first.title, "Open existing file");
    EXPECT_EQ(first.file_types, (std::vector<FileType>{{"All File Types(*.*)", "*.*"}}));
    EXPECT_EQ(first.file_name, "");
    EXPECT_EQ(first.initial_dir, "");
    EXPECT_FALSE(first.read_only_checked);
    EXPECT_EQ(dialogs.uses()[0].current_directory, before);
    // After OK: the chosen name, in its folder, the box as it was left; the folder is
    // current while the dialog is shown.
    const auto& second = dialogs.uses()[1];
    EXPECT_EQ(second.request.file_name, path("empty.png"));
    EXPECT_EQ(second.request.initial_dir, folder_with_separator());
    EXPECT_TRUE(second.request.read_only_checked);
    EXPECT_TRUE(std::filesystem::equivalent(second.current_directory, folder.path()));
    // After Cancel: no name, the same folder, the box unchanged.
    const auto& third = dialogs.uses()[2].request;
    EXPECT_EQ(third.file_name, "");
    EXPECT_EQ(third.initial_dir, folder_with_separator());
    EXPECT_TRUE(third.read_only_checked);
    EXPECT_EQ(window.OpenDialog->FileName(), "");
    EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST_F(Handlers, AFolderThatIsGoneLeavesTheCurrentDirectoryAlone) {
    const auto before = std::filesystem::current_path();
    folder.write("empty.png", "");
    std::filesystem::create_directory(folder.path() / "sub");
    dialogs.answer((folder.path() / "sub" / "x.png").string());
    dialogs.answer(std::nullopt);
    EXPECT_THROW(window.Oe_ButtonClick(window.Oe_Button), Error);  // no such file
    // The first click made sub the remembered folder, so it may vanish only now. The removal needs
    // an empty folder, which holds because x.png was never created.
    std::filesystem::remove(folder.path() / "sub");
    window.Oe_ButtonClick(window.Oe_Button);
    ASSERT_EQ(dialogs.uses().size(), 2u);
    EXPECT_EQ(dialogs.uses()[1].current_directory, before);
    EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST_F(Handlers, OpeningStoresTheNewPictureAndFailuresKeepTheOldOne) {
    // Zero bytes are enough: the file is expected to open and count as a PNG, so the extension
    // decides the kind.
    folder.write("empty.png", "");
    folder.write("notes.txt", "hello");
    dialogs.answer(path("empty.png"));
    window.Oe_ButtonClick(window.Oe_Button);
    ASSERT_TRUE(window.Image->box().picture().has_value());
    EXPECT_EQ(window.Image->box().picture()->kind, Kind::PortableNetworkGraphic);

    struct Case {
        std::string name;
        std::string message;
    };
    const std::string folder_name = folder.path().string();
    // The missing file has an unknown extension too, yet its message is about opening, so that
    // failure comes first. notes.txt does open and is refused for its extension; an existing
    // folder counts as a file that cannot be opened.
    for (const Case& c : {Case{path("missing.xyz"), "Unable to open file \"" + path("missing.xyz") + "\""},
                          Case{path("notes.txt"), "Unknown picture extension"},
                          Case{folder_name, "Unable to open file \"" + folder_name + "\""}}) {
        dialogs.answer(c.name);
        EXPECT_EQ(thrown_message([&] { window.Oe_ButtonClick(window.Oe_Button); }), c.message);
        ASSERT_TRUE(window.Image->box().picture().has_value());
        EXPECT_EQ(window.Image->box().picture()->kind, Kind::PortableNetworkGraphic);
    }
}

TEST_F(Handlers, SaveDialogAsksWithItsSettingsAndAppendsTheSuffix) {
    // The first answer becomes frame.rgb565; the second already has the suffix and still gets
    // another. The third use is cancelled, and the fourth is there so that its request shows what
    // the cancel left behind.
    dialogs.answer(path("frame"));
    dialogs.answer(path("frame.rgb565"));
    dialogs.answer(std::nullopt);
    dialogs.answer(std::nullopt);
    for (int use = 0; use < 4; ++use)
        window.S_ButtonClick(window.S_Button);

    ASSERT_EQ(dialogs.uses().size(), 4u);
    EXPECT_TRUE(dialogs.uses()[0].request.save);
    EXPECT_EQ(dialogs.uses()[0].request.title, "Save file as");
    EXPECT_EQ(dialogs.uses()[0].request.file_types, (std::vector<FileType>{{"RGB565", "*.rgb565"}}));
    EXPECT_EQ(dialogs.uses()[1].request.file_name, path("frame"));  // without the suffix
    EXPECT_EQ(dialogs.uses()[1].request.initial_dir, folder_with_separator());
    EXPECT_EQ(dialogs.uses()[3].request.file_name, "");
    EXPECT_EQ(dialogs.uses()[3].request.initial_dir, folder_with_separator());

    // A frame has 240 by 220 pixels of two bytes each: 240 * 220 * 2 = 105600.
    EXPECT_EQ(read_file(path("frame.rgb565")).size(), 105600u);
    EXPECT_EQ(read_file(path("frame.rgb565.rgb565")).size(), 105600u);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"frame.rgb565", "frame.rgb565.rgb565"}));
}

TEST_F(Handlers, ExportBeforeAnyPictureWritesAndKeepsTheBlankPicture) {
    dialogs.answer(path("a"));
    dialogs.answer(path("b"));
    window.S_ButtonClick(window.S_Button);

    const std::string frame = read_file(path("a.rgb565"));
    ASSERT_EQ(frame.size(), 105600u);
    for (int y = 0; y < 220; ++y)
        for (int x = 0; x < 240; ++x) {
            // The blank picture fills columns 0 to 175 with zero bytes, and the rest of each row
            // is 0xFF. In row 0 the change falls at byte 2 * 176 = 352; row 1 starts at byte 480.
            const char expected = x < 176 ? '\x00' : '\xFF';
            ASSERT_EQ(frame[std::size_t(2 * (240 * y + x))], expected) << x << "," << y;
            ASSERT_EQ(frame[std::size_t(2 * (240 * y + x) + 1)], expected) << x << "," << y;
        }
    // The export leaves the blank picture in the box, so the second save exports a stored picture
    // and must give the same bytes.
    ASSERT_TRUE(window.Image->box().picture().has_value());
    EXPECT_TRUE(window.Image->box().picture()->is_bitmap());
    EXPECT_EQ(window.Image->box().picture()->width(), 176);
    EXPECT_EQ(window.Image->box().picture()->height(), 220);

    window.S_ButtonClick(window.S_Button);
    EXPECT_EQ(read_file(path("b.rgb565")), frame);
}

TEST_F(Handlers, ProgressBarEndsAtMaxAndFailuresOrCancelLeaveIt) {
    dialogs.answer(path("first"));
    window.S_ButtonClick(window.S_Button);
    EXPECT_EQ(window.ProgressBar->Position(), 100);

    // Creating the file fails because its folder does not exist, and the message names the file
    // with the suffix already added.
    dialogs.answer(path("no-such-folder/frame"));
    EXPECT_EQ(thrown_message([&] { window.S_ButtonClick(window.S_Button); }),
              "Unable to create file \"" + path("no-such-folder/frame") + ".rgb565\"");
    dialogs.answer(std::nullopt);
    window.S_ButtonClick(window.S_Button);
    EXPECT_EQ(window.ProgressBar->Position(), 100);
}

// A picture named at start or dropped opens as if chosen in the open dialog: the dialog
// records its full name (a relative one taken in the current folder) and its folder,
// and a failure gives Öffnen's message and keeps the box's picture.
TEST_F(Handlers, OpeningANamedPictureIsOeffnenAfterTheDialog) {
    folder.write("empty.png", "");
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    // Restores the current directory even when an ASSERT leaves the test early, and does so before
    // the fixture's members are destroyed.
    struct Restore {
        std::filesystem::path folder;
        ~Restore() { std::filesystem::current_path(folder); }
    } restore{before};

    window.open_picture("empty.png");
    ASSERT_TRUE(window.Image->box().picture().has_value());
    EXPECT_EQ(window.Image->box().picture()->kind, Kind::PortableNetworkGraphic);
    EXPECT_TRUE(std::filesystem::path(window.OpenDialog->FileName()).is_absolute());
    EXPECT_TRUE(std::filesystem::equivalent(window.OpenDialog->FileName(), path("empty.png")));
    EXPECT_EQ(window.OpenDialog->InitialDir() + "empty.png", window.OpenDialog->FileName());
    window.open_picture(path("empty.png"));
    EXPECT_EQ(window.OpenDialog->FileName(), path("empty.png"));
    EXPECT_EQ(window.OpenDialog->InitialDir(), folder_with_separator());

    dialogs.answer(std::nullopt);
    window.Oe_ButtonClick(window.Oe_Button);
    EXPECT_EQ(dialogs.uses().back().request.file_name, path("empty.png"));
    EXPECT_EQ(dialogs.uses().back().request.initial_dir, folder_with_separator());

    // The cancel above cleared the dialog's name, so it is set again before the open that fails.
    window.open_picture(path("empty.png"));
    EXPECT_EQ(thrown_message([&] { window.open_picture("missing.xyz"); }),
              "Unable to open file \"" + path("missing.xyz") + "\"");
    EXPECT_EQ(window.Image->box().picture()->kind, Kind::PortableNetworkGraphic);
    EXPECT_EQ(window.OpenDialog->FileName(), path("missing.xyz"));
}

// Options count after a name as well, so a.png followed by --help gives help and no picture. The
// first deciding option ends the reading: --version hides the unknown -x, and --frame is reported
// but not -y. A lone dash is a name.
TEST(StartArguments, ThePictureIsTheFirstNameAndOptionsAreReadUpToTheDoubleDash) {
    using Action = StartArguments::Action;
    struct Case {
        std::vector<std::string> arguments;
        Action action;
        std::optional<std::string> picture;
        std::string problem;
    };
    const Case cases[] = {
        {{}, Action::Run, std::nullopt, ""},
        {{"a.png"}, Action::Run, "a.png", ""},
        {{"a.png", "b.jpg"}, Action::Run, "a.png", ""},
        {{"-"}, Action::Run, "-", ""},
        {{"--", "-x.png", "--help"}, Action::Run, "-x.png", ""},
        {{"a.png", "--help"}, Action::Help, std::nullopt, ""},
        {{"-h"}, Action::Help, std::nullopt, ""},
        {{"--version", "-x"}, Action::Version, std::nullopt, ""},
        {{"-x", "a.png"}, Action::Run, std::nullopt, "Unknown option \"-x\""},
        {{"a.png", "--frame", "-y"}, Action::Run, std::nullopt, "Unknown option \"--frame\""},
    };
    for (const Case& c : cases) {
        const StartArguments read = read_start_arguments(c.arguments);
        EXPECT_EQ(read.action, c.action) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(read.picture, c.picture) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(read.problem, c.problem) << ::testing::PrintToString(c.arguments);
    }
    EXPECT_NE(start_help_text().find("jpg, jpeg, jpe, jfif"), std::string::npos);
}

TEST_F(Handlers, ClickingAButtonRunsItsBoundHandler) {
    dialogs.answer(std::nullopt);
    dialogs.answer(std::nullopt);
    // Click goes through the button's bound event, and the save flag of each request tells which
    // handler ran. Both uses are cancelled, so no file is touched.
    window.S_Button->Click();
    window.Oe_Button->Click();
    ASSERT_EQ(dialogs.uses().size(), 2u);
    EXPECT_TRUE(dialogs.uses()[0].request.save);
    EXPECT_FALSE(dialogs.uses()[1].request.save);
}

}  // namespace
}  // namespace velmora
