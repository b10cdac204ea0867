/*
 * Runs command lines against a handler, catching each command's output in an in-memory file, then
 * copying it to out with a line end added when the output lacks one. runAnswerShell owns that
 * memory file and the tokenizer for the whole loop and frees both at the end. After each command,
 * passAnswer drains and empties the file, so each answer starts again at offset zero.
 */
#include "tools/korvelshell/AnswerShell.h"

#include "sampler/src/shell/korvel_cmd_lines.h"
#include "sampler/src/sys/korvel_strtok.h"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace korvelshell {
namespace {

// Writes all of count bytes, as far as out takes them.
void writeAll(int out, const char* bytes, size_t count)
{
    // A short write moves on and writes the rest, and EINTR retries. Any other failure, or a zero
    // write, drops what remains.
    while (count > 0) {
        const ssize_t written = ::write(out, bytes, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
}

// Copies what a command wrote into answer to out and ends it with a line end; the answer file is emptied.
void passAnswer(int answer, int out)
{
    // The command's write position gives how much it wrote. pread reads from offset 0 without
    // moving that position.
    const off_t length = ::lseek(answer, 0, SEEK_CUR);
    std::array<char, 4096> buffer{};
    // Starting at '\n' means an empty answer gets no extra line end.
    char last = '\n';
    for (off_t at = 0; at < length;) {
        const ssize_t count = ::pread(answer, buffer.data(), buffer.size(), at);
        if (count <= 0) {
            break;
        }
        writeAll(out, buffer.data(), static_cast<size_t>(count));
        last = buffer[static_cast<size_t>(count) - 1];
        at += count;
    }
    if (last != '\n') {
        writeAll(out, "\n", 1);
    }
    // Rewinding happens only once the truncate has succeeded.
    if (::ftruncate(answer, 0) == 0) {
        ::lseek(answer, 0, SEEK_SET);
    }
}

} // namespace

int runAnswerShell(korvel_cmd_handler_t* handler, int in, int out, const std::string& input, std::string& refusal)
{
    refusal.clear();
    // MFD_CLOEXEC keeps the descriptor out of any program started later.
    const int answer = ::memfd_create("korvelshell-answer", MFD_CLOEXEC);
    // The tokenizer is made only once the file exists. If either step fails, whatever was opened
    // is closed and -1 is returned.
    korvel_strtok_t* tokenizer = answer >= 0 ? new_korvel_strtok(nullptr, nullptr) : nullptr;
    if (tokenizer == nullptr) {
        if (answer >= 0) {
            ::close(answer);
        }
        return -1;
    }
    int errors = 0;
    korvel_cmd::CommandLines lines(in);
    std::string line;
    for (;;) {
        const korvel_cmd::CommandLines::Read read = lines.next(line);
        // The reason is recorded here, and the check below then ends the loop just as end of input
        // does.
        if (read == korvel_cmd::CommandLines::Read::refused) {
            refusal = lines.refusal(input);
        }
        if (read != korvel_cmd::CommandLines::Read::line) {
            break;
        }
        const int result = korvel_command2(tokenizer, handler, line.data(), answer);
        passAnswer(answer, out);
        // Quit ends the loop only after its own answer has been passed on.
        if (result == KORVEL_CMD_QUIT) {
            break;
        }
        if (result == -1) {
            errors++;
        }
    }
    delete_korvel_strtok(tokenizer);
    ::close(answer);
    return errors;
}

} // namespace korvelshell
