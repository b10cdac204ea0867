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

// False, with error saying why, when the WAV file (16-bit stereo) of a song that ends after songSeconds, with the
// longest tail after it, at sampleRate, has more frames or bytes than a sound file counts, or, with wav open as
// descriptor (-1: no file is written), will not fit where wav is written (foundation::checkSongRenderLength). A song of
// more than an hour is announced on standard error with the size of its file.
bool checkSongSize(int descriptor, const std::string& wav, const std::string& song, double sampleRate,
                   double songSeconds, std::string& error);

} // namespace korvelshell
