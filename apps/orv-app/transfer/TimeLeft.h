// The time left of a copy or move, estimated from the rate of the last few seconds, and said as a
// person reads it. Apart from the progress windows (Linux's and the Mac's) so that it is tested without a display.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace orv::app {

class TimeLeftEstimate {
public:
    using Clock = std::chrono::steady_clock;

    // Where the work stood at `at`; the times come in order.
    void add(Clock::time_point at, std::uint64_t bytesDone, std::uint64_t bytesTotal);
    // The work stood still (a question was open): the rate before says nothing about the rate after.
    void restart();
    // None until a second of work is measured, and while nothing moves.
    std::optional<std::chrono::seconds> timeLeft() const;

private:
    struct Sample {
        Clock::time_point at;
        std::uint64_t bytesDone;
    };
    std::deque<Sample> samples_;  // the last few seconds, oldest first
    std::uint64_t bytesTotal_ = 0;
};

// "Yaklaşık 40 saniye kaldı", "Yaklaşık 3 dakika kaldı", "Yaklaşık 1 saat 5 dakika kaldı", or
// "Kalan süre hesaplanıyor…" when there is no estimate yet.
std::string timeLeftText(std::optional<std::chrono::seconds> left);

}  // namespace orv::app
