#include "midifile/track_scan.h"

namespace midifile {

namespace {

constexpr int kMaxNumberBytes = 4;

int data_bytes(std::uint8_t status)
{
    const std::uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

} // namespace

// A variable-length number of at most four bytes; none when the chunk ends inside it, or when it is longer (too_long,
// its four bytes read).
std::optional<std::uint32_t> track_scan::number(bool& too_long)
{
    too_long = false;
    std::uint32_t value = 0;
    for (int i = 0; i < kMaxNumberBytes; ++i) {
        if (position_ >= chunk_.size()) {
            return std::nullopt;
        }
        const std::uint8_t b = chunk_[position_++];
        value = (value << 7) | (b & 0x7Fu);
        if ((b & 0x80u) == 0) {
            return value;
        }
    }
    too_long = true;
    return std::nullopt;
}

track_scan::step track_scan::run_out(std::size_t at)
{
    ran_out_ = true;
    ran_out_at_ = at;
    position_ = chunk_.size();
    return step::end;
}

track_scan::step track_scan::pass_over(std::size_t at, std::size_t count, std::uint32_t delta, lost_bytes& lost)
{
    lost = {at, count, delta};
    return step::lost;
}

track_scan::step track_scan::next(track_event& event, lost_bytes& lost)
{
    if (position_ >= chunk_.size()) {
        return step::end;
    }
    const std::size_t start = position_;
    std::uint32_t delta = 0;
    bool too_long = false;
    if (at_status_) {
        at_status_ = false;
    } else if (const auto read = number(too_long)) {
        delta = *read;
    } else {
        return too_long ? pass_over(start, kMaxNumberBytes, 0, lost) : run_out(start);
    }
    const std::size_t status_at = position_;
    if (position_ >= chunk_.size()) {
        return run_out(start);
    }
    std::uint8_t status = chunk_[position_];
    if ((status & 0x80u) != 0) {
        ++position_;
    } else if (running_status_) {
        status = *running_status_;
    } else {
        // Data with no status to belong to: it and the data after it are passed over up to the next status byte,
        // which starts the next message.
        while (position_ < chunk_.size() && (chunk_[position_] & 0x80u) == 0) {
            ++position_;
        }
        at_status_ = position_ < chunk_.size();
        return pass_over(status_at, position_ - status_at, delta, lost);
    }
    // A byte with its top bit set where a data byte is due breaks the message read so far: it starts the next one.
    const auto broken = [&] {
        at_status_ = true;
        return pass_over(status_at, position_ - status_at, delta, lost);
    };
    event = track_event{};
    event.delta_ticks = delta;
    event.status = status;
    event.at = start;
    if (status < 0xF0) {
        running_status_ = status;
        for (int i = 0; i < data_bytes(status); ++i) {
            if (position_ >= chunk_.size()) {
                return run_out(start);
            }
            if ((chunk_[position_] & 0x80u) != 0) {
                return broken();
            }
            event.data[static_cast<std::size_t>(i)] = chunk_[position_++];
        }
        return step::event;
    }
    if (status == 0xFF || status == 0xF0 || status == 0xF7) {
        if (status == 0xFF) {
            if (position_ >= chunk_.size()) {
                return run_out(start);
            }
            if ((chunk_[position_] & 0x80u) != 0) {
                return broken();
            }
            event.meta_type = chunk_[position_++];
        }
        const auto length = number(too_long);
        if (!length) {
            return too_long ? pass_over(status_at, position_ - status_at, delta, lost) : run_out(start);
        }
        if (*length > chunk_.size() - position_) {
            return run_out(start);
        }
        event.payload = chunk_.subspan(position_, *length);
        position_ += *length;
        return step::event;
    }
    // A status no track holds. System common statuses end the running status; real-time ones leave it.
    if (status <= 0xF6) {
        running_status_.reset();
    }
    return pass_over(status_at, 1, delta, lost);
}

} // namespace midifile
