#pragma once
// What the program checks about a file it is to write (a render's WAV file, a picture's PNG file) before it starts:
// that the file is none of those the run reads, and that a render's whole file fits where it goes.
//
// Threads: the main queue.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "Orvo_Tunedeck/app/HeadlessHost.h"
#include "Orvo_Tunedeck/app/OfflineRender.h"
#include "platform/audioengine/WavFileOutput.h"

// False, with error saying so, when the render's or the picture's target in options is one of the process's standard
// streams. Called before the program's log takes its standard descriptors.
bool targetsAreNoStandardStreams(const HeadlessOptions& options, std::string& error);

// False, with error saying so, when request's WAV file is (by identity, under any name or link) a file the render
// reads: the song, the chosen bank or a bank of the sound sets.
bool targetIsNoInput(const OfflineRenderRequest& request, std::string& error);

// False, with error saying so, when png is (by identity, under any name or link) a file the picture's run reads: a
// bank of the sound sets or the song the screen plays.
bool pictureTargetIsNoInput(const std::filesystem::path& png, std::string& error);

// The frames of wav, written through descriptor, once it holds the song of request to its end after songSeconds and
// the instrument's tail of tailSeconds (foundation::checkSongRenderLength); nullopt, with error saying why, when they
// are more than a sound file counts or will not fit in the file system's free space. A render of more than an hour
// of sound says on standard error how long and how large it will be.
std::optional<uint64_t> checkRenderSize(const OfflineRenderRequest& request, const audioengine::WavFileOutput& wav,
                                        int descriptor, double songSeconds, double tailSeconds, std::string& error);
