// shell/: the command shell and its commands; they may use every other folder. Only the public interface in sampler/src
// itself is above them.
#pragma once
// Shell loops: read lines from a descriptor and run them as commands, answers going to another descriptor; in the
// caller's thread or on a thread of their own.
//
// Thread contract: a shell with a thread runs its loop there and calls the synthesizer from that thread; the library
// adds no locking, so nothing else may drive the same synthesizer meanwhile. Make, run and delete shells on the
// control thread, never the audio thread.

#include "sampler/src/shell/korvel_cmd.h"
#include "sampler/src/sys/korvel_settings.h"
#include "sampler/src/sys/korvel_sys.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _korvel_shell_t {
  korvel_settings_t* settings; // borrowed, may be none
  korvel_cmd_handler_t* handler; // borrowed
  korvel_thread_t* thread; // none when the loop runs in the caller's thread
  korvel_istream_t in;
  korvel_ostream_t out;
} korvel_shell_t;

// Makes a shell. With thread non-zero the loop starts on a new thread and the shell is returned at once (none when
// the thread cannot be started). With thread 0 the loop runs here until a quit or the end of input, then the shell
// is returned. None with the panic "Out of memory".
korvel_shell_t* new_korvel_shell(korvel_settings_t* settings, korvel_cmd_handler_t* handler, korvel_istream_t in,
                                 korvel_ostream_t out, int thread);
// Sets up a caller-owned shell; it starts no thread.
void korvel_shell_init(korvel_shell_t* shell, korvel_settings_t* settings, korvel_cmd_handler_t* handler,
                       korvel_istream_t in, korvel_ostream_t out);
// The loop (korvel_cmd_loop.h: each answer whole and ending its line) until a quit, the end of input or a refusal: a
// line the reader refuses (no text, too long, a failed read), or a file that "source" cannot open or read, is said in
// the log at error level, naming the input and the line, and ends the loop as a failed line. The number of failed
// lines.
int korvel_shell_run(korvel_shell_t* shell);
// Releases the shell. A shell with a thread is waited for first: end its input (or send "quit") before deleting it.
void delete_korvel_shell(korvel_shell_t* shell);

// The loop on standard input with answers on standard output: the number of failed lines.
int korvel_usershell(korvel_settings_t* settings, korvel_cmd_handler_t* handler);

// Executes filename line by line as korvel_shell_run does, replying on standard output, until its end or a quit.
// Returns how many lines failed, or -1 when the file does not open (said in the log: only a regular file is run).
int korvel_source(korvel_cmd_handler_t* handler, const char* filename);
// The "source" command; data is the handler table. The file's answers go where the answers of the loop running the
// command go (out, when no loop runs it). A file that does not open, or one whose line is refused, ends every loop
// the command runs in with one sentence naming the file and the line (korvel_cmd_place.h), and gives -1; run
// outside a loop, the command answers that sentence. Otherwise -1 if a line failed, else 0. More than 16 nested
// files print "source: too deeply nested\n" and give -1.
int korvel_handle_source(void* data, int ac, char** av, korvel_ostream_t out);

#ifdef __cplusplus
}
#endif
