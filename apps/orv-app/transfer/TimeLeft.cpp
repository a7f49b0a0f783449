#include "apps/orv-app/transfer/TimeLeft.h"

#include <cmath>

namespace orv::app {
namespace {

// The rate is measured over this much of the latest work: long enough to smooth one slow file,
// short enough to follow a change from large files to small ones.
constexpr auto window = std::chrono::seconds(5);
constexpr auto shortest = std::chrono::seconds(1);

}  // namespace

void TimeLeftEstimate::add(Clock::time_point at, std::uint64_t bytesDone, std::uint64_t bytesTotal) {
    bytesTotal_ = bytesTotal;
    samples_.push_back({at, bytesDone});
    // Keep one sample older than the window, so that the measured span stays a whole window.
    while (samples_.size() > 2 && at - samples_[1].at >= window) samples_.pop_front();
}

void TimeLeftEstimate::restart() { samples_.clear(); }

std::optional<std::chrono::seconds> TimeLeftEstimate::timeLeft() const {
    if (samples_.size() < 2) return std::nullopt;
    const Sample& first = samples_.front();
    const Sample& last = samples_.back();
    const auto span = std::chrono::duration<double>(last.at - first.at);
    if (span < shortest || last.bytesDone <= first.bytesDone) return std::nullopt;
    const double rate = static_cast<double>(last.bytesDone - first.bytesDone) / span.count();
    const std::uint64_t left = bytesTotal_ > last.bytesDone ? bytesTotal_ - last.bytesDone : 0;
    const double seconds = static_cast<double>(left) / rate;
    // Up, so that the work never runs past "0 saniye".
    return std::chrono::seconds(static_cast<std::int64_t>(std::ceil(seconds)));
}

std::string timeLeftText(std::optional<std::chrono::seconds> left) {
    if (!left) return "Kalan süre hesaplanıyor…";
    const std::int64_t seconds = left->count();
    if (seconds <= 5) return "Birkaç saniye kaldı";
    // Steps that do not flicker with every update: five seconds, then whole minutes.
    if (const std::int64_t steps = (seconds + 4) / 5 * 5; steps < 60)
        return "Yaklaşık " + std::to_string(steps) + " saniye kaldı";
    const std::int64_t minutes = (seconds + 59) / 60;
    if (minutes < 60) return "Yaklaşık " + std::to_string(minutes) + " dakika kaldı";
    std::string text = "Yaklaşık " + std::to_string(minutes / 60) + " saat ";
    if (minutes % 60 != 0) text += std::to_string(minutes % 60) + " dakika ";
    return text + "kaldı";
}

}  // namespace orv::app
