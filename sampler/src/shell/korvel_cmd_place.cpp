/*
 * Keeps one chain of command places per thread: each CommandPlace remembers the place it hides,
 * the thread-local pointer names the newest, and destruction hands it back, so places must end in
 * the reverse order of their creation.
 */
#include "sampler/src/shell/korvel_cmd_place.h"

#include "filewriter/printable.h"

namespace korvel_cmd {
namespace {

thread_local CommandPlace* current = nullptr;

}  // namespace

CommandPlace::CommandPlace(std::string_view input, korvel_ostream_t answers)
    : input_(input), answers_(answers), hidden_(current) {
    current = this;
}

CommandPlace::~CommandPlace() { current = hidden_; }

std::string CommandPlace::named() const {
    if (line_ == 0) return {};
    return "line " + std::to_string(line_) + " of " + filewriter::printable(input_);
}

CommandPlace* currentPlace() { return current; }

std::string placeOfCommand() { return current != nullptr ? current->named() : std::string(); }

}  // namespace korvel_cmd
