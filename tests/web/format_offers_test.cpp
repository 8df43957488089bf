// The page offers an option with the pixel formats that take it, as the converter says.
#include <gtest/gtest.h>

#include <string>

#include "cli/option_table.h"
#include "web/format_offers.h"

namespace velmora {
namespace {

// The formats to look for come from the converter's own option table, so a format added there
// without an entry in the page's JSON fails here.
TEST(PixelFormatOffers, AreWhatTheConverterTakes) {
    const std::string json = web::pixel_format_offers_json();
    for (const cli::Choice& format : cli::find_option("--pixel-format")->choices) {
        // The leading newline ties each match to the start of a line, so every format's entry has
        // to begin a line of its own.
        EXPECT_NE(json.find("\n\"" + std::string(format.name) + "\":{"), std::string::npos) << format.name;
    }
    // Adjacent literals join, so each pair of lines is one format's whole object, up to its
    // closing brace. The search is for exact text: key order and spacing count, and an option
    // added to the JSON objects needs adding here too. For example, rgb888 differs from rgb565
    // only in byte-order.
    const char* const expected[] = {
        R"("rgb565":{"palette":false,"byte-order":true,"colour-order":true,"bit-order":false,"scan":false,)"
        R"("threshold":false,"invert":false,"alpha":true,"background":true})",
        R"("rgb888":{"palette":false,"byte-order":false,"colour-order":true,"bit-order":false,"scan":false,)"
        R"("threshold":false,"invert":false,"alpha":true,"background":true})",
        R"("argb8888":{"palette":false,"byte-order":true,"colour-order":true,"bit-order":false,"scan":false,)"
        R"("threshold":false,"invert":false,"alpha":false,"background":false})",
        R"("mono":{"palette":false,"byte-order":false,"colour-order":false,"bit-order":true,"scan":true,)"
        R"("threshold":true,"invert":true,"alpha":true,"background":true})",
        R"("i4":{"palette":true,"byte-order":true,"colour-order":true,"bit-order":true,"scan":false,)"
        R"("threshold":false,"invert":false,"alpha":true,"background":true})",
        R"("planes":{"palette":true,"byte-order":true,"colour-order":true,"bit-order":true,"scan":false,)"
        R"("threshold":false,"invert":true,"alpha":false,"background":true})",
    };
    for (const char* line : expected) {
        EXPECT_NE(json.find(line), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace velmora
