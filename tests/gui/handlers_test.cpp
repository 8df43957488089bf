#include <gtest/gtest.h>

#include "tests/gui/qt_printers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "app/convert.h"
#include "core/error.h"
#include "gui/error_report.h"
#include "tests/gui/scripted_dialogs.h"
#include "tests/support/test_files.h"

namespace velmora {
namespace {

QByteArray read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

std::string thrown_message(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

class Handlers : public ::testing::Test {
protected:
    QTemporaryDir folder;
    testing::ScriptedDialogs dialogs;
    TVelmora window{&dialogs};

    QString path(const QString& name) const { return folder.filePath(name); }
};

TEST_F(Handlers, OpenDialogKeepsNameAndFolderAndRestoresTheCurrentDirectory) {
    const QString before = QDir::currentPath();
    write_file(path("empty.png"), {});
    dialogs.answer(path("empty.png"));
    dialogs.answer(std::nullopt);
    dialogs.answer(std::nullopt);

    window.Oe_ButtonClick(window.Oe_Button);
    window.Oe_ButtonClick(window.Oe_Button);
    window.Oe_ButtonClick(window.Oe_Button);

    ASSERT_EQ(dialogs.uses().size(), 3u);
    const auto& first = dialogs.uses()[0];
    EXPECT_FALSE(first.request.save);
    EXPECT_EQ(first.request.title, "Open existing file");
    EXPECT_EQ(first.request.name_filters, QStringList{"All File Types(*.*) (*)"});
    EXPECT_EQ(first.request.file_name, "");
    EXPECT_EQ(first.request.initial_dir, "");
    EXPECT_EQ(first.current_directory, before);
    // After OK: the chosen name, in its folder; the folder is current while shown.
    EXPECT_EQ(dialogs.uses()[1].request.file_name, path("empty.png"));
    EXPECT_EQ(dialogs.uses()[1].request.initial_dir, folder.path() + "/");
    EXPECT_EQ(QDir(dialogs.uses()[1].current_directory), QDir(folder.path()));
    // After Cancel: no name, the same folder.
    EXPECT_EQ(dialogs.uses()[2].request.file_name, "");
    EXPECT_EQ(dialogs.uses()[2].request.initial_dir, folder.path() + "/");
    EXPECT_EQ(QDir::currentPath(), before);
}

TEST_F(Handlers, OpeningStoresTheNewPictureAndFailuresKeepTheOldOne) {
    write_file(path("empty.png"), {});
    write_file(path("notes.txt"), "hello");
    dialogs.answer(path("empty.png"));
    window.Oe_ButtonClick(window.Oe_Button);
    ASSERT_TRUE(window.Image->box().picture().has_value());
    EXPECT_EQ(window.Image->box().picture()->kind, Kind::PortableNetworkGraphic);

    struct Case {
        QString name;
        std::string message;
    };
    for (const Case& c : {Case{path("missing.xyz"), "Unable to open file \"" + path("missing.xyz").toStdString() + "\""},
                          Case{path("notes.txt"), "Unknown picture extension"},
                          Case{folder.path(), "Unable to open file \"" + folder.path().toStdString() + "\""}}) {
        dialogs.answer(c.name);
        EXPECT_EQ(thrown_message([&] { window.Oe_ButtonClick(window.Oe_Button); }), c.message);
        ASSERT_TRUE(window.Image->box().picture().has_value());
        EXPECT_EQ(window.Image->box().picture()->kind, Kind::PortableNetworkGraphic);
    }
}

TEST_F(Handlers, SaveDialogAsksWithItsSettingsAndAppendsTheSuffix) {
    dialogs.answer(path("frame"));
    dialogs.answer(path("frame.rgb565"));
    dialogs.answer(std::nullopt);
    dialogs.answer(std::nullopt);
    window.S_ButtonClick(window.S_Button);
    window.S_ButtonClick(window.S_Button);
    window.S_ButtonClick(window.S_Button);
    window.S_ButtonClick(window.S_Button);

    ASSERT_EQ(dialogs.uses().size(), 4u);
    EXPECT_TRUE(dialogs.uses()[0].request.save);
    EXPECT_EQ(dialogs.uses()[0].request.title, "Save file as");
    EXPECT_EQ(dialogs.uses()[0].request.name_filters, QStringList{"RGB565 (*.rgb565)"});
    EXPECT_EQ(dialogs.uses()[1].request.file_name, path("frame"));  // without the suffix
    EXPECT_EQ(dialogs.uses()[1].request.initial_dir, folder.path() + "/");
    EXPECT_EQ(dialogs.uses()[3].request.file_name, "");
    EXPECT_EQ(dialogs.uses()[3].request.initial_dir, folder.path() + "/");

    EXPECT_EQ(read_file(path("frame.rgb565")).size(), 105600);
    EXPECT_EQ(read_file(path("frame.rgb565.rgb565")).size(), 105600);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(Handlers, ExportBeforeAnyPictureWritesAndThenShowsTheBlankPicture) {
    window.show();
    dialogs.answer(path("a"));
    dialogs.answer(path("b"));
    window.S_ButtonClick(window.S_Button);

    const QByteArray frame = read_file(path("a.rgb565"));
    ASSERT_EQ(frame.size(), 105600);
    for (int y = 0; y < 220; ++y)
        for (int x = 0; x < 240; ++x) {
            const char expected = x < 176 ? '\x00' : '\xFF';
            ASSERT_EQ(frame[2 * (240 * y + x)], expected) << x << "," << y;
            ASSERT_EQ(frame[2 * (240 * y + x) + 1], expected) << x << "," << y;
        }
    ASSERT_TRUE(window.Image->box().picture().has_value());
    EXPECT_TRUE(window.Image->box().picture()->is_bitmap());
    EXPECT_EQ(window.Image->box().picture()->width(), 176);
    EXPECT_EQ(window.Image->box().picture()->height(), 220);

    // Once the window has repainted, the box shows a black rectangle.
    const QImage shown = window.Image->grab().toImage();
    for (QPoint p : {QPoint(0, 0), QPoint(175, 0), QPoint(0, 219), QPoint(175, 219), QPoint(88, 110)})
        EXPECT_EQ(shown.pixelColor(p), QColor(0, 0, 0)) << p.x() << "," << p.y();

    window.S_ButtonClick(window.S_Button);
    EXPECT_EQ(read_file(path("b.rgb565")), frame);
}

// Records every value the progress bar is painted with.
class PaintedValues : public QObject {
public:
    explicit PaintedValues(QProgressBar* bar) : bar_(bar) { bar->installEventFilter(this); }
    std::vector<int> values;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Qt may paint a bar twice for one value; what counts is that every value is
        // painted before the next one is set.
        if (event->type() == QEvent::Paint && (values.empty() || values.back() != bar_->value()))
            values.push_back(bar_->value());
        return false;
    }

private:
    QProgressBar* bar_;
};

TEST_F(Handlers, ProgressBarIsPaintedAtOnceWithEveryNewValueAndNotReset) {
    window.show();
    QCoreApplication::processEvents();
    std::vector<int> changes;
    QObject::connect(window.ProgressBar, &QProgressBar::valueChanged, [&](int v) { changes.push_back(v); });
    PaintedValues painted(window.ProgressBar);

    dialogs.answer(path("first"));
    window.S_ButtonClick(window.S_Button);
    std::vector<int> one_to_hundred;
    for (int v = 1; v <= 100; ++v)
        one_to_hundred.push_back(v);
    EXPECT_EQ(changes, one_to_hundred);
    EXPECT_EQ(painted.values, one_to_hundred);  // painted within the handler, once per change
    EXPECT_EQ(window.ProgressBar->value(), 100);

    // A failed creation or a Cancel leaves the bar as it is.
    changes.clear();
    dialogs.answer(path("no-such-folder/frame"));
    EXPECT_EQ(thrown_message([&] { window.S_ButtonClick(window.S_Button); }),
              "Unable to create file \"" + path("no-such-folder/frame.rgb565").toStdString() + "\"");
    dialogs.answer(std::nullopt);
    window.S_ButtonClick(window.S_Button);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(window.ProgressBar->value(), 100);

    // The second export starts from the old 100: its first change is to 0.
    dialogs.answer(path("second"));
    window.S_ButtonClick(window.S_Button);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.front(), 0);
    EXPECT_EQ(changes.size(), 101u);
    EXPECT_EQ(window.ProgressBar->value(), 100);
}

// Answers OK to every error report shown while it exists, keeping the texts, so that
// an unexpected error fails a test instead of waiting for an answer.
class ReportWatcher {
public:
    ReportWatcher() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* report = qobject_cast<ErrorReport*>(QApplication::activeModalWidget())) {
                texts.push_back(report->text().toStdString());
                report->ok_button()->click();
            }
        });
        timer_.start(1);
    }
    std::vector<std::string> texts;

private:
    QTimer timer_;
};

// A click on "Speichern" writes the same frame as velmora-convert does for the same picture.
TEST_F(Handlers, ClickWritesTheSameFrameAsTheConverter) {
    window.show();
    ReportWatcher reports;
    for (const char* picture : {"bmpsuite/g/rgb24.bmp", "pngsuite/basn6a08.png", "jpeg/libjpeg-turbo/testorig.jpg",
                                "ico/generated/xterm-multi-size-depth.ico"}) {
        const QString source = QString::fromStdString(velmora::testing::testdata(picture));
        dialogs.answer(source);
        QTest::mouseClick(window.Oe_Button, Qt::LeftButton);
        QCoreApplication::processEvents();  // the repaint after opening
        dialogs.answer(path("clicked"));
        QTest::mouseClick(window.S_Button, Qt::LeftButton);
        ASSERT_EQ(reports.texts, std::vector<std::string>{}) << picture;

        QProcess convert;
        convert.start(VELMORA_CONVERT_EXE, {source, "-o", path("converted.rgb565")});
        ASSERT_TRUE(convert.waitForFinished(-1));
        ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
        const QByteArray clicked = read_file(path("clicked.rgb565"));
        EXPECT_EQ(clicked.size(), 105600) << picture;
        EXPECT_EQ(clicked, read_file(path("converted.rgb565"))) << picture;
    }
}

}  // namespace
}  // namespace velmora
