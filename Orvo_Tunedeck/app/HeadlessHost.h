#pragma once
// The application without a display: start-up, then an offline render of a MIDI file into a WAV file, a picture of
// the main screen with the instrument playing, or live play through an ALSA PCM device, with every MIDI source of the
// ALSA sequencer switched on, until the files have played, the device fails or a termination signal arrives, then
// shutdown. Live play of MIDI input alone is refused where the ALSA sequencer cannot be opened.
//
// Threads: the process's main thread, which drives the main queue.

#include <filesystem>
#include <string>
#include <vector>

#include "Orvo_Tunedeck/app/FilePlayback.h"
#include "Orvo_Tunedeck/app/SoundChoice.h"

#include "Orvo_Tunedeck/app/MainScreenPicture.h"

struct HeadlessOptions {
    std::filesystem::path renderTo;  // empty: play live
    std::filesystem::path midiFile;
    // Files the user opened with the program: each is brought into the documents folder as the platform's "open
    // in" would.
    std::vector<std::filesystem::path> files;
    SoundChoice sound;
    std::string device = "default";
    std::optional<MainScreenPictureRequest> picture;
    // A progress line on standard error during a long render.
    bool showProgress = false;
};

// The process's exit code: 0 on success, 1 after a failure that a line on standard error explains (a song that could
// not be brought into the documents among them, though it plays, and a song with nothing to play, which is passed
// over for the next), and 128 plus the signal's number when a termination
// signal ended live play (130 for Ctrl-C, 143 for SIGTERM, 129 for SIGHUP). songs are options.files as read and
// checked before the start (readLiveSong), each brought into the documents and played from the same bytes without
// being read again, one song held at a time.
int runHeadless(const HeadlessOptions& options, std::vector<LiveSong> songs);
