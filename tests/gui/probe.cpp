// Runs the real program start-up with scripted file dialogs and answers every error
// report it shows, printing what it saw, so the tests can check the exit codes:
//   velmora_gui_probe click-error ok|cancel|escape|close   two failing saves
//   velmora_gui_probe nested                                an error while a report is shown
//   velmora_gui_probe build-fail ok|cancel                  a broken window description
//   velmora_gui_probe start ok|cancel FRAME ARGUMENT...     started with the arguments; once
//                                                           shown, prints what the open dialog
//                                                           recorded and saves the frame as FRAME
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "app/convert.h"
#include "app/startup.h"
#include "core/error.h"
#include "gui/qt/error_report.h"
#include "gui/qt/native_access.h"
#include "gui/resource_list.h"
#include "tests/gui/neutral/scripted_dialogs.h"
#include "tests/support/runtime_dir.h"

namespace {

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class Thrower : public QObject {
public:
    bool event(QEvent*) override { throw velmora::Error("Second error"); }
};

void answer(velmora::ErrorReport& report, const std::string& how) {
    if (how == "ok") {
        report.ok_button()->click();
    } else if (how == "cancel") {
        report.cancel_button()->click();
    } else if (how == "escape") {
        QTest::keyClick(&report, Qt::Key_Escape);
    } else if (how == "close") {
        report.close();
    } else if (how == "nested") {
        Thrower thrower;
        QEvent event(QEvent::User);
        QCoreApplication::sendEvent(&thrower, &event);
        say("NOT ENDED");
        report.cancel_button()->click();
    }
}

}  // namespace

int main(int argc, char** argv) {
    const velmora::testing::OwnRuntimeDir runtime_dir;
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
    const std::string how = argc > 2 ? argv[2] : mode;

    std::string broken;
    if (mode == "build-fail") {
        const velmora::Resource* real = velmora::find_resource("TVelmora", "FORMDATA");
        broken.assign(reinterpret_cast<const char*>(real->data.data()), real->data.size());
        broken.replace(broken.find(">S_ButtonClick<"), 15, ">S_ButtonKlick<");
        velmora::register_resource("TVelmora", "FORMDATA",
                                   {reinterpret_cast<const unsigned char*>(broken.data()), broken.size()});
    }

    // The program sees its name and, in "start" mode, the arguments after FRAME.
    std::vector<char*> program_arguments{argv[0]};
    velmora::testing::ScriptedDialogs dialogs;
    if (mode == "start" && argc > 3) {
        dialogs.answer(argv[3]);
        program_arguments.insert(program_arguments.end(), argv + 4, argv + argc);
    } else {
        dialogs.answer("/nonexistent-velmora-folder/frame");
        dialogs.answer("/nonexistent-velmora-folder/frame");
    }
    int program_argc = int(program_arguments.size());
    program_arguments.push_back(nullptr);

    velmora::StartOptions options;
    options.dialogs = &dialogs;
    options.initialised = [&] {
        auto* answerer = new QTimer(qApp);
        QObject::connect(answerer, &QTimer::timeout, [&] {
            auto* report = qobject_cast<velmora::ErrorReport*>(QApplication::activeModalWidget());
            if (!report || !report->isVisible() || report->property("seen").toBool())
                return;
            report->setProperty("seen", true);
            say("REPORT|" + report->windowTitle() + "|" + QString(report->text()).replace('\r', "\\r"));
            answer(*report, how);
        });
        answerer->start(1);
    };
    options.started = [&](velmora::TVelmora& window) {
        say("WINDOW|" + velmora::qt_window(window)->windowTitle());
        if (mode == "start") {
            QCoreApplication::processEvents();  // the repaint after opening, before the click
            const velmora::ImageBox& box = window.Image->box();
            say(QString::fromStdString("OPENED|" + window.OpenDialog->FileName() + "|" +
                                       window.OpenDialog->InitialDir() + "|" +
                                       (box.picture() ? "picture" : "empty")));
            QTest::mouseClick(velmora::qt_widget(*window.S_Button), Qt::LeftButton);
            say("SAVED");
            velmora::qt_window(window)->close();
            return;
        }
        for (int click = 1; click <= 2; ++click) {
            QTest::mouseClick(velmora::qt_widget(*window.S_Button), Qt::LeftButton);
            say(QStringLiteral("AFTER %1").arg(click));
        }
        velmora::qt_window(window)->close();
    };
    const int code = velmora::velmora_main(program_argc, program_arguments.data(), options);
    say(QStringLiteral("RETURNED %1").arg(code));
    return code;
}
