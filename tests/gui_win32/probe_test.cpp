// The error report's answers and the exit codes, through the real start-up on Win32.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct ProbeRun {
    int exit_code = -1;
    std::vector<std::string> lines;
};

ProbeRun run_probe(const std::string& program, const std::string& arguments) {
    ProbeRun run;
    // The outer quotes are cmd's, which drops them.
    const std::string command = "\"\"" + program + "\" " + arguments + "\"";
    FILE* output = _popen(command.c_str(), "r");
    if (!output)
        return run;
    std::string line;
    for (int c; (c = std::fgetc(output)) != EOF;) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            run.lines.push_back(line);
            line.clear();
        } else {
            line += char(c);
        }
    }
    run.exit_code = _pclose(output);
    return run;
}

using Lines = std::vector<std::string>;

const std::string kSaveError =
    "Unable to create file \"C:\\nonexistent-velmora-folder\\frame.rgb565\".\\r\\r"
    "Press OK to ignore and risk data corruption.\\rPress Cancel to kill the program.";

TEST(Win32ErrorReportAnswers, OkGoesOnAndALaterErrorGetsItsOwnReport) {
    const ProbeRun run = run_probe(VELMORA_WIN32_PROBE, "click-error ok");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.lines, (Lines{"WINDOW|Velmora", "REPORT|velmora_win32_probe|" + kSaveError, "AFTER 1",
                                "REPORT|velmora_win32_probe|" + kSaveError, "AFTER 2", "RETURNED 0"}));
}

TEST(Win32ErrorReportAnswers, CancelEscapeAndCloseBoxEndTheProgramAtOnceWithZero) {
    for (const char* answer : {"cancel", "escape", "close"}) {
        const ProbeRun run = run_probe(VELMORA_WIN32_PROBE, std::string("click-error ") + answer);
        EXPECT_EQ(run.exit_code, 0) << answer;
        EXPECT_EQ(run.lines, (Lines{"WINDOW|Velmora", "REPORT|velmora_win32_probe|" + kSaveError})) << answer;
    }
}

TEST(Win32ErrorReportAnswers, AnErrorWhileAReportIsShownEndsWithZeroAndNoSecondReport) {
    const ProbeRun run = run_probe(VELMORA_WIN32_PROBE, "nested");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.lines, (Lines{"WINDOW|Velmora", "REPORT|velmora_win32_probe|" + kSaveError}));
}

TEST(Win32ErrorReportAnswers, AnErrorWhileTheWindowIsBuiltEndsWith217AfterOkAnd0AfterCancel) {
    const std::string text =
        "REPORT|velmora_win32_probe|Window description: no handler \"S_ButtonKlick\" for \"S_Button\".\\r\\r"
        "Press OK to ignore and risk data corruption.\\rPress Cancel to kill the program.";
    ProbeRun run = run_probe(VELMORA_WIN32_PROBE, "build-fail ok");
    EXPECT_EQ(run.exit_code, 217);
    EXPECT_EQ(run.lines, (Lines{text, "RETURNED 217"}));
    run = run_probe(VELMORA_WIN32_PROBE, "build-fail cancel");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.lines, Lines{text});
}

TEST(Win32ErrorReportAnswers, CloseFromTheTaskbarButtonEndsTheProgramWithZero) {
    const ProbeRun run = run_probe(VELMORA_WIN32_PROBE, "taskbar-close");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.lines, (Lines{"WINDOW|Velmora", "RETURNED 0"}));
}

TEST(Win32ErrorReportAnswers, TheReportIsCaptionedWithTheExecutablesName) {
    const std::filesystem::path renamed = std::filesystem::temp_directory_path() / "my.tool.exe";
    std::filesystem::copy_file(VELMORA_WIN32_PROBE, renamed, std::filesystem::copy_options::overwrite_existing);
    const ProbeRun run = run_probe(renamed.string(), "click-error cancel");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.lines, (Lines{"WINDOW|Velmora", "REPORT|my.tool|" + kSaveError}));
    std::filesystem::remove(renamed);
}

}  // namespace
