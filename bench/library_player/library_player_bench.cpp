// The library's file player on a song of many tracks: 10 s of a file whose every track holds one note, its note-ons
// spread over the song, played block by block as a renderer drives it (64 frames at 48 kHz, the events handed to
// capture hooks that keep nothing). Reports the render-thread time of the whole song and, as a counter, the slowest
// block in microseconds; the work of a block should follow the events it sends, not the tracks the song has.
#include "sampler/src/midi/korvel_player.h"
#include "sampler/src/sys/korvel_settings.h"
#include "sampler/src/synth/korvel_synth.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlockFrames = 64;
constexpr int kDivision = 96; // at the player's 120 bpm: 192 ticks a second
constexpr int kSongTicks = 10 * 192;

void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void putVarlen(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    std::uint8_t bytes[4];
    int n = 0;
    do {
        bytes[n++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n-- > 0) {
        out.push_back(static_cast<std::uint8_t>(bytes[n] | (n > 0 ? 0x80 : 0)));
    }
}

// Format 1, `tracks` tracks of one note each (a quarter note long), the notes' starts spread over the song.
std::string writeSong(int tracks)
{
    std::vector<std::uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    file.push_back(static_cast<std::uint8_t>(tracks >> 8));
    file.push_back(static_cast<std::uint8_t>(tracks & 0xFF));
    file.push_back(0);
    file.push_back(kDivision);
    for (int i = 0; i < tracks; i++) {
        std::vector<std::uint8_t> events;
        const auto channel = static_cast<std::uint8_t>(i % 16);
        putVarlen(events, static_cast<std::uint32_t>(i % kSongTicks));
        events.insert(events.end(), {static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(36 + i % 60), 100});
        putVarlen(events, kDivision);
        events.insert(events.end(), {static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(36 + i % 60), 0});
        events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        put32(file, static_cast<std::uint32_t>(events.size()));
        file.insert(file.end(), events.begin(), events.end());
    }
    const std::string path =
        (std::filesystem::temp_directory_path() / ("library_player_bench_" + std::to_string(tracks) + ".mid")).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return path;
}

void manyTracks(benchmark::State& state)
{
    const int tracks = static_cast<int>(state.range(0));
    const std::string song = writeSong(tracks);
    korvel_settings_t* settings = new_korvel_settings();
    korvel_settings_setnum(settings, "synth.sample-rate", kRate);
    korvel_synth_t* synth = new_korvel_synth(settings);
    int capture = 0;
    synth->capture_context = &capture;
    const auto blocks = static_cast<std::int64_t>(11.0 * kRate / kBlockFrames);
    double slowest = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        korvel_player_t* player = new_korvel_player(synth);
        korvel_player_add(player, song.c_str());
        korvel_player_play(player);
        if (korvel_player_load_next_file(player, 0) != 1) {
            state.SkipWithError("the song did not load");
            break;
        }
        state.ResumeTiming();
        for (std::int64_t block = 0; block < blocks; block++) {
            const auto start = std::chrono::steady_clock::now();
            korvelsynth_audio_clock(player, (block + 1) * kBlockFrames, kBlockFrames);
            const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
            slowest = std::max(slowest, took.count());
        }
        state.PauseTiming();
        delete_korvel_player(player);
        state.ResumeTiming();
    }
    state.counters["slowest_block_us"] = slowest;
    delete_korvel_synth(synth);
    delete_korvel_settings(settings);
    std::filesystem::remove(song);
}

BENCHMARK(manyTracks)->Arg(16)->Arg(1100)->Arg(65535)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace
