#pragma once
// What the peer test programs share: the peer's render of a case, made once per case, and the check of one road's
// render against it.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/peer/PeerCases.h"
#include "tests/peer/PeerComparison.h"
#include "tests/peer/SongSignal.h"
#include "tests/support/TestFolder.h"

namespace peertest {

// The bank every road and the peer play: the build's generated General MIDI bank.
std::filesystem::path peerBank();

class PeerSongs {
public:
    explicit PeerSongs(const std::filesystem::path& folder) : folder_(folder) {}

    // The song file of the case as the road plays it.
    std::filesystem::path songFile(const PeerCase& song);
    // The peer's render of the case as the road is compared with it (the first call for a song renders it).
    const SongSignal& peerRender(const PeerCase& song, Road road);
    // The peer's render of any song given as csvmidi text, with the case's damage.
    SongSignal renderWithPeer(const PeerCase& song, const std::string& csv, const std::string& name);

private:
    std::filesystem::path folder_;
    std::map<std::string, SongSignal> renders_;
};

// Checks one road's render of the case against the peer's and logs what was measured.
void expectLikePeer(const PeerCase& song, Road road, const SongSignal& ours, const SongSignal& peer,
                    bool ends = true);

// gtest's name for a case: its words joined.
std::string caseTestName(const ::testing::TestParamInfo<std::size_t>& info);
// gtest's name for a road: its words joined.
std::string roadTestName(const ::testing::TestParamInfo<Road>& info);

}  // namespace peertest
