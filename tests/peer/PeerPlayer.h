#pragma once
// The peer: TiMidity++ rendering a standard MIDI file at 48000 Hz with one of our own banks and nothing else.
//
// TiMidity++ reads the system's configuration and the user's ~/.timidity.cfg before and beside the one it is given,
// and either could bring in a bank of its own. So it runs in a mount namespace of its own (unshare) in which a
// configuration naming only our bank stands in place of the system's, with HOME at the work folder. Its effects are
// off unless a test asks for its chorus, and it keeps the silence at the start of a song, so that onsets compare.

#include <filesystem>
#include <string>

namespace peertest {

constexpr double kPeerRateHz = 48000.0;

// Renders song into wav (16-bit stereo) with bank, working in folder; withChorus turns the peer's chorus on (its
// reverb stays off). False, with the reason in error, when the peer is not installed or fails.
bool renderWithPeer(const std::filesystem::path& bank, const std::filesystem::path& song,
                    const std::filesystem::path& wav, const std::filesystem::path& folder, std::string& error,
                    bool withChorus = false);

}  // namespace peertest
