// A sample export of a bank of 2,000 samples into an empty folder, and into one that already holds 20,000 files of
// other programs: the export's cost should follow the samples it writes, not the files beside them. The folder lies
// under $TUNEDECK_BENCH_TMP (default /tmp); each sample's file is flushed to the disk, so the file system decides
// much of the figure, and both arguments should be compared on the same one.
#include "sampler/src/formats/korvel_aiff_export.h"
#include "sampler/src/sys/korvel_sys.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kSamples = 2000;
constexpr unsigned int kPoints = 2048;

// kSamples looped samples over one block of points, as a bank's samples share its sample data.
struct Bank {
    std::vector<short> points = std::vector<short>(kPoints * 4);
    std::vector<std::unique_ptr<korvel_sample_t>> samples;
    std::vector<korvel_list_t> cells;

    Bank() : cells(kSamples)
    {
        for (size_t i = 0; i < points.size(); i++) {
            points[i] = static_cast<short>((i * 37) % 20000 - 10000);
        }
        for (int i = 0; i < kSamples; i++) {
            auto sample = std::make_unique<korvel_sample_t>();
            sample->tsource = 0;
            sample->valid = 1;
            sample->data = points.data();
            sample->data_points = static_cast<unsigned int>(points.size());
            sample->pstart = static_cast<unsigned int>(i % 3) * kPoints;
            sample->pend = sample->pstart + kPoints - 1;
            sample->lstart = sample->pstart + 100;
            sample->lend = sample->pstart + 1900;
            sample->rate = 44100;
            cells[static_cast<size_t>(i)] = {sample.get(), i + 1 < kSamples ? &cells[static_cast<size_t>(i) + 1] : nullptr};
            samples.push_back(std::move(sample));
        }
    }
};

void quiet(int, const char*, void*) {}

void BM_SampleExport(benchmark::State& state)
{
    const char* base = std::getenv("TUNEDECK_BENCH_TMP");
    const fs::path out = fs::path(base != nullptr ? base : "/tmp") / ("sample-export-bench-" + std::to_string(getpid()));
    const fs::path s = out / "S";
    fs::remove_all(out);
    fs::create_directories(s);
    const auto beside = static_cast<int>(state.range(0));
    for (int i = 0; i < beside; i++) {
        const int fd = ::open((s / ("other-" + std::to_string(i) + ".wav")).c_str(), O_WRONLY | O_CREAT, 0644);
        ::close(fd);
    }
    korvel_aiff_export_set_folder(out.c_str());
    for (int level = 0; level < KORVEL_LAST_LOG_LEVEL; level++) {
        korvel_set_log_function(level, quiet, nullptr);
    }
    Bank bank;
    // The export reports each file on standard output; the benchmark's own output stays readable.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    for (auto _ : state) {
        dup2(null, STDOUT_FILENO);
        const int result = korvel_sample_export_list(&bank.cells[0]);
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        if (result != 0) {
            state.SkipWithError("the export failed");
            break;
        }
        state.PauseTiming();
        for (const auto& entry : fs::directory_iterator(s)) {
            if (entry.path().extension() == ".aif") {
                fs::remove(entry.path());
            }
        }
        state.ResumeTiming();
    }
    ::close(null);
    ::close(saved);
    state.counters["samples_per_second"] =
        benchmark::Counter(static_cast<double>(kSamples) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    fs::remove_all(out);
}

BENCHMARK(BM_SampleExport)->ArgName("files_beside")->Arg(0)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
