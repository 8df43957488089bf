#include "core/animation/gif_lzw.h"

#include "core/animation/gif_reading.h"

namespace velmora {

GifLzwDecoder::GifLzwDecoder(ByteCursor& cursor, int code_size)
    : cursor_(cursor), code_size_(code_size), clear_code_(1 << code_size), end_code_(clear_code_ + 1) {
    reset();
}

void GifLzwDecoder::reset() {
    next_free_ = clear_code_ + 2;
    bits_ = code_size_ + 1;
    previous_ = -1;
}

std::uint8_t GifLzwDecoder::next_byte() {
    if (block_left_ == 0) {
        // A terminator before the image is whole: giflib's "Image is defective".
        if (terminated_)
            throw gif_error(D_GIF_ERR_IMAGE_DEFECT);
        if (cursor_.at_end())
            throw gif_error(D_GIF_ERR_READ_FAILED);
        block_left_ = cursor_.u8();
        if (block_left_ == 0) {
            terminated_ = true;
            throw gif_error(D_GIF_ERR_IMAGE_DEFECT);
        }
    }
    if (cursor_.at_end())
        throw gif_error(D_GIF_ERR_READ_FAILED);
    --block_left_;
    return cursor_.u8();
}

// Codes are packed from the lowest bit of each byte up.
int GifLzwDecoder::next_code() {
    while (buffered_bits_ < bits_) {
        bit_buffer_ |= std::uint32_t(next_byte()) << buffered_bits_;
        buffered_bits_ += 8;
    }
    const int code = int(bit_buffer_ & ((1u << bits_) - 1));
    bit_buffer_ >>= bits_;
    buffered_bits_ -= bits_;
    return code;
}

std::uint16_t GifLzwDecoder::first_of(int code) const {
    return code < clear_code_ ? std::uint16_t(code) : first_[std::size_t(code)];
}

void GifLzwDecoder::read(std::span<std::uint16_t> values) {
    for (std::size_t i = 0; i < values.size();) {
        if (pending_count_ > 0) {
            values[i++] = pending_[std::size_t(--pending_count_)];
            continue;
        }
        const int code = next_code();
        if (code == clear_code_) {
            reset();
            continue;
        }
        if (code == end_code_)
            throw gif_error(D_GIF_ERR_EOF_TOO_SOON);
        // A code one past the table's last entry stands for the previous string and its
        // own first value; any later code is not in the table yet.
        const bool next_entry = code == next_free_;
        if (code > clear_code_ && (previous_ < 0 || code > next_free_))
            throw gif_error(D_GIF_ERR_IMAGE_DEFECT);
        // The string, from its last value back to its first: each entry's prefix is an
        // earlier entry, so the walk ends at a single value.
        int at = next_entry ? previous_ : code;
        if (next_entry)
            pending_[std::size_t(pending_count_++)] = first_of(previous_);
        while (at >= clear_code_) {
            pending_[std::size_t(pending_count_++)] = suffix_[std::size_t(at)];
            at = prefix_[std::size_t(at)];
        }
        pending_[std::size_t(pending_count_++)] = std::uint16_t(at);
        // A full table goes on being used as it is.
        if (previous_ >= 0 && next_free_ < kTableSize) {
            prefix_[std::size_t(next_free_)] = std::uint16_t(previous_);
            suffix_[std::size_t(next_free_)] = next_entry ? first_of(previous_) : first_of(code);
            first_[std::size_t(next_free_)] = first_of(previous_);
            ++next_free_;
            if (next_free_ == 1 << bits_ && bits_ < kMaxBits)
                ++bits_;
        }
        previous_ = code;
    }
}

void GifLzwDecoder::finish() {
    while (!terminated_) {
        if (cursor_.remaining() < std::size_t(block_left_))
            throw gif_error(D_GIF_ERR_READ_FAILED);
        cursor_.skip(std::size_t(block_left_));
        if (cursor_.at_end())
            throw gif_error(D_GIF_ERR_READ_FAILED);
        block_left_ = cursor_.u8();
        terminated_ = block_left_ == 0;
    }
    block_left_ = 0;
}

}  // namespace velmora
