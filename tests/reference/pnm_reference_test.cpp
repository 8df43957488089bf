/*
 * Checks decodes of PBM, PGM and PPM files against Qt's decodes of the same pictures. Each row of
 * a table names a file, the channel difference allowed and, where needed, a second file for Qt to
 * read in its place. Both results are compared as opaque 8-bit colour once their sizes agree, and
 * the largest channel difference over the whole picture is held against the row's tolerance.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <string>

#include "core/error.h"
#include "support/read_image.h"
#include "support/test_files.h"

namespace velmora {
namespace {

using testing::read_bytes;
using testing::testdata;

// Chooses Qt's format name by extension alone; whatever is neither .pbm nor .pgm, such as
// hopper.pnm, is read as ppm.
const char* qt_format(const std::string& file) {
    return file.ends_with(".pbm") ? "pbm" : file.ends_with(".pgm") ? "pgm" : "ppm";
}

// Qt's own PBM/PGM/PPM reader as the independent decode. Qt cannot read P1 digits
// written without separators (as Netpbm writes them); those files are compared with
// Qt's decode of the same picture stored as P4.
TEST(PnmReference, AcceptedFilesMatchQt) {
    struct Case {
        const char* file;
        int tolerance;  // per channel: Qt scales some maximum values with other rounding
        // Null means that Qt reads the same bytes as our decoder. A substitute needs the same
        // extension as the file it replaces, since the format name is taken from that file.
        const char* qt_reads = nullptr;
    } cases[] = {
        {"pillow/hopper_1bit_plain.pbm", 0, "pillow/hopper_1bit.pbm"},
        {"pillow/hopper_1bit.pbm", 0},
        {"pillow/hopper_8bit_plain.pgm", 0},
        {"pillow/hopper_8bit.pgm", 0},
        {"pillow/hopper_8bit_plain.ppm", 0},
        {"pillow/hopper_8bit.ppm", 0},
        {"pillow/hopper_16bit_plain.pgm", 0},
        {"pillow/hopper_16bit.pgm", 0},
        {"pillow/16_bit_binary.pgm", 1},
        {"pillow/hopper.ppm", 0},
        {"pillow/hopper.pnm", 0},
        {"ppmdecodersharp/P1-comment-feep.ascii.pbm", 0},
        {"ppmdecodersharp/P1-comment-letter_a.ascii.pbm", 0, "ppmdecodersharp/P4-comment_letter_a.pbm"},
        {"ppmdecodersharp/P1-comment-circle.ascii.pbm", 0},
        {"ppmdecodersharp/P2-15-comment-feep.ascii.pgm", 0},
        {"ppmdecodersharp/P5-15-feep.pgm", 0},
        {"ppmdecodersharp/P4-comment-feep.pbm", 0},
        {"ppmdecodersharp/P4-comment_letter_a.pbm", 0},
        {"ppmdecodersharp/P4-scs.pbm", 0},
        {"ppmdecodersharp/P6-255-pbmlib.ppm", 0},
        {"generated/testorig-48x32.ppm", 0},
        {"generated/testorig-48x32-p3.ppm", 0},
        {"generated/testorig-48x32-p5.pgm", 0},
        {"generated/testorig-48x32-p6-16bit.ppm", 0},
        {"generated/testorig-48x32-p3-16bit.ppm", 0},
        {"generated/testorig-48x32-p5-16bit.pgm", 0},
        {"generated/testorig-48x32-p2-16bit.pgm", 0},
        {"generated/testorig-48x32-p6-maxval1023.ppm", 0},
        {"generated/testorig-48x32-p6-maxval256.ppm", 0},
        {"generated/testorig-48x32-p6-maxval15.ppm", 0},
        {"generated/testorig-48x32-p2-maxval100.pgm", 1},
        {"generated/testorig-13x11-p4.pbm", 0},
        {"generated/testorig-13x11-p1.pbm", 0, "generated/testorig-13x11-p4.pbm"},
        {"generated/comments-p1.pbm", 0},
        {"generated/comments-p2.pgm", 0},
        {"generated/comments-p6.ppm", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = testdata(std::string("pnm/") + c.file);
        const auto file = read_bytes(path);
        Image image;
        // The separate check and the full decode both have to accept the file; an exception from
        // either ends the test.
        ASSERT_NO_THROW({
            check_pnm(MemorySource(file));
            image = read_pnm(file, {});
        });
        QImage reference;
        const auto qt_file = c.qt_reads ? read_bytes(testdata(std::string("pnm/") + c.qt_reads)) : file;
        ASSERT_TRUE(reference.loadFromData(qt_file.data(), int(qt_file.size()), qt_format(c.file)));
        reference = reference.convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.width, reference.width());
        ASSERT_EQ(image.height, reference.height());
        int worst = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const QRgb expected = reference.pixel(x, y);
                const std::uint32_t pixel = image.at(x, y);
                // The decode has to be opaque throughout; being fatal, the assertion reports a
                // wrong alpha once and not for each pixel.
                ASSERT_EQ(pixel >> 24, 0xFFu);
                worst = std::max({worst, std::abs(int(pixel & 0xFF) - qRed(expected)),
                                  std::abs(int(pixel >> 8 & 0xFF) - qGreen(expected)),
                                  std::abs(int(pixel >> 16 & 0xFF) - qBlue(expected))});
            }
        }
        // A tolerance of 1 covers rounding of halves: with a maximum of 100, sample 50 scales to
        // 50 * 255 / 100 = 127.5, which can end up as 127 or 128.
        EXPECT_LE(worst, c.tolerance);
    }
}

}  // namespace
}  // namespace velmora
