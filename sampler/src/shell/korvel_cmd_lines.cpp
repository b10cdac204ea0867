#include "sampler/src/shell/korvel_cmd_lines.h"

#include "filewriter/printable.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korvel_cmd {
namespace {

// Bytes asked of the input at once. A terminal gives a line at a time whatever is asked.
constexpr std::size_t kReadBlock = 64 * 1024;

constexpr std::size_t kLongestCommandLineMiB = kLongestCommandLine >> 20;
static_assert(kLongestCommandLineMiB << 20 == kLongestCommandLine, "the limit is said in whole MiB");

}  // namespace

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

CommandLines::CommandLines(int in) : in_(in) {}

CommandLines::Read CommandLines::next(std::string& line) {
    if (fault_ != Fault::none) return Read::end;
    for (;;) {
        const std::size_t end = pending_.find_first_of("\r\n", scanned_);
        const bool whole = end != std::string::npos;
        if (!whole) {
            scanned_ = pending_.size();
            if (pending_.size() - start_ > kLongestCommandLine) {
                ++lineNumber_;
                return refuse(Fault::tooLong);
            }
            if (!ended_ && readMore()) continue;
            if (fault_ == Fault::readFailed) {
                ++lineNumber_;
                return Read::refused;
            }
            if (start_ == pending_.size()) return Read::end;
        }
        const std::size_t stop = whole ? end : pending_.size();
        ++lineNumber_;
        if (stop - start_ > kLongestCommandLine) return refuse(Fault::tooLong);
        const std::string_view text(pending_.data() + start_, stop - start_);
        if (std::size_t at = 0; !isCommandText(text, at)) {
            faultByte_ = offset_ + start_ + at;
            faultValue_ = text[at];
            return refuse(Fault::notText);
        }
        line.assign(text);
        start_ = whole ? stop + 1 : stop;
        scanned_ = start_;
        return Read::line;
    }
}

bool CommandLines::readMore() {
    // What was returned already goes first, so that pending_ holds little more than the line being read.
    pending_.erase(0, start_);
    offset_ += start_;
    scanned_ -= start_;
    start_ = 0;
    const std::size_t held = pending_.size();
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
    ended_ = count <= 0;
    return count > 0;
}

CommandLines::Read CommandLines::refuse(Fault fault) {
    fault_ = fault;
    return Read::refused;
}

std::string CommandLines::refusal(std::string_view input) const {
    const std::string line = "line " + std::to_string(lineNumber_);
    switch (fault_) {
    case Fault::notText:
        return std::string(input) + " is not a text file (" + line + ", byte " + std::to_string(faultByte_) + " is " +
               filewriter::printable(std::string_view(&faultValue_, 1)) + "): commands are read as lines of text";
    case Fault::tooLong:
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
