#pragma once
// The library's log as korvelshell writes it: each line as the library's own log function writes it, on standard
// error, and, for a line said while a command runs, where that command was read ("korvelsynth: warning: ... (line 3
// of the command file 'a.txt')").

namespace korvelshell {

// Routes the library's panics, errors and warnings so; before the first synthesizer is made.
void placeLibraryLog();

} // namespace korvelshell
