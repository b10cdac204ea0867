// Orvo-Tunedeck2: the container application. Orvo-Tunedeck2 --help tells how to run it.

#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "Orvo_Tunedeck/app/CommandLine.h"
#include "Orvo_Tunedeck/app/FilePlayback.h"
#include "Orvo_Tunedeck/app/HeadlessHost.h"
#include "Orvo_Tunedeck/app/ProgramLog.h"
#include "Orvo_Tunedeck/app/ProgramMessages.h"
#include "Orvo_Tunedeck/app/RenderTargetChecks.h"
#include "Orvo_Tunedeck/app/SoundChoice.h"
#include "filewriter/printable.h"
#include "filewriter/shown_output.h"
#include "platform/foundation/ExitStatus.h"
#include "platform/foundation/ProgramSignals.h"
#if TUNEDECK_WITH_WINDOW
#include "Orvo_Tunedeck/app/WindowModule.h"
#endif

namespace {

// Every file the program is to read without a window, checked before anything starts: a bad one ends the program
// with one line. The window says in itself what it cannot use, and opens all the same. A file is read once: the bytes
// of the songs to play are kept as read here, each song made from them when its turn comes, and the song of a render
// is read by the render, first thing, and not here.
bool checkInputs(const HeadlessOptions& options, std::vector<LiveSong>& songs, std::string& error) {
    for (const std::filesystem::path& file : options.files) {
        if (!readLiveSong(file, songs.emplace_back(), error)) return false;
    }
    return !options.sound.soundfont || checkSoundBankFile(*options.sound.soundfont, error);
}

}  // namespace

int main(int argc, char** argv) {
    foundation::takeProgramSignals();
    const CommandLine command = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (command.action) {
        case CommandLine::Action::help:
            filewriter::put(stdout, helpText());
            return foundation::kExitSucceeded;
        case CommandLine::Action::version:
            filewriter::put(stdout, versionText());
            return foundation::kExitSucceeded;
        case CommandLine::Action::error:
            filewriter::print(stderr, "%s: %s\n", kProgramName, filewriter::printable(command.error).c_str());
            return foundation::kExitUsage;
        case CommandLine::Action::run:
            break;
    }
    // Before the log takes the standard descriptors: /dev/stdout names the terminal's output only until then.
    if (std::string error; !targetsAreNoStandardStreams(command.options, error)) return reportError(error);
    installProgramLog(command.verbose);
    HeadlessOptions options = command.options;
    // The progress of a long render is for a person watching a terminal, and would cut into the detail log.
    options.showProgress = !command.verbose && ::isatty(STDERR_FILENO) == 1;
    if (!command.headless) {
#if TUNEDECK_WITH_WINDOW
        std::string error;
        if (const auto window = WindowModule::load(error)) {
            if (window->available()) {
                const int status = window->run(options.device, options.files, options.sound);
                endRepeatedLogLines();
                return status;
            }
            reportWarning("no display to open a window on (DISPLAY and WAYLAND_DISPLAY reach none); running headless");
        } else {
            reportWarning("the window could not be loaded (" + error + "); running headless");
        }
#else
        reportWarning("this build has no window (GTK 4 was not found); running headless");
#endif
    }
    std::vector<LiveSong> songs;
    if (std::string error; !checkInputs(options, songs, error)) return reportError(error);
    const int status = runHeadless(options, std::move(songs));
    // A line the layers repeated up to the end still says how often it came.
    endRepeatedLogLines();
    return status;
}
