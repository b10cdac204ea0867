// The configuration screen's MIDI tables on the in-process MIDI system.

#include <gtest/gtest.h>

#include <memory>

#include "Orvo_Tunedeck/configuration/MIDIEndpointTableSource.h"
#include "Orvo_Tunedeck/configuration/MIDIEndpointTables.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/midi/LoopbackServer.h"
#include "tests/Orvo_Tunedeck/configuration/LoopbackConnectionFixture.h"

namespace {

using EndpointTables = LoopbackConnectionFixture;

// The switch state belongs to the connection, not to the table object, so a second
// MIDISourcesTable built on the same connection sees what the first one set.
TEST_F(EndpointTables, SourceSwitchedOnStaysOnWhenTheScreenIsOpenedAgain) {
    // Before anything is plugged in the list is empty, and because the fixture's server was made
    // without a reason, there is no explanatory row either.
    EXPECT_EQ(MIDISourcesTable(connection).numberOfRows(), 0);
    const midi::MIDIEndpointRef keyboard = server->plugInSource("Keyboard");
    // Plugging in is announced through the main queue, so draining it lets the connection list the
    // new source before the table reads its rows.
    dispatch::MainQueue::shared().drain();

    MIDISourcesTable first(connection);
    ASSERT_EQ(first.numberOfRows(), 1);
    EXPECT_EQ(first.row(0).text, "Keyboard");
    EXPECT_FALSE(first.row(0).switchOn);
    EXPECT_EQ(first.row(0).tag, keyboard);
    // Asking for a row past the end gives a tag of 0 rather than failing; here only row 0 exists.
    EXPECT_EQ(first.row(1).tag, 0u);
    first.onSwitchChanged(keyboard, true);

    MIDISourcesTable reopened(connection);
    ASSERT_EQ(reopened.numberOfRows(), 1);
    EXPECT_TRUE(reopened.row(0).switchOn);
    reopened.onSwitchChanged(keyboard, false);
    EXPECT_FALSE(reopened.row(0).switchOn);
}

TEST_F(EndpointTables, DestinationSwitchDecidesWhetherMessagesReachIt) {
    const midi::MIDIEndpointRef module = server->plugInDestination("Sound Module");
    dispatch::MainQueue::shared().drain();
    MIDIDestinationsTable table(connection);
    ASSERT_EQ(table.numberOfRows(), 1);
    EXPECT_EQ(table.row(0).text, "Sound Module");

    table.onSwitchChanged(module, true);
    EXPECT_TRUE(table.row(0).switchOn);
    // With the switch on, a note-on on channel 0 reaches the module as one packet. After switching
    // off, the note-off adds none, so the count stays at 1.
    connection.sendMidiMessage(0x90, 0, 60, 100, 0);
    EXPECT_EQ(server->delivered(module).packets.size(), 1u);

    table.onSwitchChanged(module, false);
    connection.sendMidiMessage(0x80, 0, 60, 0, 0);
    EXPECT_EQ(server->delivered(module).packets.size(), 1u);
}

// Where the MIDI system stands in for one that could not be opened, an empty list has one row that says why; a list
// that can fill has no such row.
TEST(EndpointTableSource, AnEmptyListThatCannotFillSaysWhy) {
    // Two cases are tried. The non-empty reason gives a server whose list can never fill, and the
    // empty reason gives one that can. Each case builds its own connection instead of using the
    // fixture.
    for (const std::string reason : {"/dev/snd/seq does not exist", ""}) {
        SCOPED_TRACE("reason: '" + reason + "'");
        const auto server = std::make_shared<midi::LoopbackServer>(reason);
        MIDIConnection connection{server, std::string("org.orvo.test")};
        connection._initialize();
        dispatch::MainQueue::shared().drain();
        MIDISourcesTable sources(connection);
        MIDIDestinationsTable destinations(connection);
        // The sources and the destinations are built with different third and fourth arguments,
        // yet both are expected to show the same "None: " row.
        MIDISourcesTableSource sourceRows(sources, "source", "MIDI Sources", false);
        MIDIDestinationsTableSource destinationRows(destinations, "destination", "MIDI Destinations", true);
        ui::TableView table;
        for (ui::TableViewDataSource* rows : {static_cast<ui::TableViewDataSource*>(&sourceRows),
                                              static_cast<ui::TableViewDataSource*>(&destinationRows)}) {
            // With an empty reason the lists can still fill, so while nothing is plugged in they
            // have no rows at all.
            if (reason.empty()) {
                EXPECT_EQ(rows->numberOfRows(table, 0), 0);
                continue;
            }
            ASSERT_EQ(rows->numberOfRows(table, 0), 1);
            EXPECT_EQ(rows->cellForRow(table, {0, 0})->textLabel().text(), "None: " + reason);
        }
        // Disposing and draining inside the loop keeps the first case's connection from leaving
        // queued work behind for the second.
        connection.dispose();
        dispatch::MainQueue::shared().drain();
    }
}

}  // namespace
