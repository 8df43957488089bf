#pragma once

#include <cstdint>
#include <optional>

#include "core/animation/frame_source.h"

namespace velmora {

// A source stream has no delays of its own: without a rate each picture shows this long.
inline constexpr int kStreamDelayMs = 40;

// The output frames of a clip. Without a rate, one per source frame, with its delay. With
// a rate of N frames a second, output frame k is the canvas on screen at time k / N by
// the clip's delays (a frame whose delay ends before the next tick is never shown), and
// shows for the time to the next tick (the delays are whole milliseconds that add up to
// the ticks' times). A clip of no duration gives its last canvas once. A stream without
// delays gives one output frame per picture at the rate.
class Timeline {
public:
    Timeline(FrameSource& source, std::optional<int> frames_per_second);

    // Moves to the next output frame; false at the end. Throws Error from the source, and
    // when the output would exceed kMaxFrames.
    bool next();
    const Canvas& canvas() const { return source_.canvas(); }
    // True when the canvas is not the one the previous output frame showed.
    bool canvas_changed() const { return changed_; }
    int delay_ms() const { return delay_ms_; }
    // Output frames so far.
    std::uint64_t frames() const { return emitted_; }
    // How often the clip asks to be played through, 0 for ever; final once next() is false.
    std::uint32_t plays() const { return source_.plays(); }

private:
    bool emit(int delay_ms);
    // The time of tick k in whole milliseconds, rounded to the nearest.
    std::int64_t tick_ms(std::int64_t k) const;

    FrameSource& source_;
    std::optional<int> rate_;
    std::int64_t end_ms_ = 0;  // when the current source frame stops showing
    bool has_frame_ = false;
    bool fresh_ = false;  // the current source frame has not been output yet
    bool changed_ = false;
    int delay_ms_ = 0;
    std::uint64_t emitted_ = 0;
};

}  // namespace velmora
