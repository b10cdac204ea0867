/*
 * Keeps the passing channels as a duplicate-free list in order_[0, count_) for the control thread;
 * each changing method edits that list, then calls publish(), which rebuilds passMask_ for
 * filters() and advances the per-channel counters that muteWrite() reads.
 */
#include "shared/events/ChannelFilter.h"

#include <algorithm>

ChannelFilter::ChannelFilter() noexcept {
    unmuteAll();
}

std::vector<std::uint8_t> ChannelFilter::channels() const {
    return std::vector<std::uint8_t>(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(count_));
}

void ChannelFilter::reset() {
    unmuteAll();
}

bool ChannelFilter::filters(std::uint8_t channel) const noexcept {
    return channel >= kChannelCount || (passMask_.load(std::memory_order_relaxed) & (1u << channel)) == 0;
}

void ChannelFilter::solo(std::uint8_t channel) {
    if (channel >= kChannelCount) {
        return;
    }
    // The channels dropped here are found by publish() through the change of the mask.
    order_[0] = channel;
    count_ = 1;
    publish();
}

void ChannelFilter::mute(std::uint8_t channel) {
    const auto end = order_.begin() + static_cast<std::ptrdiff_t>(count_);
    const auto found = std::find(order_.begin(), end, channel);
    if (channel >= kChannelCount) {
        return;
    }
    if (found != end) {
        std::copy(found + 1, end, found);
        --count_;
    }
    publish(static_cast<std::uint16_t>(1u << channel));
}

void ChannelFilter::unmute(std::uint8_t channel) {
    if (channel >= kChannelCount) {
        return;
    }
    // passMask_ mirrors the list, so a channel already present is not appended twice and count_
    // never passes 16.
    if (filters(channel)) {
        order_[count_++] = channel;
    }
    publish(static_cast<std::uint16_t>(1u << channel));
}

void ChannelFilter::unmuteAll() {
    for (std::uint8_t c = 0; c < kChannelCount; ++c) {
        order_[c] = c;
    }
    count_ = kChannelCount;
    publish();
}

void ChannelFilter::muteAll() {
    count_ = 0;
    publish();
}

void ChannelFilter::publish(std::uint16_t written) noexcept {
    std::uint16_t mask = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        mask = static_cast<std::uint16_t>(mask | (1u << order_[i]));
    }
    // Channels named by the caller or whose pass bit flipped: muting 3 while all pass gives mask
    // 0xFFF7, old 0xFFFF, changed 0x0008.
    const std::uint16_t changed = static_cast<std::uint16_t>(written | (mask ^ passMask_.load(std::memory_order_relaxed)));
    passMask_.store(mask, std::memory_order_relaxed);
    for (std::uint8_t channel = 0; channel < kChannelCount; ++channel) {
        if ((changed >> channel & 1u) == 0) continue;
        std::atomic<std::uint32_t>& write = writes_[channel];
        // Bits 1 and up are the count and bit 0 flags muted, so writes_[3] at 0 becomes 1 << 1 | 1
        // = 3; the release store pairs with the acquire load in muteWrite().
        const std::uint32_t count = (write.load(std::memory_order_relaxed) >> 1) + 1;
        write.store(count << 1 | ((mask >> channel & 1u) == 0 ? 1u : 0u), std::memory_order_release);
    }
}
