// What the render thread has to say, held until a control thread writes it. Whatever renders or handles MIDI
// between blocks (the file player, the synthesizer's MIDI side, the instance's render calls) writes its lines here
// instead of to the log or standard output: a line is formatted on the writer's stack and copied into a ring of
// fixed-size lines made with the library, so writing never allocates, locks or waits. A line that finds the ring
// full is dropped and counted.
//
// korvel_render_log_drain writes the waiting lines in the order they came: a log line to its level's log function,
// a printed line to standard output, as they stand; then, if lines were dropped since the last drain, a warning
// with their count. The library drains where it runs off the render thread: its timer thread, its control calls
// (loading, settings, deletion), the command shell after each command; a program that renders on a thread of its
// own drains on another one, as often as it likes.
//
// Thread contract: korvel_render_log and korvel_render_vlog on any thread, several at once; a line longer than
// KORVEL_RENDER_LOG_LINE - 1 bytes is cut. korvel_render_log_drain on any thread that may wait (never the render
// thread); drains from several threads take turns.
#pragma once

#include <cstdarg>

#ifdef __cplusplus
extern "C" {
#endif

enum { KORVEL_RENDER_LOG_LINES = 256, KORVEL_RENDER_LOG_LINE = 248 };
// The level of a line for standard output.
enum { KORVEL_RENDER_PRINT = -1 };

// Queues a line for the log function of the level (see korvel_log), or, with KORVEL_RENDER_PRINT, text for
// standard output, written as it stands (a line end included when the format has one). Always -1, like korvel_log.
int korvel_render_log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
int korvel_render_vlog(int level, const char* format, va_list args);
// Writes every complete line that waits, in order, and reports the lines dropped since the last drain. The number
// of lines written.
int korvel_render_log_drain(void);

#ifdef __cplusplus
}
#endif
