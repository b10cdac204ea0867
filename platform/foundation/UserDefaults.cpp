#include "platform/foundation/UserDefaults.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "filewriter/regular_file.h"
#include "platform/foundation/FileLock.h"
#include "platform/foundation/PropertyList.h"

namespace foundation {
namespace {

// One lock for every store of this process: a write reads, changes and rewrites a file, and reads share the cache.
std::mutex& filesMutex() {
    static std::mutex mutex;
    return mutex;
}

// What tells one version of a domain file from another. Every write replaces the file by a new one (a new inode),
// so a change made anywhere shows here, while reading the file again at every lookup would cost its whole size.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t sizeBytes = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identityOf(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return {};
    }
    const auto nanoseconds = [](const timespec& time) {
        return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
    };
    return {true, status.st_dev, status.st_ino, status.st_size, nanoseconds(status.st_mtim),
            nanoseconds(status.st_ctim)};
}

// A domain file as last read: its entries, or nullopt when it held no readable dictionary.
struct CachedDomain {
    FileIdentity identity;
    std::optional<PlistDictionary> entries;
};

// Every domain file this process has read, by path; guarded by filesMutex().
std::map<std::filesystem::path, CachedDomain>& domainCache() {
    static std::map<std::filesystem::path, CachedDomain> cache;
    return cache;
}

// Holds the lock on the domain's lock file beside its property list for as long as it lives, so that the
// read-change-write of one writer never interleaves with another's: of another process, or of another thread, as each
// opens the file anew. A lock needs the file only open for reading, so a lock file that another user left (a run
// under sudo) serves as well. The file is opened only as a regular file in the folder itself: a symbolic link there
// is not followed (a dangling one would make a file where it points, outside the folder). A lock not taken, for
// whatever reason, refuses the write: one without it could undo another program's.
class DomainFileLock {
public:
    DomainFileLock(const std::filesystem::path& lockPath, std::chrono::milliseconds wait, std::stop_token stop)
        : lockPath_(lockPath), lock_(openLockFile(lockPath, wrongKind_), wait, std::move(stop)) {}

    // Whether another program held the lock all the wait through.
    bool busy() const { return wrongKind_ == nullptr && lock_.state() == ExclusiveLock::State::busy; }

    // Why no write may go on, naming the lock file; empty while the lock is held.
    std::string whyNot() const {
        const std::string named = "its lock file '" + lockPath_.string() + "'";
        if (wrongKind_ != nullptr) return named + " is " + wrongKind_ + ", not a regular file";
        return lock_.whyNot(named);
    }

private:
    // The lock file opened, or -1 with errno (and wrongKind set where something else is in its place).
    static int openLockFile(const std::filesystem::path& lockPath, const char*& wrongKind) {
        const int fd =
            ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
        const int cause = errno;
        struct stat info {};
        if (fd >= 0 && ::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode)) {
            wrongKind = filewriter::kind_of(info.st_mode);
            ::close(fd);
            return -1;
        }
        if (fd < 0 && (cause == ELOOP || cause == EISDIR || cause == ENXIO))
            wrongKind = cause == ELOOP   ? "a symbolic link"
                        : cause == EISDIR ? "a folder"
                                          : filewriter::kind_at(lockPath.c_str());
        errno = cause;
        return fd;
    }

    std::filesystem::path lockPath_;
    const char* wrongKind_ = nullptr;
    ExclusiveLock lock_;
};

template <typename Number>
std::optional<Number> parseWhole(const std::string& text) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (result.ec != std::errc() || result.ptr != end) {
        return std::nullopt;
    }
    return value;
}

// The dictionary in the domain file at path: empty when there is no file, nullopt (and why in error) when the file
// holds no readable dictionary.
std::optional<PlistDictionary> loadDomainFile(const std::filesystem::path& path, std::string& error) {
    if (!identityOf(path).exists) {
        return PlistDictionary{};
    }
    auto document = readPlistFile(path, error, filewriter::reading::own_store);
    if (!document) {
        return std::nullopt;
    }
    if (auto* entries = document->root.dictionary()) {
        return std::move(*entries);
    }
    error = path.string() + ": The property list is no dictionary.";
    return std::nullopt;
}

// The entries of the domain file at path, read again only when the file changed. With filesMutex() held; allocates
// nothing while the file is unchanged.
const std::optional<PlistDictionary>& cachedDomainFile(const std::filesystem::path& path) {
    const FileIdentity identity = identityOf(path);
    auto& entry = domainCache()[path];
    if (!entry.identity.exists || entry.identity != identity) {
        std::string ignored;
        entry = CachedDomain{identity, loadDomainFile(path, ignored)};
    }
    return entry.entries;
}

}  // namespace

UserDefaults::UserDefaults(std::string domain, std::filesystem::path folder)
    : domain_(std::move(domain)), folder_(std::move(folder)), file_(folder_ / (domain_ + ".plist")) {}

std::filesystem::path UserDefaults::filePath() const {
    return file_;
}

void UserDefaults::addSuite(const std::string& suite) {
    auto path = folder_ / (suite + ".plist");
    if (path != file_ && std::find(suiteFiles_.begin(), suiteFiles_.end(), path) == suiteFiles_.end()) {
        suiteFiles_.push_back(std::move(path));
    }
}

PlistDictionary UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(filesMutex());
    PlistDictionary merged;
    // Own domain first: insert() keeps the first value of a key.
    if (const auto& own = cachedDomainFile(file_)) {
        merged.insert(own->begin(), own->end());
    }
    for (const auto& suite : suiteFiles_) {
        if (const auto& entries = cachedDomainFile(suite)) {
            merged.insert(entries->begin(), entries->end());
        }
    }
    return merged;
}

std::optional<PlistValue> UserDefaults::object(const std::string& key) const {
    std::lock_guard lock(filesMutex());
    const auto find = [&key](const std::optional<PlistDictionary>& entries) -> const PlistValue* {
        if (!entries) return nullptr;
        const auto it = entries->find(key);
        return it == entries->end() ? nullptr : &it->second;
    };
    const PlistValue* value = find(cachedDomainFile(file_));
    for (auto suite = suiteFiles_.begin(); value == nullptr && suite != suiteFiles_.end(); ++suite) {
        value = find(cachedDomainFile(*suite));
    }
    if (value == nullptr) {
        return std::nullopt;
    }
    return *value;
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
    const auto value = object(key);
    if (value && value->string()) {
        return *value->string();
    }
    return std::nullopt;
}

std::int64_t UserDefaults::integer(const std::string& key) const {
    const auto value = object(key);
    if (!value) return 0;
    if (auto* number = value->integer()) return *number;
    if (auto* number = value->real()) {
        return std::isfinite(*number) && std::fabs(*number) < 9.2e18 ? static_cast<std::int64_t>(*number) : 0;
    }
    if (auto* flag = value->boolean()) return *flag ? 1 : 0;
    if (auto* text = value->string()) return parseWhole<std::int64_t>(*text).value_or(0);
    return 0;
}

double UserDefaults::real(const std::string& key) const {
    const auto value = object(key);
    if (!value) return 0;
    if (auto* number = value->real()) return *number;
    if (auto* number = value->integer()) return static_cast<double>(*number);
    if (auto* flag = value->boolean()) return *flag ? 1 : 0;
    if (auto* text = value->string()) return parseWhole<double>(*text).value_or(0);
    return 0;
}

bool UserDefaults::boolean(const std::string& key) const {
    const auto value = object(key);
    if (!value) return false;
    if (auto* flag = value->boolean()) return *flag;
    if (auto* number = value->integer()) return *number != 0;
    if (auto* number = value->real()) return *number != 0;
    if (auto* text = value->string()) {
        if (strcasecmp(text->c_str(), "yes") == 0 || strcasecmp(text->c_str(), "true") == 0) return true;
        return parseWhole<double>(*text).value_or(0) != 0;
    }
    return false;
}

bool UserDefaults::set(const std::string& key, PlistValue value, std::string* error, std::stop_token stop) {
    return change(key, std::move(value), error, nullptr, std::move(stop));
}

bool UserDefaults::remove(const std::string& key, std::string* error) {
    return change(key, std::nullopt, error, nullptr);
}

bool UserDefaults::setWithoutWaiting(const std::string& key, PlistValue value, bool& lockBusy, std::string* error) {
    lockBusy = false;
    return change(key, std::move(value), error, &lockBusy);
}

bool UserDefaults::change(const std::string& key, std::optional<PlistValue> value, std::string* error,
                          bool* lockBusy, std::stop_token stop) {
    const auto refuse = [&](const std::string& why) {
        if (error != nullptr) *error = why;
        return false;
    };
    if (std::error_code folderError; !std::filesystem::create_directories(folder_, folderError) && folderError) {
        const bool readOnly = folderError == std::errc::permission_denied ||
                              folderError == std::errc::read_only_file_system ||
                              folderError == std::errc::operation_not_permitted;
        return refuse("cannot write '" + file_.string() + "': the folder '" + folder_.string() + "' is not there" +
                      (readOnly ? " and cannot be made: the folder it belongs in is not writable ("
                                : " and cannot be made (") +
                      folderError.message() + ")");
    }
    const std::filesystem::path lockPath = folder_ / ("." + domain_ + ".plist.lock");
    // Taken before the cache's mutex, so that no read of this process waits while another program holds the lock.
    const DomainFileLock otherWriters(lockPath, lockBusy != nullptr ? std::chrono::milliseconds(0) : lockWaitLimit(),
                                      std::move(stop));
    if (lockBusy != nullptr && otherWriters.busy()) {
        *lockBusy = true;
        return false;
    }
    if (const std::string why = otherWriters.whyNot(); !why.empty())
        return refuse("cannot write '" + file_.string() + "': " + why +
                      "; a write without the lock could undo another program's");
    std::lock_guard lock(filesMutex());
    std::string description;
    // Read afresh, not from the cache: under the lock this sees every other process's last write, which is kept.
    auto entries = loadDomainFile(file_, description);
    bool written = false;
    if (entries) {
        if (value) {
            entries->insert_or_assign(key, std::move(*value));
        } else {
            entries->erase(key);
        }
        PlistValue root(std::move(*entries));
        written = writePlistFile(file_, root, description);
        if (written) {
            domainCache()[file_] = CachedDomain{identityOf(file_), std::move(*root.dictionary())};
        }
    }
    if (!written && error != nullptr) {
        *error = description;
    }
    return written;
}

}  // namespace foundation
