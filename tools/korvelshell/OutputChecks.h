// What korvelshell checks about its WAV file before it does any work for it: that the file is none the run reads
// (the SoundFont, the command file or song, standard input holding the commands) nor one of its standard streams,
// and, once a song's length is known, that the whole file fits where it goes.
//
// Thread contract: the program's one thread.
#pragma once

#include <string>

namespace korvelshell {

// False, with error naming the file and why, when wav may not be written by this run: it is soundfont, commands
// (a song when song is true), or a standard stream, under any name, through a link or as a hard link.
bool checkOutput(const std::string& wav, const std::string& soundfont, const std::string& commands, bool song,
                 std::string& error);

// False, with error saying how much it needs and how much is free, when a WAV file of frames frames (16-bit stereo)
// at sampleRate will not fit where wav, open as descriptor, is written. A song of more than an hour is announced on
// standard error with the size of its file.
bool checkSongSize(int descriptor, const std::string& wav, const std::string& song, double sampleRate, long frames,
                   std::string& error);

} // namespace korvelshell
