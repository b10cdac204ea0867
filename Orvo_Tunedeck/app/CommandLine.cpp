/*
 * Turns the program's argument list into a CommandLine: an action (help, version, or an error with
 * its text), the verbose and headless flags, and the HeadlessOptions for rendering, drawing or
 * playing live. parseCommandLine walks the arguments once. Each option that takes a value reads it
 * from the next argument, and a missing, empty or repeated value is refused at once. Once the walk
 * ends, the options are checked against each other, and the first conflict found is returned as
 * the error. helpText and versionText give the texts for the other two actions.
 */
#include "Orvo_Tunedeck/app/CommandLine.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace {

// An error result carries only its action and text; its options and flags keep their defaults.
CommandLine failed(std::string error) {
    CommandLine result;
    result.action = CommandLine::Action::error;
    result.error = std::move(error);
    return result;
}

// Whether text is a whole decimal number, into value.
bool wholeNumber(const std::string& text, int& value) {
    // from_chars takes a leading minus but no plus or spaces, and end must reach the text's end,
    // so "3x" is refused; an overflowing "99999999999" gives result_out_of_range and is refused
    // too.
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    return status == std::errc() && end == text.data() + text.size();
}

// One side of a size: its digits' value, the largest 64 bits hold for more than that; nullopt for anything but
// digits.
std::optional<uint64_t> sizeSide(std::string_view text) {
    // Because every non-digit is refused here, from_chars below always consumes the whole text and
    // its end needs no check: "12a", "-3" and "" all give nullopt.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    uint64_t value = 0;
    // An out-of-range value saturates instead of failing, so "99999999999999999999999" is reported
    // by parseSize as too large rather than as no size.
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc::result_out_of_range)
        return std::numeric_limits<uint64_t>::max();
    return value;
}

// The picture's size from "WIDTHxHEIGHT" into picture; false with error (what follows the value) when text is no
// size or too large a one.
bool parseSize(std::string_view text, MainScreenPictureRequest& picture, std::string& error) {
    // Only the first lowercase 'x' splits: in "720x640x2" the height text is "640x2", which holds
    // a non-digit and is refused, and "720X640" has no split at all.
    const size_t x = text.find('x');
    const auto width = x == std::string_view::npos ? std::nullopt : sizeSide(text.substr(0, x));
    const auto height = x == std::string_view::npos ? std::nullopt : sizeSide(text.substr(x + 1));
    // A zero side counts as no size, so "0x640" gets the WIDTHxHEIGHT hint.
    if (!width || !height || *width == 0 || *height == 0) {
        error = "is not a size: use WIDTHxHEIGHT, as 720x640";
        return false;
    }
    // The comparison is done in 64 bits, so a huge side is checked before any narrowing; the casts
    // below only see sides of at most kLargestPictureSide.
    const auto largest = static_cast<uint64_t>(kLargestPictureSide);
    if (*width > largest || *height > largest) {
        error = "is too large: a picture is at most " + std::to_string(largest) + "x" + std::to_string(largest) +
                " pixels";
        return false;
    }
    // picture is written only on success; a refused size leaves its earlier width and height.
    picture.width = static_cast<int>(*width);
    picture.height = static_cast<int>(*height);
    return true;
}

// What an empty value leaves out, for each option that takes one.
std::string emptyValueText(const std::string& option) {
    if (option == "--render") return "the render target is empty; name the WAV file to write";
    if (option == "--picture") return "the picture's target is empty; name the PNG file to write";
    if (option == "--midi") return "no song is named; name the MIDI file to render";
    if (option == "--soundfont") return "no sound bank is named; name a .sf2 or .dls file";
    if (option == "--device") return "no ALSA PCM device is named; name one, as default";
    if (option == "--sound-set") return "no sound set is named; use 0, 1, 2, 3, 4 or 5";
    // --size is the only value-taking option not named above, so it gets the fallback text.
    return "no size is given; use WIDTHxHEIGHT, as 720x640";
}

}  // namespace

// The limits and the default size come from kLargestPictureSide and a default
// MainScreenPictureRequest, so the help follows those values.
std::string helpText() {
    return "usage: Orvo-Tunedeck2 [OPTION...] [--] [FILE.mid...]\n"
           "A General MIDI sound module and MIDI file player.\n"
           "\n"
           "  Orvo-Tunedeck2 [FILE.mid...]                      open the window (without a display: play headless)\n"
           "  Orvo-Tunedeck2 --headless [FILE.mid...]           play live through ALSA: the files, or MIDI input\n"
           "                                                    until Ctrl-C\n"
           "  Orvo-Tunedeck2 --render OUT.wav --midi FILE.mid   render a MIDI file into a WAV file\n"
           "  Orvo-Tunedeck2 --picture OUT.png [--size WxH]     draw the main screen playing into a PNG file\n"
           "\n"
           "Options:\n"
           "  --device PCM       ALSA PCM device to play on (default: default)\n"
           "  --sound-set N      one of the six sound sets, 0 to 5\n"
           "  --soundfont FILE   a SoundFont 2 (.sf2) or DLS (.dls) bank of your own\n"
           "  --size WxH         the picture's size in pixels, up to " +
           std::to_string(kLargestPictureSide) + "x" + std::to_string(kLargestPictureSide) + " (default: " +
           std::to_string(MainScreenPictureRequest().width) + "x" + std::to_string(MainScreenPictureRequest().height) +
           ")\n"
           "  -v, --verbose      print the detail log of every layer (on standard error)\n"
           "  -h, --help         print this help and exit\n"
           "  --version          print the version and exit\n"
           "  --                 end of the options: every argument after it is a file, as -x.mid\n"
           "\n"
           "Files named alone are also copied into the documents folder, as opening them with the program does.\n"
           "\n"
           "Exit status: 0 when the run did what was asked, 1 when it failed (a file that cannot be read or written,\n"
           "no sound output), 2 when the command line is wrong.\n";
}

std::string versionText() { return std::string("Orvo-Tunedeck2 ") + TUNEDECK_VERSION + "\n"; }

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine result;
    HeadlessOptions& options = result.options;
    // Kept only to name the size in the error given when --size comes without --picture.
    std::string sizeGiven;
    // The value each option that takes one was given, so that an option given twice is refused, never half obeyed.
    std::map<std::string, std::string> valuesGiven;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // After "--" every argument is a file, whatever its name.
        if (optionsEnded) {
            options.files.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const bool takesValue = arg == "--render" || arg == "--midi" || arg == "--device" || arg == "--sound-set" ||
                                arg == "--soundfont" || arg == "--picture" || arg == "--size";
        // These checks run before the option is matched, and any next argument counts as the value
        // even if it starts with "-": "--render --midi x.mid" takes "--midi" as the WAV target.
        if (takesValue && i + 1 == args.size()) return failed("option " + arg + " needs a value");
        if (takesValue && args[i + 1].empty()) return failed(arg + " '': " + emptyValueText(arg));
        // emplace keeps the first value on a repeat, so the message names the first value, then
        // the second; options without a value, such as -v and --headless, may repeat freely.
        if (takesValue && !valuesGiven.emplace(arg, args[i + 1]).second)
            return failed(arg + " is given twice ('" + valuesGiven[arg] + "' and '" + args[i + 1] +
                          "'): a run takes one");
        // Help and version end the walk and ignore later arguments, but an earlier bad argument
        // fails first: "--sound-set 9 --help" is an error.
        if (arg == "-h" || arg == "--help") {
            result.action = CommandLine::Action::help;
            return result;
        }
        if (arg == "--version") {
            result.action = CommandLine::Action::version;
            return result;
        }
        if (arg == "-v" || arg == "--verbose") {
            result.verbose = true;
        } else if (arg == "--headless") {
            result.headless = true;
        } else if (arg == "--render") {
            // The pre-increment consumes the value, so it is never read as an argument of its own.
            options.renderTo = args[++i];
        } else if (arg == "--midi") {
            options.midiFile = args[++i];
        } else if (arg == "--device") {
            options.device = args[++i];
        } else if (arg == "--sound-set") {
            const std::string& value = args[++i];
            int row = -1;
            // wholeNumber accepts "-1", which the range then refuses; leading zeros pass, so "05"
            // is sound set 5.
            if (!wholeNumber(value, row) || row < 0 || row > 5)
                return failed("--sound-set '" + value + "' is not a sound set: use 0, 1, 2, 3, 4 or 5");
            options.sound.soundSet = row;
        } else if (arg == "--soundfont") {
            options.sound.soundfont = args[++i];
        } else if (arg == "--picture" || arg == "--size") {
            // Both options create the picture request, so --size alone leaves one with an empty
            // pngFile, which is refused after the loop.
            if (!options.picture) options.picture.emplace();
            const std::string& value = args[++i];
            if (arg == "--picture") {
                options.picture->pngFile = value;
            } else if (std::string error; !parseSize(value, *options.picture, error)) {
                return failed("--size '" + value + "' " + error);
            } else {
                sizeGiven = value;
            }
        } else if (arg.starts_with("-") && arg != "-") {
            return failed("unknown option '" + arg + "' (see --help)");
        } else {
            options.files.emplace_back(arg);
        }
    }
    // Only the first failing check below is reported, so their order decides which conflict a user
    // sees.
    if (!options.renderTo.empty() && options.midiFile.empty())
        return failed("--render needs --midi FILE.mid, the song to render");
    if (options.renderTo.empty() && !options.midiFile.empty())
        return failed("--midi needs --render OUT.wav (to play a file live, name it alone)");
    if (options.renderTo == "-")
        return failed("--render - : writing the WAV file to standard output is not supported; name a file");
    if (!options.renderTo.empty() && !options.files.empty())
        return failed("files to open cannot be given with --render");
    // Only a device other than "default" counts as given: "--render out.wav --midi a.mid --device
    // default" passes.
    if (!options.renderTo.empty() && options.device != "default")
        return failed("--device has no use with --render (the render writes a file)");
    // Both are optionals: giving either one sets it, whatever its value.
    if (options.sound.soundSet && options.sound.soundfont)
        return failed("--sound-set and --soundfont cannot be used together: choose one");
    if (options.picture && options.picture->pngFile.empty())
        return failed("--size '" + sizeGiven + "' is the size of a picture, but no --picture OUT.png is given");
    if (options.picture && !options.renderTo.empty())
        return failed("--picture and --render cannot be given together: a run either draws or renders");
    if (result.headless && !options.renderTo.empty())
        return failed("--headless and --render cannot be given together: a run either plays live or renders");
    if (result.headless && options.picture)
        return failed("--headless and --picture cannot be given together: a run either plays live or draws");
    if (options.picture) {
        // Only the first given option in this order is named: files, then the device, then the
        // sound set, then the sound bank.
        const std::string unused =
            !options.files.empty()       ? "the file to open '" + options.files.front().string() + "'"
            : options.device != "default" ? "--device '" + options.device + "'"
            : options.sound.soundSet      ? "--sound-set " + std::to_string(*options.sound.soundSet)
            : options.sound.soundfont     ? "--soundfont '" + options.sound.soundfont->string() + "'"
                                          : "";
        if (!unused.empty())
            return failed(unused + " has no use with --picture, which draws the main screen as the program starts");
    }
    // Rendering and drawing need no window.
    if (!options.renderTo.empty() || options.picture) result.headless = true;
    return result;
}
