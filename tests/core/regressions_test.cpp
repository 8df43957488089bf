// Inputs that once crashed, hung or exhausted memory in a reader (found by the fuzz
// targets), each opened through the whole path: kind, check, decode, paint, export.
#include <gtest/gtest.h>

#include <string>

#include "core/error.h"
#include "core/frame_export.h"
#include "core/image_box.h"
#include "core/open_picture.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace velmora {
namespace {

struct Regression {
    const char* file;     // in testdata/regressions/
    const char* message;  // the start of the expected error, or "" when it opens
};

const Regression kRegressions[] = {
    // A heap use-after-free in an early JPEG reader (a 139-byte damaged baseline file).
    {"jpeg-use-after-free.jpg", ""},
};

TEST(Regressions, FormerCrashersOpenOrFailCleanly) {
    const testing::TempDir dir;
    for (const Regression& r : kRegressions) {
        SCOPED_TRACE(r.file);
        std::string message;
        ImageBox box;
        try {
            box.set_picture(open_picture_file(testing::testdata(std::string("regressions/") + r.file)));
            box.paint();
            export_frame_file(box, dir / "frame");
        } catch (const Error& e) {
            message = e.what();
        }
        if (*r.message == '\0')
            EXPECT_EQ(message, "");
        else
            EXPECT_EQ(message.rfind(r.message, 0), 0u) << message;
    }
}

}  // namespace
}  // namespace velmora
