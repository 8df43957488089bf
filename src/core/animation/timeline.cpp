/*
 * Turns a source's frames into output frames, one for one or sampled at a fixed rate. With a rate,
 * next() adds up source delays in end_ms_ until the current tick falls before it, and emit() then
 * counts the frame and notes whether its canvas is new.
 */
#include "core/animation/timeline.h"

#include <string>

#include "core/error.h"

namespace velmora {

Timeline::Timeline(FrameSource& source, std::optional<int> frames_per_second)
    : source_(source), rate_(frames_per_second) {}

// Half the divisor is added before dividing, with both doubled to stay whole: at 30 a second,
// ticks 1, 2 and 3 fall at 33, 67 and 100 ms, so the delays are 33, 34 and 33.
std::int64_t Timeline::tick_ms(std::int64_t k) const { return (k * 2000 + *rate_) / (2 * std::int64_t(*rate_)); }

bool Timeline::emit(int delay_ms) {
    if (emitted_ >= kMaxFrames)
        throw Error("Too many frames: more than " + std::to_string(kMaxFrames));
    changed_ = fresh_;
    fresh_ = false;
    delay_ms_ = delay_ms;
    ++emitted_;
    return true;
}

bool Timeline::next() {
    if (!rate_) {
        if (!source_.next())
            return false;
        fresh_ = true;
        return emit(source_.timed() ? source_.delay_ms() : kStreamDelayMs);
    }
    const auto k = std::int64_t(emitted_);
    for (;;) {
        // Tick k falls within the current frame: k / N < end, in whole numbers.
        if (has_frame_ && k * 1000 < end_ms_ * *rate_)
            return emit(int(tick_ms(k + 1) - tick_ms(k)));
        if (!source_.next()) {
            if (has_frame_ && emitted_ == 0)
                return emit(int(tick_ms(1)));
            return false;
        }
        has_frame_ = true;
        fresh_ = true;
        if (!source_.timed()) {
            // An end of 0 keeps the test above false, so the next call pulls a new picture.
            end_ms_ = 0;
            return emit(int(tick_ms(k + 1) - tick_ms(k)));
        }
        end_ms_ += source_.delay_ms();
    }
}

}  // namespace velmora
