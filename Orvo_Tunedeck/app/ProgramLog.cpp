#include "Orvo_Tunedeck/app/ProgramLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "filewriter/shown_output.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/StandardOutput.h"

namespace {

constexpr std::array<std::string_view, 7> kSeverityWords{"ERROR", "Error", "Fehler", "error:",
                                                         "WARNING", "Warnung", "warning:"};

// Lines that carry a warning word for a state that is normal here, by their beginning and end: the instrument notes
// that its view is not loaded yet when it is connected before the view (always so without a window, and the window
// loads it a moment later); the sequence reader notes what it meets in a song it reads (an event other than a tempo
// change in the tempo track, as track names, markers and lyrics often are; a meta event it does not know; tracks
// beyond those it shows; a file cut short, which the program names itself with what is lost): the song plays all the
// same; a song played again finds its copy in the documents folder from the time before, which it keeps; a sound
// set's bank that is not there is named, with its file, by the program itself.
struct ExpectedLine {
    std::string_view begins;
    std::string_view ends;
};
constexpr std::array<ExpectedLine, 7> kExpectedWarnings{{
    {"AU Diagnostics: WARNING: Plugin view is not loaded.", ""},
    {"AudioUnitMIDISynth::ERROR: The soundfont could not be found.", ""},
    {"MIDISequence::Warnung: Anderes MIDI Event auf der Tempospur vom Type ", ""},
    {"MIDISequence::Warnung: Unbekanntes Meta Event erhalten.", ""},
    {"MIDISequence::Warnung: Die Anzahl der Spuren (", ""},
    {"MIDISequence::Warnung: Die MIDI Datei wird gespielt, so weit sie vollständig ist: ", ""},
    {"ViewController::onOpenIn(): ERROR: The file '", "' does already exist."},
}};

std::FILE* summaryOutput = stdout;

// Without -v a line the layers repeat (one for each program of a bank that could not be read, say) is shown once,
// and how often it came again when another line follows or the program speaks.
std::mutex repeatsMutex;
std::string lastShown;
long repeatsHeld = 0;

void writeErrorLine(std::string_view line) {
    const std::string shown = foundation::shownLogLine(line);
    filewriter::put(stderr, shown);
    filewriter::put(stderr, "\n");
}

void writeRepeats() {
    if (repeatsHeld > 0)
        filewriter::print(stderr, "(the line above came %ld more time%s)\n", repeatsHeld, repeatsHeld == 1 ? "" : "s");
    repeatsHeld = 0;
}

}  // namespace

std::FILE* programOutput() { return summaryOutput; }

void endRepeatedLogLines() {
    const std::lock_guard lock(repeatsMutex);
    writeRepeats();
    lastShown.clear();
}

bool isErrorOrWarningLine(std::string_view line) {
    for (const ExpectedLine& expected : kExpectedWarnings)
        if (line.starts_with(expected.begins) && line.ends_with(expected.ends)) return false;
    for (const std::string_view word : kSeverityWords)
        if (line.find(word) != std::string_view::npos) return true;
    return false;
}

void installProgramLog(bool verbose) {
    // The summary keeps the real standard output; what the layers print there goes to standard error with -v (line
    // by line, so that it keeps its place among the log lines) and nowhere without.
    const int layers = verbose ? STDERR_FILENO : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (layers >= 0) {
        if (std::FILE* kept = foundation::divertStandardOutput(layers)) summaryOutput = kept;
        if (!verbose) ::close(layers);
    }
    foundation::setLogSink([verbose](std::string_view line) {
        if (verbose) {
            writeErrorLine(line);
            return;
        }
        if (!isErrorOrWarningLine(line)) return;
        const std::lock_guard lock(repeatsMutex);
        if (line == lastShown) {
            ++repeatsHeld;
            return;
        }
        writeRepeats();
        writeErrorLine(line);
        lastShown = line;
    });
}
