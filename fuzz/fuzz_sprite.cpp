// The painter under every placement: the first five bytes choose the target size, fit,
// anchor, turn and mirror and whether alpha is kept; the rest is a QOI picture, the
// kind whose every byte string decodes to some image quickly. The painted frame is
// packed with the alpha output that goes with the choice.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/byte_source.h"
#include "core/error.h"
#include "core/encoding/box_frame.h"
#include "core/image_box.h"
#include "core/picture.h"
#include "core/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5)
        return 0;
    static const velmora::KindEntry* const entry = velmora::find_kind("qoi", true);
    velmora::Placement placement;
    placement.target = {1 + data[0] % 64, 1 + data[1] % 64};
    placement.fit = velmora::Fit(data[2] % 4);
    placement.anchor = velmora::Anchor((data[2] / 4) % 9);
    placement.orientation = {data[3] % 4, (data[3] & 4) != 0};
    placement.keeps_alpha = data[4] % 3 != 0;
    placement.frame_is_target = (data[4] & 8) != 0;
    velmora::PixelEncoding encoding;
    encoding.quantise.alpha = placement.keeps_alpha ? (data[4] % 3 == 1 ? velmora::AlphaOutput::Key : velmora::AlphaOutput::A8)
                                                    : velmora::AlphaOutput::None;
    encoding.quantise.dither = velmora::Dither((data[4] / 16) % 4);
    const velmora::MemorySource file(std::span<const std::uint8_t>(data + 5, size - 5));
    try {
        entry->check(file);
        velmora::PictureBuilder builder(entry->kind, placement);
        entry->decode(file, velmora::Limits{}, builder);
        velmora::Picture picture = builder.finish();
        const velmora::Rect area = velmora::picture_rect(picture);
        velmora::ImageBox box;
        box.set_picture(std::move(picture));
        box.paint();
        const velmora::BoxFrame frame(box, encoding, area);
        (void)frame.all();
    } catch (const velmora::Error&) {
    }
    return 0;
}
