/*
 * Keeps the application's key-value settings in two user-defaults stores under one folder: the
 * application's own domain, which also searches the group's domain, and the group's shared domain.
 * Every typed setter goes through write(), which removes the key when no value is given and
 * otherwise writes it either waiting for the store's lock or failing fast when the lock is busy.
 * Failures are printed and, where the caller asks, handed back as text. Rectangles are stored as a
 * dictionary of left, top, width and height, and read back through the standard store.
 * sharedStore() builds one process-wide instance on first use.
 */
#include "Orvo_Tunedeck/settings/PersistentAppData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <utility>

#include "Orvo_Tunedeck/identity/ApplicationIdentity.h"
#include "Orvo_Tunedeck/text/PlistValueText.h"
#include "filewriter/shown_output.h"
#include "platform/foundation/Folders.h"
#include "shared/globals/Print.h"

namespace {

constexpr double kDefaultRectSide = 100;

// Entries are read in any order. Unknown keys are skipped, but any entry that is neither real nor
// integer makes the whole value none. An empty dictionary gives {0, 0, 100, 100}.
std::optional<AppRect> rectFrom(const std::optional<foundation::PlistValue>& value) {
    const foundation::PlistDictionary* dictionary = value ? value->dictionary() : nullptr;
    if (!dictionary) {
        return std::nullopt;
    }
    // The keys that are present overwrite these defaults one by one, so {"left": 5} gives x 5, y
    // 0, width 100, height 100.
    AppRect rect{0, 0, kDefaultRectSide, kDefaultRectSide};
    for (const auto& [key, entry] : *dictionary) {
        double number = 0;
        if (const double* real = entry.real()) {
            number = *real;
        } else if (const std::int64_t* integer = entry.integer()) {
            number = static_cast<double>(*integer);
        } else {
            return std::nullopt;
        }
        // Rounding through float matches what rectDictionary() stores. A stored double 0.1
        // therefore reads back as the nearest float, about 0.1000000015.
        const auto asFloat = static_cast<double>(static_cast<float>(number));
        if (key == "left") {
            rect.x = asFloat;
        } else if (key == "top") {
            rect.y = asFloat;
        } else if (key == "width") {
            rect.width = asFloat;
        } else if (key == "height") {
            rect.height = asFloat;
        }
    }
    return rect;
}

}  // namespace

// Maps 0, 1 and 2 to defaults, shared and combined; -1 or 3 give none.
std::optional<PersistentAppData::Storage> PersistentAppData::storageFromRawValue(int rawValue) {
    if (rawValue < 0 || rawValue > 2) {
        return std::nullopt;
    }
    return static_cast<Storage>(rawValue);
}

PersistentAppData& PersistentAppData::sharedStore() {
    // A function-local static is built once, even with concurrent first calls, and the same
    // reference is returned thereafter.
    static PersistentAppData store = [] {
        std::optional<std::filesystem::path> folder = foundation::defaultsFolder();
        if (!folder) {
            // When no defaults folder is known, the settings fall back to a subfolder of the
            // system temporary directory.
            folder = std::filesystem::temp_directory_path() / "OrvoTunedeck";
            safeprint("PersistentAppData : ERROR: No folder for the settings is known (HOME and XDG_CONFIG_HOME are "
                      "unset); the settings are kept in " + folder->string() + ".");
        }
        return PersistentAppData(kApplicationBundleIdentifier, *folder);
    }();
    return store;
}

PersistentAppData::PersistentAppData(const std::string& applicationDomain, const std::filesystem::path& folder)
    : folder_(folder), defaults_(applicationDomain, folder), shared_(groupName, folder) {
    // Adding the group's domain as a suite is what lets reads through defaults_ (and so through
    // combined) find values stored only in the shared domain.
    defaults_.addSuite(groupName);
}

foundation::UserDefaults& PersistentAppData::store(Storage storage) {
    // Both defaults and combined resolve to defaults_, so writes through either land in the
    // application's own domain.
    return storage == Storage::shared ? shared_ : defaults_;
}

const foundation::UserDefaults& PersistentAppData::store(Storage storage) const {
    return storage == Storage::shared ? shared_ : defaults_;
}

// value is taken by value so it can be moved into the store. An empty value removes the key
// whichever path would otherwise be taken.
bool PersistentAppData::write(const std::string& key, std::optional<foundation::PlistValue> value, Storage storage,
                              std::string* error, bool* lockBusy, std::stop_token stop) {
    std::string why;
    bool written = false;
    if (!value) {
        written = store(storage).remove(key, &why);
    } else if (lockBusy != nullptr) {
        written = store(storage).setWithoutWaiting(key, std::move(*value), *lockBusy, &why);
        // A busy lock is not an error here: nothing is printed or copied into error, so the caller
        // can retry where it may wait.
        if (*lockBusy) return false;
    } else {
        written = store(storage).set(key, std::move(*value), &why, std::move(stop));
    }
    if (!written) {
        safeprint("PersistentAppData : ERROR: The value for '" + key + "' could not be stored: " + why);
        // why is copied only on failure; on success *error is left untouched.
        if (error != nullptr) *error = why;
    }
    return written;
}

void PersistentAppData::setString(const std::string& key, const std::string& value, Storage storage) {
    // The void setters drop write()'s result; a failure shows only on standard output.
    write(key, foundation::PlistValue(value), storage);
}

std::optional<std::string> PersistentAppData::getString(const std::string& key, Storage storage) const {
    return store(storage).string(key);
}

bool PersistentAppData::setInt(const std::string& key, std::int64_t value, Storage storage, std::string* error,
                               std::stop_token stop) {
    return write(key, foundation::PlistValue(value), storage, error, nullptr, std::move(stop));
}

bool PersistentAppData::setIntWithoutWaiting(const std::string& key, std::int64_t value, Storage storage,
                                             bool& lockBusy, std::string* error) {
    return write(key, foundation::PlistValue(value), storage, error, &lockBusy);
}

std::int64_t PersistentAppData::getInt(const std::string& key, Storage storage) const {
    // Per the store's contract an absent key gives 0, so a stored 0 and no value look the same.
    return store(storage).integer(key);
}

void PersistentAppData::setFloat(const std::string& key, float value, Storage storage) {
    write(key, foundation::PlistValue(value), storage);
}

float PersistentAppData::getFloat(const std::string& key, Storage storage) const {
    // The store keeps a double; narrowing to float can lose precision beyond about seven digits.
    return static_cast<float>(store(storage).real(key));
}

void PersistentAppData::setBool(const std::string& key, bool value, Storage storage) {
    write(key, foundation::PlistValue(value), storage);
}

bool PersistentAppData::getBool(const std::string& key, Storage storage) const {
    return store(storage).boolean(key);
}

void PersistentAppData::setURL(const std::string& key, const std::optional<std::string>& url, Storage storage) {
    // An empty optional becomes nullopt, which write() turns into a removal.
    write(key, url ? std::optional<foundation::PlistValue>(*url) : std::nullopt, storage);
}

std::optional<std::string> PersistentAppData::getURL(const std::string& key, Storage storage) const {
    return store(storage).string(key);
}

void PersistentAppData::setObject(const std::string& key, const std::optional<foundation::PlistValue>& value,
                                  Storage storage) {
    write(key, value, storage);
}

std::optional<foundation::PlistValue> PersistentAppData::getObject(const std::string& key, Storage storage) const {
    return store(storage).object(key);
}

foundation::PlistDictionary PersistentAppData::rectDictionary(const AppRect& rect) {
    // Negative sizes are normalized: x 10 and width -4 give left 6 and width 4.
    const double left = std::min(rect.x, rect.x + rect.width);
    const double top = std::min(rect.y, rect.y + rect.height);
    return {{"left", static_cast<float>(left)},
            {"top", static_cast<float>(top)},
            {"width", static_cast<float>(std::abs(rect.width))},
            {"height", static_cast<float>(std::abs(rect.height))}};
}

// Uses the process-wide instance, so it reads the folder chosen by sharedStore(), not any other
// instance's.
std::optional<AppRect> PersistentAppData::rectFromDefaults(const std::string& key) {
    return sharedStore().rectFromStore(key);
}

std::optional<AppRect> PersistentAppData::rectFromStore(const std::string& key) const {
    // Reads through defaults_, so a rectangle stored only in the group's domain is found as well.
    return rectFrom(defaults_.object(key));
}

void PersistentAppData::dumpout() const {
    // Here a separate store over the group's domain in folder_ is built and listed, not the
    // shared_ member.
    const foundation::UserDefaults newShared(groupName, folder_);
    std::ostringstream text;
    const auto section = [&text](const char* title, const foundation::UserDefaults& store) {
        text << title << '\n';
        for (const auto& [key, value] : store.dictionaryRepresentation()) {
            text << key << " : " << plistValueText(value) << '\n';
        }
    };
    section("PersistentAppData::dumpout() : UserDefaults.standard : ", defaults_);
    section("PersistentAppData::dumpout() : UserDefaults.shared : ", newShared);
    // The combined section lists defaults_ again, since combined and defaults are one store.
    section("PersistentAppData::dumpout() : UserDefaults.combined : ", defaults_);
    filewriter::put(stdout, text.str());
    // The flush makes the dump appear at once even when standard output is buffered.
    std::fflush(stdout);
}
