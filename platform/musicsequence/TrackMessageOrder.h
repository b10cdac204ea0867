#pragma once
// The messages of one track in the order a song sends them (goesBefore), made from the track's events one event at a
// time: every message but a note's end already comes in that order, and a note's end waits among the ends of the
// notes still sounding until its turn. Only the messages of one event and the notes sounding at once are held, never
// the whole track, and a track of n events is ordered in n times the logarithm of the notes sounding at once.
//
// Threads: any thread; one object per thread.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/musicsequence/SongSchedule.h"

namespace musicsequence {

// A message with what places it in a song (noteKeys, messageKey).
struct KeyedMessage {
  SongOrderKey key;
  MessageBytes bytes;
};

class TrackMessageOrder {
 public:
  // A message of the track's next event; the messages of one event in the order noteKeys and messageKey make them.
  // A note's end is its key's status, the key and the release velocity.
  void add(KeyedMessage message) {
    if (message.key.rank == MomentRank::EndOfEarlierNote) {
      ends_.push_back({message.key.moment, message.key.order, message.key.status, message.key.key, message.bytes[2]});
      std::push_heap(ends_.begin(), ends_.end(), Later{});
    } else {
      inOrder_.push_back(std::move(message));
    }
  }

  // Whether the next message is known. While events of the track are still to come (trackDone false) that takes a
  // message that is not a note's end: a note's end that goes before it is held already, since its note began
  // earlier in the track, but one of a later event might go before a held end.
  bool ready(bool trackDone) const { return head_ < inOrder_.size() || (trackDone && !ends_.empty()); }

  // Room for the ends of that many notes sounding at once (at most the track's notes), so that the list of the ends
  // never moves while it grows: grown step by step, it would hold up to three times its size while it moves.
  void reserveEnds(std::size_t notes) { ends_.reserve(notes); }

  // What places the next message; ready() must be true.
  SongOrderKey nextKey() const { return endFirst() ? ends_.front().key() : inOrder_[head_].key; }

  KeyedMessage take() {
    if (endFirst()) {
      std::pop_heap(ends_.begin(), ends_.end(), Later{});
      const End end = ends_.back();
      ends_.pop_back();
      return {end.key(), {end.status, end.note, end.velocity}};
    }
    KeyedMessage message = std::move(inOrder_[head_]);
    if (++head_ == inOrder_.size()) {
      inOrder_.clear();
      head_ = 0;
    }
    return message;
  }

 private:
  // A note's end, held in 16 bytes that move cheaply while the ends are ordered: a song may hold millions of notes
  // at once.
  struct End {
    double moment;
    std::uint32_t order;
    std::uint8_t status;
    std::uint8_t note;
    std::uint8_t velocity;
    SongOrderKey key() const { return {moment, MomentRank::EndOfEarlierNote, status, note, order}; }
  };
  static_assert(sizeof(End) == 16);

  // The heap's order, as a type of its own so that the heap's steps compare in line.
  struct Later {
    bool operator()(const End& a, const End& b) const { return goesBefore(b.key(), a.key()); }
  };

  bool endFirst() const {
    return !ends_.empty() && (head_ == inOrder_.size() || goesBefore(ends_.front().key(), inOrder_[head_].key));
  }

  std::vector<KeyedMessage> inOrder_;  // from head_ on: the messages of the last event that are not a note's end
  std::size_t head_ = 0;
  std::vector<End> ends_;  // the ends of the notes sounding, the earliest first (a heap)
};

}  // namespace musicsequence
