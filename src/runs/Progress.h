#pragma once

#include <cstdint>
#include <string>

#include "fileops/Session.h"

namespace tarvok {

// The floor of done * 100 / total without overflow; may exceed 100 (decryption of archives
// whose contents compressed well). total 0 gives nullopt-like -1: the caller keeps its last value.
std::int64_t ProgressPercent(std::uint64_t done, std::uint64_t total);

// "Time elapsed: ..." for percentage p after elapsedSeconds (negative across midnight).
std::string EstimateText(std::int64_t p, std::int32_t elapsedSeconds);

// The caption of the progress bar for a percentage, and of the window during a run.
std::string BarCaption(std::int64_t p);
std::string RunCaption(std::int64_t p);  // "Tarvok 1.0 - " + BarCaption(p)

// One animation step: which of the five pictures to show and to hide (-1: none).
struct FlyChange {
    int show = -1;
    int hide = -1;
};
FlyChange StepFly(std::int16_t& FlyStep);

// The bytes of the run done so far: the finished files and the part of the current input read.
std::uint64_t DoneBytes(const RunCounters& counters);

// What one Timer1 tick shows.
struct TickView {
    std::int64_t percent = 0;  // the bar's value (the view clamps it to 0..100 for display)
    std::string status;        // lblStatus
    std::string caption;       // the window's caption
    FlyChange fly;
};

// A tick: BytesDone from the finished files and the current input's position, then the
// percentage, the estimate, the caption and the animation step. With no input open or a zero
// total it keeps lastPercent, so it never fails.
TickView Tick(RunCounters& counters, std::int32_t nowSecondsOfDay, std::int16_t& FlyStep,
              std::int64_t lastPercent);

}  // namespace tarvok
