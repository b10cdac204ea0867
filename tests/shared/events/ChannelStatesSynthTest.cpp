// The owner of channel state against the synthesizer itself: a channel that played anything, silenced and given a
// restore of what a song set up to some place, then the rest of the song, holds in the synthesizer exactly what a
// channel that played the song straight holds: every controller value, the bend, the registered parameters, the
// generator offsets, the parameter selection, the bank and the program.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "sampler/src/bank/korvel_gen.h"
#include "shared/events/ChannelStates.h"
#include "tests/platform/synth/HeldChannel.h"

// Checks that a synthesizer channel can be moved to a place in a song and end up as if it had
// played there. For each case, one synthesizer plays the song and what follows it straight
// through. A second plays kBeforeTheMove, has its pedal lifted and notes stopped, gets the
// messages a ChannelStates fed with the song emits from restore, then plays the rest. The two
// channels' held state must then match. A second test builds the largest song it can and checks
// that its restore fits the message budget. The static_assert keeps ChannelStates' generator count
// equal to the synthesizer's GEN_LAST.
static_assert(ChannelStates::kGenerators == GEN_LAST, "the owner holds every generator the synthesizer has");

namespace {

using synth_test::HeldChannel;

// Every message goes to this one channel, so control changes carry status 0xB3 and the mask passed
// to the ChannelStates calls is 1 << 3 = 8.
constexpr std::uint8_t kChannel = 3;
constexpr std::uint8_t kControl = 0xB0 | kChannel;

using Message = std::array<std::uint8_t, 3>;
using Messages = std::vector<Message>;

Message cc(std::uint8_t controller, std::uint8_t value) { return {kControl, controller, value}; }
// The third byte is padding, because Synth::send gives a program change only two bytes.
Message program(std::uint8_t number) { return {0xC0 | kChannel, number, 0}; }

// One synthesizer played through the stand-in's message handling.
class Synth {
public:
    void send(const Message& message) {
        // Program change (0xCn) and channel pressure (0xDn) have one data byte, so they are sent
        // as 2 bytes and the padding byte is dropped; every other status is sent as 3.
        const std::size_t length = (message[0] & 0xF0) == 0xC0 || (message[0] & 0xF0) == 0xD0 ? 2 : 3;
        synth_.send(message.data(), length);
    }
    void send(const Messages& messages) {
        for (const Message& message : messages) send(message);
    }
    HeldChannel held() const { return synth_.held(kChannel); }

private:
    synth_test::MessageSynth synth_;
};

// What the channel played before a move: a bit of everything, all of it unlike what the cases set.
const Messages kBeforeTheMove = {
    cc(0, 5), program(20), cc(0, 9), cc(32, 1), cc(91, 127), cc(93, 127), cc(7, 20), cc(74, 3), cc(11, 40),
    cc(101, 0), cc(100, 0), cc(6, 12), cc(101, 0), cc(100, 1), cc(6, 0), cc(101, 0), cc(100, 2), cc(6, 70),
    cc(99, 120), cc(98, 48), cc(38, 5), cc(6, 90), cc(99, 120), cc(98, 8), cc(6, 10), {0xE0 | kChannel, 0, 0},
    cc(64, 127), cc(99, 120), cc(98, 3), cc(96, 7), cc(97, 9), cc(38, 11),
};

// The song stops where the move lands. The after messages test whether a selection, a pending bank
// select or a data entry target carries across the restore.
struct Case {
    const char* name;
    Messages song;   // up to the place the song is moved to
    Messages after;  // what the song sends after that place
};

// Each case sets values unlike those in kBeforeTheMove, so the moved channel only matches if the
// restore overwrites them or puts them back to their reset values.
const Case kCases[] = {
    {"nothing set", {}, {}},
    {"the reverb send set late in the song", {cc(91, 0), cc(91, 127)}, {}},
    {"the reverb send set to its reset value", {cc(91, 0)}, {}},
    {"the chorus send", {cc(93, 90)}, {}},
    {"controllers the default modulators do not read",
     {cc(1, 30), cc(2, 9), cc(5, 70), cc(65, 127), cc(66, 127), cc(71, 80), cc(74, 100), cc(84, 60), cc(119, 1)},
     {}},
    {"volume, expression and pan below their reset values", {cc(7, 0), cc(11, 0), cc(10, 0), cc(43, 0)}, {}},
    {"the pedal held down", {cc(64, 127)}, {}},
    {"the pedal lifted", {cc(64, 127), cc(64, 0)}, {}},
    {"the bend", {{0xE0 | kChannel, 5, 90}}, {}},
    {"the bend range raised by data increment",
     {cc(101, 0), cc(100, 0), cc(6, 2), cc(96, 0)}, {{0xE0 | kChannel, 127, 127}}},
    {"fine tuning by both data entry controllers and a decrement",
     {cc(101, 0), cc(100, 1), cc(6, 70), cc(38, 33), cc(97, 0)}, {}},
    {"coarse tuning", {cc(101, 0), cc(100, 2), cc(6, 60)}, {}},
    {"data entry after the move goes on to the registered parameter selected before it",
     {cc(101, 0), cc(100, 1), cc(6, 70)}, {cc(6, 60), cc(38, 5)}},
    {"the null registered parameter", {cc(101, 0), cc(100, 0), cc(6, 5), cc(101, 127), cc(100, 127)}, {cc(6, 9)}},
    {"a generator offset by non-registered parameter 120",
     {cc(99, 120), cc(98, 48), cc(38, 0), cc(6, 70)}, {}},
    {"a generator numbered above 99", {cc(99, 120), cc(98, 100), cc(98, 1), cc(6, 80)}, {}},
    {"data entry after the move goes on to the generator selected before it",
     {cc(99, 120), cc(98, 16), cc(6, 70)}, {cc(38, 3), cc(6, 72)}},
    {"a generator selection summed in steps, data entry after the move",
     {cc(99, 120), cc(98, 30), cc(98, 20)}, {cc(6, 66)}},
    {"a selection summed past every generator",
     {cc(99, 120), cc(98, 102), cc(98, 102), cc(98, 101), cc(98, 100), cc(98, 7)}, {cc(6, 66)}},
    {"a per-note parameter, then a registered selection read from stored values",
     {cc(101, 0), cc(100, 1), cc(99, 25), cc(98, 60), cc(6, 70)}, {cc(100, 0), cc(6, 5)}},
    {"a registered selection, then the non-registered one ends it",
     {cc(101, 0), cc(100, 2), cc(99, 3), cc(98, 4)}, {cc(6, 50), cc(100, 2), cc(6, 70)}},
    {"the bank the program was chosen with, then a bank select waiting for the next program change",
     {cc(0, 0), cc(32, 0), program(5), cc(0, 1), cc(32, 0)}, {}},
    {"a bank select waiting before the move, taken by a program change after it",
     {cc(0, 1), cc(32, 2), program(5), cc(0, 3), cc(32, 4)}, {program(6)}},
    {"a bank select before the first program change",
     {cc(0, 1), cc(32, 0), program(40)}, {program(41)}},
    {"reset all controllers in the song",
     {cc(91, 100), cc(101, 0), cc(100, 0), cc(6, 7), cc(99, 120), cc(98, 8), cc(6, 1), cc(0, 2), cc(121, 0),
      cc(93, 10)},
     {program(3)}},
    {"a reset after a bank select clears controllers 0 and 32 and keeps the bank select for the next program",
     {cc(0, 8), cc(32, 1), program(4), cc(0, 3), cc(121, 0)}, {program(5)}},
    {"a reset after the bank select its program took", {cc(0, 8), program(4), cc(121, 0)}, {}},
    {"a bank select LSB sent again after a reset", {cc(0, 8), cc(32, 2), cc(121, 0), cc(32, 1)}, {program(6)}},
    {"a bank select MSB sent again after a reset", {cc(0, 8), cc(32, 2), cc(121, 0), cc(0, 9)}, {program(6)}},
    {"a bank select of 0 after a reset", {cc(0, 8), cc(121, 0), cc(0, 0)}, {program(7)}},
    {"a generator selection a reset ended, then data entry", {cc(99, 120), cc(98, 30), cc(121, 0), cc(98, 5)},
     {cc(6, 70)}},
    {"a registered selection a reset ended, then data entry", {cc(101, 0), cc(100, 0), cc(121, 0)},
     {cc(6, 9), {0xE0 | kChannel, 127, 127}}},
    {"the pedal a reset lifted", {cc(64, 127), cc(121, 0)}, {}},
    {"the sends, pan, volume, expression and bend after a reset", {cc(91, 90), cc(93, 80), cc(10, 3), cc(7, 40),
     cc(11, 50), {0xE0 | kChannel, 1, 100}, cc(121, 0), cc(93, 5)}, {}},
    {"key and channel pressure, which the synthesizer passes over",
     {{0xD0 | kChannel, 100, 0}, {0xA0 | kChannel, 60, 100}}, {}},
};

TEST(ChannelStatesSynth, ARestoreGivesTheSynthesizerWhatPlayingFromTheStartGivesIt) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Synth straight;
        straight.send(c.song);
        straight.send(c.after);

        ChannelStates held;
        // The holder sees only the song, never kBeforeTheMove, so it has no record of what the
        // moved channel did before.
        for (const Message& message : c.song) held.take(message.data(), 3);
        Synth moved;
        moved.send(kBeforeTheMove);
        const auto send = [&](std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
            moved.send(Message{status, data1, data2});
        };
        // The channel is silenced before the restore. A value the restore leaves out would then
        // still come from kBeforeTheMove and make the comparison fail.
        ChannelStates::liftPedals(1U << kChannel, send);
        ChannelStates::notesOff(1U << kChannel, send);
        // The number of restore messages is counted so it can be checked against the fixed budget
        // the players reserve.
        std::size_t sent = 0;
        held.restore(1U << kChannel, [&](std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
            ++sent;
            send(status, data1, data2);
        });
        EXPECT_LE(sent, ChannelStates::kRestoreMessages);
        moved.send(c.after);

        // The straight synthesizer gives the reference state. differences lists the fields that
        // differ so a failure names them.
        const HeldChannel expected = straight.held();
        const HeldChannel got = moved.held();
        EXPECT_TRUE(got == expected) << "restored/straight:" << got.differences(expected);
    }
}

// The largest restore: every controller away from its reset value, every generator offset, every parameter moved
// and the longest selection; it stays within the budget the players reserve.
TEST(ChannelStatesSynth, TheLargestRestoreStaysWithinItsBudget) {
    ChannelStates held;
    Messages song;
    // Data entry (6, 38), increment and decrement (96, 97) and the parameter selectors (98–101)
    // are left out. These act on parameters, so they are sent below in a controlled order.
    for (std::uint8_t controller = 0; controller < ChannelStates::kControllers; ++controller) {
        if (controller != 6 && controller != 38 && (controller < 96 || controller > 101)) song.push_back(cc(controller, 1));
    }
    song.push_back(program(9));
    song.push_back(cc(0, 2));
    // This moves registered parameters 0, 1 and 2 with both the MSB and LSB of data entry, so the
    // restore has to replay all three.
    for (const Message& tuning : Messages{cc(101, 0), cc(100, 0), cc(6, 9), cc(38, 3), cc(100, 1), cc(6, 9),
                                          cc(38, 3), cc(100, 2), cc(6, 9)}) {
        song.push_back(tuning);
    }
    // Every generator gets an offset through non-registered parameter 120, so each one is away
    // from zero.
    for (std::uint8_t generator = 0; generator < ChannelStates::kGenerators; ++generator) {
        song.push_back(cc(99, 120));
        // A generator above 99 is selected in two steps, 100 and then the remainder. For example,
        // generator 105 is sent as 98=100 and then 98=5, as the summed-selection cases show.
        if (generator >= 100) song.push_back(cc(98, 100));
        song.push_back(cc(98, generator % 100));
        song.push_back(cc(6, 1));
    }
    // This ends on increment and decrement and the longest summed selection
    // (102+102+102+101+101+100+99+2). The restore therefore has to rebuild the selection in many
    // steps as well.
    for (const Message& last : Messages{cc(96, 1), cc(97, 1), cc(38, 9), cc(99, 120), cc(98, 102), cc(98, 102),
                                        cc(98, 102), cc(98, 101), cc(98, 101), cc(98, 100), cc(98, 99), cc(98, 2)}) {
        song.push_back(last);
    }
    {
        Synth straight;
        straight.send(song);
        Synth moved;
        moved.send(kBeforeTheMove);
        // Unlike the first test, the moved synthesizer is not silenced first, so this check
        // depends on the restore alone.
        for (const Message& message : song) held.take(message.data(), 3);
        std::size_t sent = 0;
        held.restore(1U << kChannel, [&](std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
            ++sent;
            moved.send(Message{status, data1, data2});
        });
        EXPECT_LE(sent, ChannelStates::kRestoreMessages);
        // The lower bound shows this song really makes a large restore, so passing the budget
        // check means something.
        EXPECT_GT(sent, ChannelStates::kRestoreMessages / 2);
        EXPECT_TRUE(moved.held() == straight.held()) << moved.held().differences(straight.held());
    }
}

}  // namespace
