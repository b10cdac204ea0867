#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audiounit/RenderEvent.h"
#include "platform/dispatch/MainQueue.h"
#include "shared/events/AUMIDIEventEx.h"
#include "shared/events/MIDIBytes.h"
#include "shared/musicsequence/TempoMarker.h"
#include "shared/playback/AUMIDISequencer.h"

// One event of a test song: its position in beats and its bytes; for a tempo marker, its tempo.
struct SongEvent {
    double beats;
    std::vector<std::uint8_t> bytes;
    double tempo = 0.0;
};

// The test songs' conversion: sample time = ⌊beats × rate / 2⌋, type 9 for tempo markers, system exclusive and meta
// rows, 8 otherwise, cable 1 (0 for markers); a marker's record holds its tempo.
inline AUMIDISequencer::Conversion songConversion(std::vector<SongEvent> song) {
    return [song = std::move(song)](double samplerate) {
        AUMIDISequencer::Events events;
        for (const SongEvent& entry : song) {
            const auto time = static_cast<AUEventSampleTime>(entry.beats * samplerate * 0.5);
            const bool system = entry.bytes[0] >= 0xF0;
            auto event = std::make_shared<AUMIDIEventEx>(system ? 9 : 8, entry.bytes,
                                                         static_cast<std::uint32_t>(entry.bytes.size()), time);
            event->pEvent()->cable = entry.bytes[0] == 0xFD ? 0 : 1;
            event->beats = entry.beats;
            event->duration = entry.tempo;
            events.push_back(event);
        }
        return events;
    };
}

// The song's tempo marker for bpm beats per minute, as the sequence's conversion makes it.
inline SongEvent tempoMarker(double beats, double bpm) {
    return {beats, makeTempoMarker(bpm, 0, kFirstTempoMarkerId)->array(), bpm};
}

// Loads song into player (looping or not) and starts it, as the window does: `cycle` runs the render cycle that
// takes the load, and the song plays from the start of the next one.
template <typename Cycle>
void loadAndStart(AUMIDISequencer& player, std::vector<SongEvent> song, bool looping, Cycle&& cycle) {
    player.setLooping(looping);
    player.load(songConversion(std::move(song)), std::nullopt, true);
    cycle();
    player.start(0);
}

// What the window's render block does with the markers the player set aside in a cycle: the last one's tempo byte
// over 120 becomes the player's tempo factor, and the list is emptied.
inline void drainTempoMarkers(AUMIDISequencer& player) {
    AsideEventList& markers = player.specialEvents();
    if (!markers.empty()) {
        player.setTempoFactorFromMarkers(midiBytes(markers[markers.size() - 1])[2] / 120.0);
    }
    markers.clear();
}

// One event of a returned list, copied.
struct Out {
    AUEventSampleTime time;
    std::uint8_t type;
    std::uint8_t cable;
    std::vector<std::uint8_t> bytes;
};

inline std::vector<Out> collect(const AURenderEvent* head) {
    std::vector<Out> out;
    for (const AURenderEvent* entry = head; entry != nullptr; entry = entry->head.next) {
        const AUMIDIEvent& event = entry->MIDI;
        out.push_back({event.eventSampleTime, static_cast<std::uint8_t>(event.eventType), event.cable,
                       std::vector<std::uint8_t>(midiBytes(event), midiBytes(event) + event.length)});
    }
    return out;
}

inline std::vector<std::uint8_t> b(std::initializer_list<int> bytes) {
    std::vector<std::uint8_t> out;
    for (int value : bytes) {
        out.push_back(static_cast<std::uint8_t>(value));
    }
    return out;
}

// The events of out that carry channel messages other than the player's own resets and releases (pedals included).
inline std::vector<Out> songEventsOnly(const std::vector<Out>& out) {
    std::vector<Out> kept;
    for (const Out& event : out) {
        const std::uint8_t status = event.bytes[0];
        const bool control = (status & 0xF0) == 0xB0 && (event.bytes[1] == 123 || event.bytes[1] == 121 ||
                                                         event.bytes[1] == 64 || event.bytes[1] == 66);
        const bool programReset = (status & 0xF0) == 0xC0 && event.bytes[1] == 0;
        const bool release = (status & 0xF0) == 0x90 && event.bytes[2] == 0;
        if (!control && !programReset && !release) {
            kept.push_back(event);
        }
    }
    return kept;
}
