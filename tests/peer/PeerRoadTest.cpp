/*
 * Glue between cases and gtest: PeerSongs writes a case's song files into its folder and renders
 * them with the peer, keeping one render per distinct song text. expectLikePeer compares one
 * road's render, logs each measurement and any kept difference, and fails once with every
 * difference listed.
 */
#include "tests/peer/PeerRoadTest.h"

#include <cctype>
#include <iostream>

#include "tests/peer/PeerPlayer.h"
#include "tests/support/BuildPaths.h"

namespace peertest {

std::filesystem::path peerBank() { return std::filesystem::path(buildpaths::resources()) / "soundfont6.sf2"; }

std::filesystem::path PeerSongs::songFile(const PeerCase& song) { return writeSong(song, song.csv, folder_, "song"); }

SongSignal PeerSongs::renderWithPeer(const PeerCase& song, const std::string& csv, const std::string& name) {
    const std::filesystem::path file = writeSong(song, csv, folder_, name);
    const std::filesystem::path wav = folder_ / (name + ".peer.wav");
    std::string error;
    // A failed render records a failure but the signal is still read from wav.
    EXPECT_TRUE(peertest::renderWithPeer(peerBank(), file, wav, folder_, error)) << error;
    return SongSignal::fromWav(wav);
}

const SongSignal& PeerSongs::peerRender(const PeerCase& song, Road road) {
    const std::string csv = peerSongFor(song, road);
    // Keyed by song text, not road, so roads playing the same text share one render; names count
    // renders so far: peer0, peer1.
    auto found = renders_.find(csv);
    if (found == renders_.end())
        found = renders_.emplace(csv, renderWithPeer(song, csv, "peer" + std::to_string(renders_.size()))).first;
    return found->second;
}

void expectLikePeer(const PeerCase& song, Road road, const SongSignal& ours, const SongSignal& peer, bool ends) {
    // ASSERT returns from this function only, before any comparison.
    ASSERT_FALSE(peer.empty()) << "the peer rendered nothing";
    const ComparedNotes compared = compareWithPeer(song, road, ours, peer, ends);
    for (const std::string& line : compared.measured) std::cout << line << "\n";
    if (song.keptOnEveryRoad != nullptr)
        std::cout << "[" << roadName(road) << "] kept on purpose: " << song.keptOnEveryRoad << "\n";
    if (const KeptDifference* kept = keptDifference(song, road))
        std::cout << "[" << roadName(road) << "] kept on purpose: " << kept->reason << "\n";
    std::string differences;
    for (const std::string& line : compared.differences) differences += "\n  " + line;
    EXPECT_TRUE(compared.differences.empty()) << song.name << " differs from the peer:" << differences;
}

namespace {

// The words of text joined, each capitalised.
std::string joinedWords(const std::string& text) {
    // Each non-alphanumeric character is dropped and capitalises the next one: "two notes, held"
    // becomes "TwoNotesHeld".
    std::string name;
    bool upper = true;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            upper = true;
            continue;
        }
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return name;
}

}  // namespace

std::string caseTestName(const ::testing::TestParamInfo<std::size_t>& info) {
    return joinedWords(peerCases()[info.param].name);
}

std::string roadTestName(const ::testing::TestParamInfo<Road>& info) { return joinedWords(roadName(info.param)); }

}  // namespace peertest
