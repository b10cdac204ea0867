#pragma once
// The sound set the user last chose in the window, remembered across runs under "SoundSet" (the row, 0 to 5) in the
// application's own settings store. The store rewrites its file before a write returns, so a choice is kept however
// the program ends afterwards.
//
// Threads: the main queue.

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

#include "Orvo_Tunedeck/settings/PersistentAppData.h"

// The remembered row; none when nothing (or no valid row) is stored.
std::optional<int> rememberedSoundSet(const PersistentAppData& store);
// False, with error naming the store's file and why, when the choice could not be written; stop calls off a wait
// for another program's lock on the store.
bool rememberSoundSet(PersistentAppData& store, int64_t row, std::string& error, std::stop_token stop = {});
// The same without waiting for the store's lock (the main queue): false, with lockBusy set and nothing written, while
// another program holds it; the caller writes again where it may wait.
bool rememberSoundSetWithoutWaiting(PersistentAppData& store, int64_t row, bool& lockBusy, std::string& error);
