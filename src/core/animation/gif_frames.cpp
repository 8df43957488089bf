#include "core/animation/gif_frames.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/animation/gif_ahead.h"
#include "core/animation/gif_lzw.h"
#include "core/animation/gif_reading.h"
#include "core/byte_cursor.h"
#include "core/error.h"

namespace velmora {
namespace {

Disposal disposal_of(int mode) {
    switch (mode) {
        case DISPOSE_BACKGROUND: return Disposal::Clear;
        case DISPOSE_PREVIOUS: return Disposal::Restore;
        default: return Disposal::Keep;
    }
}

// Indices past the table are opaque black, every index of an image without a table too
// (neither its own nor the file's); the transparent index shows the canvas.
void fill_palette(std::span<std::uint32_t> palette, std::span<const GifColorType> colours,
                  const GraphicsControlBlock& control) {
    std::fill(palette.begin(), palette.end(), rgba(0, 0, 0));
    for (std::size_t i = 0; i < std::min(colours.size(), palette.size()); ++i)
        palette[i] = rgba(colours[i].Red, colours[i].Green, colours[i].Blue);
    if (control.TransparentColor >= 0 && std::size_t(control.TransparentColor) < palette.size())
        palette[std::size_t(control.TransparentColor)] = 0;
}

std::span<const GifColorType> colours_of(const ColorMapObject* table) {
    return table ? std::span<const GifColorType>(table->Colors, std::size_t(std::max(table->ColorCount, 0)))
                 : std::span<const GifColorType>();
}

class GifFrames final : public FrameSource {
public:
    GifFrames(std::unique_ptr<ByteSource> file, const Limits& limits)
        : file_(std::move(file)), cursor_(*file_), limits_(limits), gif_(open_gif(cursor_)) {
        compositor_.emplace(gif_->SWidth, gif_->SHeight);
    }

    std::uint32_t plays() const override { return plays_; }

protected:
    const Canvas& canvas_now() const override { return compositor_->canvas(); }

    bool decode_next(int& delay_ms) override {
        if (ended_)
            return false;
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        for (;;) {
            // A file that ends after a whole image without its trailer byte has ended.
            if (frames() > 0 && cursor_.at_end())
                return false;
            GifRecordType type = UNDEFINED_RECORD_TYPE;
            check(DGifGetRecordType(gif_.get(), &type));
            switch (type) {
                case EXTENSION_RECORD_TYPE:
                    read_extension(control);
                    break;
                case IMAGE_DESC_RECORD_TYPE: {
                    // A clip of more than one frame: a second reader decodes every other
                    // image from the third on, while this one decodes the rest.
                    if (image_ == 1 && !ahead_)
                        ahead_ = GifAheadDecoder::start(*file_, canvas_pixels(), 2);
                    const auto layout = peek_gif_image(cursor_);
                    const GifImageKind kind = layout ? layout->kind : GifImageKind::ForGiflib;
                    if (kind == GifImageKind::Empty)
                        pass_empty_image(*layout, control);
                    else if (kind == GifImageKind::WideCodes)
                        read_wide_image(*layout, control);
                    else
                        read_image(control);
                    ++image_;
                    delay_ms = control.DelayTime * 10;
                    return true;
                }
                case TERMINATE_RECORD_TYPE:
                    // A file of no image shows its screen, empty, once.
                    ended_ = true;
                    delay_ms = control.DelayTime * 10;
                    return frames() == 0;
                default:
                    throw Error("GIF error: unknown record");
            }
        }
    }

private:
    void check(int result) const {
        if (result == GIF_ERROR)
            throw gif_error(gif_->Error);
    }

    void read_extension(GraphicsControlBlock& control) {
        int code = 0;
        GifByteType* block = nullptr;
        check(DGifGetExtension(gif_.get(), &code, &block));
        // A graphic control block of any other length than 4 is ignored, as browsers do.
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] == 4)
            check(DGifExtensionToGCB(block[0], block + 1, &control));
        const bool looping = code == APPLICATION_EXT_FUNC_CODE && block && block[0] == 11 &&
                             (std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0 ||
                              std::memcmp(block + 1, "ANIMEXTS1.0", 11) == 0);
        while (block) {
            check(DGifGetExtensionNext(gif_.get(), &block));
            // The looping block's first sub-block: 1, then how often the clip is repeated
            // after its first play (up to 65,535, so up to 65,536 plays), 0 for ever.
            if (looping && block && block[0] >= 3 && block[1] == 1) {
                const std::uint32_t repeats = std::uint32_t(block[2] | block[3] << 8);
                plays_ = repeats == 0 ? 0 : repeats + 1;
            }
        }
    }

    void read_image(const GraphicsControlBlock& control) {
        check(DGifGetImageDesc(gif_.get()));
        // giflib keeps a record of every image it has seen; only the current one is needed.
        GifFreeSavedImages(gif_.get());
        gif_->ImageCount = 0;
        const GifImageDesc& image = gif_->Image;
        check_picture_size(image.Width, image.Height, limits_);
        std::array<std::uint32_t, 256> palette;
        fill_palette(palette, colours_of(image.ColorMap ? image.ColorMap : gif_->SColorMap), control);

        compositor_->begin_frame({image.Left, image.Top, image.Width, image.Height}, Blend::Over,
                                 disposal_of(control.DisposalMode));
        const bool any_transparent = control.TransparentColor >= 0 && control.TransparentColor < 256;
        // The image's rows in the order of its data: from the second reader, or decoded here.
        const std::vector<std::uint8_t>* decoded = ahead_ && ahead_->decodes(image_) ? ahead_->take(image_) : nullptr;
        if (decoded)
            skip_image_data();
        else
            indices_.resize(std::size_t(image.Width));
        std::size_t next_row = 0;
        const auto put_row = [&](int y) {
            const std::uint8_t* row = nullptr;
            if (decoded) {
                row = decoded->data() + next_row++ * std::size_t(image.Width);
            } else {
                check(DGifGetLine(gif_.get(), indices_.data(), image.Width));
                row = indices_.data();
            }
            compositor_->indexed_row(y, row, palette.data(), any_transparent);
        };
        if (image.Interlace) {
            for (int pass = 0; pass < 4; ++pass)
                for (int y = kGifPassFirst[pass]; y < image.Height; y += kGifPassStep[pass])
                    put_row(y);
        } else {
            for (int y = 0; y < image.Height; ++y)
                put_row(y);
        }
    }

    // An image of no size draws nothing; giflib refuses those written without their data.
    void pass_empty_image(const GifImageLayout& layout, const GraphicsControlBlock& control) {
        compositor_->begin_frame({layout.left, layout.top, layout.width, layout.height}, Blend::Over,
                                 disposal_of(control.DisposalMode));
        pass_empty_gif_image(cursor_, layout);
    }

    // An image whose codes start wider than giflib allows, decoded here: its values reach
    // past 255, so its rows go to the canvas as pixels.
    void read_wide_image(const GifImageLayout& layout, const GraphicsControlBlock& control) {
        check_picture_size(layout.width, layout.height, limits_);
        const std::vector<GifColorType> own = read_gif_image_head(cursor_, layout);
        std::vector<std::uint32_t> palette(std::size_t(1) << layout.code_size);
        fill_palette(palette, own.empty() ? colours_of(gif_->SColorMap) : std::span<const GifColorType>(own), control);
        compositor_->begin_frame({layout.left, layout.top, layout.width, layout.height}, Blend::Over,
                                 disposal_of(control.DisposalMode));
        GifLzwDecoder codes(cursor_, layout.code_size);
        std::vector<std::uint16_t> values(std::size_t(layout.width));
        std::vector<std::uint32_t> pixels(std::size_t(layout.width));
        const auto put_row = [&](int y) {
            codes.read(values);
            for (std::size_t x = 0; x < values.size(); ++x)
                pixels[x] = palette[values[x]];
            compositor_->row(y, pixels.data());
        };
        for (int pass = 0; pass < (layout.interlace ? 4 : 1); ++pass) {
            const int first = layout.interlace ? kGifPassFirst[pass] : 0;
            const int step = layout.interlace ? kGifPassStep[pass] : 1;
            for (int y = first; y < layout.height; y += step)
                put_row(y);
        }
        codes.finish();
    }

    std::uint64_t canvas_pixels() const {
        return std::uint64_t(compositor_->canvas().width) * std::uint64_t(compositor_->canvas().height);
    }

    void skip_image_data() {
        if (!skip_gif_image_data(gif_.get()))
            throw gif_error(gif_->Error);
    }

    std::unique_ptr<ByteSource> file_;
    ByteCursor cursor_;
    Limits limits_;
    GifHandle gif_;
    std::optional<Compositor> compositor_;
    std::uint64_t image_ = 0;  // the images read so far
    bool ended_ = false;       // the trailer was read
    std::uint32_t plays_ = 1;  // a GIF without a looping block plays once
    std::vector<GifByteType> indices_;
    std::unique_ptr<GifAheadDecoder> ahead_;  // last: stopped before the rest goes
};

}  // namespace

std::unique_ptr<FrameSource> open_gif_frames(std::unique_ptr<ByteSource> file, const Limits& limits) {
    return std::make_unique<GifFrames>(std::move(file), limits);
}

}  // namespace velmora
