// korvelshell: a synthesizer with one SoundFont, driven by the library's command shell on standard input or from a
// command file, or playing a standard MIDI file, optionally rendering offline into a WAV file.
//
//   korvelshell [-o out.wav] [-r sample-rate] [--as-specified] [--] soundfont.sf2 [commands.txt | song.mid]
//   korvelshell -h | --help | --version
//
// The synthesizer makes the product's sound (its profile: four-point interpolation, voice filter, effect sends and
// tails, every event at its frame, bank selects as songs mean them) and a song starts every channel on the first
// program of its bank at volume 100, as General MIDI has it; --as-specified keeps the library's own defaults. A song
// is played at its tempo from start to end and its tail until quiet. Answers go to standard output, each ending a line, and nothing else does: what the synthesizer
// library prints goes to standard error, as do the program's own lines. A sample rate the synthesizer does not take
// is brought into its range, with a warning naming the rate used. The WAV file is limited below full scale, so it
// never clips. Only a run that succeeds writes it: any other leaves no file
// behind and an earlier file of that name as it was. It is never one of the files the run reads nor a standard
// stream, and a song's whole file must fit in the free space where it goes; both are checked before any work. A run
// that succeeds ends with a line on standard error saying how much sound it rendered and where it went. A second
// argument that begins as a standard MIDI file does, or is named like one (.mid, .midi, .smf, .kar), is a song;
// anything else is a command file. Its lines may be of any length up to 16 MiB (a terminal's, up to 4,094 bytes); a
// line that is no text (a bank given in its place), a longer one, a failed read and a file "source" cannot run end the
// commands with one line naming the input and the line. An unknown command and the library's warnings name them too.
// Options that take a value take it once. The exit
// status follows the scheme of all the project's programs (foundation/ExitStatus.h): 0 when every command succeeded, 1
// when the run failed (some command failed, or the synthesizer, the SoundFont, the command or song file or the WAV
// file could not be set up), 2 when the command line is wrong. Each failure is one line of the program's on standard
// error that names its cause.
#include "filewriter/printable.h"
#include "filewriter/regular_file.h"
#include "filewriter/run_inputs.h"
#include "filewriter/shown_output.h"
#include "platform/foundation/ExitStatus.h"
#include "platform/foundation/StandardOutput.h"
#include "sampler/src/shell/korvel_cmd.h"
#include "sampler/src/shell/korvel_cmd_loop.h"
#include "sampler/src/sys/korvel_settings.h"
#include "sampler/src/synth/korvel_synth.h"
#include "sampler/src/voice/korvel_profile.h"
#include "tools/korvelshell/NoteOffCommand.h"
#include "tools/korvelshell/OfflineRender.h"
#include "tools/korvelshell/OutputChecks.h"
#include "tools/korvelshell/PlacedLog.h"
#include "tools/korvelshell/RenderCommand.h"
#include "tools/korvelshell/SongRender.h"
#include "tools/korvelshell/SoundFontLoad.h"
#include "platform/foundation/ProgramSignals.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <getopt.h>
#include <map>
#include <sys/stat.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

struct Options {
    bool help = false;
    bool version = false;
    std::string wav;
    double sampleRate = 0.0; // 0 keeps the synthesizer's default
    bool asSpecified = false;
    std::string soundfont;
    std::string commands; // a command file or a standard MIDI file
};

constexpr const char* kUsage =
    "usage: korvelshell [-o out.wav] [-r sample-rate] [--as-specified] [--] soundfont.sf2 [commands.txt | song.mid]\n"
    "       korvelshell -h | --help | --version\n"
    "Commands: those 'help all' lists; 'render msec' renders msec milliseconds.\n"
    "Standard output carries the answers alone; the synthesizer's messages go to standard error.\n"
    "Exit status: 0 when the run did what was asked, 1 when it failed (a command that failed, a file that cannot be\n"
    "read or written), 2 when the command line is wrong.\n";

// One line of the program's own on standard error: a control character in text (a newline in a file's name) is shown
// as \xHH, so that the line stays one.
void say(const std::string& text)
{
    filewriter::print(stderr, "korvelshell: %s\n", filewriter::printable(text).c_str());
}

// A refusal of the command line: what was wrong, then the usage.
int usage(const std::string& error)
{
    say(error);
    filewriter::put(stderr, kUsage);
    return foundation::kExitUsage;
}

// Reads the command line into options; false, with error naming the argument and what is wrong with it.
bool parse(int argc, char** argv, Options& options, std::string& error)
{
    static const option longOptions[] = {{"as-specified", no_argument, nullptr, 'S'},
                                         {"help", no_argument, nullptr, 'h'},
                                         {"version", no_argument, nullptr, 'V'},
                                         {nullptr, 0, nullptr, 0}};
    opterr = 0; // the refusals below name the argument themselves
    std::map<int, std::string> valuesGiven; // of the options that take a value
    int opt = 0;
    while ((opt = getopt_long(argc, argv, ":ho:r:", longOptions, nullptr)) != -1) {
        if (opt == 'o' || opt == 'r') {
            if (const auto [given, first] = valuesGiven.emplace(opt, optarg); !first) {
                error = std::string("-") + static_cast<char>(opt) + " is given twice ('" + given->second + "', then '" +
                        optarg + "'): it takes one value";
                return false;
            }
        }
        if (opt == 'h') {
            options.help = true;
            return true;
        } else if (opt == 'V') {
            options.version = true;
            return true;
        } else if (opt == 'S') {
            options.asSpecified = true;
        } else if (opt == 'o') {
            options.wav = optarg;
            if (options.wav.empty()) {
                error = "-o '': the output file's name is empty; name the WAV file to write";
                return false;
            }
        } else if (opt == 'r') {
            char* end = nullptr;
            errno = 0;
            options.sampleRate = std::strtod(optarg, &end);
            if (end == optarg || *end != '\0' || errno == ERANGE || !std::isfinite(options.sampleRate)) {
                error = std::string("-r '") + optarg + "' is not a number: give the sample rate in Hz, as 48000";
                return false;
            }
            if (!(options.sampleRate > 0.0)) {
                error = std::string("-r '") + optarg + "' is not a sample rate: it must be more than 0 Hz, as 48000";
                return false;
            }
        } else if (opt == ':') {
            error = std::string("option -") + static_cast<char>(optopt) + " needs a value";
            return false;
        } else {
            // An unknown long option leaves optopt 0 and is the argument just passed.
            error = "unknown option '" +
                    (optopt != 0 ? std::string("-") + static_cast<char>(optopt) : std::string(argv[optind - 1])) + "'";
            return false;
        }
    }
    if (optind >= argc) {
        error = "no SoundFont is named";
        return false;
    }
    if (argc - optind > 2) {
        error = std::string("too many arguments from '") + argv[optind + 2] +
                "' on: a SoundFont and one command file or song are taken";
        return false;
    }
    options.soundfont = argv[optind];
    if (argc - optind == 2) {
        options.commands = argv[optind + 1];
    }
    return true;
}

struct Library {
    korvel_settings_t* settings = new_korvel_settings();
    korvel_synth_t* synth = nullptr;
    korvel_cmd_handler_t* handler = nullptr;

    ~Library()
    {
        delete_korvel_cmd_handler(handler);
        delete_korvel_synth(synth);
        delete_korvel_settings(settings);
    }
};

// Whether the file begins as a standard MIDI file does, or is named as one is: such a file is played as a song,
// and refused as one when it is not, rather than run as commands. Only a regular file is looked into: what is read
// from a pipe is gone for the command shell.
bool isSong(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".mid" || extension == ".midi" || extension == ".smf" || extension == ".kar") {
        return true;
    }
    if (std::error_code error; !std::filesystem::is_regular_file(path, error)) {
        return false;
    }
    char magic[4] = {};
    std::ifstream file(path, std::ios::binary);
    return file.read(magic, sizeof magic) && std::memcmp(magic, "MThd", sizeof magic) == 0;
}

// What became of the commands. A failure said already in its own line (a command file that did not open, a line
// refused as no text, too long or unreadable, or a file "source" could not run) is not summed up again.
enum class ShellOutcome { succeeded, commandsFailed, said };

// Runs the commands read from in (commandsNamed, as a line says them), answering into answers; a line the reader
// refuses, or a file "source" cannot run, ends them and is said on standard error.
ShellOutcome runCommands(korvel_cmd_handler_t* handler, int in, const std::string& commandsNamed, int answers)
{
    std::string refusal;
    const int failed = korvel_cmd::runCommandLines(handler, in, commandsNamed, answers, refusal);
    if (!refusal.empty()) {
        say(refusal);
        return ShellOutcome::said;
    }
    return failed == 0 ? ShellOutcome::succeeded : ShellOutcome::commandsFailed;
}

// Runs the commands, answering into answers. A command file that cannot be opened is said on standard error.
ShellOutcome runShell(const Options& options, Library& library, int answers)
{
    if (options.commands.empty()) {
        return runCommands(library.handler, STDIN_FILENO, "standard input", answers);
    }
    // A pipe is a command file too (as a shell's process substitution gives it), so this is no regular-file open; the
    // file still becomes an input of the run, which no output of it may replace.
    const int file = open(options.commands.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (file >= 0 && fstat(file, &info) == 0 && S_ISDIR(info.st_mode)) {
        // A folder opens, but reading it fails at once, which would look like an empty command file.
        ::close(file);
        errno = EISDIR;
    } else if (file >= 0 && !S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode)) {
        // A device reads for ever (/dev/zero) or not at all: neither is a list of commands.
        ::close(file);
        say("cannot read the command file '" + options.commands + "': it is " + filewriter::kind_of(info.st_mode) +
            "; commands are read from a regular file or a pipe");
        return ShellOutcome::said;
    } else if (file >= 0) {
        if (filewriter::file_identity identity; filewriter::identity_of(file, identity)) {
            filewriter::add_run_input(identity);
        }
        const ShellOutcome outcome =
            runCommands(library.handler, file, "the command file '" + options.commands + "'", answers);
        ::close(file);
        return outcome;
    }
    say("cannot open the command file '" + options.commands + "': " + std::strerror(errno));
    return ShellOutcome::said;
}

// Asks for rate and warns when the synthesizer takes another one (the settings keep a rate within their range).
void setSampleRate(korvel_settings_t* settings, double rate)
{
    korvel_settings_setnum(settings, "synth.sample-rate", rate);
    double used = rate;
    korvel_settings_getnum(settings, "synth.sample-rate", &used);
    if (used != rate) {
        double lowest = 0.0;
        double highest = 0.0;
        korvel_settings_getnum_range(settings, "synth.sample-rate", &lowest, &highest);
        filewriter::print(stderr,
                          "korvelshell: warning: the synthesizer takes sample rates from %g to %g Hz; using %g Hz "
                          "instead of %g Hz\n",
                          lowest, highest, used, rate);
    }
}

// What the run did with the sound it rendered, in one line on standard error.
void reportSound(const Options& options, const korvelshell::OfflineRender& render)
{
    if (!options.wav.empty()) {
        filewriter::print(stderr, "korvelshell: wrote %.2f s of sound (%ld frames at %g Hz) into '%s'\n",
                          static_cast<double>(render.framesWritten()) / render.sampleRate(), render.framesWritten(),
                          render.sampleRate(), filewriter::printable(options.wav).c_str());
    } else if (render.framesRendered() > 0) {
        filewriter::print(stderr,
                          "korvelshell: rendered %.2f s of sound and kept none of it: no -o out.wav was given\n",
                          static_cast<double>(render.framesRendered()) / render.sampleRate());
    }
}

// The run after the command line was read and the WAV file checked: the synthesizer set up, the commands or the
// song played, the WAV file completed. The answers go to the descriptor answers.
int run(const Options& options, bool song, int answers)
{
    korvelshell::placeLibraryLog();
    Library library;
    if (library.settings == nullptr) {
        return foundation::kExitFailed;
    }
    if (options.sampleRate > 0.0) {
        setSampleRate(library.settings, options.sampleRate);
    }
    library.synth = new_korvel_synth(library.settings);
    if (library.synth == nullptr) {
        filewriter::print(stderr, "korvelshell: the synthesizer could not be created\n");
        return foundation::kExitFailed;
    }
    if (std::string cause; !korvelshell::loadSoundFont(library.synth, options.soundfont, cause)) {
        say("cannot load the SoundFont '" + options.soundfont + "': " + cause);
        return foundation::kExitFailed;
    }
    if (!options.asSpecified) {
        korvel_synth_set_profile(library.synth, &korvel_product_profile);
    }
    library.handler = new_korvel_cmd_handler(library.synth);
    if (library.handler == nullptr) {
        return foundation::kExitFailed;
    }
    korvelshell::OfflineRender render(library.synth);
    if (!options.wav.empty() && !render.open(options.wav)) {
        // The writer's line names the file (once, shown as one line) and why.
        say(render.error());
        return foundation::kExitFailed;
    }
    if (korvelshell::registerRenderCommand(library.handler, &render) != 0 ||
        korvelshell::registerNoteOffCommand(library.handler, library.synth) != 0) {
        return foundation::kExitFailed;
    }
    int status = foundation::kExitSucceeded;
    if (song) {
        if (!options.asSpecified) {
            korvelshell::startOnFirstPrograms(library.synth);
        }
        const auto checkSize = [&](double songSeconds, std::string& error) {
            return korvelshell::checkSongSize(render.descriptor(), options.wav, options.commands, render.sampleRate(),
                                              songSeconds, error);
        };
        if (std::string error; !korvelshell::renderSong(library.synth, render, options.commands, error, checkSize)) {
            if (!render.error().empty()) {
                error = "cannot write '" + options.wav + "' while rendering '" + options.commands + "': " + error;
            }
            say(error);
            status = foundation::kExitFailed;
        }
    } else {
        const ShellOutcome outcome = runShell(options, library, answers);
        if (outcome != ShellOutcome::succeeded) {
            status = foundation::kExitFailed;
        }
        if (outcome == ShellOutcome::commandsFailed) {
            std::string line = "some commands failed";
            if (!options.wav.empty()) {
                line += "; '" + options.wav + "' is not written";
            }
            if (!render.error().empty()) {
                line += " (writing it failed: " + render.error() + ")";
            }
            say(line);
        }
    }
    if (status != foundation::kExitSucceeded) {
        // A run that failed in part did not render what it meant to: an earlier file is worth more than it.
        render.discard();
    } else if (!render.close()) {
        say("the WAV file '" + options.wav + "' could not be completed: " + render.error());
        status = foundation::kExitFailed;
    } else {
        if (!render.warning().empty()) {
            say("warning: " + render.warning());
        }
        reportSound(options, render);
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    foundation::takeProgramSignals();
    Options options;
    if (std::string error; !parse(argc, argv, options, error)) {
        return usage(error);
    }
    if (options.help) {
        filewriter::put(stdout, kUsage);
        return foundation::kExitSucceeded;
    }
    if (options.version) {
        filewriter::print(stdout, "korvelshell %s\n", TUNEDECK_VERSION);
        return foundation::kExitSucceeded;
    }
    const bool song = !options.commands.empty() && isSong(options.commands);
    if (std::string error;
        !options.wav.empty() && !korvelshell::checkOutput(options.wav, options.soundfont, options.commands, song, error)) {
        say(error);
        return foundation::kExitFailed;
    }
    // From here on the library prints; what it prints goes to standard error, and standard output keeps the answers.
    std::FILE* answers = foundation::divertStandardOutput(STDERR_FILENO);
    if (answers == nullptr) {
        filewriter::print(stderr,
                          "korvelshell: cannot keep standard output for the answers: %s\n", std::strerror(errno));
        return foundation::kExitFailed;
    }
    const int status = run(options, song, fileno(answers));
    foundation::endDivertedLine();
    return status;
}
