#include <gtest/gtest.h>

#include "gui/application.h"

// The toolkit-neutral window tests on Win32: they need an application object.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    velmora::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
