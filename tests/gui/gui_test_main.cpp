#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include "gui/application.h"
#include "tests/support/runtime_dir.h"

// The Qt window tests need an application object; they draw off screen.
int main(int argc, char** argv) {
    const velmora::testing::OwnRuntimeDir runtime_dir;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    velmora::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
