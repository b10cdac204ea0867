#include "Orvo_Tunedeck/app/SoundSetRecorder.h"

#include <stop_token>
#include <utility>

#include "Orvo_Tunedeck/settings/SoundSetMemory.h"
#include "platform/dispatch/MainQueue.h"
#include "shared/globals/FileWork.h"

SoundSetRecorder::SoundSetRecorder(PersistentAppData& store, std::function<void(const std::string& sentence)> say)
    : store_(store), say_(std::move(say)) {}

void SoundSetRecorder::remember(int64_t row) {
    unwritten_ = row;
    const std::uint64_t choice = ++latest_;
    if (closed_) return;
    if (writing_ == 0) {
        bool lockBusy = false;
        std::string error;
        const bool kept = rememberSoundSetWithoutWaiting(store_, row, lockBusy, error);
        if (kept || !lockBusy) {
            unwritten_.reset();
            if (!kept) sayNotKept(row, error);
            return;
        }
    }
    // Behind a write that waits for the lock, so that the last choice is the last written.
    ++writing_;
    filework::worker().async([self = shared_from_this(), row, choice, stop = filework::stopToken()] {
        std::string error;
        const bool kept = self->latest_ != choice || rememberSoundSet(self->store_, row, error, stop);
        dispatch::MainQueue::shared().async(
            [self, row, choice, kept, error] { self->written(row, choice, kept, error); });
    });
}

void SoundSetRecorder::close() { closed_ = true; }

void SoundSetRecorder::finish() {
    if (!unwritten_) return;
    const int64_t row = *std::exchange(unwritten_, std::nullopt);
    // One try: a stop already requested ends the wait before it begins.
    std::stop_source closing;
    closing.request_stop();
    if (std::string error; !rememberSoundSet(store_, row, error, closing.get_token())) sayNotKept(row, error);
}

void SoundSetRecorder::written(int64_t row, std::uint64_t choice, bool kept, const std::string& error) {
    --writing_;
    // An overtaken choice's fate is the later one's; a wait the close called off is said by finish(), which knows
    // what plays by then.
    if (latest_ != choice || (closed_ && !kept)) return;
    unwritten_.reset();
    if (!kept) sayNotKept(row, error);
}

void SoundSetRecorder::sayNotKept(int64_t row, const std::string& error) const {
    say_("sound set " + std::to_string(row) + " plays, but the next start will not know it: " + error);
}
