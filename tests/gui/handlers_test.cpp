#include <gtest/gtest.h>

#include "tests/gui/qt_printers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <memory>

#include "app/convert.h"
#include "core/error.h"
#include "core/open_picture.h"
#include "gui/application.h"
#include "gui/qt/error_report.h"
#include "gui/qt/native_access.h"
#include "tests/gui/neutral/scripted_dialogs.h"
#include "tests/support/test_files.h"

namespace velmora {
namespace {

QByteArray read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class QtHandlers : public ::testing::Test {
protected:
    QTemporaryDir folder;
    testing::ScriptedDialogs dialogs;
    TVelmora window{&dialogs};

    std::string path(const QString& name) const { return folder.filePath(name).toStdString(); }
};

TEST_F(QtHandlers, AfterAnExportBeforeAnyPictureTheBoxShowsTheBlackBlankPicture) {
    window.Show();
    dialogs.answer(path("a"));
    window.S_ButtonClick(window.S_Button);
    ASSERT_EQ(read_file(folder.filePath("a.rgb565")).size(), 105600);

    const QImage shown = qt_widget(*window.Image)->grab().toImage();
    for (QPoint p : {QPoint(0, 0), QPoint(175, 0), QPoint(0, 219), QPoint(175, 219), QPoint(88, 110)})
        EXPECT_EQ(shown.pixelColor(p), QColor(0, 0, 0)) << p.x() << "," << p.y();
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

TEST_F(QtHandlers, ProgressBarIsPaintedAtOnceWithEveryNewValueAndNotReset) {
    window.Show();
    QCoreApplication::processEvents();
    auto* bar = qobject_cast<QProgressBar*>(qt_widget(*window.ProgressBar));
    ASSERT_NE(bar, nullptr);
    std::vector<int> changes;
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { changes.push_back(v); });
    PaintedValues painted(bar);

    dialogs.answer(path("first"));
    window.S_ButtonClick(window.S_Button);
    std::vector<int> one_to_hundred;
    for (int v = 1; v <= 100; ++v)
        one_to_hundred.push_back(v);
    EXPECT_EQ(changes, one_to_hundred);
    EXPECT_EQ(painted.values, one_to_hundred);  // painted within the handler, once per change
    EXPECT_EQ(bar->value(), 100);

    // A failed creation or a Cancel leaves the bar as it is.
    changes.clear();
    dialogs.answer(path("no-such-folder/frame"));
    EXPECT_THROW(window.S_ButtonClick(window.S_Button), Error);
    dialogs.answer(std::nullopt);
    window.S_ButtonClick(window.S_Button);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(bar->value(), 100);

    // The second export starts from the old 100: its first change is to 0.
    dialogs.answer(path("second"));
    window.S_ButtonClick(window.S_Button);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.front(), 0);
    EXPECT_EQ(changes.size(), 101u);
    EXPECT_EQ(bar->value(), 100);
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

TEST_F(QtHandlers, AnErrorLeavingAClickGetsTheReportAndTheWindowGoesOn) {
    window.Show();
    ReportWatcher reports;
    dialogs.answer(path("no-such-folder/frame"));
    QTest::mouseClick(qt_widget(*window.S_Button), Qt::LeftButton);
    EXPECT_EQ(reports.texts, std::vector<std::string>{error_report_text(
                                 "Unable to create file \"" + path("no-such-folder/frame") + ".rgb565\"")});
    EXPECT_TRUE(window.Visible());
}

// A click on "Speichern" writes the same frame as velmora-convert does for the same picture.
TEST_F(QtHandlers, ClickWritesTheSameFrameAsTheConverter) {
    window.Show();
    ReportWatcher reports;
    for (const char* picture : {"bmpsuite/g/rgb24.bmp", "pngsuite/basn6a08.png", "jpeg/libjpeg-turbo/testorig.jpg",
                                "ico/generated/xterm-multi-size-depth.ico"}) {
        const std::string source = velmora::testing::testdata(picture);
        dialogs.answer(source);
        QTest::mouseClick(qt_widget(*window.Oe_Button), Qt::LeftButton);
        QCoreApplication::processEvents();  // the repaint after opening
        dialogs.answer(path("clicked"));
        QTest::mouseClick(qt_widget(*window.S_Button), Qt::LeftButton);
        ASSERT_EQ(reports.texts, std::vector<std::string>{}) << picture;

        QProcess convert;
        convert.start(VELMORA_CONVERT_EXE, {QString::fromStdString(source), "-o", folder.filePath("converted.rgb565")});
        ASSERT_TRUE(convert.waitForFinished(-1));
        ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
        const QByteArray clicked = read_file(folder.filePath("clicked.rgb565"));
        EXPECT_EQ(clicked.size(), 105600) << picture;
        EXPECT_EQ(clicked, read_file(folder.filePath("converted.rgb565"))) << picture;
    }
}

// Drags and drops sent to the shown window's native window, as the desktop's drag and
// drop delivers them: Qt finds the widget that takes drops from there.
class QtDrops : public QtHandlers {
protected:
    void SetUp() override {
        window.Show();
        QCoreApplication::processEvents();
    }
    static QUrl local(const std::string& path) { return QUrl::fromLocalFile(QString::fromStdString(path)); }

    // Enters the box with a drag of urls; true when the window takes it as a copy.
    bool enter(const QList<QUrl>& urls, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
        data_.setUrls(urls);
        QDragEnterEvent event(QPoint(88, 110), actions, &data_, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(qt_window(window)->windowHandle(), &event);
        return event.isAccepted() && event.dropAction() == Qt::CopyAction;
    }
    // Drops what entered last, then lets the event loop turn, when the picture is opened.
    bool drop() {
        QDropEvent event(QPointF(88, 110), Qt::CopyAction | Qt::MoveAction, &data_, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(qt_window(window)->windowHandle(), &event);
        QCoreApplication::processEvents();
        return event.isAccepted();
    }
    bool drop(const QList<QUrl>& urls) { return enter(urls) && drop(); }
    // The preview as painted.
    Framebuffer shown() {
        if (window.Image->box().needs_repaint())
            window.Image->box().paint();
        return window.Image->box().framebuffer();
    }

    QMimeData data_;
};

TEST_F(QtDrops, TheWindowTakesADragOfLocalFilesAsACopyOnlyWhileNoModalDialogIsShown) {
    const std::string picture = velmora::testing::testdata("pngsuite/basn6a08.png");
    EXPECT_TRUE(enter({local(picture)}));
    EXPECT_TRUE(enter({local(picture), local(path("other.png"))}));
    EXPECT_FALSE(enter({QUrl("https://example.org/picture.png")}));
    EXPECT_FALSE(enter({}));
    // A move would let the source delete the picture.
    EXPECT_FALSE(enter({local(picture)}, Qt::MoveAction));
    {
        const ModalScope dialog_shown;
        EXPECT_FALSE(enter({local(picture)}));
    }
}

// A dropped picture (the first of several) opens as "Öffnen" opens it: the same preview,
// and the open dialog starts from it next time.
TEST_F(QtDrops, ADroppedPictureOpensAsOeffnenOpensIt) {
    ReportWatcher reports;
    for (const char* picture : {"jpeg/libjpeg-turbo/testorig.jpg", "pngsuite/basn6a08.png"}) {
        const std::string source = velmora::testing::testdata(picture);
        testing::ScriptedDialogs chosen;
        TVelmora opened(&chosen);
        chosen.answer(source);
        opened.Oe_ButtonClick(opened.Oe_Button);
        opened.Image->box().paint();

        EXPECT_TRUE(drop({local(source), local(path("second.bmp"))}));
        EXPECT_EQ(reports.texts, std::vector<std::string>{}) << picture;
        EXPECT_EQ(shown().pixels(), opened.Image->box().framebuffer().pixels()) << picture;
        EXPECT_EQ(window.OpenDialog->FileName(), source);
        dialogs.answer(std::nullopt);
        window.Oe_ButtonClick(window.Oe_Button);
        EXPECT_EQ(dialogs.uses().back().request.file_name, source);
    }
}

TEST_F(QtDrops, ADroppedFileThatIsNoPictureGetsTheReportAndTheBoxKeepsItsPicture) {
    ReportWatcher reports;
    const std::string picture = velmora::testing::testdata("pngsuite/basn6a08.png");
    drop({local(picture)});
    const Framebuffer before = shown();
    QFile notes(QString::fromStdString(path("notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly) && notes.write("hello") == 5);
    notes.close();

    drop({local(path("notes.txt"))});
    EXPECT_EQ(reports.texts, std::vector<std::string>{error_report_text("Unknown picture extension")});
    EXPECT_EQ(shown().pixels(), before.pixels());
    EXPECT_TRUE(window.Visible());
}

// Linux names a file by bytes: a picture whose name is not UTF-8 (here Latin-1's "ü" and
// a byte no text has) opens by a drop, and again through the system's open dialog, which
// starts from it and answers with its name whole.
TEST_F(QtDrops, APictureWhoseNameIsNotUtf8OpensByADropAndThroughTheOpenDialog) {
    ReportWatcher reports;
    const std::string picture = folder.path().toStdString() + "/Bild-\xFC\xFF.png";
    std::filesystem::copy_file(velmora::testing::testdata("pngsuite/basn6a08.png"), picture);
    const QUrl url = QUrl::fromEncoded("file://" + QByteArray::fromStdString(picture).toPercentEncoding("/"));
    EXPECT_TRUE(drop({url}));
    EXPECT_EQ(reports.texts, std::vector<std::string>{});
    EXPECT_EQ(window.OpenDialog->FileName(), picture);
    const Framebuffer dropped = shown();

    window.Image->box().set_picture(open_picture_file(velmora::testing::testdata("jpeg/libjpeg-turbo/testorig.jpg")));
    window.OpenDialog->set_backend(&system_file_dialogs());
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
    window.Oe_ButtonClick(window.Oe_Button);
    EXPECT_EQ(reports.texts, std::vector<std::string>{});
    EXPECT_EQ(window.OpenDialog->FileName(), picture);
    EXPECT_EQ(shown().pixels(), dropped.pixels());
}

// A drop while a dialog or the report is shown does nothing, also when the dialog comes
// up between the drop and its handling.
TEST_F(QtDrops, ADropWhileAModalDialogIsShownIsIgnored) {
    const std::string picture = velmora::testing::testdata("pngsuite/basn6a08.png");
    ASSERT_TRUE(enter({local(picture)}));
    {
        const ModalScope dialog_shown;
        EXPECT_FALSE(drop());
    }
    // A dialog that comes up between the drop and its handling.
    ASSERT_TRUE(enter({local(picture)}));
    QDropEvent event(QPointF(88, 110), Qt::CopyAction, &data_, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(qt_window(window)->windowHandle(), &event);
    EXPECT_TRUE(event.isAccepted());
    {
        const ModalScope dialog_shown;
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.Image->box().picture().has_value());
    EXPECT_EQ(window.OpenDialog->FileName(), "");
}

TEST(QtFileDialogs, NameFiltersListEveryFileForStarDotStar) {
    EXPECT_EQ(qt_name_filters({{"All File Types(*.*)", "*.*"}}), QStringList{"All File Types(*.*) (*)"});
    EXPECT_EQ(qt_name_filters({{"RGB565", "*.rgb565"}}), QStringList{"RGB565 (*.rgb565)"});
    EXPECT_EQ(qt_name_filters({{"Pictures", "*.png;*.bmp"}, {"All", "*.*"}}),
              (QStringList{"Pictures (*.png *.bmp)", "All (*)"}));
}

// The system's dialogs are Qt's own: modal to the window, with the request's title,
// types, folder and name, no overwrite question, and the chosen path as the answer.
TEST(QtFileDialogs, ShowTheRequestAndAnswerWithTheChosenPath) {
    QTemporaryDir folder;
    testing::ScriptedDialogs unused;
    TVelmora window(&unused);
    for (bool save : {false, true}) {
        FileDialogRequest request{save, save ? "Save file as" : "Open existing file",
                                  {{"RGB565", "*.rgb565"}}, folder.filePath("frame").toStdString(),
                                  folder.path().toStdString(), true};
        QFileDialog* seen = nullptr;
        QString title, directory;
        QStringList filters;
        QFileDialog::Options options;
        QFileDialog::AcceptMode mode{};
        QTimer::singleShot(0, [&] {
            seen = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!seen)
                return;
            title = seen->windowTitle();
            filters = seen->nameFilters();
            directory = seen->directory().absolutePath();
            options = seen->options();
            mode = seen->acceptMode();
            EXPECT_EQ(seen->parentWidget(), qt_window(window));
            QMetaObject::invokeMethod(seen, "accept", Qt::DirectConnection);
        });
        const std::optional<FileDialogAnswer> answer = system_file_dialogs().run(&window, request);
        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(title.toStdString(), request.title);
        EXPECT_EQ(filters, QStringList{"RGB565 (*.rgb565)"});
        EXPECT_EQ(QDir(directory), QDir(folder.path()));
        EXPECT_TRUE(options & QFileDialog::DontUseNativeDialog);
        EXPECT_EQ(bool(options & QFileDialog::DontConfirmOverwrite), save);
        EXPECT_EQ(mode, save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->path, request.file_name);  // no existence check, no extension added
        EXPECT_TRUE(answer->read_only_checked);
    }

    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            QMetaObject::invokeMethod(dialog, "reject", Qt::DirectConnection);
    });
    EXPECT_FALSE(system_file_dialogs().run(nullptr, {}).has_value());
}

}  // namespace
}  // namespace velmora
