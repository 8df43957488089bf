#include "core/animation/gif_frames.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/animation/gif_ahead.h"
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
                case IMAGE_DESC_RECORD_TYPE:
                    // A clip of more than one frame: a second reader decodes every other
                    // image from the third on, while this one decodes the rest.
                    if (image_ == 1 && !ahead_)
                        ahead_ = GifAheadDecoder::start(*file_, canvas_pixels(), 2);
                    read_image(control);
                    ++image_;
                    delay_ms = control.DelayTime * 10;
                    return true;
                case TERMINATE_RECORD_TYPE:
                    if (frames() == 0)
                        throw Error("GIF error: the file holds no image");
                    return false;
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
        // Indices past the table are opaque black, every index of an image without a table
        // too (neither its own nor the file's); the transparent index shows the canvas.
        const ColorMapObject* colours = image.ColorMap ? image.ColorMap : gif_->SColorMap;
        std::array<std::uint32_t, 256> palette;
        palette.fill(rgba(0, 0, 0));
        for (int i = 0; i < (colours ? std::min(colours->ColorCount, 256) : 0); ++i)
            palette[std::size_t(i)] = rgba(colours->Colors[i].Red, colours->Colors[i].Green, colours->Colors[i].Blue);
        if (control.TransparentColor >= 0 && control.TransparentColor < 256)
            palette[std::size_t(control.TransparentColor)] = 0;

        compositor_->begin_frame({image.Left, image.Top, image.Width, image.Height}, Blend::Over,
                                 disposal_of(control.DisposalMode));
        if (image.Width == 0 || image.Height == 0) {
            skip_image_data();
            return;
        }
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
    std::uint32_t plays_ = 1;  // a GIF without a looping block plays once
    std::vector<GifByteType> indices_;
    std::unique_ptr<GifAheadDecoder> ahead_;  // last: stopped before the rest goes
};

}  // namespace

std::unique_ptr<FrameSource> open_gif_frames(std::unique_ptr<ByteSource> file, const Limits& limits) {
    return std::make_unique<GifFrames>(std::move(file), limits);
}

}  // namespace velmora
