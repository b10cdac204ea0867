/*
 * Remembers the chosen sound-set row under one key in the application's own settings domain. The
 * reader accepts only a stored integer from 0 to 5. The two writers differ only in whether they
 * wait for the store's lock.
 */
#include "Orvo_Tunedeck/settings/SoundSetMemory.h"

namespace {

constexpr const char* kSoundSetKey = "SoundSet";
constexpr int64_t kSoundSetRows = 6;

}  // namespace

std::optional<int> rememberedSoundSet(const PersistentAppData& store) {
    const std::optional<foundation::PlistValue> value =
        store.getObject(kSoundSetKey, PersistentAppData::Storage::defaults);
    // A real or string value under the key counts as nothing stored, just as an absent one does.
    const int64_t* row = value ? value->integer() : nullptr;
    if (row == nullptr || *row < 0 || *row >= kSoundSetRows) return std::nullopt;
    return static_cast<int>(*row);
}

bool rememberSoundSet(PersistentAppData& store, int64_t row, std::string& error, std::stop_token stop) {
    // The row is written unchecked; a value outside 0 to 5 is later read back as none.
    return store.setInt(kSoundSetKey, row, PersistentAppData::Storage::defaults, &error, std::move(stop));
}

bool rememberSoundSetWithoutWaiting(PersistentAppData& store, int64_t row, bool& lockBusy, std::string& error) {
    return store.setIntWithoutWaiting(kSoundSetKey, row, PersistentAppData::Storage::defaults, lockBusy, &error);
}
