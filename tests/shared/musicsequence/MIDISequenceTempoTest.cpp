/*
 * Checks how MIDISequence turns the extended tempo events of a tempo track into sysex markers, and
 * how setTempo, removeTempoEvents and ensureSongLength change that track. Each test builds a fresh
 * sequence and fills its platform tempo track through the helpers below. It then reads back the
 * markers, the lines capturedLog gathered, and eventLog's text form of the track. Markers are
 * built anew from the track on each getTempoEvents call, so their numbering starts again each
 * time. A null platform sequence turns each call into an error line and leaves the defaults in
 * place.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/foundation/NumberText.h"
#include "platform/musicsequence/MusicTrack.h"
#include "shared/musicsequence/MIDISequence.h"
#include "tests/platform/musicsequence/support/SequenceTestSupport.h"
#include "tests/shared/midievents/CapturedLog.h"

namespace {

using sequencetest::eventLog;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// When the platform call fails, the test is marked failed but a default-made track is still
// returned, so the steps after it still run.
MusicTrack tempoTrackOf(const std::shared_ptr<MIDISequence>& sequence) {
  MusicTrack track;
  EXPECT_EQ(MusicSequenceGetTempoTrack(sequence->getMusicSequence(), &track), noErr);
  return track;
}

// ASSERT_EQ in a void helper only returns from the helper; the calling test goes on after a failed
// insert.
void addTempo(const MusicTrack& track, double beat, double bpm) {
  ASSERT_EQ(MusicTrackNewExtendedTempoEvent(track, beat, bpm), noErr);
}

void addTimeSignature(const MusicTrack& track, double beat) {
  // The bytes are aligned for MIDIMetaEvent so the cast reads properly aligned storage; this is
  // the non-tempo event that the warnings in the second test are about.
  alignas(MIDIMetaEvent) std::uint8_t record[12] = {0x58, 0, 0, 0, 4, 0, 0, 0, 4, 2, 24, 8};
  ASSERT_EQ(MusicTrackNewMetaEvent(track, beat, reinterpret_cast<const MIDIMetaEvent*>(record)), noErr);
}

TEST(MIDISequenceTempo, MarkersCarryTheTempoAndTheGridTime) {
  const struct {
    double bpm;
    double beat;
    double samplerate;
    AUEventSampleTime sampleTime;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {120.0, 0.0, 48000.0, 0, {0xFD, 0x51, 0x78, 0xFF, 0x51, 0x03, 0x03, 0x93, 0x87}},
      {90.0, 4.0, 44100.0, 88200, {0xFD, 0x51, 0x5A, 0xFF, 0x51, 0x03, 0x02, 0xAE, 0xA5}},
      {300.0, 1.0, 48000.0, 24000, {0xFD, 0x51, 0x78, 0xFF, 0x51, 0x03, 0x08, 0xF0, 0xD1}},
      {254.9, 0.5, 48000.0, 12000, {0xFD, 0x51, 0xFE, 0xFF, 0x51, 0x03, 0x07, 0x98, 0xBB}},
      {0.5, 1.0 / 3.0, 44100.0, 7350, {0xFD, 0x51, 0x00, 0xFF, 0x51, 0x03, 0x00, 0x03, 0xD0}},
  };
  // Each case uses a new sequence, so every marker list holds exactly one marker whose id is the
  // first one, 1000000.
  for (const auto& c : cases) {
    const auto sequence = MIDISequence::create();
    const MusicTrack track = tempoTrackOf(sequence);
    addTempo(track, c.beat, c.bpm);
    std::vector<std::shared_ptr<AUMIDIEventEx>> markers;
    // The captured log must hold exactly one info line per tempo event, with bpm and position
    // written by numberText.
    const auto log = capturedLog([&] { markers = sequence->getTempoEvents(track, c.samplerate); });
    ASSERT_EQ(markers.size(), 1u) << c.bpm;
    const AUMIDIEventEx& marker = *markers[0];
    EXPECT_EQ(marker.array(), c.bytes) << c.bpm;
    // The expected sample times put each beat at half a second whatever the event's tempo: beat 4
    // at 44100 Hz gives 88200, beat 1 at 48000 Hz gives 24000, and beat 1/3 at 44100 Hz gives
    // 7350.
    EXPECT_EQ(marker.pEvent()->eventSampleTime, c.sampleTime) << c.bpm;
    EXPECT_EQ(marker.pEvent()->eventType, AURenderEventMIDISysEx);
    EXPECT_EQ(marker.pEvent()->length, 9);
    EXPECT_EQ(marker.pEvent()->cable, 0);
    // The marker carries its tempo in duration, while beats stays 0 however late the tempo event
    // lies.
    EXPECT_EQ(marker.id, 1000000);
    EXPECT_EQ(marker.duration, c.bpm);
    EXPECT_EQ(marker.beats, 0.0);
    EXPECT_THAT(log, ElementsAre("MIDISequence::Info: Extended Tempo Event: " + foundation::numberText(c.bpm) +
                                 ", Position = " + foundation::numberText(c.beat)));
  }
}

TEST(MIDISequenceTempo, MarkersAreNumberedPerCallAndOtherEventsStayWithAWarning) {
  const auto sequence = MIDISequence::create();
  const MusicTrack track = tempoTrackOf(sequence);
  addTempo(track, 0.0, 120.0);
  // The time signature sits between the two tempo events at beat 0, so the scan meets it in the
  // middle and logs a warning there.
  addTimeSignature(track, 0.0);
  addTempo(track, 2.0, 90.0);
  // currentTempo is 100 here, yet beat 2 below still lands at 48000 samples, half a second per
  // beat.
  sequence->currentTempo = 100.0;

  std::vector<std::shared_ptr<AUMIDIEventEx>> markers;
  EXPECT_THAT(capturedLog([&] { markers = sequence->getTempoEvents(track, 48000.0); }),
              ElementsAre("MIDISequence::Info: Extended Tempo Event: 120.0, Position = 0.0",
                          "MIDISequence::Warnung: Anderes MIDI Event auf der Tempospur vom Type 5 gefunden.",
                          "MIDISequence::Info: Extended Tempo Event: 90.0, Position = 2.0"));
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[0]->id, 1000000);
  EXPECT_EQ(markers[1]->id, 1000001);
  EXPECT_EQ(markers[1]->pEvent()->eventSampleTime, 48000);
  // getTempo answers 120, the tempo of the first event on the track, not the currentTempo of 100
  // set above.
  EXPECT_EQ(sequence->getTempo(), 120.0);
  // A second call numbers its markers from 1000000 again instead of going on from 1000001.
  capturedLog([&] { markers = sequence->getTempoEvents(track, 48000.0); });
  EXPECT_EQ(markers.front()->id, 1000000);

  // Removal walks the track in order, logging each tempo event it deletes and warning about the
  // meta event it leaves.
  EXPECT_THAT(capturedLog([&] { sequence->removeTempoEvents(track); }),
              ElementsAre("MIDISequence::Warnung: Alle Tempo Events werden aus der Spur gelöscht.",
                          "MIDISequence::Info: Lösche Extended Tempo Message: 120.0, Position = 0.0",
                          "MIDISequence::Warnung: Anderes MIDI Event auf der Tempospur vom Type 5 gefunden.",
                          "MIDISequence::Info: Lösche Extended Tempo Message: 90.0, Position = 2.0"));
  // After removal the time signature is the only event left on the tempo track.
  EXPECT_THAT(eventLog(track), ElementsAre("0 meta 58 04 02 18 08"));
}

TEST(MIDISequenceTempo, SetTempoLeavesOneTempoEventAndAddingKeepsTheOthers) {
  const auto sequence = MIDISequence::create();
  const MusicTrack track = tempoTrackOf(sequence);
  // The track gets three tempo events, 100, 101 and 102, at beats 0, 1 and 2.
  for (double beat : {0.0, 1.0, 2.0}) addTempo(track, beat, 100.0 + beat);

  const auto log = capturedLog([&] { sequence->setTempo(90.0); });
  EXPECT_EQ(log.front(), "MIDISequence::Warnung: Alle Tempo Events werden aus der Spur gelöscht.");
  EXPECT_EQ(log.back(), "Das Tempo der Sequenz wurde auf 90.0 gesetzt.");
  // Five lines leave three between the warning and the confirmation, as many as the track held
  // tempo events.
  EXPECT_EQ(log.size(), 5u);
  EXPECT_THAT(eventLog(track), ElementsAre("0 tempo 90"));
  EXPECT_EQ(sequence->getTempo(), 90.0);

  // With a position, setTempo only inserts an event and removes nothing, so getTempo still answers
  // 90, the tempo at beat 0.
  EXPECT_THAT(capturedLog([&] { sequence->setTempo(100.5, 8.0); }),
              ElementsAre("MIDISequence::Info: Ein neues Tempo '100.5' wurde in die Tempo Spur eingefügt."));
  EXPECT_THAT(eventLog(track), ElementsAre("0 tempo 90", "8 tempo 100.5"));
  EXPECT_EQ(sequence->getTempo(), 90.0);

  const std::string refused = std::to_string(kAudio_ParamError);
  // A tempo of 0 is refused by the platform with kAudio_ParamError, and the track keeps exactly
  // its two events.
  const auto zeroTempo = capturedLog([&] { sequence->setTempo(0.0, 1.0); });
  EXPECT_EQ(zeroTempo.front(),
            "MIDISequence::Fehler: " + refused + ". \nDas Tempo konnte nicht zur Tempo Spur hinzugefügt werden.");
  EXPECT_THAT(eventLog(track), ElementsAre("0 tempo 90", "8 tempo 100.5"));

  // ensureSongLength only grows the length: 12 then 4 leaves 12.
  sequence->ensureSongLength(12.0);
  sequence->ensureSongLength(4.0);
  EXPECT_EQ(sequence->getLength(), 12.0);
}

TEST(MIDISequenceTempo, EmptyTrackAndMissingSequenceGiveNoMarkers) {
  const auto sequence = MIDISequence::create();
  const MusicTrack track = tempoTrackOf(sequence);
  std::vector<std::shared_ptr<AUMIDIEventEx>> markers;
  // An empty tempo track gives an empty list and a warning, not an error.
  EXPECT_THAT(capturedLog([&] { markers = sequence->getTempoEvents(track, 48000.0); }),
              ElementsAre("MIDISequence::Warnung: Die Spur enthält keine Daten."));
  EXPECT_THAT(markers, IsEmpty());

  // Each of the four calls below must stop at its guard and log one line, so the list holds one
  // entry per call.
  sequence->setMusicSequence(nullptr);
  const std::string undefined = "MIDISequence::Fehler: Die Sequenz ist undefiniert.";
  EXPECT_THAT(capturedLog([&] {
                sequence->setTempo(90.0);
                sequence->setTempo(90.0, 1.0);
                sequence->removeTempoEvents(track);
                markers = sequence->getTempoEvents(track, 48000.0);
              }),
              ElementsAre(undefined + " Tempo kann nicht gesetzt werden.", undefined, undefined, undefined));
  EXPECT_THAT(markers, IsEmpty());
  // Without a sequence, getTempo falls back to 120, the default currentTempo.
  EXPECT_EQ(sequence->getTempo(), 120.0);

  std::optional<MusicTrack> missing;
  // getTempoTrack reports the platform's -50 status and answers an empty optional instead of a
  // track.
  const auto log = capturedLog([&] { missing = sequence->getTempoTrack(); });
  EXPECT_FALSE(missing.has_value());
  EXPECT_EQ(log.front(), "MIDISequence::Fehler: -50. \nDie Tempo Spur konnte nicht ermittelt werden.");
}

// A tempo whose product needs more than 32 bits is faster than the player plays: its marker carries the fastest
// tempo (1200 beats per minute), with a warning. A position whose sample time needs more than 64 bits cannot be
// carried: it is refused, not wrapped, and the numbering goes on without it.
TEST(MIDISequenceTempo, TemposAMarkerCannotCarryPlayAtTheFastestAndPositionsItCannotCarryAreRefused) {
  const auto sequence = MIDISequence::create();
  const MusicTrack track = tempoTrackOf(sequence);
  // 9000 beats per minute exceeds the fastest tempo and is clamped; 8589.9 gets its own marker,
  // and its checked bytes differ from the clamped ones.
  addTempo(track, 0.0, 9000.0);
  addTempo(track, 1.0, 8589.9);
  // A position of 1e300 beats gives no valid sample time, so this event yields no marker and the
  // numbering does not count it.
  addTempo(track, 1e300, 120.0);
  std::vector<std::shared_ptr<AUMIDIEventEx>> markers;
  const auto log = capturedLog([&] { markers = sequence->getTempoEvents(track, 48000.0); });
  EXPECT_THAT(log, ::testing::Contains("MIDISequence::Warnung: Das Tempo 9000.0 ist schneller als das schnellste "
                                       "Tempo des Players; es wird mit 1200.0 gespielt."));
  EXPECT_THAT(log, ::testing::Contains("MIDISequence::Fehler: Die Position 1e+300 ergibt keine gültige Sample Zeit."));
  // Two of the three tempo events give markers, and their ids 1000000 and 1000001 follow without a
  // gap.
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[0]->id, 1000000);
  // The clamped marker's duration is 1200, not the 9000 written to the track.
  EXPECT_EQ(markers[0]->duration, 1200.0);
  EXPECT_EQ(markers[0]->array(), (std::vector<std::uint8_t>{0xFD, 0x51, 0x78, 0xFF, 0x51, 0x03, 0x23, 0xC3, 0x46}));
  EXPECT_EQ(markers[1]->id, 1000001);
  EXPECT_EQ(markers[1]->array()[6], 0xFF);
  EXPECT_EQ(markers[1]->array()[8], 0xBC);
}

}  // namespace
