// The error report's answers and the exit codes, through the real start-up on Win32.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/frame_export.h"
#include "core/image_box.h"
#include "core/open_picture.h"
#include "gui/win32/native.h"

namespace {

// What one run left behind: the exit code and the output lines without their line ends.
struct ProbeRun {
    // Stays -1 when the command could not be started; _pclose gives the same value when it fails.
    int exit_code = -1;
    std::vector<std::string> lines;
};

// Runs the program with the arguments (UTF-8), in folder when one is given.
ProbeRun run_probe(const std::string& program, const std::string& arguments, const std::filesystem::path& folder = {}) {
    ProbeRun run;
    // Made absolute before the folder changes, since a relative program path would otherwise be
    // looked up in the new folder.
    const std::filesystem::path full_program = std::filesystem::absolute(program);
    // The current folder belongs to the whole test process. It is changed only so that the child
    // inherits it, and put back right after the start, before the output is read.
    const std::filesystem::path before = std::filesystem::current_path();
    if (!folder.empty())
        std::filesystem::current_path(folder);
    // The outer quotes are cmd's, which drops them.
    const std::wstring command =
        L"\"\"" + full_program.wstring() + L"\" " + velmora::win32::widen(arguments) + L"\"";
    // The wide call carries non-ASCII names whole. Null means the command interpreter could not be
    // started; a program it cannot find shows up as its exit code instead.
    FILE* output = _wpopen(command.c_str(), L"r");
    std::filesystem::current_path(before);
    if (!output)
        return run;
    std::string line;
    // c is an int so that EOF stays distinct from the byte 0xFF.
    for (int c; (c = std::fgetc(output)) != EOF;) {
        if (c == '\n') {
            // Drops the carriage return of a Windows line end: "AFTER 1\r" becomes "AFTER 1".
            // Those within a report's text arrive escaped and are not touched.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // A line counts once its newline arrives, and blank lines are kept.
            run.lines.push_back(line);
            line.clear();
        } else {
            line += char(c);
        }
    }
    // Closing waits for the command to end and yields its exit code. Reading to the end first
    // keeps a probe with much output from blocking on a full pipe.
    run.exit_code = _pclose(output);
    return run;
}

using Lines = std::vector<std::string>;

// The probe's dialogs answer with a name in a folder that does not exist, and saving adds
// ".rgb565" to it. The probe prints each carriage return as a backslash and an r, hence \\r.
const std::string kSaveError =
    "Unable to create file \"C:\\nonexistent-velmora-folder\\frame.rgb565\".\\r\\r"
    "Press OK to ignore and risk data corruption.\\rPress Cancel to kill the program.";

TEST(Win32ErrorReportAnswers, OkGoesOnAndALaterErrorGetsItsOwnReport) {
    const ProbeRun run = run_probe(VELMORA_WIN32_PROBE, "click-error ok");
    EXPECT_EQ(run.exit_code, 0);
    // The probe sends each click and waits for it, so "AFTER 1" is printed only once the first
    // report has been answered. The close message it posts at the end leads to "RETURNED 0".
    EXPECT_EQ(run.lines, (Lines{"WINDOW|Velmora", "REPORT|velmora_win32_probe|" + kSaveError, "AFTER 1",
                                "REPORT|velmora_win32_probe|" + kSaveError, "AFTER 2", "RETURNED 0"}));
}

TEST(Win32ErrorReportAnswers, CancelEscapeAndCloseBoxEndTheProgramAtOnceWithZero) {
    for (const char* answer : {"cancel", "escape", "close"}) {
        const ProbeRun run = run_probe(VELMORA_WIN32_PROBE, std::string("click-error ") + answer);
        EXPECT_EQ(run.exit_code, 0) << answer;
        // The program ends inside the first click, so neither "AFTER 1" nor "RETURNED 0" is
        // printed.
        EXPECT_EQ(run.lines, (Lines{"WINDOW|Velmora", "REPORT|velmora_win32_probe|" + kSaveError})) << answer;
    }
}

TEST(Win32ErrorReportAnswers, AnErrorWhileAReportIsShownEndsWithZeroAndNoSecondReport) {
    const ProbeRun run = run_probe(VELMORA_WIN32_PROBE, "nested");
    EXPECT_EQ(run.exit_code, 0);
    // The probe raises the second error from its timer while the first report is open. Had the
    // program gone on, "NOT ENDED" would follow.
    EXPECT_EQ(run.lines, (Lines{"WINDOW|Velmora", "REPORT|velmora_win32_probe|" + kSaveError}));
}

TEST(Win32ErrorReportAnswers, AnErrorWhileTheWindowIsBuiltEndsWith217AfterOkAnd0AfterCancel) {
    const std::string text =
        "REPORT|velmora_win32_probe|Window description: no handler \"S_ButtonKlick\" for \"S_Button\".\\r\\r"
        "Press OK to ignore and risk data corruption.\\rPress Cancel to kill the program.";
    // In this mode the probe registers a copy of the window description in which the handler is
    // named S_ButtonKlick. Building fails before the started callback runs, so no "WINDOW" line
    // appears.
    ProbeRun run = run_probe(VELMORA_WIN32_PROBE, "build-fail ok");
    EXPECT_EQ(run.exit_code, 217);
    EXPECT_EQ(run.lines, (Lines{text, "RETURNED 217"}));
    run = run_probe(VELMORA_WIN32_PROBE, "build-fail cancel");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.lines, Lines{text});
}

// Without the hidden application window the program cannot start: that is reported as
// a window that cannot be built is, not left to abort.
TEST(Win32ErrorReportAnswers, NoApplicationWindowIsReportedAndEndsWith217AfterOkAnd0AfterCancel) {
    const std::string text =
        "REPORT|velmora_win32_probe|Unable to create the application window.\\r\\r"
        "Press OK to ignore and risk data corruption.\\rPress Cancel to kill the program.";
    ProbeRun run = run_probe(VELMORA_WIN32_PROBE, "no-application-window ok");
    EXPECT_EQ(run.exit_code, 217);
    // After OK velmora_main still returns, so the probe can print the code; after Cancel the
    // process is gone before that.
    EXPECT_EQ(run.lines, (Lines{text, "RETURNED 217"}));
    run = run_probe(VELMORA_WIN32_PROBE, "no-application-window cancel");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.lines, Lines{text});
}

// An error that neither the report nor the system's message box can show ends the
// program at once, with 217 rather than Cancel's 0.
TEST(Win32ErrorReportAnswers, AnErrorNoWindowCanShowEndsWith217) {
    // The probe refuses every window of class "#32770", which dialogs and message boxes share.
    // With nothing to answer there is no "REPORT" line, and the first save already ends the
    // program.
    const ProbeRun run = run_probe(VELMORA_WIN32_PROBE, "no-report");
    EXPECT_EQ(run.exit_code, 217);
    EXPECT_EQ(run.lines, (Lines{"WINDOW|Velmora"}));
}

TEST(Win32ErrorReportAnswers, CloseFromTheTaskbarButtonEndsTheProgramWithZero) {
    // The close command goes to the hidden application window, not to the visible one, and must
    // still lead to a normal return.
    const ProbeRun run = run_probe(VELMORA_WIN32_PROBE, "taskbar-close");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.lines, (Lines{"WINDOW|Velmora", "RETURNED 0"}));
}

TEST(Win32ErrorReportAnswers, TheReportIsCaptionedWithTheExecutablesName) {
    const std::filesystem::path renamed = std::filesystem::temp_directory_path() / "my.tool.exe";
    // Overwriting lets the test run again when an earlier run left its copy behind.
    std::filesystem::copy_file(VELMORA_WIN32_PROBE, renamed, std::filesystem::copy_options::overwrite_existing);
    const ProbeRun run = run_probe(renamed.string(), "click-error cancel");
    EXPECT_EQ(run.exit_code, 0);
    // Only the last extension is dropped: "my.tool.exe" gives "my.tool".
    EXPECT_EQ(run.lines, (Lines{"WINDOW|Velmora", "REPORT|my.tool|" + kSaveError}));
    // run_probe has waited for the program to end; Windows does not delete an executable that is
    // still running.
    std::filesystem::remove(renamed);
}

// Gives an empty string when the file cannot be opened, so callers must check the size as well as
// compare contents.
std::string read_all(const std::filesystem::path& path) {
    std::string bytes;
    // Binary mode keeps the bytes as they are; text mode would shorten CR LF pairs and stop at a
    // 0x1A byte.
    if (std::FILE* file = _wfopen(path.c_str(), L"rb")) {
        for (int c; (c = std::fgetc(file)) != EOF;)
            bytes += char(c);
        std::fclose(file);
    }
    return bytes;
}

// Gives each test an empty folder under a fixed name, held both as a path and as the UTF-8 text
// used in arguments and expected lines.
class StartWithAPicture : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / "velmora-start-test";
        // Clears what an interrupted run may have left; a folder that does not exist is no error
        // here.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        folder_name = velmora::win32::narrow(folder.wstring());
    }
    // Runs after a failed assertion too, so the folder goes in either case.
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
    std::string folder_name;
};

// Started with a picture: the window opens it once shown, as "Öffnen" would have: the
// open dialog records its full name and folder, and the saved frame is that picture's.
// A relative non-ASCII name is taken in the current folder.
TEST_F(StartWithAPicture, OpensItAsOeffnenWouldAndSavesItsFrame) {
    // The name is UTF-8 and is widened before it becomes a path, because a path built from a
    // narrow string is read in the ANSI code page.
    const std::string picture = "Bild \xC3\xBC.jpg";
    std::filesystem::copy_file(VELMORA_TESTDATA_DIR "/jpeg/libjpeg-turbo/testorig.jpg",
                               folder / velmora::win32::widen(picture));
    const std::string full = folder_name + "\\" + picture;
    // Makes the expected frame in this process from the same picture. The box is painted before
    // the export, just as the probe repaints the image before it clicks save.
    velmora::ImageBox box;
    box.set_picture(velmora::open_picture_file(full));
    box.paint();
    velmora::export_frame_file(box, velmora::win32::narrow((folder / "expected.rgb565").wstring()), [](int) {});

    // The quotes hold the name together across its space. The second form adds ".\\", which must
    // not show in the recorded name, and another picture, which must be ignored.
    for (const std::string& arguments : {"\"" + picture + "\"", "\".\\" + picture + "\" other.png"}) {
        const ProbeRun run = run_probe(VELMORA_WIN32_PROBE, "start ok \"" + folder_name + "\\shown\" " + arguments, folder);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.lines, (Lines{"WINDOW|Velmora", "OPENED|" + full + "|" + folder_name + "\\|picture", "SAVED",
                                    "RETURNED 0"}))
            << arguments;
        const std::string frame = read_all(folder / "shown.rgb565");
        // Guards the comparison below: two unreadable files would both read as empty and so be
        // equal.
        EXPECT_EQ(frame.size(), 105600u);
        EXPECT_EQ(frame, read_all(folder / "expected.rgb565"));
        // Without this the second round could pass on the first round's frame.
        std::filesystem::remove(folder / "shown.rgb565");
    }
}

// A picture that cannot be opened gets the error report once the window is shown: after
// OK the window goes on with an empty box, after Cancel the program ends with 0.
TEST_F(StartWithAPicture, AFailureGoesToTheReportAndItsAnswerDecides) {
    std::FILE* notes = _wfopen((folder / "notes.txt").c_str(), L"wb");
    ASSERT_TRUE(notes);
    std::fputs("hello", notes);
    // Closed before the probe starts, so that the text is on disk and the file is not held open.
    std::fclose(notes);
    const std::string report = "REPORT|velmora_win32_probe|Unknown picture extension.\\r\\r"
                               "Press OK to ignore and risk data corruption.\\rPress Cancel to kill the program.";
    // The probe takes this argument as the save name and hands those after it to the program. It
    // is quoted in case the temporary path contains a space.
    const std::string frame = "\"" + folder_name + "\\frame\"";
    ProbeRun run = run_probe(VELMORA_WIN32_PROBE, "start ok " + frame + " notes.txt", folder);
    EXPECT_EQ(run.exit_code, 0);
    // The report precedes "WINDOW" because the picture is opened before the started callback runs.
    // The name is recorded although opening failed, and saving the empty box still succeeds.
    EXPECT_EQ(run.lines, (Lines{report, "WINDOW|Velmora",
                                "OPENED|" + folder_name + "\\notes.txt|" + folder_name + "\\|empty", "SAVED",
                                "RETURNED 0"}));
    run = run_probe(VELMORA_WIN32_PROBE, "start cancel " + frame + " notes.txt", folder);
    EXPECT_EQ(run.exit_code, 0);
    // Cancel ends the program before the started callback, so the report is the only line.
    EXPECT_EQ(run.lines, Lines{report});
}

}  // namespace
