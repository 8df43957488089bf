#include "core/registry.h"

#include <algorithm>

#include "core/ascii.h"
#include "core/formats/bmp.h"
#include "core/formats/icns.h"
#include "core/formats/ico.h"
#include "core/formats/jpeg.h"
#include "core/formats/png.h"
#include "core/formats/pnm.h"
#include "core/formats/qoi.h"
#include "core/formats/tga.h"
#include "core/formats/tiff.h"
#include "core/formats/xpm.h"

namespace velmora {
namespace {

// The window's kinds, then those that only the converter opens, when asked to: the window
// says "Unknown picture extension" to them.
constexpr KindEntry kKinds[] = {
    {Kind::Bitmap, "bmp", "Bitmaps", check_bmp, decode_bmp},
    {Kind::Pixmap, "xpm", "Pixmap", check_xpm, decode_xpm},
    {Kind::PortableNetworkGraphic, "png", "Portable Network Graphic", check_png, decode_png},
    {Kind::PortableAnyMapGraphic, "pbm;pgm;ppm", "Portable PixMap", check_pnm, decode_pnm},
    {Kind::Icon, "ico", "Icon", check_ico, decode_ico},
    {Kind::IcnsIcon, "icns", "OSX Icon Resource", check_icns, decode_icns},
    {Kind::CursorImage, "cur", "Cursor", check_ico, decode_ico},
    {Kind::JpegImage, "jpg;jpeg;jpe;jfif", "Joint Picture Expert Group", check_jpeg, decode_jpeg},
    {Kind::Targa, "tga", "Truevision Targa", check_tga, decode_tga},
    {Kind::QuiteOkImage, "qoi", "Quite OK Image", check_qoi, decode_qoi},
    {Kind::TaggedImage, "tif;tiff", "Tagged Image File", check_tiff, decode_tiff},
};
constexpr std::size_t kWindowKinds = 8;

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

const KindEntry* find_kind(std::string_view ext, bool all_kinds) {
    if (ext.empty())
        return nullptr;
    std::string lowered(ext);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   ascii_lower);
    if (lowered.front() == '.')
        lowered.erase(0, 1);
    const std::span<const KindEntry> window = picture_kinds();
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
    entry.check(file);
    ImageCollector images(limits);
    entry.decode(file, limits, images);
    return std::move(images.images());
}

std::vector<Image> read_images(const KindEntry& entry, std::span<const std::uint8_t> file, const Limits& limits) {
    return read_images(entry, MemorySource(file), limits);
}

std::string file_extension(std::string_view file_name) {
    auto dot = file_name.find_last_of('.');
    if (dot == std::string_view::npos)
        return {};
    if (file_name.find_first_of("\\/:", dot + 1) != std::string_view::npos)
        return {};
    return std::string(file_name.substr(dot + 1));
}

}  // namespace velmora
