#pragma once
// The exit statuses of the project's programs, one scheme for all of them (each program's help states it).

namespace foundation {

// The run did what was asked.
inline constexpr int kExitSucceeded = 0;
// The run could not do what was asked: a file that cannot be read or written, a command that failed, no sound output.
inline constexpr int kExitFailed = 1;
// The command line is wrong; nothing was done.
inline constexpr int kExitUsage = 2;
// The run was stopped by a termination signal: 128 plus its number, the status a shell gives a process the signal
// killed.
inline constexpr int exitStatusOfSignal(int signal) { return 128 + signal; }

}  // namespace foundation
