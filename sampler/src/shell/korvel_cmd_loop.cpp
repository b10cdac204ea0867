/*
 * Runs a command loop over lines from a CommandLines reader. Each command writes its answer into
 * an in-memory file instead of straight to answers. passAnswer then copies the answer out whole,
 * adds a missing line end and empties the file for the next command. CommandPlace is told each
 * line's number while its command runs, and after each command the loop asks it whether the
 * command ended the loop.
 */
#include "sampler/src/shell/korvel_cmd_loop.h"

#include "sampler/src/shell/korvel_cmd_lines.h"
#include "sampler/src/shell/korvel_cmd_place.h"
#include "sampler/src/sys/korvel_render_log.h"
#include "sampler/src/sys/korvel_strtok.h"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace korvel_cmd {
namespace {

// Writes all of count bytes, as far as out takes them.
void writeAll(int out, const char* bytes, std::size_t count) {
    // Stops silently on an error or on a write that takes nothing, and the bytes left are not
    // written.
    while (count > 0) {
        const ssize_t written = ::write(out, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

// Copies what a command wrote into answer to out and ends it with a line end; the answer file is emptied.
void passAnswer(int answer, int out) {
    // The file position after the command's writes is the answer's length. pread reads from offset
    // 0 without moving that position.
    const off_t length = ::lseek(answer, 0, SEEK_CUR);
    std::array<char, 4096> buffer{};
    // Starting with a line end means an empty answer adds nothing.
    char last = '\n';
    for (off_t at = 0; at < length;) {
        const ssize_t count = ::pread(answer, buffer.data(), buffer.size(), at);
        if (count <= 0) break;
        writeAll(out, buffer.data(), static_cast<std::size_t>(count));
        last = buffer[static_cast<std::size_t>(count) - 1];
        at += count;
    }
    if (last != '\n') writeAll(out, "\n", 1);
    // The file is rewound only when truncation worked.
    if (::ftruncate(answer, 0) == 0) ::lseek(answer, 0, SEEK_SET);
}

}  // namespace

int runCommandLines(korvel_cmd_handler_t* handler, int in, std::string_view input, korvel_ostream_t answers,
                    std::string& refusal) {
    refusal.clear();
    // The command writes to this descriptor as its output. MFD_CLOEXEC keeps the descriptor from
    // being inherited across exec.
    const int answer = ::memfd_create("korvel-answer", MFD_CLOEXEC);
    // Made with no line; korvel_command2 sets it on each line, and it is reused for every command.
    korvel_strtok_t* tokenizer = answer >= 0 ? new_korvel_strtok(nullptr, nullptr) : nullptr;
    if (tokenizer == nullptr) {
        if (answer >= 0) ::close(answer);
        return -1;
    }
    CommandPlace place(input, answers);
    CommandLines lines(in);
    std::string line;
    int failed = 0;
    for (;;) {
        const CommandLines::Read read = lines.next(line);
        if (read == CommandLines::Read::refused) {
            refusal = lines.refusal(input);
            // A refused line counts as a failure; the check below then ends the loop because read
            // is not a line.
            failed++;
        }
        if (read != CommandLines::Read::line) break;
        place.setLine(lines.lineNumber());
        const int result = korvel_command2(tokenizer, handler, line.data(), answer);
        passAnswer(answer, answers);
        // What the command made the synthesizer say, or what a render running meanwhile said.
        korvel_render_log_drain();
        // Set back to 0 between commands, so a message outside a command is not given a line
        // number.
        place.setLine(0);
        // Only -1 counts as a failure: comments and blank lines give 1, and quit gives -2, which
        // ends the loop without counting.
        if (result == -1) failed++;
        if (result == KORVEL_CMD_QUIT) break;
        if (!place.refusal().empty()) {
            refusal = place.refusal();
            break;
        }
    }
    delete_korvel_strtok(tokenizer);
    ::close(answer);
    return failed;
}

}  // namespace korvel_cmd
