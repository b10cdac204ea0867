#pragma once
// Inputs of the shapes that make a reader hold or do the most per byte, each written out to about a given size:
// many tiny events, many tracks, many zones or modulators, deep nesting, long lists of references.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace growth {

using Bytes = std::vector<std::uint8_t>;

// Standard MIDI files: one track of running-status notes three bytes an event, one of running-status program changes
// two bytes an event, one of notes all held at once (every note-on before the first note-off, six bytes a note), one
// of notes never ended (three bytes a note), as many empty tracks as fit (at most the 65,535 the header counts), or as
// many tracks of one event each as fit (a note-on and the end of the track: sixteen bytes a track).
Bytes midiTinyEvents(std::size_t bytes);
Bytes midiTwoByteEvents(std::size_t bytes);
Bytes midiHeldNotes(std::size_t bytes);
Bytes midiNotesNeverEnded(std::size_t bytes);
Bytes midiManyTracks(std::size_t bytes);
Bytes midiManyOneEventTracks(std::size_t bytes);

// SoundFont 2 banks: one instrument of many zones on one sample, one preset of many zones on one instrument,
// or one zone of many modulators.
Bytes sf2ManyZones(std::size_t bytes);
Bytes sf2ManyPresetZones(std::size_t bytes);
Bytes sf2ManyModulators(std::size_t bytes);

// DLS banks: one instrument of many regions on one wave, or one articulation of many connections.
Bytes dlsManyRegions(std::size_t bytes);
Bytes dlsManyConnections(std::size_t bytes);

// XML banks: one instrument zone of many modulators, or elements nested inside each other.
Bytes xmlBankManyModulators(std::size_t bytes);
Bytes xmlBankDeepNesting(std::size_t bytes);

// Property lists: a binary one of one array of one-byte references to one number, an XML dictionary of many small
// entries, XML arrays nested inside each other.
Bytes binaryPlistReferences(std::size_t bytes);
Bytes xmlPlistManyEntries(std::size_t bytes);
Bytes xmlPlistDeepNesting(std::size_t bytes);

// Command files of the library's shell: many short lines.
Bytes commandFileManyLines(std::size_t bytes);

}  // namespace growth
