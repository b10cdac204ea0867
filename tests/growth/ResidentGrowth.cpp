/*
 * Measures how far one read raises a process's peak resident memory by running the read in a fresh
 * copy of this test program. The parent spawns itself, filtered to one gtest, and passes the row,
 * the byte count and a report path in three environment variables. In the child, childOrder finds
 * those variables, and measureInChild warms up, resets the peak, reads and writes the rise to the
 * report file. The parent then waits, reads the file, and turns a bad exit or a missing report
 * into a test failure.
 */
#include "tests/growth/ResidentGrowth.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "tests/support/ChildWait.h"

extern char** environ;

namespace growth {
namespace {

// A process counts as a child only when all three of these variables are set; childOrder reads
// them back.
constexpr const char* kRowVariable = "GROWTH_CHILD_ROW";
constexpr const char* kBytesVariable = "GROWTH_CHILD_BYTES";
constexpr const char* kReportVariable = "GROWTH_CHILD_REPORT";

// GCC signals AddressSanitizer with a macro, Clang through __has_feature.
bool underAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// The process's peak resident set, in bytes (VmHWM of /proc/self/status).
double peakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    // Each line's first token is read as a key, and the rest of a non-matching line is skipped.
    // For example, "VmHWM: 2048 kB" gives 2097152 bytes; with no such line the result is 0.
    while (status >> key) {
        if (key == "VmHWM:") {
            double kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
        status.ignore(1 << 10, '\n');
    }
    return 0;
}

}  // namespace

double residentBytesPerByteAllowed(double bytesPerByte) {
    // For example, a bound of 20 bytes a byte becomes 24 under the sanitizer.
    return underAddressSanitizer() ? bytesPerByte * 6 / 5 : bytesPerByte;
}

std::optional<double> residentGrowthInChild(const std::string& childTest, const std::string& row, std::size_t bytes,
                                            const std::filesystem::path& folder) {
    const std::filesystem::path report = folder / "resident";
    // A stale report would pass for this child's result, so it is removed first.
    std::filesystem::remove(report);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // Dropping the inherited ASAN_OPTIONS leaves only the combined entry below, so the child
        // sees one value.
        if (text.rfind("ASAN_OPTIONS=", 0) != 0) environment.push_back(text);
    }
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Any options the parent had are kept, and the quarantine settings are appended after a colon.
    environment.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
                          "quarantine_size_mb=0:thread_local_quarantine_size_kb=0");
    environment.push_back(std::string(kRowVariable) + "=" + row);
    environment.push_back(std::string(kBytesVariable) + "=" + std::to_string(bytes));
    environment.push_back(std::string(kReportVariable) + "=" + report.string());
    std::vector<char*> envp;
    // envp points into the strings of environment, which must stay alive until posix_spawn
    // returns.
    for (std::string& text : environment) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=" + childTest;
    char* argv[] = {program.data(), filter.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's gtest output goes to /dev/null rather than into the parent's output.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "could not start " << program << " for " << row;
        return std::nullopt;
    }
    const std::optional<int> status = testsupport::waitForChildOrKill(child);
    double resident = -1;
    // If the report is missing or unreadable, resident stays -1, and the check below treats that
    // as failure.
    std::ifstream(report) >> resident;
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0 || resident < 0) {
        ADD_FAILURE() << "the read of " << bytes << " bytes of " << row << " in a process of its own failed";
        return std::nullopt;
    }
    return resident;
}

std::optional<ChildOrder> childOrder() {
    const char* row = std::getenv(kRowVariable);
    const char* bytes = std::getenv(kBytesVariable);
    const char* report = std::getenv(kReportVariable);
    if (row == nullptr || bytes == nullptr || report == nullptr) return std::nullopt;
    // The byte count is parsed in base 10; text that is not a number gives 0.
    return ChildOrder{row, static_cast<std::size_t>(std::strtoull(bytes, nullptr, 10)), report};
}

void measureInChild(const ChildOrder& order, const std::function<void()>& warmUp, const std::function<void()>& read) {
    // Allocations a reader makes once per process happen here, before the reset, so they are left
    // out of the rise.
    warmUp();
    // Writing 5 sets the peak to what the process holds now.
    std::ofstream("/proc/self/clear_refs") << "5";
    const double before = peakResidentBytes();
    read();
    const double peak = peakResidentBytes();
    // The parent reads this file back as a single number.
    std::ofstream(order.report) << peak - before;
}

}  // namespace growth
