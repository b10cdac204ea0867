#pragma once
// A short run of bytes kept in place, a longer one on the heap: an event's record or a MIDI message, of which a song
// holds millions and nearly all are a few bytes long, so that none of them costs an allocation of its own.
//
// Threads: plain data; any thread may read one that no thread writes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>

namespace musicsequence {

template <std::size_t InlineBytes>
class InlineByteArray {
 public:
  InlineByteArray() = default;
  InlineByteArray(const std::uint8_t* bytes, std::size_t size) { assign(bytes, size); }
  explicit InlineByteArray(std::span<const std::uint8_t> bytes) { assign(bytes.data(), bytes.size()); }
  InlineByteArray(std::initializer_list<std::uint8_t> bytes) { assign(bytes.begin(), bytes.size()); }
  InlineByteArray(const InlineByteArray& other) { assign(other.data(), other.size()); }
  InlineByteArray(InlineByteArray&& other) noexcept { take(other); }
  InlineByteArray& operator=(const InlineByteArray& other) {
    if (this != &other) {
      InlineByteArray copy(other);
      release();
      take(copy);
    }
    return *this;
  }
  InlineByteArray& operator=(InlineByteArray&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  // Reads the array and writes nothing: the memory of an array reset to empty may have been given back, and stays so.
  ~InlineByteArray() {
    if (onHeap()) delete[] heap();
  }

  // size bytes, all zero.
  static InlineByteArray zeros(std::size_t size) {
    InlineByteArray array;
    array.allocate(size);
    std::memset(array.data(), 0, size);
    return array;
  }

  std::uint8_t* data() { return onHeap() ? heap() : storage_; }
  const std::uint8_t* data() const { return onHeap() ? heap() : storage_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const std::uint8_t* begin() const { return data(); }
  const std::uint8_t* end() const { return data() + size_; }
  std::uint8_t& operator[](std::size_t i) { return data()[i]; }
  std::uint8_t operator[](std::size_t i) const { return data()[i]; }
  std::uint8_t back() const { return data()[size_ - 1]; }
  operator std::span<const std::uint8_t>() const { return {data(), size_}; }

  bool operator==(const InlineByteArray& other) const {
    return size_ == other.size_ && std::equal(begin(), end(), other.begin());
  }

 private:
  bool onHeap() const { return size_ > InlineBytes; }
  std::uint8_t* heap() const {
    std::uint8_t* bytes = nullptr;
    std::memcpy(&bytes, storage_, sizeof bytes);
    return bytes;
  }

  void allocate(std::size_t size) {
    size_ = static_cast<std::uint32_t>(size);
    if (onHeap()) {
      std::uint8_t* bytes = new std::uint8_t[size];
      std::memcpy(storage_, &bytes, sizeof bytes);
    }
  }
  void assign(const std::uint8_t* bytes, std::size_t size) {
    allocate(size);
    if (size > 0) std::memcpy(data(), bytes, size);
  }
  void take(InlineByteArray& other) noexcept {
    size_ = other.size_;
    // The whole room, whatever of it is used: a copy of a fixed size is a few instructions.
    std::memcpy(storage_, other.storage_, sizeof storage_);
    if (other.onHeap()) other.size_ = 0;
  }
  void release() {
    if (onHeap()) delete[] heap();
    size_ = 0;
  }

  // The bytes in place, or the address of those on the heap, copied in and out: the array asks no more alignment than
  // its size does, so that a message of a few bytes and what it sits beside pack without padding.
  // An empty array is all zero bytes, so that the memory of one reset to empty may be given back to the system
  // (givePagesBackBefore in LargePages.h).
  std::uint8_t storage_[std::max(InlineBytes, sizeof(std::uint8_t*))] = {};
  std::uint32_t size_ = 0;
};

}  // namespace musicsequence
