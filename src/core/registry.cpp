/*
 * Holds the table of picture formats and finds an entry in it by file extension or by the file's
 * first bytes. find_kind() goes by the extension that file_extension() cuts from a name, while
 * kind_of_content() ignores names and tries the signatures. Both return pointers into the constant
 * table, which callers never free. read_images() then runs the entry's check and decoder over the
 * bytes. The order of the table matters, because the window's kinds are taken as its leading part.
 */
#include "core/registry.h"

#include <algorithm>

#include "core/ascii.h"
#include "core/byte_cursor.h"
#include "core/error.h"
#include "core/formats/bmp.h"
#include "core/formats/icns.h"
#include "core/formats/ico.h"
#include "core/formats/jpeg.h"
#include "core/formats/png.h"
#include "core/formats/pnm.h"
#include "core/formats/qoi.h"
#include "core/formats/tga.h"
#include "core/formats/tiff.h"
#include "core/formats/xbm.h"
#include "core/formats/xpm.h"

namespace velmora {
namespace {

// The bytes are template arguments so that each signature becomes a plain function, which fits the
// ContentCheck pointer in the table.
template <std::uint8_t... bytes>
void starts_with(const ByteSource& file) {
    constexpr std::uint8_t kSignature[] = {bytes...};
    if (!ByteCursor(file).starts_with(kSignature))
        throw Error(kWrongImageFormat);
}

// An icon file's header and first directory entry, for a type (1 icon, 2 cursor): four
// bytes alone would name many a TGA a cursor ("00 00 02 00" begins a plain true-colour one).
template <std::uint16_t type>
void icon_signature(const ByteSource& file) {
    ByteCursor header(file);
    // The length test comes first, so the reads below stay inside the 22 bytes of header and
    // entry. Each u16le() moves the cursor on, so the second one reads the type.
    if (header.remaining() < 6 + 16 || header.u16le() != 0 || header.u16le() != type)
        throw Error(kWrongImageFormat);
    const std::uint16_t count = header.u16le();
    header.skip(3);  // width, height, colours
    const std::uint8_t reserved = header.u8();
    header.skip(4);  // planes or hotspot
    const std::uint32_t bytes = header.u32le(), offset = header.u32le();
    // Image data must start after the whole directory: with two entries that ends at 6 + 32 = 38,
    // so an offset of 22 is refused.
    if (count == 0 || reserved != 0 || bytes == 0 || offset < 6 + 16u * count || offset >= file.size())
        throw Error(kWrongImageFormat);
}

// Signatures where the content check is looser: a JPEG's is libjpeg's own, an icon's
// reads the type alone.
constexpr ContentCheck kJpegSignature = starts_with<0xFF, 0xD8, 0xFF>;
constexpr ContentCheck kIconSignature = icon_signature<1>;
constexpr ContentCheck kCursorSignature = icon_signature<2>;

// The window's kinds, then those that only the converter opens, when asked to: the window
// says "Unknown picture extension" to them.
constexpr KindEntry kKinds[] = {
    {Kind::Bitmap, "bmp", "Bitmaps", check_bmp, decode_bmp, "BMP", check_bmp},
    {Kind::Pixmap, "xpm", "Pixmap", check_xpm, decode_xpm, "XPM", check_xpm},
    {Kind::PortableNetworkGraphic, "png", "Portable Network Graphic", check_png, decode_png, "PNG", check_png},
    {Kind::PortableAnyMapGraphic, "pbm;pgm;ppm", "Portable PixMap", check_pnm, decode_pnm, "PNM", check_pnm},
    {Kind::Icon, "ico", "Icon", check_ico, decode_ico, "ICO", kIconSignature},
    {Kind::IcnsIcon, "icns", "OSX Icon Resource", check_icns, decode_icns, "ICNS", check_icns},
    {Kind::CursorImage, "cur", "Cursor", check_ico, decode_ico, "CUR", kCursorSignature},
    {Kind::JpegImage, "jpg;jpeg;jpe;jfif", "Joint Picture Expert Group", check_jpeg, decode_jpeg, "JPEG",
     kJpegSignature},
    {Kind::Targa, "tga", "Truevision Targa", check_tga, decode_tga, "TGA", nullptr},
    {Kind::QuiteOkImage, "qoi", "Quite OK Image", check_qoi, decode_qoi, "QOI", check_qoi},
    {Kind::TaggedImage, "tif;tiff", "Tagged Image File", check_tiff, decode_tiff, "TIFF", check_tiff},
    {Kind::XBitmap, "xbm", "X Bitmap", check_xbm, decode_xbm, "XBM", check_xbm},
};
// Counts the leading table rows that belong to the window. A new window kind must go before the
// Targa row and raise this number; other kinds go after it.
constexpr std::size_t kWindowKinds = 8;

// Compares whole items, so "tif" does not match inside "tiff". For "tiff" in "tif;tiff", the first
// item fails, four characters are dropped and the rest matches.
bool list_contains(std::string_view list, std::string_view ext) {
    while (!list.empty()) {
        auto end = list.find(';');
        if (list.substr(0, end) == ext)
            return true;
        if (end == std::string_view::npos)
            break;
        list.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace

std::span<const KindEntry> picture_kinds(bool all_kinds) {
    return std::span(kKinds).first(all_kinds ? std::size(kKinds) : kWindowKinds);
}

std::span<const KindEntry> other_picture_kinds() { return std::span(kKinds).subspan(kWindowKinds); }

const KindEntry* kind_of_content(const ByteSource& file) {
    for (const KindEntry& entry : kKinds) {
        if (!entry.signature)
            continue;
        // A signature reports a mismatch by throwing, so an Error here just moves on to the next
        // entry. Other exception types pass through to the caller.
        try {
            entry.signature(file);
            return &entry;
        } catch (const Error&) {
        }
    }
    return nullptr;
}

// Looks at the first letter alone, as the names are read out letter by letter or start with a
// consonant: "a TIFF", "an XBM".
std::string with_article(const KindEntry& entry) {
    // Letters whose names begin with a vowel sound: an ICO, an XPM.
    const bool vowel = !entry.name.empty() && std::string_view("AEFHILMNORSX").find(entry.name[0]) != std::string_view::npos;
    return (vowel ? "an " : "a ") + std::string(entry.name);
}

const KindEntry* find_kind(std::string_view ext, bool all_kinds) {
    if (ext.empty())
        return nullptr;
    // Works on a copy because the table's extensions are lower case without a dot: ".PNG" becomes
    // "png". A lone "." becomes empty and matches no entry.
    std::string lowered(ext);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   ascii_lower);
    if (lowered.front() == '.')
        lowered.erase(0, 1);
    const std::span<const KindEntry> window = picture_kinds();
    // If two window entries shared an extension, the later one would win; among the other kinds
    // below, the earlier one would.
    for (auto entry = window.rbegin(); entry != window.rend(); ++entry) {
        if (list_contains(entry->extensions, lowered))
            return &*entry;
    }
    if (all_kinds) {
        for (const KindEntry& entry : picture_kinds(true).subspan(window.size()))
            if (list_contains(entry.extensions, lowered))
                return &entry;
    }
    return nullptr;
}

std::vector<Image> read_images(const KindEntry& entry, const ByteSource& file, const Limits& limits) {
    // The check must run first, since the decoder expects a file that has passed it. It throws
    // when the bytes are not of this kind, before anything is decoded.
    entry.check(file);
    ImageCollector images(limits);
    entry.decode(file, limits, images);
    return std::move(images.images());
}

std::vector<Image> read_images(const KindEntry& entry, std::span<const std::uint8_t> file, const Limits& limits) {
    // The temporary MemorySource lives until the call returns, so it covers both check and decode.
    return read_images(entry, MemorySource(file), limits);
}

std::string file_extension(std::string_view file_name) {
    auto dot = file_name.find_last_of('.');
    if (dot == std::string_view::npos)
        return {};
    // A separator after the dot means the dot belongs to a folder: "a.b/c" has no extension, while
    // "x.tar.gz" gives "gz". A name ending in a dot gives an empty string too.
    if (file_name.find_first_of("\\/:", dot + 1) != std::string_view::npos)
        return {};
    return std::string(file_name.substr(dot + 1));
}

}  // namespace velmora
