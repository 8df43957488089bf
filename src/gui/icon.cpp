/*
 * Decodes an ICO file and turns its images into one QIcon, each non-empty image becoming a pixmap
 * of it through to_qimage.
 */
#include "gui/icon.h"

#include <QPixmap>
#include <exception>

#include "core/registry.h"

namespace velmora {

QImage to_qimage(const Image& image) {
    QImage result(image.width, image.height, QImage::Format_ARGB32);
    // The mask counts only without an alpha channel and with one entry per pixel; an image with
    // neither stays fully opaque.
    const bool masked = !image.has_alpha && image.mask.size() == image.pixels.size();
    for (int y = 0; y < image.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t p = image.at(x, y);
            int alpha = image.has_alpha ? int(p >> 24) : 0xFF;
            if (masked && image.mask[std::size_t(y) * std::size_t(image.width) + std::size_t(x)])
                alpha = 0;
            // Pixels hold red in the lowest byte, so 0x00FF8000 becomes red 0, green 0x80, blue
            // 0xFF.
            line[x] = qRgba(int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF), alpha);
        }
    }
    return result;
}

QIcon icon_from_ico(std::span<const unsigned char> file) {
    QIcon icon;
    try {
        const std::span<const std::uint8_t> bytes(file.data(), file.size());
        for (const Image& image : read_images(*find_kind("ico"), bytes))
            if (!image.empty())
                icon.addPixmap(QPixmap::fromImage(to_qimage(image)));
    } catch (const std::exception&) {
        return QIcon();
    }
    return icon;
}

}  // namespace velmora
