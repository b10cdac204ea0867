#include "shared/globals/FileWork.h"

#include <mutex>
#include <system_error>

namespace filework {

bool isQuick(const std::filesystem::path& file) {
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(file, error);
    return error || bytes <= kQuickBytes;
}

dispatch::GlobalQueue& worker() {
    // One thread: files in a row are never read at the same time, so a second one costs no second song in memory.
    static dispatch::GlobalQueue queue(1);
    return queue;
}

namespace {

// The source of the tokens handed out now; replaced by callOff() after it was asked to stop, unless the program ends.
struct Stops {
    std::mutex lock;
    std::stop_source source;
    bool ended = false;
};

Stops& stops() {
    static Stops shared;
    return shared;
}

}  // namespace

std::stop_token stopToken() {
    Stops& all = stops();
    const std::scoped_lock hold(all.lock);
    return all.source.get_token();
}

void callOff() {
    Stops& all = stops();
    const std::scoped_lock hold(all.lock);
    all.source.request_stop();
    if (!all.ended) all.source = std::stop_source();
}

void end() {
    {
        Stops& all = stops();
        const std::scoped_lock hold(all.lock);
        all.ended = true;
    }
    callOff();
    worker().finish();
}

}  // namespace filework
