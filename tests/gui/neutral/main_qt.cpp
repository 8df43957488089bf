#include <gtest/gtest.h>

#include <cstdlib>

#include "gui/application.h"
#include "tests/support/runtime_dir.h"

// The toolkit-neutral window tests need an application object; on Qt they draw off
// screen unless told otherwise.
int main(int argc, char** argv) {
    const velmora::testing::OwnRuntimeDir runtime_dir;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    velmora::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
