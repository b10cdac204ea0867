#pragma once
// A MIDI connection over the in-process MIDI system, initialised before each test and disposed of after it, with
// the main queue drained both times.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Orvo_Tunedeck/midi/MIDIConnection.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/midi/LoopbackServer.h"

class LoopbackConnectionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        connection._initialize();
        dispatch::MainQueue::shared().drain();
    }
    void TearDown() override {
        connection.dispose();
        dispatch::MainQueue::shared().drain();
    }

    std::shared_ptr<midi::LoopbackServer> server = std::make_shared<midi::LoopbackServer>();
    MIDIConnection connection{server, std::string("org.orvo.test")};
};
