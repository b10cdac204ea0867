#pragma once
// A sound output device that fails while a program plays into it, for tests of what the program does then: ALSA's
// file plugin (raw samples, its slave the null device) into /dev/full, where every write errors, or into a FIFO whose
// reader leaves after a while, so that the next write finds no reader.

#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

namespace testsupport {

// ALSA's file plugin into path, raw samples (its slave, the null device, takes them at once).
std::string alsaFileDevice(const std::filesystem::path& path);

class FailingSoundOutput {
public:
    enum class Kind { ErrorsOnWrite, ReaderLeaves };
    static constexpr std::array<Kind, 2> kKinds{Kind::ErrorsOnWrite, Kind::ReaderLeaves};

    // For ReaderLeaves, makes the FIFO sound.fifo in folder and opens its read end without waiting for a writer.
    FailingSoundOutput(Kind kind, const std::filesystem::path& folder);
    ~FailingSoundOutput();
    FailingSoundOutput(const FailingSoundOutput&) = delete;
    FailingSoundOutput& operator=(const FailingSoundOutput&) = delete;

    // What fails, for a test's trace.
    const char* what() const;
    // A picture's name part for the kind: "device" or "pipe".
    const char* shortName() const;
    // Whether the device is ready to be opened (the FIFO made and its read end open).
    bool ready() const;
    // The ALSA device name to open.
    const std::string& device() const { return device_; }

    // For ReaderLeaves: reads what the program writes until bytes have come or limit has passed, then closes the
    // read end and removes the FIFO. Does nothing for ErrorsOnWrite, whose device fails at its first write.
    void readThenLeave(std::size_t bytes, std::chrono::seconds limit);

private:
    Kind kind_;
    std::filesystem::path fifo_;
    int reader_ = -1;
    bool made_ = false;
    std::string device_;
};

}  // namespace testsupport
