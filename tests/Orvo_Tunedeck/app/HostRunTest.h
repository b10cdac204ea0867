#pragma once
// A test that runs the host's roads in this process: its documents, settings and data in folders of its own, the
// instrument module found where the build puts it, and the MIDI delegate and main queue left clean afterwards.

#include <gtest/gtest.h>

#include "Orvo_Tunedeck/midi/MIDIConnection.h"
#include "platform/audiounit/AudioComponentRegistry.h"
#include "platform/dispatch/MainQueue.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestFolder.h"

template <typename Base = ::testing::Test>
class HostRunTest : public Base {
protected:
    void SetUp() override {
        for (const char* name : {"TUNEDECK_DOCUMENTS", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            environment.set(name, (folder.path() / name).string());
        AudioComponentRegistry::shared().addSearchFolder(buildpaths::audioModules());
    }
    void TearDown() override {
        MIDIConnection::shared().setDelegate(nullptr);
        dispatch::MainQueue::shared().drain();
    }

    testsupport::TestFolder folder;
    testsupport::ScopedEnvironment environment;
};
