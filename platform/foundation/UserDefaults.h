#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/foundation/PlistValue.h"

namespace foundation {

// A user-defaults store: the key-value dictionary of one domain, kept as the XML property list
// <folder>/<domain>.plist. Every read looks at the file and every write rewrites it atomically, so several stores of
// the same domain (also in another process) see each other's values. A file is read once per change: the stores of
// a process share what they read and read a file again only when it is another file (every write makes a new one)
// or has another size or time; a file that cannot be read is not tried again until then. A write reads, changes and
// rewrites the file under an advisory lock on "." + domain + ".plist.lock" in the folder, so writes from other
// processes are merged, not lost; another program's hold on it is waited out for at most lockWaitLimit(), and a lock
// not taken (held all that time, or its file cannot be opened) fails the write, which says why. Reads search the own domain first, then the suites added, in the order added;
// writes go to the own domain only.
//
// Threads: any thread except the render thread; a store is not to be changed (addSuite) while another thread uses it.
class UserDefaults {
public:
    // folder: usually foundation::defaultsFolder(); created on the first write.
    UserDefaults(std::string domain, std::filesystem::path folder);

    const std::string& domain() const { return domain_; }
    std::filesystem::path filePath() const;

    // Adds the domain suite to the search list of reads (once; the own domain is never added).
    void addSuite(const std::string& suite);

    // The value for key, or nullopt.
    std::optional<PlistValue> object(const std::string& key) const;
    // Typed reads. A string value only gives string(). integer(): integers; reals truncated toward zero; booleans 0 or
    // 1; strings holding a whole decimal number; otherwise 0. real(): numbers, booleans 0 or 1, strings holding a
    // number; otherwise 0. boolean(): booleans; numbers other than 0; strings "YES", "true" (any case) or holding a
    // number other than 0; otherwise false.
    std::optional<std::string> string(const std::string& key) const;
    std::int64_t integer(const std::string& key) const;
    double real(const std::string& key) const;
    bool boolean(const std::string& key) const;

    // Every key visible to reads, the own domain winning over suites.
    PlistDictionary dictionaryRepresentation() const;

    // Stores value for key in the own domain. Fails, leaving the file as it was, when it cannot be written, holds no
    // readable property-list dictionary or its lock cannot be taken (also when stop ends the wait for it); error then
    // describes why.
    bool set(const std::string& key, PlistValue value, std::string* error = nullptr, std::stop_token stop = {});
    // Removes key from the own domain; same failure rule.
    bool remove(const std::string& key, std::string* error = nullptr);
    // As set, for a thread that must not wait (the main queue): the lock is only tried. While another program holds
    // it nothing is written and lockBusy is set (false is returned), for the caller to write again where it may wait.
    bool setWithoutWaiting(const std::string& key, PlistValue value, bool& lockBusy, std::string* error = nullptr);

private:
    // lockBusy: null to wait for the lock up to lockWaitLimit() (or until stop), else the flag setWithoutWaiting sets.
    bool change(const std::string& key, std::optional<PlistValue> value, std::string* error, bool* lockBusy,
                std::stop_token stop = {});

    std::string domain_;
    std::filesystem::path folder_;
    std::filesystem::path file_;
    std::vector<std::filesystem::path> suiteFiles_;
};

}  // namespace foundation
