/*
 * Reads an input descriptor in blocks and cuts it into checked command lines. next() keeps the
 * bytes read in pending_, with three marks: start_ for where the next line begins, scanned_ for
 * how far line ends were searched, and checked_ for how far text was verified. These marks let a
 * long line gathered over many reads be searched and checked only once. Each pass of next()'s loop
 * returns a line, ends, refuses, or calls readMore, which drops what was returned, shifts the
 * marks and appends a block. A refusal stays in fault_ so later calls end, and refusal() words it
 * from the kept line number and faulty byte.
 */
#include "sampler/src/shell/korvel_cmd_lines.h"

#include "filewriter/printable.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace korvel_cmd {
namespace {

// Bytes asked of the input at once. A terminal gives a line at a time whatever is asked.
constexpr std::size_t kReadBlock = 64 * 1024;

// The bytes of a UTF-8 character at most.
constexpr std::size_t kLongestCharacter = 4;

// Compared only against the first bytes of the input.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

constexpr std::size_t kLongestCommandLineMiB = kLongestCommandLine >> 20;
// The messages give the limit in MiB, and the assertion keeps that figure exact: 16 << 20 gives
// 16.
static_assert(kLongestCommandLineMiB << 20 == kLongestCommandLine, "the limit is said in whole MiB");

}  // namespace

// Each tab counts as one byte; otherwise plain_length gives the length of the printable run at at.
// A run of 0 means the byte at at starts no printable character, and at is left pointing at it. An
// empty line counts as text.
bool isCommandText(std::string_view line, std::size_t& at) {
    for (at = 0; at < line.size();) {
        if (line[at] == '\t') {
            ++at;
            continue;
        }
        const std::size_t plain = filewriter::plain_length(line.substr(at));
        if (plain == 0) return false;
        at += plain;
    }
    return true;
}

// Only a terminal, for which isatty gives 1, gets the smaller line limit.
CommandLines::CommandLines(int in)
    : in_(in), terminal_(::isatty(in) == 1), longest_(terminal_ ? kLongestTerminalLine : kLongestCommandLine) {}

CommandLines::Read CommandLines::next(std::string& line) {
    // Once a fault is recorded, every call gives end; the call that met the fault already returned
    // refused.
    if (fault_ != Fault::none) return Read::end;
    for (;;) {
        // A failed read is refused even when bytes of a line are still pending; that part line is
        // never returned.
        if (fault_ == Fault::readFailed) {
            ++lineNumber_;
            return Read::refused;
        }
        if (!startSeen_) {
            // A mark is three bytes; a line end among the first ones says there is none, without waiting for more.
            const bool lineEndHeld = pending_.find_first_of("\r\n") != std::string::npos;
            // Waits for three bytes, a line end, or the end of the input. "ab\n" goes on at once,
            // while "\xEF\xBB" alone waits for another block.
            if (pending_.size() < kByteOrderMark.size() && !lineEndHeld && !ended_) {
                readMore();
                continue;
            }
            startSeen_ = true;
            if (std::string_view(pending_).starts_with(kByteOrderMark)) {
                // The mark is passed over by moving all three marks past it. offset_ still counts
                // its bytes, so a faulty byte is numbered as in the whole input.
                start_ = scanned_ = checked_ = kByteOrderMark.size();
            }
        }
        if (afterReturn_) {
            // A line feed that would complete a "\r\n" may not be read yet. Waiting for one more
            // byte keeps a pair split across two reads as one line end instead of adding an empty
            // line.
            if (start_ == pending_.size() && !ended_) {
                readMore();
                continue;
            }
            afterReturn_ = false;
            if (start_ < pending_.size() && pending_[start_] == '\n') scanned_ = checked_ = ++start_;
        }
        // The search begins at scanned_, so bytes searched in earlier passes are not searched
        // again.
        const std::size_t end = pending_.find_first_of("\r\n", scanned_);
        const bool whole = end != std::string::npos;
        const std::size_t stop = whole ? end : pending_.size();
        const bool goesOn = !whole && !ended_;
        // The first fault in the input is the one refused: a byte that is no text within the longest line taken,
        // else the length.
        const std::size_t within = std::min(stop, start_ + longest_);
        // Text is checked only up to longest_ bytes past the start. cut is true when the line goes
        // on past within, so a character split there waits. A 20 MiB line of zeros therefore fails
        // as no text long before its length is known.
        if (!textUpTo(within, goesOn || within < stop)) {
            ++lineNumber_;
            return refuse(Fault::notText);
        }
        // Reached only when the part within the limit is text. From a terminal, 4,095 bytes with
        // no line end yet is already refused, without waiting for the rest.
        if (stop - start_ > longest_) {
            ++lineNumber_;
            return refuse(Fault::tooLong);
        }
        // The line has no end yet: its bytes so far are marked as searched and another block is
        // read.
        if (goesOn) {
            scanned_ = pending_.size();
            readMore();
            continue;
        }
        // At the end of the input with nothing left, no empty last line is made: "a\n" gives one
        // line and then end, while "a" alone still gives the line "a".
        if (!whole && start_ == pending_.size()) return Read::end;
        ++lineNumber_;
        line.assign(pending_, start_, stop - start_);
        afterReturn_ = whole && pending_[stop] == '\r';
        // The line end is stepped over; a last line without one leaves start_ at the end of
        // pending_.
        start_ = whole ? stop + 1 : stop;
        scanned_ = checked_ = start_;
        return Read::line;
    }
}

bool CommandLines::textUpTo(std::size_t stop, bool cut) {
    // Nothing past checked_ is left to judge.
    if (checked_ >= stop) return true;
    const std::string_view text(pending_.data() + checked_, stop - checked_);
    std::size_t at = 0;
    if (isCommandText(text, at)) {
        checked_ = stop;
        return true;
    }
    // When cut, a failure in the last three bytes may be a character whose other bytes lie past
    // stop, such as the lead byte of a two-byte character at the end of a block. Checking then
    // resumes at that byte on a later pass.
    if (cut && text.size() - at < kLongestCharacter) {
        checked_ += at;
        return true;
    }
    // The fault's position in the whole input is offset_ plus its index in pending_.
    faultByte_ = offset_ + checked_ + at;
    faultValue_ = text[at];
    return false;
}

void CommandLines::readMore() {
    // What was returned already goes first, so that pending_ holds little more than the line being read.
    pending_.erase(0, start_);
    // offset_ keeps positions counted from the input's start, while each mark moves back by the
    // bytes dropped.
    offset_ += start_;
    scanned_ -= start_;
    checked_ -= start_;
    start_ = 0;
    const std::size_t held = pending_.size();
    // The string is grown by a full block here and shrunk to the bytes actually read after the
    // read.
    pending_.resize(held + kReadBlock);
    ssize_t count = 0;
    do {
        count = ::read(in_, pending_.data() + held, kReadBlock);
    } while (count < 0 && errno == EINTR);
    pending_.resize(held + (count > 0 ? static_cast<std::size_t>(count) : 0));
    if (count < 0) {
        readError_ = errno;
        fault_ = Fault::readFailed;
    }
    // Set both at the end of the input (0) and on an error (negative).
    ended_ = count <= 0;
}

CommandLines::Read CommandLines::refuse(Fault fault) {
    fault_ = fault;
    return Read::refused;
}

// Worded from fault_; with no fault recorded the result is empty.
std::string CommandLines::refusal(std::string_view input) const {
    const std::string line = "line " + std::to_string(lineNumber_);
    switch (fault_) {
    case Fault::notText:
        return std::string(input) + " is not a text file (" + line + ", byte " + std::to_string(faultByte_) + " is " +
               filewriter::printable(std::string_view(&faultValue_, 1)) + "): commands are read as lines of text";
    case Fault::tooLong:
        if (terminal_) {
            return line + " of " + std::string(input) +
                   " is longer than a terminal passes whole: a line typed holds at most " +
                   std::to_string(kLongestTerminalLine) + " bytes; give longer lines in a command file";
        }
        return line + " of " + std::string(input) + " is longer than " + std::to_string(kLongestCommandLineMiB) +
               " MiB: a command line holds at most " + std::to_string(kLongestCommandLineMiB) + " MiB";
    case Fault::readFailed:
        return "cannot read " + line + " of " + std::string(input) + ": " + std::strerror(readError_);
    case Fault::none:
        break;
    }
    return {};
}

}  // namespace korvel_cmd
