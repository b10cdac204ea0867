/*
 * Runs TiMidity++ from a shell command so it plays a song with only the given bank: it writes a
 * one-line configuration naming the bank, then starts the player in a new mount namespace, where a
 * script binds that file over the system's configuration and sets HOME to the folder. Success is
 * judged by exit code and the WAV's presence.
 */
#include "tests/peer/PeerPlayer.h"

#include <unistd.h>

#include <fstream>

#include "tests/support/TestFolder.h"

namespace peertest {

namespace {

constexpr const char* kPeer = "/usr/bin/timidity";
constexpr const char* kSystemConfig = "/etc/timidity/timidity.cfg";

// Run by sh with $0 our configuration and $1 the system's, then the peer's command: binds ours over the system's
// where that exists, takes the configuration's folder as HOME and runs the peer.
constexpr const char* kIsolate =
    "if [ -e \"$1\" ]; then mount --bind \"$0\" \"$1\" || exit 97; fi; "
    "HOME=\"$(dirname \"$0\")\"; export HOME; shift; exec \"$@\"";

// Wraps text in single quotes for sh, turning each embedded quote into '\'' so a path with quotes
// stays one word.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

bool renderWithPeer(const std::filesystem::path& bank, const std::filesystem::path& song,
                    const std::filesystem::path& wav, const std::filesystem::path& folder, std::string& error,
                    bool withChorus) {
    if (access(kPeer, X_OK) != 0) {
        error = std::string("the peer player ") + kPeer + " is missing: scripts/install-deps.sh installs it (timidity)";
        return false;
    }
    const std::filesystem::path config = folder / "peer.cfg";
    std::ofstream(config) << "soundfont \"" << std::filesystem::absolute(bank).string() << "\"\n";
    const std::string effects = withChorus ? "" : "-EFchorus=0 ";
    std::string command = "unshare --mount";
    // Without root, the user is mapped to root inside the namespace so mount --bind is allowed
    // there.
    if (geteuid() != 0) command += " --map-root-user";
    // The script gets our configuration as $0 and the system's as $1; the rest is the player's
    // command line, WAV at 48000 Hz with reverb off.
    command += std::string(" -- sh -c ") + quoted(kIsolate) + " " + quoted(config.string()) + " " +
               quoted(kSystemConfig) + " " + kPeer + " -c " + quoted(config.string()) +
               " -Ow -o " + quoted(wav.string()) + " -s 48000 --preserve-silence -EFreverb=0 " + effects +
               quoted(song.string()) + " 2>&1";
    int exitCode = 0;
    const std::string output = testsupport::runCommand(command, exitCode);
    if (exitCode != 0 || !std::filesystem::exists(wav)) {
        error = "the peer could not play '" + song.filename().string() + "' (exit " + std::to_string(exitCode) +
                "): " + output;
        return false;
    }
    return true;
}

}  // namespace peertest
