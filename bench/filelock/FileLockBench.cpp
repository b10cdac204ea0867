// What a wait for a lock that another process holds costs: the CPU this process spends on one wait that the holder
// ends after a couple of milliseconds, and how often writers in several processes, each taking the lock and letting it
// go at once, get it between them, with the CPU each take costs them and the share of the least lucky writer.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/FileLock.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder to lock, removed with this.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "filelock-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A child that, each time it is asked, takes the lock on the folder, says so, holds it for hold and lets it go.
class BriefHolder {
public:
    BriefHolder(const fs::path& folder, std::chrono::microseconds hold) {
        int ask[2];
        int told[2];
        if (::pipe(ask) != 0 || ::pipe(told) != 0) std::abort();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ask[1]);
            ::close(told[0]);
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
            char byte;
            while (::read(ask[0], &byte, 1) == 1) {
                if (::flock(fd, LOCK_EX) != 0 || ::write(told[1], &byte, 1) != 1) ::_exit(1);
                std::this_thread::sleep_for(hold);
                ::flock(fd, LOCK_UN);
            }
            ::_exit(0);
        }
        ::close(ask[0]);
        ::close(told[1]);
        ask_ = ask[1];
        told_ = told[0];
    }
    ~BriefHolder() {
        ::close(ask_);
        ::close(told_);
        ::waitpid(pid_, nullptr, 0);
    }

    // Returns once the child holds the lock, which it lets go after its hold.
    bool takeAndLetGoSoon() {
        char byte = 'g';
        return ::write(ask_, &byte, 1) == 1 && ::read(told_, &byte, 1) == 1;
    }

private:
    pid_t pid_ = -1;
    int ask_ = -1;
    int told_ = -1;
};

double childrenCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One wait for a lock another process lets go after 2 ms: the CPU column is this process's, all its threads.
void contendedAcquisition(benchmark::State& state) {
    const ScratchFolder folder;
    BriefHolder holder(folder.path(), std::chrono::milliseconds(2));
    for (auto _ : state) {
        if (!holder.takeAndLetGoSoon()) state.SkipWithError("the holder did not take the lock");
        const foundation::ExclusiveLock lock = foundation::lockFolder(folder.path(), std::chrono::seconds(5));
        if (!lock.held()) state.SkipWithError("the lock was not had");
    }
}
BENCHMARK(contendedAcquisition)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);

// range(0) writers, each a process that takes the lock and lets it go at once for a second.
void busyWriters(benchmark::State& state) {
    const auto writers = static_cast<std::size_t>(state.range(0));
    constexpr std::chrono::seconds kBusyFor{1};
    const ScratchFolder folder;
    const double cpuBefore = childrenCpuSeconds();
    long long takes = 0;
    double leastShare = 1.0;
    for (auto _ : state) {
        int start[2];
        if (::pipe(start) != 0) std::abort();
        std::vector<pid_t> pids;
        std::vector<int> said;
        for (std::size_t w = 0; w < writers; ++w) {
            int tell[2];
            if (::pipe(tell) != 0) std::abort();
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(start[1]);
                char go;
                if (::read(start[0], &go, 1) != 0) ::_exit(1);
                long long held = 0;
                for (const auto until = std::chrono::steady_clock::now() + kBusyFor;
                     std::chrono::steady_clock::now() < until;)
                    held += foundation::lockFolder(folder.path(), std::chrono::seconds(3)).held() ? 1 : 0;
                ::_exit(::write(tell[1], &held, sizeof held) == sizeof held ? 0 : 1);
            }
            ::close(tell[1]);
            pids.push_back(pid);
            said.push_back(tell[0]);
        }
        ::close(start[0]);
        ::close(start[1]);
        std::vector<long long> held(writers, 0);
        for (std::size_t w = 0; w < writers; ++w) {
            if (::read(said[w], &held[w], sizeof held[w]) != sizeof held[w]) state.SkipWithError("a writer was lost");
            ::close(said[w]);
            ::waitpid(pids[w], nullptr, 0);
        }
        long long all = 0;
        for (const long long count : held) all += count;
        takes += all;
        if (all > 0)
            leastShare = std::min(leastShare, static_cast<double>(*std::min_element(held.begin(), held.end())) *
                                                  static_cast<double>(writers) / static_cast<double>(all));
    }
    const double seconds = static_cast<double>(state.iterations()) * kBusyFor.count();
    state.counters["takes_per_s"] = static_cast<double>(takes) / seconds;
    state.counters["cpu_us_per_take"] = takes > 0 ? (childrenCpuSeconds() - cpuBefore) * 1e6 / takes : 0.0;
    state.counters["least_share"] = leastShare;
}
BENCHMARK(busyWriters)->Arg(2)->Arg(5)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
