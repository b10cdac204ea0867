/*
 * Opens a URL with xdg-open, started through /bin/sh so that xdg-open runs in the background. The
 * result tells only whether xdg-open is on PATH and the shell exited with status 0, not whether a
 * browser showed the page.
 */
#include "platform/ui/SystemBrowser.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/foundation/ProgramSignals.h"

extern char** environ;

namespace ui {

namespace {

// Looks through PATH as a shell would: an empty entry stands for the current directory, and the
// program must be executable there.
bool onPath(std::string_view program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string_view rest = path;
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        const std::filesystem::path candidate = std::filesystem::path(folder.empty() ? "." : folder) / program;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return false;
}

}  // namespace

bool openInSystemBrowser(const std::string& url) {
    if (!onPath("xdg-open")) return false;
    // The shell starts xdg-open in the background and ends, so there is nothing left to wait for.
    const char* argv[] = {"sh", "-c", "xdg-open \"$1\" >/dev/null 2>&1 &", "sh", url.c_str(), nullptr};
    pid_t shell = 0;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The browser is not to share the program's way with signals.
    foundation::restoreStartSignals(attributes);
    // The URL goes in as the shell's $1 ("sh" fills $0), so it is quoted and never parsed as shell
    // syntax.
    const int spawned = posix_spawn(&shell, "/bin/sh", nullptr, &attributes, const_cast<char* const*>(argv), environ);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return false;
    int status = 0;
    // A wait cut short by a signal is retried; any other failure gives up.
    while (::waitpid(shell, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    // A shell ended by a signal or with a non-zero status counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace ui
