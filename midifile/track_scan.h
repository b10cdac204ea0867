#pragma once
// The events of one track chunk of a standard MIDI file, one after the other, as their bytes make them: delta time,
// status (running status applied), data. What is not a well-formed event is passed over, so that what is whole
// around it still plays:
// - a status byte no track holds (0xF1 to 0xF6, 0xF8 to 0xFE) is passed over alone and the next byte starts the next
//   event (0xF1 to 0xF6 end the running status, as on the wire);
// - data where a status is due and none runs on is passed over up to the next byte with its top bit set, which starts
//   a message at the lost data's time;
// - a message broken by a byte with its top bit set where a data byte (or a meta type) is due loses what it read,
//   and that byte starts the next message, at the broken one's time;
// - a delta time or length of more than four bytes loses those four bytes;
// - an event that runs past the chunk's end ends the scan: the chunk holds nothing more that can be trusted.
// The delta time of an event passed over still counts, so that the events after it keep their times.
//
// Threads: any thread except the render thread (the scan itself neither allocates nor locks).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace midifile {

// One whole event. payload is the data of a meta or system-exclusive event (in the chunk's bytes).
struct track_event {
    std::uint32_t delta_ticks = 0;
    std::uint8_t status = 0;
    std::uint8_t meta_type = 0;
    std::array<std::uint8_t, 2> data{};
    std::span<const std::uint8_t> payload;
    // Where the event starts in the chunk (its delta time, or its status when it follows a broken message).
    std::size_t at = 0;
};

// Bytes of the chunk passed over, and the ticks of the delta time read before them.
struct lost_bytes {
    std::size_t at = 0;
    std::size_t count = 0;
    std::uint32_t delta_ticks = 0;
};

class track_scan {
public:
    explicit track_scan(std::span<const std::uint8_t> chunk) : chunk_(chunk) {}

    enum class step { event, lost, end };
    // The next step of the scan: event fills event, lost fills lost; end when the chunk holds no further event.
    step next(track_event& event, lost_bytes& lost);

    // After end: whether the chunk's bytes ended inside an event, and where that event started (the bytes from
    // there on make no event).
    bool ran_out() const { return ran_out_; }
    std::size_t ran_out_at() const { return ran_out_at_; }

private:
    std::optional<std::uint32_t> number(bool& too_long);
    step run_out(std::size_t at);
    step pass_over(std::size_t at, std::size_t count, std::uint32_t delta, lost_bytes& lost);

    std::span<const std::uint8_t> chunk_;
    std::size_t position_ = 0;
    std::optional<std::uint8_t> running_status_;
    // The next byte is a status byte that broke the message before it: it starts a message without a delta time.
    bool at_status_ = false;
    bool ran_out_ = false;
    std::size_t ran_out_at_ = 0;
};

} // namespace midifile
