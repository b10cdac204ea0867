#pragma once
// Keeps the sound set the window plays in the settings store, for the next start, without the main queue ever
// waiting for the store's lock: while another program holds it, each choice goes to the file worker, which waits for
// the lock, and a choice overtaken by a later one before its turn is not written. A choice that cannot be kept is said
// (say), naming the set that plays.
//
// Threads: the main queue. Own through std::shared_ptr: the file worker's writes hold it until their results are back.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class PersistentAppData;

class SoundSetRecorder : public std::enable_shared_from_this<SoundSetRecorder> {
public:
    // store must outlive the writes given to the file worker. say gets a whole sentence ("sound set 5 plays, but the
    // next start will not know it: ...").
    SoundSetRecorder(PersistentAppData& store, std::function<void(const std::string& sentence)> say);

    // row plays now: written at once, else by the file worker (filework::stopToken() as taken now ends its wait).
    void remember(int64_t row);

    // The window closes: from now on nothing is given to the file worker, and a write whose wait was called off says
    // nothing; the choice not written is left to finish().
    void close();
    // After close(), once the file worker's writes are back on the main queue: the last choice, if not written yet,
    // is written at once when the lock is free, else said not to be kept.
    void finish();

private:
    void written(int64_t row, std::uint64_t choice, bool kept, const std::string& error);
    void sayNotKept(int64_t row, const std::string& error) const;

    PersistentAppData& store_;
    std::function<void(const std::string& sentence)> say_;
    std::optional<int64_t> unwritten_;        // the last choice, until it is written or said
    std::size_t writing_ = 0;                 // writes given to the file worker whose results are not back
    std::atomic<std::uint64_t> latest_ = 0;   // counts the choices; read by the writes on the file worker
    bool closed_ = false;
};
