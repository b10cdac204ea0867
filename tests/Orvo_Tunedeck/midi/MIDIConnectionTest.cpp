/*
 * Tests MIDIConnection against the in-process loopback server. They cover how the client and ports
 * are named from the bundle identifier, what happens when a creation call fails, switches kept
 * across refreshes, channel and system-exclusive output to active destinations, input passed
 * through the parser to a delegate, and release on dispose. Each test first builds a Fixture,
 * which drains what earlier tests left queued and captures the log; log lines are read only after
 * draining the main queue. The server can fail its next call of a given kind, and it completes
 * queued system-exclusive sends only when asked, so each test controls the order of events.
 */
#include "Orvo_Tunedeck/midi/MIDIConnection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Log.h"
#include "platform/midi/LoopbackServer.h"
#include "tests/Orvo_Tunedeck/midi/RecordingDelegate.h"

namespace {

using Lines = std::vector<std::string>;
using midi::LoopbackServer;

// Requires whole-line equality, unlike the substring helper in the engine tests.
bool contains(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct Fixture {
    // Members are initialised in declaration order, so the queue is drained before the log capture
    // exists, and earlier tests' lines are never captured.
    std::size_t leftOver = dispatch::MainQueue::shared().drain();  // lines an earlier test left queued
    std::shared_ptr<LoopbackServer> server = std::make_shared<LoopbackServer>();
    foundation::LogCapture log;

    // Drains first because log lines reach the capture through the main queue.
    Lines drainedLog() {
        dispatch::MainQueue::shared().drain();
        return log.lines();
    }

    // A new destination, listed among the connection's outputs and switched on.
    midi::MIDIEndpointRef activeDestination(MIDIConnection& connection, const std::string& name) {
        const midi::MIDIEndpointRef destination = server->plugInDestination(name);
        // The output must be listed before setOutputActive can switch it on.
        connection.refreshOutputs();
        connection.setOutputActive(destination, true);
        return destination;
    }
};

std::string nameOf(LoopbackServer& server, midi::MIDIObjectRef object) {
    std::string name;
    server.objectGetStringProperty(object, midi::kMIDIPropertyName, &name);
    return name;
}

TEST(MIDIConnection, InitialisingNamesClientAndPortsAfterTheBundleIdentifierAndEnablesTheNetwork) {
    Fixture f;
    // With the bundle identifier "x.y", the client and ports are named "x.y." followed by
    // MIDIClient, MIDIInput or MIDIOutput.
    MIDIConnection connection(f.server, std::string("x.y"));
    connection._initialize();
    EXPECT_EQ(nameOf(*f.server, connection.midiClient()), "x.y.MIDIClient");
    EXPECT_EQ(nameOf(*f.server, connection.inputPort()), "x.y.MIDIInput");
    EXPECT_EQ(nameOf(*f.server, connection.outputPort()), "x.y.MIDIOutput");
    EXPECT_TRUE(f.server->networkSession().isEnabled());
    EXPECT_EQ(f.server->networkSession().connectionPolicy(), midi::MIDINetworkConnectionPolicy::anyone);
    const Lines lines = f.drainedLog();
    EXPECT_TRUE(contains(lines, "- [net session enabled]: true"));
    EXPECT_TRUE(contains(lines, "midiNetworkChanged(notification:)"));
    EXPECT_TRUE(contains(lines, "MIDIConnectivity::_initialize(): Info: Ein globaler MIDI IN Port 'x.y.MIDIInput' "
                                "wurde erzeugt."));
    EXPECT_TRUE(contains(lines, "MIDIConnectivity::_initialize(): Info: Ein globaler MIDI OUT Port 'x.y.MIDIOutput' "
                                "wurde erzeugt."));
    EXPECT_TRUE(connection.inputs().empty());
    EXPECT_TRUE(connection.outputs().empty());
}

TEST(MIDIConnection, WithoutBundleIdentifierTheMakersNameIsTheBase) {
    Fixture f;
    // Without a bundle identifier, the client and ports use "org.orvo.MIDI" as base, while the
    // virtual endpoints use "org.orvo".
    MIDIConnection connection(f.server, std::nullopt);
    connection._initialize();
    EXPECT_EQ(nameOf(*f.server, connection.midiClient()), "org.orvo.MIDI.MIDIClient");
    EXPECT_EQ(nameOf(*f.server, connection.inputPort()), "org.orvo.MIDI.MIDIInput");
    EXPECT_EQ(nameOf(*f.server, connection.outputPort()), "org.orvo.MIDI.MIDIOutput");
    connection.createVirtualPorts();
    EXPECT_EQ(nameOf(*f.server, connection.virtualDestination()), "org.orvo.VirtualDestination");
    EXPECT_EQ(nameOf(*f.server, connection.virtualSource()), "org.orvo.VirtualSource");
}

TEST(MIDIConnection, AFailingClientLeavesBothPortsUnmade) {
    Fixture f;
    // Only the client creation fails, yet both ports stay 0.
    f.server->failNext(LoopbackServer::Call::clientCreate, midi::kMIDIServerStartErr);
    MIDIConnection connection(f.server, std::string("x.y"));
    connection._initialize();
    EXPECT_EQ(connection.midiClient(), 0u);
    EXPECT_EQ(connection.inputPort(), 0u);
    EXPECT_EQ(connection.outputPort(), 0u);
    const Lines lines = f.drainedLog();
    const auto failure = std::find(lines.begin(), lines.end(),
                                   "MIDIConnectivity::_initialize(): Fehler: Die App konnte nicht als MIDI Klient "
                                   "registriert werden.");
    ASSERT_NE(failure, lines.end());
    // The failure line is followed by exactly three lines: the numeric code, an empty error string
    // and the constant's name.
    EXPECT_EQ(Lines(failure + 1, lines.end()),
              (Lines{"Error: -10839", "error string ''", "kMIDIServerStartErr"}));
    f.log.clear();
    // After a failed start, both calls only log: connectInput a warning, createVirtualPorts an
    // error.
    connection.connectInput(0x123);
    connection.createVirtualPorts();
    EXPECT_EQ(f.drainedLog(),
              (Lines{"MIDIConnectivity::connectInput(): Warnung: Der MIDI IN Port ist nicht initialisiert.",
                     "MIDIConnectivity::createVirtualPorts(): Fehler: MIDI ist nicht initialisiert."}));
}

TEST(MIDIConnection, AFailingInputPortDoesNotPreventTheOutputPort) {
    Fixture f;
    // Only the input port's creation fails, and the output port is still made.
    f.server->failNext(LoopbackServer::Call::inputPortCreate, midi::kMIDIInvalidClient);
    MIDIConnection connection(f.server, std::string("x.y"));
    connection._initialize();
    EXPECT_EQ(connection.inputPort(), 0u);
    EXPECT_NE(connection.outputPort(), 0u);
    EXPECT_TRUE(contains(f.drainedLog(),
                         "MIDIConnectivity::_initialize(): Fehler: Ein MIDI IN Port konnte nicht erzeugt werden."));
}

TEST(MIDIConnection, RefreshingKeepsSwitchesOfEndpointsThatStay) {
    Fixture f;
    MIDIConnection connection(f.server, std::string("x.y"));
    connection._initialize();
    const midi::MIDIEndpointRef a = f.server->plugInSource("A");
    const midi::MIDIEndpointRef b = f.server->plugInSource("B");
    const midi::MIDIEndpointRef synth = f.server->plugInDestination("Synth");
    connection.refreshInputs();
    connection.refreshOutputs();
    connection.connectInput(a);
    connection.connectInput(b);
    connection.setOutputActive(synth, true);
    // Two refreshes in a row must neither duplicate entries nor reset switches.
    connection.refreshInputs();
    connection.refreshInputs();
    // After B is unplugged and C is added, the refresh keeps A switched on, removes B, and appends
    // C switched off after A.
    f.server->unplug(b);
    const midi::MIDIEndpointRef c = f.server->plugInSource("C");
    connection.refreshInputs();
    connection.refreshOutputs();

    ASSERT_EQ(connection.inputs().size(), 2u);
    EXPECT_EQ(connection.inputs()[0]->object, a);
    EXPECT_TRUE(connection.inputs()[0]->active);
    EXPECT_EQ(connection.inputs()[0]->name, "A");
    // io is 1 for the input records and 0 for the output records.
    EXPECT_EQ(connection.inputs()[0]->io, 1);
    EXPECT_NE(connection.inputs()[0]->uid, 0);
    EXPECT_EQ(connection.inputs()[1]->object, c);
    EXPECT_FALSE(connection.inputs()[1]->active);
    ASSERT_EQ(connection.outputs().size(), 1u);
    EXPECT_TRUE(connection.outputs()[0]->active);
    EXPECT_EQ(connection.outputs()[0]->io, 0);
}

TEST(MIDIConnection, AChannelMessageGoesToEveryActiveDestinationOnce) {
    Fixture f;
    MIDIConnection connection(f.server, std::string("x.y"));
    connection._initialize();
    // This destination is plugged in but never listed or switched on, so it must receive nothing.
    const midi::MIDIEndpointRef off = f.server->plugInDestination("Off");
    const midi::MIDIEndpointRef one = f.activeDestination(connection, "One");
    const midi::MIDIEndpointRef two = f.activeDestination(connection, "Two");
    // Channel 3 is merged into the status byte, 0x90 | 3 = 0x93, and the timestamp 777 passes
    // through unchanged.
    connection.sendMidiMessage(0x90, 3, 60, 100, 777);

    for (const midi::MIDIEndpointRef destination : {one, two}) {
        const auto packets = f.server->delivered(destination).packets;
        ASSERT_EQ(packets.size(), 1u);
        EXPECT_EQ(packets[0].length, 3);
        EXPECT_EQ(packets[0].timeStamp, 777u);
        EXPECT_EQ(packets[0].data[0], 0x93);
        EXPECT_EQ(packets[0].data[1], 60);
        EXPECT_EQ(packets[0].data[2], 100);
    }
    EXPECT_TRUE(f.server->delivered(off).packets.empty());
}

TEST(MIDIConnection, SysexMessagesGoOutOneAtATimeInPushOrder) {
    Fixture f;
    MIDIConnection connection(f.server, std::string("x.y"));
    connection._initialize();
    const midi::MIDIEndpointRef synth = f.activeDestination(connection, "Synth");
    const std::vector<std::vector<std::uint8_t>> messages{
        {0xF0, 0x01, 0xF7}, {0xF0, 0x02, 0x02, 0xF7}, {0xF0, 0x03, 0x03, 0x03, 0xF7}};
    for (const auto& message : messages) {
        // Sends are queued. The server is handed only one at a time.
        connection.sendSysex(message.size(), message);
    }
    dispatch::MainQueue::shared().drain();
    // After draining, one message is in flight at the server while all three still count as
    // pending at the connection.
    EXPECT_EQ(f.server->sysexInFlight(), 1u);
    EXPECT_EQ(connection.sysexPending(), 3u);

    // Completions run on another thread, and each one lets the next pending message go out until
    // none are left.
    std::thread completer([&] {
        while (f.server->completeNextSysex()) {
        }
    });
    completer.join();
    EXPECT_EQ(f.server->delivered(synth).sysex, messages);
    EXPECT_EQ(connection.sysexPending(), 0u);
    const Lines lines = f.drainedLog();
    // The out line is logged once per message sent.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "-> (STACK) MIDI SYSEX OUT"), 3);
}

TEST(MIDIConnection, ARefusedSysexIsDroppedAndTheNextOneStillGoesOut) {
    Fixture f;
    MIDIConnection connection(f.server, std::string("x.y"));
    connection._initialize();
    const midi::MIDIEndpointRef synth = f.activeDestination(connection, "Synth");
    // The first system-exclusive send is made to fail at the server.
    f.server->failNext(LoopbackServer::Call::sendSysex, midi::kMIDIMessageSendErr);
    const std::vector<std::uint8_t> first{0xF0, 0x01, 0xF7};
    const std::vector<std::uint8_t> second{0xF0, 0x02, 0xF7};
    // Cut to the bytes given: a length beyond them reads nothing more.
    connection.sendSysex(100, first);
    connection.sendSysex(second.size(), second);
    dispatch::MainQueue::shared().drain();
    // A single completion suffices: the first message failed at sending and was dropped, leaving
    // the second as the only one in flight.
    EXPECT_TRUE(f.server->completeNextSysex());
    EXPECT_EQ(f.server->delivered(synth).sysex, (std::vector<std::vector<std::uint8_t>>{second}));
    const Lines lines = f.drainedLog();
    EXPECT_TRUE(contains(lines, "onSysExCompleteCallback() : ERROR: THE SYSEX message could not be sent."));
    EXPECT_TRUE(contains(lines, "kMIDIMessageSendErr"));
}

// The destination goes while the message is on its way: the send ends with bytes left, which is reported, and the
// next message still goes out.
TEST(MIDIConnection, ASysexThatEndsWithBytesLeftIsReported) {
    Fixture f;
    MIDIConnection connection(f.server, std::string("x.y"));
    connection._initialize();
    const midi::MIDIEndpointRef gone = f.activeDestination(connection, "Gone");
    const midi::MIDIEndpointRef synth = f.activeDestination(connection, "Synth");
    const std::vector<std::uint8_t> message{0xF0, 0x01, 0xF7};
    connection.sendSysex(message.size(), message);
    dispatch::MainQueue::shared().drain();
    // The message went out to both active destinations, which gives two out lines; unplugging one
    // of them makes its send end short, reported once.
    f.server->unplug(gone);
    while (f.server->completeNextSysex()) {
    }
    EXPECT_EQ(f.server->delivered(synth).sysex, (std::vector<std::vector<std::uint8_t>>{message}));
    const Lines lines = f.drainedLog();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "onSysExCompleteCallback() : ERROR: THE SYSEX message was not sent whole."),
              1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "-> (STACK) MIDI SYSEX OUT"), 2);
}

TEST(MIDIConnection, DisconnectingBeforeAnyConnectDoesNothing) {
    Fixture f;
    MIDIConnection connection(f.server, std::string("x.y"));
    connection._initialize();
    const midi::MIDIEndpointRef a = f.server->plugInSource("A");
    f.drainedLog();
    f.log.clear();
    // Neither call logs anything when no source was ever connected.
    connection.disconnectInput(a);
    connection.disconnectAllInputs();
    EXPECT_TRUE(f.drainedLog().empty());
}

TEST(MIDIConnection, NotificationsAreReportedAndSignalTheDelegate) {
    Fixture f;
    MIDIConnection connection(f.server, std::string("x.y"));
    auto delegate = std::make_shared<RecordingDelegate>();
    connection.setDelegate(delegate);
    connection._initialize();
    f.server->plugInSource("Keyboard");
    // An unrecognised message id is logged as "- unknown -" but still signals the delegate.
    midi::MIDINotification unknown;
    unknown.messageID = 99;
    connection.MyMIDINotifyBlock(unknown);
    // Plugging in the keyboard gives two notification signals, and the direct call gives the
    // third.
    EXPECT_EQ(delegate->events(), (Lines{"notification", "notification", "notification"}));
    const Lines lines = f.drainedLog();
    EXPECT_TRUE(contains(lines, "- childName Keyboard"));
    EXPECT_TRUE(contains(lines, "- unknown -"));
}

TEST(MIDIConnection, ConnectedSourcesReachTheDelegateThroughTheParserOnTheSendingThread) {
    Fixture f;
    MIDIConnection connection(f.server, std::string("x.y"));
    auto delegate = std::make_shared<RecordingDelegate>();
    connection.setDelegate(delegate);
    connection._initialize();
    const midi::MIDIEndpointRef keyboard = f.server->plugInSource("Keyboard");
    connection.refreshInputs();
    connection.connectInput(keyboard);
    EXPECT_TRUE(connection.isInportConnected());
    EXPECT_TRUE(connection.inputs()[0]->active);

    // Three packets: a whole note-on, the start of a sysex, and a packet that ends the sysex and
    // then begins a note-off without its velocity byte.
    std::array<midi::MIDIPacket, 3> list{};
    const std::vector<std::vector<std::uint8_t>> bytes{{0x90, 0x3C, 0x64}, {0xF0, 0x7D}, {0x01, 0xF7, 0x80, 0x3C}};
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i].timeStamp = 10 * (i + 1);
        list[i].length = static_cast<std::uint16_t>(bytes[i].size());
        std::copy(bytes[i].begin(), bytes[i].end(), list[i].data);
    }
    // Delivery happens on the sending thread, so once that thread is joined every delegate event
    // is already recorded.
    std::thread source([&] { f.server->sendFromSource(keyboard, midi::MIDIPacketList(list.data(), list.size())); });
    source.join();
    // The note-on comes out with length 3 at time 10. The sysex spread over two packets is joined
    // into 4 bytes carrying its first packet's time, 20. The incomplete note-off 80 3C never
    // appears.
    EXPECT_EQ(delegate->events(), (Lines{"notification", "notification", "channel 90 3C 64 3 @10",
                                         "sysex 4: F0 7D 01 F7 @20"}));

    connection.disconnectInput(keyboard);
    EXPECT_FALSE(connection.inputs()[0]->active);
    // After disconnecting, the same note-on adds no event.
    f.server->sendFromSource(keyboard, midi::MIDIPacketList(list.data(), 1));
    EXPECT_EQ(delegate->events().size(), 4u);
}

TEST(MIDIConnection, ConnectingAllSourcesStopsAtTheFirstFailure) {
    Fixture f;
    MIDIConnection connection(f.server, std::string("x.y"));
    connection._initialize();
    const midi::MIDIEndpointRef a = f.server->plugInSource("A");
    f.server->plugInSource("B");
    connection.connectAllInputs();
    ASSERT_EQ(connection.inputs().size(), 2u);
    EXPECT_EQ(connection.inputs()[0]->object, a);
    // connectAllInputs lists every source and switches each on.
    EXPECT_TRUE(connection.inputs()[1]->active);

    f.drainedLog();
    f.log.clear();
    // When the first connect fails, the list is emptied and the loop stops. The log gives the
    // source count 2, then the failure at index 0 with its code.
    f.server->failNext(LoopbackServer::Call::connectSource, midi::kMIDIInvalidPort);
    connection.connectAllInputs();
    EXPECT_TRUE(connection.inputs().empty());
    EXPECT_EQ(f.drainedLog(),
              (Lines{"MIDIConnectivity::connectAllInputs(): Info: Es gibt momentan 2 MIDI Quellen.",
                     "MIDIConnectivity::connectAllInputs(): Fehler: (0) Eine MIDI Quelle konnte nicht zum MIDI IN "
                     "Port hinzugefügt werden.",
                     "Error: -10831", "error string ''", "kMIDIInvalidPort"}));
}

TEST(MIDIConnection, SendingWhileTheMainQueueChangesTheOutputsSendsOnlyToListedDestinations) {
    Fixture f;
    MIDIConnection connection(f.server, std::string("x.y"));
    connection._initialize();
    const midi::MIDIEndpointRef synth = f.activeDestination(connection, "Synth");
    // 2000 control changes are sent from another thread while this thread keeps refreshing the
    // outputs and toggling the switch.
    constexpr int kMessages = 2000;
    std::atomic<bool> sending{true};
    std::thread output([&] {
        for (int i = 0; i < kMessages; ++i) {
            connection.sendMidiMessage(0xB0, 0, 7, static_cast<std::uint8_t>(i % 128), 0);
        }
        sending = false;
    });
    bool on = true;
    while (sending) {
        connection.refreshOutputs();
        on = !on;
        connection.setOutputActive(synth, on);
    }
    output.join();
    const auto packets = f.server->delivered(synth).packets;
    // Toggling means some messages reach no destination, so at most 2000 arrive, and every one
    // that does must be whole.
    EXPECT_LE(packets.size(), static_cast<std::size_t>(kMessages));
    for (const midi::MIDIPacket& p : packets) {
        ASSERT_EQ(p.length, 3);
        ASSERT_EQ(p.data[0], 0xB0);
    }
}

TEST(MIDIConnection, DisposeReleasesEverythingItMade) {
    Fixture f;
    {
        MIDIConnection connection(f.server, std::string("x.y"));
        connection._initialize();
        connection.createVirtualPorts();
        const midi::MIDIEndpointRef keyboard = f.server->plugInSource("Keyboard");
        connection.connectInput(keyboard);
        // After dispose, the client, the input port and the virtual source all read 0.
        connection.dispose();
        EXPECT_EQ(connection.midiClient(), 0u);
        EXPECT_EQ(connection.inputPort(), 0u);
        EXPECT_EQ(connection.virtualSource(), 0u);
    }
    // Only the keyboard's source remains and no destination at all, so both virtual endpoints made
    // by the connection were removed.
    EXPECT_EQ(f.server->numberOfSources(), 1u);
    EXPECT_EQ(f.server->numberOfDestinations(), 0u);
}

}  // namespace
