// Our XPM decodes against Qt's own XPM reader, pixel by pixel.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include "core/error.h"
#include "support/read_image.h"
#include "support/test_files.h"

namespace velmora {
namespace {

using testing::read_bytes;
using testing::testdata;

struct Case {
    const char* file;
    // For 16-bit channels Qt rounds x * 255 / 65535; we keep the high byte.
    int tolerance = 0;
};

// Rows that name no tolerance get 0 and must match exactly. The 1 is for 16-bit channels: 0x00FF
// gives 255 * 255 / 65535 = 0.99, which rounds to 1, while its high byte is 0.
const Case kAccepted[] = {
    {"pillow/hopper.xpm"},
    {"pillow/hopper_bpp2.xpm"},
    {"pillow/hopper_rgb.xpm"},
    {"xterm/xterm_32x32.xpm"},
    {"xterm/xterm-color_48x48.xpm"},
    {"xterm/mini.xterm_32x32.xpm"},
    {"xterm/filled-xterm_48x48.xpm"},
    {"fvwm-icons/dialog_box.xpm"},
    {"fvwm-icons/gnu-animal.xpm"},
    {"fvwm-icons/xcalc.xpm", 1},
    {"fvwm-icons/xemacs.xpm"},
    {"fvwm-icons/datebook.xpm"},
    {"fvwm-icons/display.xpm"},
    {"fvwm-icons/mini.destroy.xpm"},
    {"fvwm-icons/mini.directory.xpm"},
    {"fvwm-icons/mini.audiovol.xpm"},
    {"fvwm-icons/mini.audiovol2.xpm"},
    {"fvwm-icons/banner.fvwm_blue_cursive.xpm"},
    {"fvwm-icons/bell.xpm", 1},
    {"fvwm-icons/arrup2.xpm"},
    {"fvwm-icons/mini.arch.xpm"},
    {"fvwm-icons/doomface.xpm"},
    {"fvwm-icons/Mosaic.xpm"},
    {"debian-misc/display-im6.q16.xpm", 1},
    {"debian-misc/pstree16.xpm"},
    {"debian-misc/python3.11.xpm"},
    {"debian-misc/gs_t.xpm"},
    {"debian-misc/gs_l.xpm"},
};

TEST(XpmReference, AcceptedFilesMatchQt) {
    for (const auto& c : kAccepted) {
        SCOPED_TRACE(c.file);
        const auto path = testdata(std::string("xpm/") + c.file);
        const auto bytes = read_bytes(path);
        Image ours;
        ASSERT_NO_THROW(ours = read_xpm(bytes, Limits{}));

        QImage theirs(QString::fromStdString(path), "XPM");
        ASSERT_FALSE(theirs.isNull());
        theirs = theirs.convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(ours.width, theirs.width());
        ASSERT_EQ(ours.height, theirs.height());

        // Collected from Qt's pixels, so the alpha flag and depth checked after the loops depend
        // on transparent pixels that occur in the picture, not on a transparent colour that is
        // merely defined.
        bool any_transparent = false;
        int mismatches = 0;
        for (int y = 0; y < ours.height; ++y) {
            for (int x = 0; x < ours.width; ++x) {
                const std::uint32_t pixel = ours.at(x, y);
                const QRgb expected = theirs.pixel(x, y);
                const int alpha = int(pixel >> 24);
                // XPM colours are either opaque or None, so partial alpha means a wrong decode.
                ASSERT_TRUE(alpha == 0 || alpha == 255);
                // Where Qt shows full transparency only alpha is compared; the colour under it has
                // no visible effect.
                if (qAlpha(expected) == 0) {
                    any_transparent = true;
                    // Counting goes on past five, but messages stop there; both kinds of mismatch
                    // share the counter.
                    if (alpha != 0 && mismatches++ < 5)
                        ADD_FAILURE() << "(" << x << ", " << y << ") should be transparent";
                    continue;
                }
                const int red = int(pixel & 0xFF), green = int((pixel >> 8) & 0xFF), blue = int((pixel >> 16) & 0xFF);
                // Requiring alpha 255 makes a pixel that is transparent in our decode and opaque
                // in Qt's a mismatch, whatever its colour.
                const bool close = alpha == 255 && std::abs(red - qRed(expected)) <= c.tolerance &&
                                   std::abs(green - qGreen(expected)) <= c.tolerance &&
                                   std::abs(blue - qBlue(expected)) <= c.tolerance;
                // In the message our value has red in the lowest byte and Qt's has blue there, so
                // opaque red reads ff0000ff against ffff0000.
                if (!close && mismatches++ < 5)
                    ADD_FAILURE() << "(" << x << ", " << y << "): ours " << std::hex << pixel << ", Qt's "
                                  << expected;
            }
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(ours.has_alpha, any_transparent);
        EXPECT_EQ(ours.bits_per_pixel, any_transparent ? 32 : 24);
    }
}

}  // namespace
}  // namespace velmora
