// Songs of the start-up selection played through the window's player on the render clock: the player's own end of a
// song, whatever its tempo does, is followed by the next song once the instrument's tail has sounded, the last note
// released at its own time first; the progress shown follows the song's time across its tempo change.

#include "tests/Orvo_Tunedeck_Extension/controller/ViewControllerFixture.h"

#include "platform/musicsequence/MusicSequenceFile.h"
#include "tools/midigen/Composition.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr double kChangeBeat = 8.0;
constexpr double kSongBeats = 12.0;
constexpr std::uint8_t kLastKey = 96;
constexpr std::uint8_t kNextSongKey = 40;
constexpr std::uint8_t kNextSongChannel = 1;

struct TempoCase {
    const char* name;
    double beatsPerMinute;
    double beatsPerMinuteFromChange;
};

// A Selection-like song: a beat-long note on each beat, the last one (kLastKey) ending the song, and the tempo
// changing at kChangeBeat.
constexpr TempoCase kTempoCases[] = {
    {"rises", 100.0, 150.0},
    {"falls", 150.0, 90.0},
    {"stays", 120.0, 120.0},
};

double songSeconds(const TempoCase& song, double beat) {
    const double before = std::min(beat, kChangeBeat);
    return before * 60.0 / song.beatsPerMinute + (beat - before) * 60.0 / song.beatsPerMinuteFromChange;
}

std::string writeSong(const fs::path& file, double beatsPerMinute, double beatsPerMinuteFromChange,
                      std::uint8_t channel, std::uint8_t firstKey) {
    midigen::Composition piece(beatsPerMinute);
    piece.tempo(kChangeBeat, beatsPerMinuteFromChange);
    midigen::Part part = piece.part({"Part", channel, 0});
    for (int beat = 0; beat + 1 < static_cast<int>(kSongBeats); ++beat)
        part.note(beat, static_cast<std::uint8_t>(firstKey + beat), 1.0);
    part.note(kSongBeats - 1, kLastKey, 1.0);
    if (piece.status() != noErr) return "cannot compose " + file.string();
    fs::create_directories(file.parent_path());
    const OSStatus status = MusicSequenceFileCreate(piece.sequence(), file, kMusicSequenceFile_MIDIType,
                                                    kMusicSequenceFileFlags_EraseFile, 480);
    return status == noErr ? "" : "cannot write " + file.string();
}

class ViewControllerSongEnd : public ShownViewControllerFixture {
protected:
    void SetUp() override {
        ShownViewControllerFixture::SetUp();
        // The selection the window goes on with holds one song, on a channel and keys of its own.
        ASSERT_EQ(writeSong(folder.path() / "MIDI/Selection/next.mid", 120.0, 120.0, kNextSongChannel, kNextSongKey),
                  "");
        controller->resourcesPath = folder.path().string();
        controller->filelist = {"next.mid"};
        nextSong = controller->resourcesPath + AudioUnitViewController::kSelectionFolder + "next.mid";
    }

    // One buffer, and the main queue's clock as far on: the display timer runs as often as it would. What went out
    // since the buffer before counts as sent in this one.
    void play() {
        render();
        queue().advanceClock(kFrames / unit->sequencer()->samplerate());
        sentAt.resize(sent.size(), renderedFrames - kFrames);
    }

    // The frame of the buffer that sent the first message from index `from` on that matches.
    template <typename Match>
    std::optional<std::int64_t> firstSent(std::size_t from, Match match) const {
        for (std::size_t i = from; i < sent.size(); ++i) {
            if (match(sent[i])) return sentAt[i];
        }
        return std::nullopt;
    }

    std::string nextSong;
    // The frame of the buffer each message of `sent` went out in.
    std::vector<std::int64_t> sentAt;
};

bool isNoteOn(const std::vector<std::uint8_t>& message, std::uint8_t channel, std::uint8_t key) {
    return message.size() == 3 && message[0] == 0x90 + channel && message[1] == key && message[2] > 0;
}

bool isNoteOff(const std::vector<std::uint8_t>& message, std::uint8_t channel, std::uint8_t key) {
    return message.size() == 3 && message[1] == key &&
           (message[0] == 0x80 + channel || (message[0] == 0x90 + channel && message[2] == 0));
}

TEST_F(ViewControllerSongEnd, EverySongEndsWithItsLastNoteWholeAndTheNextSongStartedAfterTheTail) {
    const double rate = unit->sequencer()->samplerate();
    const double tailFrames = unit->tailTime() * rate;
    for (const TempoCase& song : kTempoCases) {
        SCOPED_TRACE(song.name);
        const fs::path file = folder.path() / (std::string(song.name) + ".mid");
        ASSERT_EQ(writeSong(file, song.beatsPerMinute, song.beatsPerMinuteFromChange, 0, 60), "");
        sent.clear();
        sentAt.clear();
        controller->onMIDIFileSelect(0, file.string());
        ASSERT_EQ(unit->getCurrentFile(), file.string());

        const double seconds = songSeconds(song, kSongBeats);
        double progressOff = 0.0;
        std::optional<std::int64_t> start;
        const auto bound = static_cast<int>((seconds + unit->tailTime() + 2.0) * rate / kFrames);
        for (int buffer = 0; buffer < bound && unit->getCurrentFile() != nextSong; ++buffer) {
            play();
            if (!start) start = firstSent(0, [](const auto& m) { return isNoteOn(m, 0, 60); });
            // The slider follows every sixth tick: it may be up to a tenth of a second behind the song.
            if (start && unit->sequencer()->isPlaying() && unit->getCurrentFile() == file.string()) {
                const double played = static_cast<double>(renderedFrames - *start) / rate;
                const double expected = std::min(played, seconds) / seconds;
                progressOff = std::max(progressOff, std::abs(controller->sliderProgress->value() - expected));
            }
        }
        ASSERT_EQ(unit->getCurrentFile(), nextSong) << "the window went on to the next song";
        play();
        EXPECT_TRUE(unit->sequencer()->isPlaying());
        EXPECT_TRUE(logged("sequencer complete"));
        EXPECT_LE(progressOff, 0.15 / seconds) << "the progress follows the song's time";

        ASSERT_TRUE(start);
        const auto lastOff = firstSent(0, [](const auto& m) { return isNoteOff(m, 0, kLastKey); });
        const auto nextOn = firstSent(0, [](const auto& m) { return isNoteOn(m, kNextSongChannel, kNextSongKey); });
        ASSERT_TRUE(lastOff) << "the last note was released";
        ASSERT_TRUE(nextOn) << "the next song plays";

        // The last note ends at its own time in the song (within the two buffers its start and end fall into) ...
        EXPECT_NEAR(static_cast<double>(*lastOff - *start), seconds * rate, 2.0 * kFrames);
        // ... and the next song starts once the tail after it has sounded.
        EXPECT_GE(static_cast<double>(*nextOn - *lastOff), tailFrames);
    }
}

TEST_F(ViewControllerSongEnd, APlayerMovedAfterTheEndKeepsWhatTheUserChose) {
    const fs::path file = folder.path() / "short.mid";
    ASSERT_EQ(writeSong(file, 240.0, 240.0, 0, 60), "");
    controller->onMIDIFileSelect(0, file.string());
    const double rate = unit->sequencer()->samplerate();
    const auto songBuffers = static_cast<int>((songSeconds({"", 240.0, 240.0}, kSongBeats) + 0.5) * rate / kFrames);
    for (int buffer = 0; buffer < songBuffers; ++buffer) play();
    ASSERT_FALSE(unit->sequencer()->isPlaying()) << "the song has ended";

    // The user starts the song again within the tail: it plays, and its own end is the one the window follows.
    controller->onTunedeckViewOption(TunedeckView::kOptionPlay, 1.0f);
    const auto tailBuffers = static_cast<int>((unit->tailTime() + 0.5) * rate / kFrames);
    for (int buffer = 0; buffer < tailBuffers; ++buffer) play();
    EXPECT_EQ(unit->getCurrentFile(), file.string());
    EXPECT_FALSE(logged("sequencer complete"));
    for (int buffer = 0; buffer < songBuffers + tailBuffers; ++buffer) play();
    EXPECT_EQ(unit->getCurrentFile(), nextSong);
}

}  // namespace
