#pragma once
// Where the command running on a thread was read: the input, as lines name it ("standard input", "the command file
// 'a.txt'"), and the line's number. A command loop (korvel_cmd_loop.h) keeps its place while it runs, so that what a
// command says (an unknown name, a warning of the library's, a file "source" cannot read) can name it, and so that
// a command can end every loop it runs in.
//
// Thread contract: each thread has its own place; one loop at a time per thread, nested loops (a file run by
// "source") hide the place of the loop they run in until they end. Never the audio thread.

#include "sampler/src/shell/korvel_cmd_stream.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace korvel_cmd {

class CommandPlace {
public:
    // This place becomes the thread's, for the loop reading input and answering into answers, until it is
    // destroyed; the place it hides comes back then.
    CommandPlace(std::string_view input, korvel_ostream_t answers);
    ~CommandPlace();
    CommandPlace(const CommandPlace&) = delete;
    CommandPlace& operator=(const CommandPlace&) = delete;

    // The command of line runs from now on, or (0) none runs.
    void setLine(std::size_t line) { line_ = line; }

    korvel_ostream_t answers() const { return answers_; }
    // Set by a command that ends its loop: why, in one sentence; else empty.
    const std::string& refusal() const { return refusal_; }
    void refuse(std::string refusal) { refusal_ = std::move(refusal); }
    // "line 3 of the command file 'a.txt'", the input shown by the printable rule; empty while no command runs.
    std::string named() const;

private:
    std::string input_;
    korvel_ostream_t answers_;
    std::size_t line_ = 0;
    std::string refusal_;
    CommandPlace* hidden_;
};

// The place of the loop running on this thread, or none.
CommandPlace* currentPlace();
// Where the command running on this thread was read, as CommandPlace::named() says it; empty when none runs.
std::string placeOfCommand();

} // namespace korvel_cmd
