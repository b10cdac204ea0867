// A load of a long song called off, as the window does when it closes while a song is read: each long part of the
// load (reading the file, making the song tree, making the player's records) gives up once the stop is asked for, the
// load says it was called off, and the file worker is free again.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <stop_token>
#include <string>

#include "platform/foundation/StopChecks.h"
#include "platform/musicsequence/MidiFileCheck.h"
#include "platform/musicsequence/MidiFileReader.h"
#include "shared/globals/FileWork.h"
#include "shared/musicsequence/MIDISequence16.h"
#include "shared/playback/AUMIDISequencer.h"
#include "tests/shared/songtree/support/RecordingSequenceDelegate.h"
#include "tests/support/HeldFileWorker.h"
#include "tests/support/LongMidiFile.h"
#include "tests/support/TestFolder.h"
#include "tests/support/WaitUntil.h"

namespace {

// Long enough that each part of its load runs through many stop checks, short enough to make at once.
constexpr std::size_t kNotes = 100'000;

class LoadCallOffTest : public testing::Test {
public:
    void SetUp() override { std::ofstream(song_, std::ios::binary) << testsupport::longMidiFile(kNotes); }

    const std::filesystem::path& song() const { return song_; }

    // The song read whole into a sequence with its tree.
    std::shared_ptr<MIDISequence16> sequenceWithTree() const {
        musicsequence::SongRead read = musicsequence::readSong(song_, kMusicSequenceLoadSMF_ChannelsToTracks);
        auto sequence = MIDISequence16::create();
        sequence->adoptLoaded(song_, std::move(read.sequence), "");
        sequence->musicSequenceToSequenceNode();
        return sequence;
    }

    static std::size_t treeEvents(const MIDISequence& sequence) {
        std::size_t count = sequence.sequenceNode->tempoTrack ? sequence.sequenceNode->tempoTrack->events.size() : 0;
        for (const auto& track : sequence.sequenceNode->tracks) count += track->events.size();
        return count;
    }

    static std::stop_token stopped() {
        std::stop_source source;
        source.request_stop();
        return source.get_token();
    }

private:
    testsupport::TestFolder folder_;
    std::filesystem::path song_ = folder_.path() / "long.mid";
};

// What one part of a load made of the song when its stop token is `stop`.
struct Part {
    const char* name;
    std::function<std::size_t(LoadCallOffTest&, const std::stop_token&)> made;
};

const Part kParts[] = {
    {"reading the file",
     [](LoadCallOffTest& test, const std::stop_token& stop) -> std::size_t {
         const musicsequence::SongRead read =
             musicsequence::readSong(test.song(), kMusicSequenceLoadSMF_ChannelsToTracks, stop);
         if (!read.sequence) return 0;
         std::uint32_t tracks = 0;
         MusicSequenceGetTrackCount(read.sequence, &tracks);
         return tracks;
     }},
    {"making the song tree",
     [](LoadCallOffTest& test, const std::stop_token& stop) -> std::size_t {
         const auto sequence = test.sequenceWithTree();
         sequence->stopOn(stop);
         sequence->musicSequenceToSequenceNode();
         return LoadCallOffTest::treeEvents(*sequence);
     }},
    {"making the player's records",
     [](LoadCallOffTest& test, const std::stop_token& stop) -> std::size_t {
         const auto sequence = test.sequenceWithTree();
         sequence->stopOn(stop);
         return sequence->nodesToAUMIDIEvent(48000.0, 0).size();
     }},
};

// Stopped before it starts, each part makes nothing of the song; never stopped, it makes the whole song, and a read
// that was called off says so.
TEST_F(LoadCallOffTest, EachPartOfALoadGivesUpOnceItsStopIsAskedFor) {
    for (const Part& part : kParts) {
        SCOPED_TRACE(part.name);
        EXPECT_GT(part.made(*this, std::stop_token{}), 0u);
        EXPECT_EQ(part.made(*this, stopped()), 0u);
    }
    const musicsequence::SongRead read =
        musicsequence::readSong(song(), kMusicSequenceLoadSMF_ChannelsToTracks, stopped());
    ASSERT_TRUE(read.fault.has_value());
    EXPECT_TRUE(read.fault->refused);
    EXPECT_EQ(read.fault->text, musicsequence::kCalledOff);
}

// Stops the load that reports to it once it has heard of `after` notes.
class StopAfterNotes : public RecordingSequenceDelegate {
public:
    explicit StopAfterNotes(std::size_t after) : after_(after) {}
    void foundNoteEvent(const std::shared_ptr<MidiNoteEvent>&) override {
        if (++heard_ == after_) source.request_stop();
    }
    std::stop_source source;

private:
    std::size_t after_;
    std::size_t heard_ = 0;
};

// A stop asked for in the middle of a track (of 6,250 notes) is heeded within the next few thousand events, not at
// the track's end.
TEST_F(LoadCallOffTest, TheSongTreeStopsWithinAFewThousandEventsOfTheStop) {
    constexpr std::size_t kAfter = 100;
    const auto sequence = sequenceWithTree();
    const std::size_t whole = treeEvents(*sequence);
    const auto delegate = std::make_shared<StopAfterNotes>(kAfter);
    sequence->delegate = delegate;
    sequence->stopOn(delegate->source.get_token());
    sequence->musicSequenceToSequenceNode();
    EXPECT_GE(treeEvents(*sequence), kAfter);
    EXPECT_LE(treeEvents(*sequence), kAfter + foundation::kStopCheckEvents);
    EXPECT_LT(treeEvents(*sequence), whole);
}

// The window's load runs on the file worker with filework's token: called off while it waits its turn, it says so,
// holds no song, and the worker is done with it (within the bounded wait); a load asked for after the call-off runs.
TEST_F(LoadCallOffTest, ALoadOnTheFileWorkerCalledOffSaysSoAndFreesTheWorker) {
    const auto load = [this](std::stop_token stop) {
        auto done = std::make_shared<std::promise<AUMIDISequencer::ReadFile>>();
        std::future<AUMIDISequencer::ReadFile> result = done->get_future();
        filework::worker().async([done, path = song(), stop] {
            musicsequence::SongRead read = musicsequence::readSong(path, kMusicSequenceLoadSMF_ChannelsToTracks, stop);
            done->set_value(AUMIDISequencer::readMIDIFile(path, std::move(read.sequence), "", {}, stop));
        });
        return result;
    };
    std::future<AUMIDISequencer::ReadFile> calledOff;
    {
        testsupport::HeldFileWorker held;
        calledOff = load(filework::stopToken());
        filework::callOff();
    }
    ASSERT_EQ(calledOff.wait_for(testsupport::kWaitLimit), std::future_status::ready);
    const AUMIDISequencer::ReadFile off = calledOff.get();
    EXPECT_TRUE(off.calledOff);
    EXPECT_EQ(off.sequence, nullptr);
    EXPECT_EQ(off.song, nullptr);

    std::future<AUMIDISequencer::ReadFile> after = load(filework::stopToken());
    ASSERT_EQ(after.wait_for(testsupport::kWaitLimit), std::future_status::ready);
    const AUMIDISequencer::ReadFile whole = after.get();
    EXPECT_FALSE(whole.calledOff);
    ASSERT_NE(whole.song, nullptr);
    EXPECT_GE(whole.song->events.size(), 2 * kNotes);
}

}  // namespace
