#pragma once
// The lines a shell runs as commands, read from a descriptor (a file, a pipe, a terminal): every road that commands
// arrive by goes through this reader, and every line is checked here before it runs.
//
// A line ends at a line feed, a carriage return, or the two as a carriage return and a line feed (none of them part
// of it); the last line of an input may lack one. A UTF-8 byte-order mark that begins the input is passed over. A
// line may be of any length up to kLongestCommandLine bytes; from a terminal, up to kLongestTerminalLine. Each line
// must be text: tabs, and characters a line shows as themselves (filewriter/printable.h), nothing else. A zero, a
// control character or a byte that is no UTF-8 means what is read is no list of commands (a sound bank, a song, a
// picture given in its place), so the reader refuses that line and everything after it, as it does a longer line and
// a read that fails. Of these, the one met first in the input is the one refused: a line of zeros without end is no
// text, not too long. A refusal is said in one sentence that names the input and the line (refusal()).
//
// Reading goes ahead of the line returned, in blocks: what follows the last line used stays in the reader.
//
// Thread contract: any thread but the audio thread (it reads and allocates); one thread at a time per reader.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvel_cmd {

// The longest command line taken, in bytes without its line end.
inline constexpr std::size_t kLongestCommandLine = std::size_t{16} << 20;

// The longest line taken from a terminal. A terminal in line mode keeps at most 4,095 bytes of a line and drops what
// is typed past them, so a line of 4,095 bytes may be what is left of a longer one: it is refused, not run cut.
inline constexpr std::size_t kLongestTerminalLine = 4094;

// Whether line is text as a command line must be: false, with at its offset of the first byte that is not.
bool isCommandText(std::string_view line, std::size_t& at);

class CommandLines {
public:
    enum class Read { line, end, refused };

    // Reads from descriptor in, which stays open (the caller closes it).
    explicit CommandLines(int in);

    // The number of the line last given or refused, from 1; 0 before the first.
    std::size_t lineNumber() const { return lineNumber_; }

    // The next line, into line (a line end is not in it): Read::line. At the end of the input: Read::end. A line
    // that is no text or too long, or a read that failed: Read::refused, and every later call gives Read::end.
    Read next(std::string& line);

    // After Read::refused: why, in one sentence that names the input as input names it ("the command file 'a.txt'",
    // "standard input"), and the line.
    std::string refusal(std::string_view input) const;

private:
    enum class Fault { none, notText, tooLong, readFailed };

    // Reads one more block into pending_; at the end of the input, or when the read failed, ended_ is set (and
    // fault_ says which).
    void readMore();
    // Whether pending_ is text from checked_ to stop; cut says the line goes on past stop, so a character that stop
    // cuts in two is judged later. False, with the faulty byte kept, when it is not.
    bool textUpTo(std::size_t stop, bool cut);
    Read refuse(Fault fault);

    int in_;
    bool terminal_;
    std::size_t longest_;        // of a line from this input
    bool startSeen_ = false;     // whether a byte-order mark was looked for
    bool afterReturn_ = false;   // the last line ended in a carriage return: a line feed next is part of its end
    std::string pending_;        // bytes read and not yet returned, from start_ on
    std::size_t start_ = 0;      // where the next line begins in pending_
    std::size_t scanned_ = 0;    // pending_ holds no line end before this
    std::size_t checked_ = 0;    // pending_ is text from start_ to this
    std::uint64_t offset_ = 0;   // the input's byte at pending_[0]
    std::size_t lineNumber_ = 0; // of the line last returned or refused, from 1
    bool ended_ = false;
    Fault fault_ = Fault::none;
    std::uint64_t faultByte_ = 0; // of a line that is no text: the input's byte at which it stops being text
    char faultValue_ = 0;
    int readError_ = 0;
};

} // namespace korvel_cmd
