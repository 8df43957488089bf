/*
 * Starts programs as child processes and checks them by exit code and printed lines. run_probe
 * starts the probe with a mode and an answer, waits for it and splits its output, and the report
 * tests and the first two picture tests compare that record with an expected list. Exit code and
 * lines count together: Cancel and a normal close both give 0, and only the "RETURNED" line tells
 * them apart. The picture test also runs the converter and compares frame bytes, while the last
 * test starts the main program directly.
 */
#include <gtest/gtest.h>

#include "tests/gui/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/support/test_files.h"

namespace {

struct ProbeRun {
    // Stays -1 when the program could not be started or crashed, which matches neither 0 nor 217,
    // the codes expected here.
    int exit_code = -1;
    QStringList lines;
};

// With an empty folder the probe inherits the test's own current directory.
ProbeRun run_probe(const QString& program, const QStringList& arguments, const QString& folder = {}) {
    QProcess probe;
    if (!folder.isEmpty())
        probe.setWorkingDirectory(folder);
    // Starts from the inherited variables because setProcessEnvironment replaces the whole set; a
    // set holding one entry would drop PATH and the like.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the probe create its windows where there is no display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    probe.setProcessEnvironment(env);
    probe.start(program, arguments);
    ProbeRun run;
    // The wait has no time limit and gives false when the program never started. A crash shows
    // only in exitStatus, as exitCode means something only after a normal exit.
    if (!probe.waitForFinished(-1) || probe.exitStatus() != QProcess::NormalExit)
        return run;
    run.exit_code = probe.exitCode();
    // Skipping empty parts drops the piece after the final newline: "A\nB\n" gives two lines, not
    // three. Blank lines in the output vanish too.
    run.lines = QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    return run;
}

// Each \\r is a backslash and an r in the output, not a carriage return, so a whole report fits on
// one line.
const QString kSaveError =
    "Unable to create file \"/nonexistent-velmora-folder/frame.rgb565\".\\r\\r"
    "Press OK to ignore and risk data corruption.\\rPress Cancel to kill the program.";

TEST(ErrorReportAnswers, OkGoesOnAndALaterErrorGetsItsOwnReport) {
    const ProbeRun run = run_probe(VELMORA_GUI_PROBE, {"click-error", "ok"});
    EXPECT_EQ(run.exit_code, 0);
    // "AFTER 1" between the reports shows that OK led back to the code behind the first failing
    // save, and the second report that the later error was not swallowed.
    EXPECT_EQ(run.lines, (QStringList{"WINDOW|Velmora", "REPORT|velmora_gui_probe|" + kSaveError, "AFTER 1",
                                      "REPORT|velmora_gui_probe|" + kSaveError, "AFTER 2", "RETURNED 0"}));
}

TEST(ErrorReportAnswers, CancelEscapeAndCloseBoxEndTheProgramAtOnceWithZero) {
    for (const char* answer : {"cancel", "escape", "close"}) {
        const ProbeRun run = run_probe(VELMORA_GUI_PROBE, {"click-error", answer});
        EXPECT_EQ(run.exit_code, 0) << answer;
        // Neither "AFTER 1" nor "RETURNED 0" may follow: the 0 comes from ending inside the
        // report, not from a normal return.
        EXPECT_EQ(run.lines, (QStringList{"WINDOW|Velmora", "REPORT|velmora_gui_probe|" + kSaveError})) << answer;
    }
}

TEST(ErrorReportAnswers, AnErrorWhileAReportIsShownEndsWithZeroAndNoSecondReport) {
    const ProbeRun run = run_probe(VELMORA_GUI_PROBE, {"nested"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.lines, (QStringList{"WINDOW|Velmora", "REPORT|velmora_gui_probe|" + kSaveError}));
}

TEST(ErrorReportAnswers, AnErrorWhileTheWindowIsBuiltEndsWith217AfterOkAnd0AfterCancel) {
    const QString text =
        "REPORT|velmora_gui_probe|Window description: no handler \"S_ButtonKlick\" for \"S_Button\".\\r\\r"
        "Press OK to ignore and risk data corruption.\\rPress Cancel to kill the program.";
    ProbeRun run = run_probe(VELMORA_GUI_PROBE, {"build-fail", "ok"});
    EXPECT_EQ(run.exit_code, 217);
    // There is no "WINDOW" line, as the window was never finished. After OK the start-up still
    // returns, with 217; after Cancel even "RETURNED" is absent.
    EXPECT_EQ(run.lines, (QStringList{text, "RETURNED 217"}));
    run = run_probe(VELMORA_GUI_PROBE, {"build-fail", "cancel"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.lines, QStringList{text});
}

TEST(ErrorReportAnswers, CaptionIsTheExecutablesNameWhileTheTitleBarStaysVelmora) {
    QTemporaryDir folder;
    const QString renamed = folder.filePath("my.tool.exe");
    // The link runs the same program under another name. Only the last suffix is dropped for the
    // caption: "my.tool.exe" becomes "my.tool".
    ASSERT_TRUE(QFile::link(VELMORA_GUI_PROBE, renamed));
    const ProbeRun run = run_probe(renamed, {"click-error", "cancel"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.lines, (QStringList{"WINDOW|Velmora", "REPORT|my.tool|" + kSaveError}));
}

// Started with a picture: the window opens it once shown, as "Öffnen" would have: the
// open dialog records its full name and folder, and the saved frame is the converter's.
// A relative name is taken in the current folder; a non-ASCII name works.
TEST(StartWithAPicture, OpensItAsOeffnenWouldAndItsFrameIsTheConverters) {
    QTemporaryDir folder;
    const QString picture = QString::fromUtf8("Bild \u00e4\u00df.jpg");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(velmora::testing::testdata("jpeg/libjpeg-turbo/testorig.jpg")),
                            folder.filePath(picture)));
    // The canonical path has symbolic links resolved, so it matches the current directory as the
    // probe sees it even when the temporary folder lies behind a link.
    const QString folder_name = QDir(folder.path()).canonicalPath();
    // All three must record the same full name: "./" disappears from it, "--" ends the options,
    // and the second name is ignored, so "missing.png" brings no report.
    const QStringList cases[] = {{picture}, {"./" + picture}, {"--", picture, "missing.png"}};
    for (const QStringList& arguments : cases) {
        const ProbeRun run = run_probe(VELMORA_GUI_PROBE, QStringList{"start", "ok", folder_name + "/shown"} + arguments,
                                       folder_name);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.lines, (QStringList{"WINDOW|Velmora",
                                          "OPENED|" + folder_name + "/" + picture + "|" + folder_name + "/|picture",
                                          "SAVED", "RETURNED 0"}))
            << arguments.join(' ').toStdString();

        QProcess convert;
        convert.setWorkingDirectory(folder_name);
        convert.start(VELMORA_CONVERT_EXE, {picture, "-o", "converted.rgb565"});
        ASSERT_TRUE(convert.waitForFinished(-1));
        QFile shown(folder.filePath("shown.rgb565")), converted(folder.filePath("converted.rgb565"));
        ASSERT_TRUE(shown.open(QIODevice::ReadOnly) && converted.open(QIODevice::ReadOnly));
        const QByteArray frame = shown.readAll();
        // The size is checked apart from the content, since two empty files would also compare
        // equal.
        EXPECT_EQ(frame.size(), 105600);
        EXPECT_EQ(frame, converted.readAll());
        // Removed so that the next round cannot pass on this round's frame.
        QFile::remove(folder.filePath("shown.rgb565"));
    }
}

// A picture that cannot be opened gets the error report once the window is shown: after
// OK the window goes on with an empty box (the dialog still records the name), after
// Cancel the program ends with 0. An unknown option is reported the same way.
TEST(StartWithAPicture, AFailureGoesToTheReportAndItsAnswerDecides) {
    QTemporaryDir folder;
    QFile notes(folder.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly) && notes.write("hello") == 5);
    // Closing writes the buffered text out before the probe opens the file.
    notes.close();
    const QString folder_name = QDir(folder.path()).canonicalPath();
    const QString frame = folder_name + "/frame";
    const QString tail = ".\\r\\rPress OK to ignore and risk data corruption.\\rPress Cancel to kill the program.";
    struct Case {
        QStringList arguments;
        QString message;
        QString recorded;  // FileName|InitialDir after the start
    };
    // The messages lack the full stop, which tail adds. The unknown option leaves both recorded
    // fields empty, although a picture name follows it.
    const Case cases[] = {
        {{"notes.txt"}, "Unknown picture extension", folder_name + "/notes.txt|" + folder_name + "/"},
        {{"gone.png"}, "Unable to open file \"" + folder_name + "/gone.png\"", folder_name + "/gone.png|" + folder_name + "/"},
        {{"-x", "notes.txt"}, "Unknown option \"-x\"", "|"},
    };
    for (const Case& c : cases) {
        const QString report = "REPORT|velmora_gui_probe|" + c.message + tail;
        ProbeRun run = run_probe(VELMORA_GUI_PROBE, QStringList{"start", "ok", frame} + c.arguments, folder_name);
        EXPECT_EQ(run.exit_code, 0);
        // The report comes before "WINDOW" because the picture is opened before the probe prints
        // its first line. Saving the empty box raises no further report.
        EXPECT_EQ(run.lines, (QStringList{report, "WINDOW|Velmora", "OPENED|" + c.recorded + "|empty", "SAVED",
                                          "RETURNED 0"}));
        run = run_probe(VELMORA_GUI_PROBE, QStringList{"start", "cancel", frame} + c.arguments, folder_name);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.lines, QStringList{report});
    }
}

TEST(StartWithAPicture, HelpAndVersionPrintWithoutADisplay) {
    QProcess velmora;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    velmora.setProcessEnvironment(env);
    for (const char* option : {"--help", "-h", "--version"}) {
        // The option stands after a picture name and must still win. One QProcess serves all
        // rounds, which works because each run has finished before the next start.
        velmora.start(VELMORA_EXE, {"some.png", option});
        ASSERT_TRUE(velmora.waitForFinished(-1));
        EXPECT_EQ(velmora.exitCode(), 0) << option;
        const QString out = QString::fromUtf8(velmora.readAllStandardOutput());
        // Making one side a std::string compares the characters; two plain char pointers would
        // compare addresses.
        EXPECT_TRUE(out.startsWith(option == std::string("--version") ? "velmora 1." : "Usage: velmora [PICTURE]"))
            << out.toStdString();
    }
}

}  // namespace
