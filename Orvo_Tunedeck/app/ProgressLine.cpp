/*
 * Draws and wipes a one-line progress count on a stream. The injected clock keeps it silent for
 * the first second and limits rewrites to one every 100 ms; clear() touches the stream only once
 * update() has written.
 */
#include "Orvo_Tunedeck/app/ProgressLine.h"

#include "Orvo_Tunedeck/app/ProgramMessages.h"
#include "filewriter/printable.h"
#include "filewriter/shown_output.h"

namespace {

constexpr std::chrono::seconds kQuietTime{1};
constexpr std::chrono::milliseconds kRewriteInterval{100};

}  // namespace

ProgressLine::ProgressLine(std::string label, std::FILE* out, bool shown, Clock clock)
    : label_(filewriter::printable(label)), out_(out), shown_(shown), clock_(std::move(clock)), started_(clock_()) {}

ProgressLine::~ProgressLine() { clear(); }

void ProgressLine::update(double doneSeconds, double totalSeconds) {
    if (!shown_) return;
    const auto now = clock_();
    // Strictly more than kQuietTime must pass, so a render that ends within one second never shows
    // a line.
    if (now - started_ <= kQuietTime || (written_ && now - lastWritten_ < kRewriteInterval)) return;
    // Truncated, not rounded: 13 of 40 s gives 32.5, shown as 32.
    const int percent = static_cast<int>(100.0 * doneSeconds / totalSeconds);
    filewriter::rewrite_line(out_, "");
    filewriter::print(out_, "%s: %s %d%% (%.1f of %.1f s)", kProgramName, label_.c_str(), percent, doneSeconds,
                      totalSeconds);
    std::fflush(out_);
    lastWritten_ = now;
    written_ = true;
}

void ProgressLine::clear() {
    if (!written_) return;
    filewriter::rewrite_line(out_, "");
    std::fflush(out_);
    written_ = false;
}
