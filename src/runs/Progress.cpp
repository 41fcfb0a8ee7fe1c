#include "runs/Progress.h"

#include <algorithm>
#include <cmath>

namespace tarvok {

namespace {
// floor(part * 100 / whole) for part < whole, exactly, without a product that could overflow:
// the hundred additions of part are counted off in wholes.
std::int64_t HundredthsOf(std::uint64_t part, std::uint64_t whole) {
    std::int64_t wholes = 0;
    std::uint64_t acc = 0;  // always below whole
    for (int i = 0; i < 100; ++i) {
        if (acc >= whole - part) {
            acc -= whole - part;
            ++wholes;
        } else {
            acc += part;
        }
    }
    return wholes;
}

std::string N(std::int64_t x) {
    std::string text = x >= 0 ? " " : "";
    text += std::to_string(x);
    return text;
}
}  // namespace

std::int64_t ProgressPercent(std::uint64_t done, std::uint64_t total) {
    if (total == 0) {
        return -1;
    }
    // Counted in unsigned arithmetic: a count far beyond the total wraps as the exact product
    // would when narrowed, never into undefined behaviour.
    const std::uint64_t whole = (done / total) * 100;
    return static_cast<std::int64_t>(whole +
                                     static_cast<std::uint64_t>(HundredthsOf(done % total, total)));
}

std::string EstimateText(std::int64_t p, std::int32_t elapsedSeconds) {
    const double estimate = static_cast<double>(100 - p) *
                            (static_cast<double>(elapsedSeconds) / static_cast<double>(p + 1));
    const auto minutes = static_cast<std::int32_t>(std::floor(estimate / 60));
    const auto seconds = static_cast<std::int64_t>(std::floor(estimate - minutes * 60.0));
    if (minutes < 1) {
        return "Time elapsed: " + N(seconds) + " seconds";
    }
    return "Time elapsed: " + N(minutes) + " minutes and " + N(seconds) + " seconds";
}

std::string BarCaption(std::int64_t p) {
    return std::to_string(p) + "%";
}

std::string RunCaption(std::int64_t p) {
    return std::string(kWindowCaption) + " - " + BarCaption(p);
}

FlyChange StepFly(std::int16_t& FlyStep) {
    FlyChange change;
    ++FlyStep;
    if (FlyStep > 4) {
        change.hide = 4;
        FlyStep = -1;
    } else {
        change.show = FlyStep;
    }
    if (FlyStep > 0) {
        change.hide = FlyStep - 1;
    }
    return change;
}

std::uint64_t DoneBytes(const RunCounters& counters) {
    std::uint64_t done = counters.BytesFinished;
    if (counters.inputOpen) {
        done += counters.inputPosition;
    }
    return done;
}

TickView Tick(RunCounters& counters, std::int32_t nowSecondsOfDay, std::int16_t& FlyStep,
              std::int64_t lastPercent) {
    TickView view;
    view.percent = lastPercent;
    if (counters.inputOpen) {
        counters.BytesDone = counters.BytesFinished + counters.inputPosition;
        const std::int64_t p = ProgressPercent(counters.BytesDone, counters.TotalBytes);
        if (p >= 0) {
            view.percent = p;
        }
    }
    // The estimate reads the bar back, and the bar stops at 100; the caption may say more.
    const std::int64_t barValue = std::clamp<std::int64_t>(view.percent, 0, 100);
    view.status = EstimateText(barValue, nowSecondsOfDay - counters.RunStart);
    view.caption = RunCaption(view.percent);
    view.fly = StepFly(FlyStep);
    return view;
}

}  // namespace tarvok
