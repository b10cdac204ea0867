// Large standard MIDI files: load, schedule and save of generated songs of 1, 4 and 16 MB, each with its speed (bytes
// of the file a second) and the most heap it held above what was live before it, per byte of the file
// (peakHeapPerFileByte). The whole road (load, schedule, save, as a render or a window's save meets it) counts the
// file's own bytes too.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/musicsequence/MidiFileWriter.h"
#include "platform/musicsequence/MusicSequenceFile.h"
#include "platform/musicsequence/SongSchedule.h"

namespace {

// Live heap bytes and the most of them since the last reset, through every operator new of the program.
std::atomic<std::int64_t> liveBytes{0};
std::atomic<std::int64_t> peakBytes{0};

void* counted(void* p) {
  if (p == nullptr) throw std::bad_alloc();
  const std::int64_t live = liveBytes += static_cast<std::int64_t>(malloc_usable_size(p));
  std::int64_t peak = peakBytes.load();
  while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
  }
  return p;
}

void uncounted(void* p) {
  if (p == nullptr) return;
  liveBytes -= static_cast<std::int64_t>(malloc_usable_size(p));
  std::free(p);
}

// The heap above what is live now that a piece of work holds at its most.
class PeakHeap {
 public:
  PeakHeap() : base_(liveBytes.load()) { peakBytes = base_; }
  std::int64_t bytes() const { return peakBytes.load() - base_; }

 private:
  std::int64_t base_;
};

// A format 1 file of about `bytes` bytes: a tempo track and 16 tracks, one channel each, of notes in running status
// (note-offs as note-ons of velocity 0) that overlap in chords and runs, with a controller now and then.
std::vector<std::uint8_t> songFile(std::size_t bytes) {
  constexpr int kTracks = 16;
  std::vector<std::uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, kTracks + 1, 0x01, 0xE0};
  const auto appendTrack = [&](const std::vector<std::uint8_t>& track) {
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    for (const int shift : {24, 16, 8, 0}) file.push_back(static_cast<std::uint8_t>(track.size() >> shift));
    file.insert(file.end(), track.begin(), track.end());
  };
  appendTrack({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00});
  std::uint32_t seed = 12345;
  const auto next = [&seed](std::uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % range;
  };
  for (int t = 0; t < kTracks; ++t) {
    std::vector<std::uint8_t> track;
    const auto on = static_cast<std::uint8_t>(0x90 | t);
    track.insert(track.end(), {0x00, static_cast<std::uint8_t>(0xC0 | t), static_cast<std::uint8_t>(t * 7)});
    track.insert(track.end(), {0x00, on, 60, 1});
    std::uint8_t held[3] = {60, 64, 67};
    while (track.size() < bytes / kTracks) {
      if (next(32) == 0) {
        musicsequence::appendVariableLength(track, next(60));
        track.insert(track.end(), {static_cast<std::uint8_t>(0xB0 | t), 11, static_cast<std::uint8_t>(next(128))});
        track.insert(track.end(), {0x00, on, 60, 1});
      }
      for (std::uint8_t& key : held) {
        musicsequence::appendVariableLength(track, next(2) * next(240));
        track.insert(track.end(), {key, 0});
        key = static_cast<std::uint8_t>(24 + next(80));
        musicsequence::appendVariableLength(track, next(3) == 0 ? next(30) : 0);
        track.insert(track.end(), {key, static_cast<std::uint8_t>(1 + next(127))});
      }
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    appendTrack(track);
  }
  return file;
}

MusicSequence loaded(const std::vector<std::uint8_t>& file) {
  MusicSequence sequence;
  NewMusicSequence(&sequence);
  std::string fault;
  musicsequence::loadMidiData(sequence, file, kMusicSequenceLoadSMF_PreserveTracks, fault);
  return sequence;
}

void report(benchmark::State& state, std::size_t fileBytes, std::int64_t peak) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fileBytes));
  state.counters["peakHeapPerFileByte"] = static_cast<double>(peak) / static_cast<double>(fileBytes);
  state.counters["fileMB"] = static_cast<double>(fileBytes) / 1e6;
}

void load(benchmark::State& state) {
  const std::vector<std::uint8_t> file = songFile(static_cast<std::size_t>(state.range(0)) << 20);
  std::int64_t peak = 0;
  for (auto _ : state) {
    const PeakHeap heap;
    benchmark::DoNotOptimize(loaded(file).get());
    peak = std::max(peak, heap.bytes());
  }
  report(state, file.size(), peak);
}

void schedule(benchmark::State& state) {
  const std::vector<std::uint8_t> file = songFile(static_cast<std::size_t>(state.range(0)) << 20);
  const MusicSequence sequence = loaded(file);
  std::int64_t peak = 0;
  for (auto _ : state) {
    const PeakHeap heap;
    benchmark::DoNotOptimize(musicsequence::scheduleSong(sequence).messages.data());
    peak = std::max(peak, heap.bytes());
  }
  report(state, file.size(), peak);
}

void save(benchmark::State& state) {
  const std::vector<std::uint8_t> file = songFile(static_cast<std::size_t>(state.range(0)) << 20);
  const MusicSequence sequence = loaded(file);
  std::int64_t peak = 0;
  for (auto _ : state) {
    const PeakHeap heap;
    std::vector<std::uint8_t> out;
    MusicSequenceFileCreateData(sequence, kMusicSequenceFile_MIDIType, 0, 0, &out);
    benchmark::DoNotOptimize(out.data());
    peak = std::max(peak, heap.bytes());
  }
  report(state, file.size(), peak);
}

// Loaded, scheduled and saved with everything held at once, as a render that saves would; the file's own bytes
// count too.
void loadScheduleSave(benchmark::State& state) {
  const std::vector<std::uint8_t> file = songFile(static_cast<std::size_t>(state.range(0)) << 20);
  std::int64_t peak = 0;
  for (auto _ : state) {
    const PeakHeap heap;
    const MusicSequence sequence = loaded(file);
    const musicsequence::SongSchedule song = musicsequence::scheduleSong(sequence);
    std::vector<std::uint8_t> out;
    MusicSequenceFileCreateData(sequence, kMusicSequenceFile_MIDIType, 0, 0, &out);
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(song.messages.data());
    peak = std::max(peak, heap.bytes() + static_cast<std::int64_t>(file.size()));
  }
  report(state, file.size(), peak);
}

#define SONG_SIZES ->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(load) SONG_SIZES;
BENCHMARK(schedule) SONG_SIZES;
BENCHMARK(save) SONG_SIZES;
BENCHMARK(loadScheduleSave) SONG_SIZES;

}  // namespace

void* operator new(std::size_t size) { return counted(std::malloc(size == 0 ? 1 : size)); }
void* operator new[](std::size_t size) { return counted(std::malloc(size == 0 ? 1 : size)); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  const auto align = static_cast<std::size_t>(alignment);
  return counted(std::aligned_alloc(align, (size + align - 1) / align * align));
}
void* operator new[](std::size_t size, std::align_val_t alignment) { return operator new(size, alignment); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { uncounted(p); }
void operator delete(void* p, std::align_val_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::align_val_t) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { uncounted(p); }
