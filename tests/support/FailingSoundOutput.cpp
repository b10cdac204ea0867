/*
 * Builds the ALSA file-plugin device name for one of two failing outputs. For the reader-leaves
 * kind, it owns a FIFO and its read end from construction until destruction. readThenLeave takes
 * in the program's writes up to a byte count, then closes the read end and removes the FIFO, so
 * the next write finds no reader and the destructor has nothing left to clean up.
 */
#include "tests/support/FailingSoundOutput.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace testsupport {

// The path goes in single quotes: /dev/full gives file:'/dev/full',raw.
std::string alsaFileDevice(const std::filesystem::path& path) { return "file:'" + path.string() + "',raw"; }

FailingSoundOutput::FailingSoundOutput(Kind kind, const std::filesystem::path& folder) : kind_(kind) {
    if (kind_ == Kind::ErrorsOnWrite) {
        device_ = alsaFileDevice("/dev/full");
        return;
    }
    fifo_ = folder / "sound.fifo";
    device_ = alsaFileDevice(fifo_);
    made_ = ::mkfifo(fifo_.c_str(), 0600) == 0;
    // O_NONBLOCK lets the read end of the FIFO open while no writer exists yet; without it, open
    // would block until the program opened the device.
    if (made_) reader_ = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

FailingSoundOutput::~FailingSoundOutput() {
    if (reader_ >= 0) ::close(reader_);
    if (made_) {
        std::error_code ignored;
        std::filesystem::remove(fifo_, ignored);
    }
}

const char* FailingSoundOutput::what() const {
    return kind_ == Kind::ErrorsOnWrite ? "a device that errors on write" : "a pipe whose reader leaves";
}

const char* FailingSoundOutput::shortName() const { return kind_ == Kind::ErrorsOnWrite ? "device" : "pipe"; }

// False for ReaderLeaves when mkfifo or open failed.
bool FailingSoundOutput::ready() const { return kind_ == Kind::ErrorsOnWrite || reader_ >= 0; }

void FailingSoundOutput::readThenLeave(std::size_t bytes, std::chrono::seconds limit) {
    if (reader_ < 0) return;
    const auto until = std::chrono::steady_clock::now() + limit;
    std::vector<char> buffer(65536);
    std::size_t read = 0;
    while (read < bytes && std::chrono::steady_clock::now() < until) {
        pollfd wait{reader_, POLLIN, 0};
        ::poll(&wait, 1, 100);
        const ssize_t got = ::read(reader_, buffer.data(), buffer.size());
        if (got > 0) read += static_cast<std::size_t>(got);
        // 0: no writer at the moment (a probe of the device has closed, the output not yet opened); -1: EAGAIN.
        if (got <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(reader_);
    reader_ = -1;
    std::filesystem::remove(fifo_);
    // Cleared so the destructor does not remove the FIFO a second time.
    made_ = false;
}

}  // namespace testsupport
