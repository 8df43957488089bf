#include <gtest/gtest.h>

#include "tests/gui/qt_printers.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct ProbeRun {
    int exit_code = -1;
    QStringList lines;
};

ProbeRun run_probe(const QString& program, const QStringList& arguments) {
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    probe.setProcessEnvironment(env);
    probe.start(program, arguments);
    ProbeRun run;
    if (!probe.waitForFinished(-1) || probe.exitStatus() != QProcess::NormalExit)
        return run;
    run.exit_code = probe.exitCode();
    run.lines = QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    return run;
}

const QString kSaveError =
    "Unable to create file \"/nonexistent-velmora-folder/frame.rgb565\".\\r\\r"
    "Press OK to ignore and risk data corruption.\\rPress Cancel to kill the program.";

TEST(ErrorReportAnswers, OkGoesOnAndALaterErrorGetsItsOwnReport) {
    const ProbeRun run = run_probe(VELMORA_GUI_PROBE, {"click-error", "ok"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.lines, (QStringList{"WINDOW|Velmora", "REPORT|velmora_gui_probe|" + kSaveError, "AFTER 1",
                                      "REPORT|velmora_gui_probe|" + kSaveError, "AFTER 2", "RETURNED 0"}));
}

TEST(ErrorReportAnswers, CancelEscapeAndCloseBoxEndTheProgramAtOnceWithZero) {
    for (const char* answer : {"cancel", "escape", "close"}) {
        const ProbeRun run = run_probe(VELMORA_GUI_PROBE, {"click-error", answer});
        EXPECT_EQ(run.exit_code, 0) << answer;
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
    EXPECT_EQ(run.lines, (QStringList{text, "RETURNED 217"}));
    run = run_probe(VELMORA_GUI_PROBE, {"build-fail", "cancel"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.lines, QStringList{text});
}

TEST(ErrorReportAnswers, CaptionIsTheExecutablesNameWhileTheTitleBarStaysVelmora) {
    QTemporaryDir folder;
    const QString renamed = folder.filePath("my.tool.exe");
    ASSERT_TRUE(QFile::link(VELMORA_GUI_PROBE, renamed));
    const ProbeRun run = run_probe(renamed, {"click-error", "cancel"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.lines, (QStringList{"WINDOW|Velmora", "REPORT|my.tool|" + kSaveError}));
}

}  // namespace
