/*
 * Reads lines from descriptors and writes formatted answers to them. Lines are read one byte at a
 * time, so nothing past the end of the line is consumed. Each answer is built whole in a
 * std::string before a single put writes it.
 */
#include "sampler/src/shell/korvel_cmd_stream.h"

#include "filewriter/shown_output.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// The text the format makes, of any length, into text: false when the format fails.
bool formatted(std::string& text, const char* format, va_list args) {
  char small[KORVEL_OSTREAM_BUFFER_SIZE];
  va_list again;
  va_copy(again, args);
  // vsnprintf returns the full length it needs even when it truncates. The copy of args is made
  // first because this call consumes them.
  const int length = std::vsnprintf(small, sizeof small, format, args);
  if (length >= 0 && static_cast<std::size_t>(length) < sizeof small) {
    text.assign(small, static_cast<std::size_t>(length));
  } else if (length > 0) {
    text.resize(static_cast<std::size_t>(length));
    // Example: a 5000-byte answer does not fit the 4096-byte buffer, so the string is sized to
    // 5000 and formatted again. size()+1 leaves room for the terminator that vsnprintf writes.
    std::vsnprintf(text.data(), text.size() + 1, format, again);
  }
  va_end(again);
  return length >= 0;
}

}  // namespace

extern "C" {

korvel_istream_t korvel_get_stdin(void) { return STDIN_FILENO; }

korvel_ostream_t korvel_get_stdout(void) { return STDOUT_FILENO; }

int korvel_istream_gets(korvel_istream_t in, char* buffer, int length) {
  if (length < 2) return -1;
  int count = 0;
  while (count < length - 1) {
    char c;
    ssize_t n = read(in, &c, 1);
    if (n < 0) {
      // A read interrupted by a signal is retried rather than reported.
      if (errno == EINTR) continue;
      buffer[count] = '\0';
      return -errno;
    }
    if (n == 0) {
      buffer[count] = '\0';
      return 0;
    }
    // Either "\n" or "\r" ends a line by itself.
    if (c == '\n' || c == '\r') {
      buffer[count] = '\0';
      return 1;
    }
    buffer[count++] = c;
  }
  buffer[count] = '\0';
  // Example: with length 4 and input "abcd\n", the buffer holds "abc" and the rest stays unread
  // for the next call.
  return -1;
}

int korvel_istream_readline(korvel_istream_t in, const char* /*prompt*/, char* buffer, int length) {
  return korvel_istream_gets(in, buffer, length);
}

int korvel_ostream_printf(korvel_ostream_t out, const char* format, ...) {
  std::string answer;
  va_list args;
  va_start(args, format);
  const bool made = formatted(answer, format, args);
  va_end(args);
  if (!made) return -1;
  if (answer.empty()) return 0;
  return filewriter::put(out, answer) ? static_cast<int>(std::min<std::size_t>(answer.size(), INT_MAX)) : -1;
}

}  // extern "C"
