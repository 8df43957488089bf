/*
 * Holds the converter's options as one constant table and makes from it the help text, the man
 * page's option section, the bash completion script and a JSON description. Texts that depend on
 * the pixel formats, palettes or picture kinds are built while the table itself is being made, and
 * stay in function statics because the table keeps views of them. The lookups find an entry and
 * then one of its choices, returning pointers into this storage. The writers walk the table from
 * first to last, so the order of its entries is the order in what they print.
 */
#include "cli/option_table.h"

#include <algorithm>
#include <cctype>

#include "cli/display_options.h"
#include "cli/options.h"
#include "core/animation/frame_source.h"
#include "core/ascii.h"
#include "core/encoding/palette.h"
#include "core/encoding/pixel_format.h"
#include "core/registry.h"

namespace velmora::cli {
namespace {

// Stores the value as an int, so that enumerators, degrees and a bool fit the same Choice type.
// The original type is lost here: code that reads a choice back has to know which type its option
// uses.
template <typename T>
constexpr Choice choice(std::string_view name, T value, std::string_view alias = {}) {
    return {name, static_cast<int>(value), alias};
}

// These arrays live at namespace scope because kOptions keeps spans of them, not copies. Their
// order is the printed order, so --byte-order shows little|big; lookup goes by name and does not
// depend on it.
constexpr Choice kByteOrders[] = {choice("little", ByteOrder::Little), choice("big", ByteOrder::Big)};
constexpr Choice kColourOrders[] = {choice("rgb", ColourOrder::Rgb), choice("bgr", ColourOrder::Bgr)};
constexpr Choice kDithers[] = {choice("none", Dither::None), choice("floyd-steinberg", Dither::FloydSteinberg),
                               choice("ordered", Dither::Ordered), choice("atkinson", Dither::Atkinson)};
constexpr Choice kBitOrders[] = {choice("msb", BitOrder::Msb), choice("lsb", BitOrder::Lsb)};
constexpr Choice kScans[] = {choice("rows", Scan::Rows), choice("pages", Scan::Pages)};

// --pixel-format's values: the pixel-format table's names, in its order.
std::span<const Choice> pixel_format_choices() {
    // A function static, built on the first call, which comes while kOptions is being initialised.
    // The span handed out stays valid because the vector is not touched again; a plain local
    // vector would leave the table's span dangling.
    static const std::vector<Choice> choices = [] {
        std::vector<Choice> made;
        for (const PixelFormatInfo& info : pixel_formats())
            made.push_back(choice(info.name, info.format));
        return made;
    }();
    return choices;
}

// Appends " NAME: HELP." for each format, so a format's help text is expected without its own full
// stop. The string is static because the table's details keep a view of it.
std::string_view pixel_format_details() {
    static const std::string text = [] {
        std::string made = "How each pixel is stored. Channels are cut to their top bits as RGB565 is; formats below "
                           "a byte start each row on a byte, the unused bits 0.";
        for (const PixelFormatInfo& info : pixel_formats())
            made += " " + std::string(info.name) + ": " + std::string(info.help) + ".";
        return made;
    }();
    return text;
}

std::string_view palette_help() {
    static const std::string text = [] {
        std::string names;
        for (const std::string_view name : palette_names())
            names += (names.empty() ? "" : ", ") + std::string(name);
        return "with i1-i8 or planes: auto (made from the picture), auto-per-frame, " + names +
               ", or a file (.gpl, RRGGBB lines, or a PNG's palette)";
    }();
    return text;
}
// --palette's values that are not a file.
std::span<const std::string_view> palette_values() {
    // The two automatic modes come first, then the fixed palettes in palette_names() order. They
    // go into namedValues in the JSON. Since --palette is a Text option and not a Choice,
    // find_choice does not see them and the bash completion offers none of them.
    static const std::vector<std::string_view> values = [] {
        std::vector<std::string_view> made = {"auto", "auto-per-frame"};
        for (const std::string_view name : palette_names())
            made.push_back(name);
        return made;
    }();
    return values;
}

constexpr Choice kFormats[] = {choice("raw", Format::Raw),         choice("c", Format::C),
                               choice("lvgl", Format::Lvgl),       choice("lvgl-bin", Format::LvglBin),
                               choice("lvgl8", Format::Lvgl8),     choice("gfx", Format::Gfx),
                               choice("xbm", Format::Xbm)};
constexpr Choice kCompressions[] = {choice("rle", Compression::Rle), choice("lz4", Compression::Lz4)};
constexpr Choice kFits[] = {choice("contain", Fit::Contain), choice("cover", Fit::Cover),
                            choice("stretch", Fit::Stretch), choice("none", Fit::None)};
// centre also carries the alias center. find_choice takes either spelling and returns the same
// Choice, and the completion and man page mention both; the help, the JSON and choices_sentence
// print centre alone, since they read just the name.
constexpr Choice kAnchors[] = {
    choice("top-left", Anchor::TopLeft),       choice("top", Anchor::Top),
    choice("top-right", Anchor::TopRight),     choice("left", Anchor::Left),
    choice("centre", Anchor::Centre, "center"), choice("right", Anchor::Right),
    choice("bottom-left", Anchor::BottomLeft), choice("bottom", Anchor::Bottom),
    choice("bottom-right", Anchor::BottomRight)};
constexpr Choice kTurns[] = {choice("90", 90), choice("180", 180), choice("270", 270)};
constexpr Choice kFlips[] = {choice("h", Flip::LeftToRight), choice("v", Flip::TopToBottom)};
constexpr Choice kOrients[] = {choice("exif", true)};

// '@(bmp|png|BMP|PNG)': a pattern of the kinds' extensions in either case, for bash.
std::string extglob(Kinds kinds) {
    // A kind can carry several extensions in one string, split by ';'. With kinds bmp and jpg;jpeg
    // the loop makes bmp|jpg;jpeg, the replacement bmp|jpg|jpeg, and the result is
    // '@(bmp|jpg|jpeg|BMP|JPG|JPEG)'. A mixed spelling such as Jpg does not match, because the
    // pattern lists the registry's spelling and its capitals alone.
    std::string lower;
    for (const std::string& kind : kind_extensions(kinds))
        lower += (lower.empty() ? "" : "|") + kind;
    std::replace(lower.begin(), lower.end(), ';', '|');
    std::string upper = lower;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return "'@(" + lower + "|" + upper + ")'";
}

// Help texts that list kinds from the registry, made on first use.
std::string_view frames_help() {
    static const std::string text =
        "every frame of an animation (" + extensions(Kinds::Clips) + ") or of PNM pictures on standard input (-)";
    return text;
}

std::string_view all_kinds_help() {
    // The separator "/" keeps one kind's spellings together, so tif;tiff would read tif/tiff. The
    // second call splits them all and puts "and" before the last. ClipsOnly leaves out extensions
    // already known as stills, so those are not announced again here.
    static const std::string text = "also open picture kinds the window does not: " +
                                    extensions(Kinds::StillsOnlyByOption, "/") + " (the first page), and the first frame of " +
                                    extensions(Kinds::ClipsOnly, "", "and");
    return text;
}

// Made when the program starts (the texts above are read then); nothing reads it before main.
const OptionInfo kOptions[] = {
    {.name = "--output",
     .short_name = "-o",
     .kind = ValueKind::File,
     .value_name = "FRAME",
     .help = "where the frame goes; no suffix is added; \"-\" is standard output",
     .details = "Where the frame goes; no suffix is added. \"-\" is standard output, refused for binary "
                "output when it is a terminal (a C header is text and goes there too)."},
    {.name = "--directory",
     .short_name = "-d",
     .kind = ValueKind::Folder,
     .value_name = "FOLDER",
     .help = "one frame per PICTURE in FOLDER (made if missing), named after the picture without "
             "its extension plus .rgb565 (.h with --format c)",
     .details = "Convert every PICTURE into FOLDER (made if missing), each frame named after its "
                "picture's file name without the extension, plus .rgb565 (.h with --format c). Two "
                "pictures that would write the same name (compared without regard to case) are an "
                "error before anything is written. Each failure is one line \"PICTURE: message\" on "
                "standard error (the reason in brackets where one is known) and the others go on; the "
                "option that opens pictures refused for their extension is named once, with their "
                "count, and a last line counts what was converted and what failed. On a terminal a "
                "progress count is shown and cleared."},
    {.name = "--jobs",
     .short_name = "-j",
     .kind = ValueKind::Number,
     .value_name = "N",
     .help = "with -d: convert N pictures at once (default: one per core)"},
    {.name = "--preview",
     .kind = ValueKind::File,
     .value_name = "PNG",
     .help = "also write what the display shows as a PNG (W x H with --size); with -d, --preview alone "
             "writes NAME.png beside each frame",
     .details = "Also write what the display shows: a PNG of the words widened back to 8 bits by bit "
                "replication, so the banding of the packing is visible. With -d, --preview takes no "
                "name and writes NAME.png beside each frame."},
    {.name = "--inspect",
     .kind = ValueKind::File,
     .value_name = "FRAME",
     .help = "turn an existing frame file, a clip of frames or a C header into that PNG (-o PNG), read as "
             "--size, --pixel-format and its LAYOUT options say; a packed file alone is described",
     .details = "Turn an existing frame file into that PNG (-o PNG): what the display shows, as --preview "
                "shows it. The frame is read as --size (default 240 x 220), --pixel-format and its layout "
                "(--byte-order, --colour-order, --bit-order, --scan, --invert, --alpha, and --palette, a name "
                "or a file, for the indexed formats) say it was written. A file holding several whole frames "
                "is a clip and becomes an animated PNG of them, each shown for 100 ms; a file of any other "
                "size is refused with its size and a frame's. A C header or source file (.h, .c and the "
                "like, or text with an array initializer) is read as its first array of numbers: each value "
                "an element of the array's type (uint8_t and char: a byte; uint16_t and short: two, "
                "little-endian; uint32_t and long: four; without a known type a byte if every value is below "
                "256), so that headers written by this tool (their NAME_WIDTH and NAME_HEIGHT give the size "
                "without --size, and a clip's NAME_DELAYS_MS its delays), image2cpp and lcd-image-converter "
                "show as their raw frames do. A packed "
                "file (--compress, or its C header) holds its own layout and becomes a PNG, or an animated "
                "PNG for a clip; without -o its frames, their sizes and its ratio to raw are printed."},
    {.name = "--test-pattern",
     .help = "instead of a PICTURE: named colour bars, a grey ramp and a mark in the top-left corner, at the "
             "frame's size, to check byte order, colour order and turn on the device",
     .details = "Instead of a PICTURE, a test pattern drawn at the frame's size (--size or --display; "
                "turned with --rotate) and painted as a picture is, with every option: bars of red, green, "
                "blue, white and black, then of their halves, each named in its own pixels where the name "
                "fits; a grey ramp from black to white; and a white triangle, twice as wide as high, in the "
                "top-left corner. On the device a swapped byte order shows the bars in other colours, a "
                "swapped colour order shows blue under RED and red under BLUE, and a wrong turn or mirror "
                "moves the triangle out of the top-left corner or stands it up. With -o only."},
    {.name = "--frames",
     .help = frames_help(),
     .details = "Convert every frame of an animation: a GIF, an animated (or still) PNG (.png or "
                ".apng), a WebP, or \"-\": binary PNM pictures one after another on standard input, "
                "as a video tool writes them with -f image2pipe -c:v ppm -. Each frame is the still "
                "conversion of what is on screen at that moment (a canvas with no visible pixel shows "
                "the background alone). With -o the frames go back to back into one file (one C header "
                "with NAME_FRAMES and NAME_DELAYS_MS with --format c); with -d each is "
                "NAME-0001.rgb565, NAME-0002.rgb565, ... and --preview writes NAME.png, an animated "
                "PNG (W x H with --size, transparency over the checkerboard with --alpha). A frame "
                "delay of 10 ms or less is taken as 100 ms, in every kind of clip, as browsers show "
                "it. A clip that fails part way is an error naming the frame, and no output is left. "
                "Canvases above 2,097,152 pixels and more than 100,000 frames are refused.",
     .opens = Kinds::Clips,
     .shapes_output = true,
     .label = "Every frame of an animation",
     .group = PageGroup::Animation},
    {.name = "--fps",
     .kind = ValueKind::Number,
     .value_name = "N",
     .help = "with --frames: N frames a second, each what is on screen at that moment",
     .details = "With --frames: a constant rate of N frames a second (1 to 1000): output frame k "
                "shows what is on screen at time k/N by the clip's own delays. Without it, one output "
                "frame per frame of the clip, with its delay. PNM pictures on standard input have no "
                "delays: each is one frame at the rate (25 a second without --fps). A clip file is "
                "read through once first to count what the rate makes of it: more than 100,000 "
                "frames are refused before anything is written.",
     .shapes_output = true,
     .label = "Frames a second",
     .group = PageGroup::Animation},
    {.name = "--display",
     .kind = ValueKind::Choice,
     .value_name = "NAME",
     .choices = display_choices(),
     .help = "a panel's frame: its size, pixel format and layout (list: print the panels and exit); each "
             "option given beside it overrides its own value",
     .details = display_details(),
     .shapes_output = true,
     .label = "Display",
     .group = PageGroup::Output},
    {.name = "--pixel-format",
     .kind = ValueKind::Choice,
     .value_name = "NAME",
     .choices = pixel_format_choices(),
     .fallback = "rgb565",
     .help = "how each pixel is stored: RGB565 words, other depths, grey, mono, alpha or palette indices",
     .details = pixel_format_details(),
     .shapes_output = true,
     .label = "Pixel format",
     .group = PageGroup::Output},
    {.name = "--bit-order",
     .kind = ValueKind::Choice,
     .choices = kBitOrders,
     .fallback = "msb",
     .help = "formats below a byte: the leftmost pixel in the high bits (msb) or the low bits (lsb)",
     .details = "For formats of less than a byte a pixel: msb puts the leftmost pixel in a byte's highest bits "
                "(as Adafruit GFX's drawBitmap and SSD1322 nibbles take them), lsb in its lowest (XBM, u8g2). "
                "With --scan pages: which bit is a column's top pixel, bit 0 (lsb, the default there) or bit 7.",
     .shapes_output = true,
     .label = "Bit order",
     .group = PageGroup::Output},
    {.name = "--scan",
     .kind = ValueKind::Choice,
     .choices = kScans,
     .fallback = "rows",
     .help = "with mono: pages makes each byte a column of 8 pixels, page after page (SSD1306, SH1106)",
     .details = "rows: row after row. pages (mono only): each byte a column of 8 pixels, bit 0 the top "
                "one, a page of 8 rows after another, as SSD1306 and SH1106 controllers and MicroPython's "
                "MONO_VLSB take them; the height is padded to a multiple of 8.",
     .shapes_output = true,
     .label = "Scan",
     .group = PageGroup::Output},
    {.name = "--threshold",
     .kind = ValueKind::Number,
     .value_name = "T",
     .fallback = "128",
     .help = "with mono: a pixel is lit where its grey is at least T (1-255)",
     .details = "With --pixel-format mono: a pixel is 1 (lit) where its grey, (19595 R + 38470 G + 7471 B + "
                "32768) >> 16, is at least T (1 to 255, default 128).",
     .shapes_output = true,
     .label = "Mono threshold",
     .group = PageGroup::Colour},
    {.name = "--invert",
     .help = "with mono or planes: flip every pixel's bit, for panels that take 0 as ink",
     .details = "With --pixel-format mono or planes: every pixel's bit is flipped (the padding bits stay 0), "
                "for displays and e-paper drivers that take 0 as a lit pixel or as ink.",
     .shapes_output = true,
     .label = "Invert",
     .group = PageGroup::Colour},
    {.name = "--palette",
     .kind = ValueKind::Text,
     .value_name = "auto|NAME|FILE",
     .named_values = palette_values(),
     .help = palette_help(),
     .details = "The palette of the indexed formats i1-i8 and planes. auto: an optimised palette of as many "
                "colours as the format holds, made from the picture (one for a whole clip); auto-per-frame: "
                "one for each frame of a clip written with -d. bw, bwr, bwy, grey4, acep7, spectra6: fixed "
                "e-paper palettes of pure colours (orange is FF8000), indices in the order of their names. "
                "Or a file: a GIMP palette (.gpl), RRGGBB lines, or a PNG whose palette is used. A pixel "
                "takes the nearest entry (squared RGB distance, ties to the lower index); with --alpha key= "
                "the key is an entry of its own, after the palette's.",
     .shapes_output = true,
     .label = "Palette",
     .group = PageGroup::Colour},
    {.name = "--byte-order",
     .kind = ValueKind::Choice,
     .choices = kByteOrders,
     .fallback = "little",
     .help = "word byte order (for i1-i8 and planes: of the palette's words in a C header)",
     .details = "Low byte first (the default, as the window writes) or high byte first.",
     .shapes_output = true,
     .label = "Byte order",
     .group = PageGroup::Output},
    {.name = "--colour-order",
     .alias = "--color-order",
     .kind = ValueKind::Choice,
     .choices = kColourOrders,
     .fallback = "rgb",
     .help = "bgr puts blue in the top 5 bits",
     .details = "With bgr, blue is in bits 15-11 and red in bits 4-0, for displays wired that way.",
     .shapes_output = true,
     .label = "Colour order",
     .group = PageGroup::Colour},
    {.name = "--dither",
     .kind = ValueKind::Choice,
     .choices = kDithers,
     .fallback = "none",
     .help = "spread the packing error over the picture's own pixels",
     .details = "Spread the error of the format's levels or palette over the picture's own pixels so that, "
                "over an area, the display shows the picture's colour: Floyd-Steinberg error diffusion "
                "(serpentine), an 8 x 8 Bayer pattern (still areas of a clip stay still), or Atkinson's "
                "diffusion (6/8 of the error, the favourite for mono). The background around the picture and "
                "the white columns are never dithered. Deterministic.",
     .shapes_output = true,
     .label = "Dithering",
     .group = PageGroup::Colour},
    {.name = "--format",
     .kind = ValueKind::Choice,
     .choices = kFormats,
     .fallback = "raw",
     .help = "raw frame, a C header with const uint16_t NAME[220][240], LVGL's image (its C file: lvgl, "
             "lvgl8; its .bin: lvgl-bin), an Adafruit GFX header, or an X bitmap",
     .details = "The raw frame (the default) or a C header with an include guard, NAME_WIDTH, "
                "NAME_HEIGHT and const uint16_t NAME[220][240] of hexadecimal words, NAME made from "
                "the output file's name. With --byte-order big each word's bytes are swapped, so "
                "that the array's bytes in a little-endian controller's memory are the big-endian "
                "frame. Formats that are not 16-bit words are const uint8_t NAME[] of the raw frame's bytes, "
                "with NAME_STRIDE (the bytes of a row), with --alpha key= NAME_KEY (the key's byte in a format of "
                "a byte a pixel, its palette index in an indexed one) and, with a palette, NAME_PALETTE[] of "
                "RGB565 words in the frame's byte and colour order. Words come with NAME_PIXELS, the frame as one "
                "const uint16_t * (TFT_eSPI's pushImage takes it), with --alpha key= NAME_KEY (the key's word as "
                "the array holds it) and NAME_KEY_COLOUR (the colour's own word, which pushImage takes as its "
                "transparent colour in either byte order), and a comment naming the TFT_eSPI setting of their byte order: "
                "setSwapBytes(true) for little-endian words, false for big. gfx: a header for Adafruit GFX, "
                "const uint8_t NAME[] PROGMEM of mono (drawBitmap: rows padded to bytes, the leftmost pixel "
                "in the high bit) or grey8 (drawGrayscaleBitmap), or const uint16_t NAME[] PROGMEM of rgb565 "
                "words (drawRGBBitmap; little-endian only), with --alpha NAME_MASK[] of a bit a pixel, 1 where "
                "the pixel is drawn (alpha at least 128, or not the key). xbm: an X bitmap of mono "
                "(NAME_width, NAME_height, NAME_bits[], the leftmost pixel in the low bit), as X11, u8g2's "
                "drawXBM and Adafruit GFX's drawXBitmap read it. A clip's gfx and xbm frames go into a folder "
                "with -d, one file each. "
                "lvgl: LVGL 9's C image file, const lv_image_dsc_t NAME "
                "(LV_IMAGE_DECLARE(NAME)) with the data in LVGL's own layout of the pixel format: rgb565 "
                "(RGB565_SWAPPED with --byte-order big), rgb565a8 and rgb565 --alpha a8 (RGB565A8), argb8565, "
                "rgb888, xrgb8888, argb8888, argb1555, argb4444, grey8 (L8), al88, a1-a8, i1-i8 (the palette of "
                "ARGB8888 entries first), and mono, grey2, grey4 as I1, I2, I4 with their greys as the palette; "
                "--alpha key= makes the key's palette entry transparent. lvgl-bin: the .bin file LVGL reads "
                "(its 12-byte header, then the data). lvgl8: LVGL 8's lv_img_dsc_t for rgb565 (true colour, "
                "chroma keyed with --alpha key=), argb8565 (true colour with alpha), rgb332, xrgb8888, "
                "argb8888, alpha 1-8 and indexed 1-8 bits; the file stops the build under another "
                "LV_COLOR_DEPTH or LV_COLOR_16_SWAP. A clip (--frames -o) is one image a frame, NAME_0, "
                "NAME_1, ..., NAME_frames[] for lv_animimg_set_src, NAME_FRAME_COUNT, NAME_DELAYS_MS[] and "
                "NAME_DURATION_MS. Formats and layouts LVGL has not got are a usage error.",
     .shapes_output = true,
     .label = "File format",
     .group = PageGroup::Output},
    {.name = "--compress",
     .kind = ValueKind::Choice,
     .choices = kCompressions,
     .help = "write a packed file (decoder/velmora_unpack.h unpacks it) with word runs or LZ4",
     .details = "Write a packed file instead of the raw words: a small header, a table of frames and "
                "each frame's rows in bands, compressed with runs of equal 16-bit words (rle) or LZ4 "
                "blocks (lz4); a frame that compression would make larger is stored raw. The single "
                "header decoder/velmora_unpack.h unpacks it on the device, into a buffer or row by row. "
                "With --format c the output is its bytes as const uint8_t NAME_PACKED[] and "
                "NAME_PACKED_SIZE. --inspect shows a packed file. With --format lvgl or lvgl-bin the image "
                "is compressed as LVGL compresses its own (LV_IMAGE_FLAGS_COMPRESSED; LVGL's RLE of whole "
                "pixels, or an LZ4 block), for LVGL built with LV_USE_RLE or LV_USE_LZ4.",
     .shapes_output = true,
     .label = "Packed file",
     .group = PageGroup::Output},
    {.name = "--delta",
     .help = "with --compress: a clip's frame stores only the row spans that changed",
     .details = "With --compress, each frame of a clip after the first stores only the span of each row "
                "that differs from the previous frame, where that is smaller than the whole frame.",
     .shapes_output = true,
     .label = "Store only the changes",
     .group = PageGroup::Animation},
    {.name = "--size",
     .kind = ValueKind::Text,
     .value_name = "WxH",
     .help = "a frame of W x H words (each 1 to 4096), the picture painted into all of it, no white columns",
     .details = "A frame of W x H words (each from 1 to 4096), row by row, with no white columns: "
                "--size 240x220 fills the whole display. Every kind is painted into it, a BMP too.",
     .shapes_output = true,
     .label = "Frame size",
     .group = PageGroup::Placement},
    {.name = "--fit",
     .kind = ValueKind::Choice,
     .choices = kFits,
     .fallback = "contain",
     .help = "how the picture fills the box or --size",
     .details = "contain: shrunk to fit with its aspect ratio kept, never enlarged (the box's rule); "
                "cover: shrunk to the smallest size that covers the target, the rest cut; stretch: "
                "to exactly the target's size, averaged where it shrinks and repeated where it grows; "
                "none: 1:1, cut at the target's edges.",
     .shapes_output = true,
     .label = "Fit",
     .group = PageGroup::Placement},
    {.name = "--anchor",
     .kind = ValueKind::Choice,
     .choices = kAnchors,
     .fallback = "top-left",
     .help = "where the picture sits, and for cover and none which part is kept",
     .details = "Where the picture sits in the box or --size, and for cover and none which part of "
                "it is kept; a centred offset is rounded down (toward the top-left).",
     .shapes_output = true,
     .label = "Position",
     .group = PageGroup::Placement},
    {.name = "--background",
     .kind = ValueKind::Text,
     .value_name = "RRGGBB",
     .fallback = "F0F0F0",
     .help = "the colour around the picture and under its transparency",
     .details = "The colour, in hexadecimal, that fills what the picture does not cover and that its "
                "transparency is blended over (default F0F0F0, the window's).",
     .shapes_output = true,
     .label = "Background colour",
     .group = PageGroup::Colour},
    {.name = "--rotate",
     .kind = ValueKind::Choice,
     .choices = kTurns,
     .help = "turn the picture clockwise by that many degrees",
     .details = "Turn the picture clockwise before it is fitted (after --orient, before --flip).",
     .shapes_output = true,
     .label = "Turn",
     .group = PageGroup::Placement},
    {.name = "--flip",
     .kind = ValueKind::Choice,
     .choices = kFlips,
     .help = "mirror the picture left to right (h) or top to bottom (v)",
     .details = "Mirror the picture left to right (h) or top to bottom (v) before it is fitted, after "
                "--orient and --rotate.",
     .shapes_output = true,
     .label = "Mirror",
     .group = PageGroup::Placement},
    {.name = "--orient",
     .kind = ValueKind::Choice,
     .choices = kOrients,
     .help = "first turn the picture as its Exif orientation says (JPEG, PNG, WebP, TIFF)",
     .details = "First turn the picture as the orientation tag of its Exif data says (a JPEG's APP1 "
                "Exif, a PNG's eXIf chunk, a WebP's EXIF chunk, a TIFF's own Orientation tag), as "
                "cameras and phones store it. Off by default, as the window ignores it.",
     .shapes_output = true,
     .label = "Camera orientation",
     .group = PageGroup::Placement},
    {.name = "--alpha",
     .kind = ValueKind::Text,
     .value_name = "key=RRGGBB[,T]|a8",
     .help = "keep transparency instead of blending it: key=RRGGBB[,T] makes every pixel with alpha "
             "below T (default 128) the key colour's word, a8 writes one alpha byte per pixel after the words",
     .details = "Keep transparency instead of blending it. key=RRGGBB[,T]: every pixel with alpha below "
                "T (default 128), and what the picture does not cover, is the key colour's word, and "
                "an opaque pixel whose word would be the key's is moved one green step. a8: the words, "
                "then one alpha byte per pixel in the same order (RGB565A8); uncovered pixels are word "
                "0 with alpha 0; with --format c a second array NAME_ALPHA. Alpha is shrunk with the "
                "colours, each colour weighted by its alpha. The preview shows transparency over a "
                "grey checkerboard.",
     .shapes_output = true,
     .label = "Transparency",
     .group = PageGroup::Colour},
    {.name = "--all-kinds",
     .help = all_kinds_help(),
     .opens = Kinds::AllKinds,
     .shapes_output = true,
     .label = "Open every picture kind",
     .group = PageGroup::Output},
    {.name = "--help", .short_name = "-h", .help = "show this help and exit"},
    {.name = "--version", .help = "show the version and exit"},
};

// The help text's first column, counted from 0. Names with their two leading spaces may take up to
// 24 characters to share the line, which leaves at least one space before the help; longer ones
// push it to the next line.
constexpr std::size_t kHelpColumn = 25;
constexpr std::size_t kLineWidth = 90;

// The names of a Choice's values, `separator` between them.
std::string choice_names(const OptionInfo& option, std::string_view separator) {
    // Names only, without aliases, and empty for an option that has no choices. The callers pick
    // the separator: "|" beside the option's name, ", " in the help's trailing list and a space
    // for the completion's word list.
    std::string text;
    for (const Choice& choice : option.choices)
        text += (text.empty() ? "" : std::string(separator)) + std::string(choice.name);
    return text;
}

// The size test comes first because std::equal takes its length from the first range alone; with a
// shorter b it would read past the end. MSB equals msb, while ms does not match it as a prefix.
bool same_in_any_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_lower(x) == ascii_lower(y);
           });
}

// "-o, --output FRAME", "    --byte-order little|big": an option as --help lists it.
std::string help_names(const OptionInfo& option) {
    // Four spaces take the place of "-o, ", so the long names line up whether or not there is a
    // short one. An alias such as --color-order is not shown here, though find_option takes it and
    // the man page prints it.
    std::string text = option.short_name.empty() ? "    " : std::string(option.short_name) + ", ";
    text += option.name;
    // A choice without a value name shows its values in place, as --flip h|v. One with a value
    // name, such as --pixel-format NAME, shows just that, and options_help adds the values after
    // the help. A switch has neither and stays a bare name.
    if (option.kind == ValueKind::Choice && option.value_name.empty()) {
        text += ' ';
        text += choice_names(option, "|");
    } else if (!option.value_name.empty()) {
        text += ' ';
        text += option.value_name;
    }
    return text;
}

// Words wrapped to the line width, every line after the first starting at `indent`.
std::string wrapped(std::string_view text, std::size_t first_column, std::size_t indent) {
    // first_column says where the caller's line already stands, since the result is appended to
    // it; indent applies from the second line on. Takes one word per turn and breaks at spaces
    // only. Widths are counted in bytes, so a character of several UTF-8 bytes counts more than
    // once.
    std::string out;
    std::size_t column = first_column;
    bool line_start = true;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        // Without another space, substr has taken the whole rest as the word, and the text has to
        // be emptied here: npos + 1 would be 0, and the same text would come round for ever.
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
        // The 1 is the space before the word. At column 80 a word of 9 ends at 90 and stays; one
        // of 10 would end at 91 and moves down. The line_start test lets a word too long for a
        // line stand where it is, rather than leaving an empty line above it.
        if (!line_start && column + 1 + word.size() > kLineWidth) {
            out += '\n' + std::string(indent, ' ');
            column = indent;
            line_start = true;
        }
        if (!line_start) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        line_start = false;
    }
    return out;
}

// Text for roff: hyphens as \-, backslashes doubled, and no line starting with a dot.
std::string roff(std::string_view text) {
    // Run it once per text: a second pass would double the backslash it put before a hyphen. Line
    // starts are left to roff_lines, because wrapping decides later which words stand there.
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    return out;
}

// Lines as roff text: one starting with a dot or a quote would be read as a request.
std::string roff_lines(const std::string& text) {
    // Comes after wrapping, which can bring a word such as .rgb565 to the start of a line; it then
    // leaves as \&.rgb565, the \& printing nothing. It also has to come after roff(), which would
    // double that backslash and make it show.
    std::string out;
    bool line_start = true;
    for (const char c : text) {
        if (line_start && (c == '.' || c == '\''))
            out += "\\&";
        out += c;
        line_start = c == '\n';
    }
    return out;
}

// Puts a backslash before quotes and backslashes and passes everything else through, UTF-8 bytes
// included. JSON wants control characters escaped too, so the table's strings have to stay free of
// line breaks and tabs.
std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// options_json leaves the group key out for None, so the empty string does not reach the JSON.
// With no default case, a compiler that warns about switches can point at an enumerator added
// without a name.
std::string_view group_name(PageGroup group) {
    switch (group) {
    case PageGroup::None: return "";
    case PageGroup::Output: return "output";
    case PageGroup::Placement: return "placement";
    case PageGroup::Colour: return "colour";
    case PageGroup::Animation: return "animation";
    }
    return "";
}

std::string_view kind_name(ValueKind kind) {
    switch (kind) {
    case ValueKind::None: return "switch";
    case ValueKind::Choice: return "choice";
    case ValueKind::Number: return "number";
    case ValueKind::Text: return "text";
    case ValueKind::File: return "file";
    case ValueKind::Folder: return "folder";
    }
    return "text";
}

}  // namespace

// Flattens the registry's lists in two ways. With within empty, jpg;jpeg becomes two items, jpg
// and jpeg; with "/" it stays one, jpg/jpeg. With last empty the items are joined by commas alone;
// with "and", listed() gives "a, b and c". Without items the result is empty either way.
std::string extensions(Kinds kinds, std::string_view within, std::string_view last) {
    std::vector<std::string> items;
    for (std::string kind : kind_extensions(kinds)) {
        if (within.empty()) {
            // Takes the part before the first ';' and erases it with the separator, until none is
            // left. For tif;tiff that pushes tif once; the remaining tiff is pushed after the
            // branch, as is a kind with a single extension.
            for (std::size_t at; (at = kind.find(';')) != std::string::npos;) {
                items.push_back(kind.substr(0, at));
                kind.erase(0, at + 1);
            }
        } else {
            // Each search starts again from the front, so within must not itself contain ';', or
            // the loop would find its own replacement and not end.
            for (std::size_t at; (at = kind.find(';')) != std::string::npos;)
                kind.replace(at, 1, within);
        }
        items.push_back(kind);
    }
    if (!last.empty())
        return listed(items, last);
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

// Each string is one entry as it stands, possibly several extensions with ';' between them, so a
// caller has to split or replace that itself, as extensions() and extglob() do. A value outside
// the enumeration gives an empty list.
std::vector<std::string> kind_extensions(Kinds kinds) {
    std::vector<std::string> lists;
    const auto add_stills = [&](std::span<const KindEntry> entries) {
        for (const KindEntry& entry : entries)
            lists.emplace_back(entry.extensions);
    };
    // With the flag set, an extension that find_kind already knows as a picture kind is skipped.
    // Clips wants the whole list, ClipsOnly and AllKinds just the rest; in AllKinds the stills are
    // already in, and a format that is both would appear twice.
    const auto add_clips = [&](bool only_without_still) {
        for (const std::string_view extension : clip_extensions())
            if (!only_without_still || !find_kind(extension, true))
                lists.emplace_back(extension);
    };
    switch (kinds) {
    case Kinds::Window: add_stills(picture_kinds()); break;
    case Kinds::StillsOnlyByOption: add_stills(other_picture_kinds()); break;
    case Kinds::ClipsOnly: add_clips(true); break;
    case Kinds::Clips: add_clips(false); break;
    case Kinds::AllKinds:
        add_stills(picture_kinds());
        add_stills(other_picture_kinds());
        add_clips(true);
        break;
    }
    return lists;
}

std::span<const OptionInfo> option_table() {
    return kOptions;
}

// Takes the name with its dashes and compares long name, short name and alias exactly; --Output is
// not found, unlike choice values, which match in any case. The result points into the table, or
// is null for an unknown name.
const OptionInfo* find_option(std::string_view name) {
    // Unused short names and aliases are empty, so an empty argument would otherwise match the
    // first entry, --output, through its missing alias.
    if (name.empty())
        return nullptr;
    const auto found = std::find_if(std::begin(kOptions), std::end(kOptions), [&](const OptionInfo& option) {
        return option.name == name || option.short_name == name || option.alias == name;
    });
    return found == std::end(kOptions) ? nullptr : found;
}

// There is no comma before the last word: one item gives "a", two "a or b", three "a, b or c". An
// empty list gives an empty string.
std::string listed(const std::vector<std::string>& items, std::string_view last) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i)
            text += i + 1 == items.size() ? " " + std::string(last) + " " : ", ";
        text += items[i];
    }
    return text;
}

// An alias returns the same entry as the name, so CENTER gives centre's Choice and callers need
// not know which was typed. Null means the value is not in the list, or that the option has no
// choices.
const Choice* find_choice(const OptionInfo& option, std::string_view value) {
    // The loop variable has to be a reference, since its address is returned. An empty alias is
    // passed over: it would equal an empty value, and a choice without an alias would then be
    // taken for it.
    for (const Choice& choice : option.choices)
        if (same_in_any_case(choice.name, value) || (!choice.alias.empty() && same_in_any_case(choice.alias, value)))
            return &choice;
    return nullptr;
}

std::string choices_sentence(const OptionInfo& option) {
    std::vector<std::string> names;
    for (const Choice& choice : option.choices)
        names.emplace_back(choice.name);
    return listed(names, "or");
}

std::string options_help() {
    std::string text;
    for (const OptionInfo& option : kOptions) {
        // --jobs shows how it works out: two spaces and "-j, --jobs N" are 14 characters, so 11
        // spaces follow. --byte-order little|big comes to 29, past the 24 that fit, and its help
        // begins on the next line at the same column.
        std::string line = "  " + help_names(option);
        // Names too long for the column put the help on a line of its own.
        line += line.size() < kHelpColumn ? std::string(kHelpColumn - line.size(), ' ')
                                              : "\n" + std::string(kHelpColumn, ' ');
        std::string help(option.help);
        // Default and value list are added before wrapping, so that they are broken to the line
        // width with the rest. help is a string of its own because the table's view cannot be
        // appended to.
        if (!option.fallback.empty())
            help += " (default " + std::string(option.fallback) + ")";
        // A list too long for the names' column follows the help.
        if (option.kind == ValueKind::Choice && !option.value_name.empty())
            help += "; " + std::string(option.value_name) + " is " + choice_names(option, ", ");
        // Counts from the last line break, as line may hold two lines. For names of 29 characters,
        // line is 29 + 1 + 25 = 55 long with the break at 29, so the column is 55 - 30 = 25.
        // Passing line.size() would make the first line wrap far too early.
        const std::size_t column = line.size() - (line.rfind('\n') + 1);  // npos + 1 is 0
        text += line + wrapped(help, column, kHelpColumn) + '\n';
    }
    // This marker has no entry in the table, so it is written by hand and appears in the help
    // alone. Six spaces bring it under the long names; it is 8 characters long and gets 17 of
    // padding.
    const std::string end_of_options = "      --";
    text += end_of_options + std::string(kHelpColumn - end_of_options.size(), ' ') + "end of options\n";
    return text;
}

// Writes a .TP paragraph per option: the tag line with names and value, then the description.
// Fallbacks are not added here, so a default shows on the page where the details, or the help
// standing in for them, name it.
std::string options_man_section() {
    std::string text = ".SH OPTIONS\nThe values of an option that takes one of a list may be given in any case.\n";
    for (const OptionInfo& option : kOptions) {
        text += ".TP\n.B ";
        if (!option.short_name.empty())
            text += roff(option.short_name) + ", ";
        text += roff(option.name);
        if (!option.alias.empty())
            text += ", " + roff(option.alias);
        // The same choice as in help_names, with fonts: listed values in roman, a value name in
        // italics, \fP going back to the font before. These escapes stay outside roff(), which
        // would double their backslashes. A choice with a value name gets no list here, so its
        // details have to name the values, as pixel_format_details does.
        if (option.kind == ValueKind::Choice && option.value_name.empty()) {
            text += " \\fR" + roff(choice_names(option, "|")) + "\\fP";
        } else if (!option.value_name.empty()) {
            text += " \\fI" + roff(option.value_name) + "\\fP";
        }
        text += '\n';
        // --jobs has no details, so its help stands in. A help text may start in lower case and
        // lack a full stop, which the next two steps supply: "with -d: convert N pictures at once
        // (default: one per core)" gains a capital W and a final stop.
        std::string paragraph(option.details.empty() ? option.help : option.details);
        if (!paragraph.empty())
            paragraph[0] = char(std::toupper(static_cast<unsigned char>(paragraph[0])));
        if (!paragraph.ends_with('.'))
            paragraph += '.';
        for (const Choice& choice : option.choices)
            if (!choice.alias.empty())
                paragraph += " The spelling " + std::string(choice.alias) + " is taken for " + std::string(choice.name) + ".";
        // The order matters: escapes first, then wrapping, then line starts, which are known only
        // once the text is wrapped. An escaped hyphen counts as two characters toward the width.
        // The indent is 0 because roff takes a leading space as a line break.
        text += roff_lines(wrapped(roff(paragraph), 0, 0)) + '\n';
    }
    return text;
}

// Collects three pieces in one pass: names, the words offered after a dash; cases, what to offer
// when the word before the cursor is an option with a value; and kinds_cases, the options that
// change the picture pattern. They are set into the script inside its own quotes, so names and
// values must not hold quotes or spaces.
std::string bash_completion() {
    std::string names, cases, kinds_cases;
    for (const OptionInfo& option : kOptions) {
        std::string all(option.name);
        if (!option.short_name.empty())
            all = std::string(option.short_name) + '|' + all;
        if (!option.alias.empty())
            all += '|' + std::string(option.alias);
        for (const std::string_view name : {option.short_name, option.name, option.alias})
            if (!name.empty())
                names += (names.empty() ? "" : " ") + std::string(name);
        switch (option.kind) {
        // A switch gets no branch in the first case, so the word after it is completed as usual.
        // If it opens other kinds, as --frames and --all-kinds do, it gets a line in the second
        // case, which replaces the picture pattern.
        case ValueKind::None:
            if (option.opens != Kinds::Window)
                kinds_cases += "        " + all + ") pictures=" + extglob(option.opens) + " ;;\n";
            break;
        case ValueKind::Choice: {
            // compgen -W splits its list at whitespace, hence the space as separator. Aliases
            // follow the names, so center is offered beside centre.
            std::string values = choice_names(option, " ");
            for (const Choice& choice : option.choices)
                if (!choice.alias.empty())
                    values += " " + std::string(choice.alias);
            // The return keeps these words: without it the script would go on and overwrite
            // COMPREPLY with picture names.
            cases += "        " + all + ") COMPREPLY=($(compgen -W '" + values + "' -- \"$cur\")); return ;;\n";
            break;
        }
        // Returns before COMPREPLY gets any words. The complete line at the script's end asks for
        // no default completion, so bash then offers nothing rather than file names.
        case ValueKind::Number:
        case ValueKind::Text:
            // A value to type, not a file.
            cases += "        " + all + ") return ;;\n";
            break;
        case ValueKind::File:
            cases += "        " + all + ") compopt -o filenames; COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
            break;
        case ValueKind::Folder:
            cases += "        " + all + ") compopt -o filenames; COMPREPLY=($(compgen -d -- \"$cur\")); return ;;\n";
            break;
        }
    }
    // The script tests in this order: an option awaiting a value, then a word that starts with a
    // dash, then pictures. The loop reads just the words between the command and the cursor, so a
    // --frames typed later has no effect, and of several such options the last one wins. -X with !
    // drops files that do not match; folders come from compgen -d, so that the user can go down
    // into them. shopt -p prints the command that restores extglob, which is run at the end.
    return "# bash completion for velmora-convert\n"
           "_velmora_convert() {\n"
           "    local cur prev word\n"
           "    cur=${COMP_WORDS[COMP_CWORD]}\n"
           "    prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "\n"
           "    case $prev in\n" + cases +
           "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W '" + names + "' -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    # The pictures the line asks for: the window's kinds, or those an option opens.\n"
           "    local pictures=" + extglob(Kinds::Window) + "\n"
           "    for word in \"${COMP_WORDS[@]:1:COMP_CWORD-1}\"; do\n"
           "        case $word in\n" + kinds_cases +
           "        esac\n"
           "    done\n"
           "    compopt -o filenames\n"
           "    # The pattern needs extglob, which bash-completion sets and a plain shell does not.\n"
           "    local extglob_was\n"
           "    extglob_was=$(shopt -p extglob)\n"
           "    shopt -s extglob\n"
           "    COMPREPLY=($(compgen -d -- \"$cur\") $(compgen -f -X \"!*.$pictures\" -- \"$cur\"))\n"
           "    $extglob_was\n"
           "}\n"
           "complete -F _velmora_convert velmora-convert\n";
}

// Writes an array with one object a line. name, kind, help and shapesOutput are in each object;
// the other keys are left out when their field is empty, so a reader has to allow for their
// absence. Short names, aliases and details are not passed on.
std::string options_json() {
    std::string text = "[";
    for (const OptionInfo& option : kOptions) {
        // text starts as "[", so a size above 1 means an object has been written and a comma is
        // due before the next.
        text += text.size() > 1 ? ",\n" : "\n";
        // Drops the leading "--", so --byte-order becomes byte-order. The table's long names have
        // to start with two dashes: another form would lose two letters here, and a name under two
        // characters would make substr throw.
        text += "{\"name\":" + json_string(option.name.substr(2));
        text += ",\"kind\":" + json_string(kind_name(option.kind));
        if (!option.value_name.empty())
            text += ",\"value\":" + json_string(option.value_name);
        if (!option.choices.empty()) {
            text += ",\"choices\":[";
            for (std::size_t i = 0; i < option.choices.size(); ++i)
                text += (i ? "," : "") + json_string(option.choices[i].name);
            text += ']';
        }
        // Unlike choices, these are not the full range of values: the option takes other text too,
        // so they have a key of their own.
        if (!option.named_values.empty()) {
            text += ",\"namedValues\":[";
            for (std::size_t i = 0; i < option.named_values.size(); ++i)
                text += (i ? "," : "") + json_string(option.named_values[i]);
            text += ']';
        }
        if (!option.fallback.empty())
            text += ",\"default\":" + json_string(option.fallback);
        text += ",\"help\":" + json_string(option.help);
        if (!option.label.empty())
            text += ",\"label\":" + json_string(option.label);
        if (option.group != PageGroup::None)
            text += ",\"group\":" + json_string(group_name(option.group));
        text += ",\"shapesOutput\":" + std::string(option.shapes_output ? "true" : "false") + '}';
    }
    return text + "\n]\n";
}

}  // namespace velmora::cli
