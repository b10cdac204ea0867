/*
 * Finds the program's folders from the environment and from where the program lies. Environment
 * variables pass through absolutePathFromEnvironment, which accepts only a non-empty absolute
 * path, and the XDG folders fall back to paths under HOME. The build tree is found once by walking
 * up from the kernel's name for the running program to a folder that holds the marker file, and
 * root() keeps the result. Product folders come from locateProductFolder over the list
 * productFolderCandidates makes, and resourcesSearchText walks that same list to explain where it
 * looked.
 */
#include "platform/foundation/Folders.h"

#include "platform/foundation/BuildTreeFolders.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace foundation {
namespace {

// An environment variable holding an absolute path; relative ones are ignored, as the XDG rules ask.
std::optional<std::filesystem::path> absolutePathFromEnvironment(const char* name) {
    // Unset and empty values are treated alike: no path.
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    // Normalizing turns "/a/./b/../c" into "/a/c"; a trailing separator survives it.
    std::filesystem::path path = std::filesystem::path(value).lexically_normal();
    // A relative value such as "data" is ignored.
    if (!path.is_absolute()) {
        return std::nullopt;
    }
    // "/a/b/" names the folder "/a/b"; log lines show it without the separator.
    if (!path.has_filename() && path.has_relative_path()) {
        // "/a/b/" has an empty file name, so its parent "/a/b" is kept; "/" has no relative part
        // and stays as it is.
        path = path.parent_path();
    }
    return path;
}

// The variable wins; otherwise HOME with the default, e.g. HOME=/home/u and "local/share" under it
// gives /home/u/.local/share.
std::optional<std::filesystem::path> xdgFolder(const char* variable, const char* homeRelativeDefault) {
    if (auto folder = absolutePathFromEnvironment(variable)) {
        return folder;
    }
    if (auto home = absolutePathFromEnvironment("HOME")) {
        return *home / homeRelativeDefault;
    }
    return std::nullopt;
}

// The running program's file; empty when the kernel does not say.
std::filesystem::path programFile() {
    std::error_code error;
    // The error_code form does not throw; a failure yields an empty path.
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

}  // namespace

namespace buildtree {

const char* markerFile() { return TUNEDECK_BUILD_TREE_MARKER; }

std::optional<std::filesystem::path> locateRoot(const std::filesystem::path& programFile) {
    std::error_code error;
    // From /x/build/bin/prog it checks /x/build/bin, then /x/build, then /x, then /; a relative
    // path ends when its parent becomes empty.
    for (std::filesystem::path folder = programFile.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        if (std::filesystem::is_regular_file(folder / markerFile(), error)) return folder;
        // At the root a folder is its own parent, so without this the walk would never end.
        if (folder == folder.parent_path()) break;
    }
    return std::nullopt;
}

// The search runs on the first call only; the function-local static is initialized once even with
// threads, and a nullopt result is kept as well.
const std::optional<std::filesystem::path>& root() {
    // The kernel names the program by its real path, so a program run through a symbolic link finds its own tree.
    static const std::optional<std::filesystem::path> found = locateRoot(programFile());
    return found;
}

std::string path(const char* relative) {
    // An empty string when the program lies in no build tree.
    if (!root()) return {};
    // With root /x/build, "a/../res" becomes "/x/build/res".
    return (*root() / relative).lexically_normal().string();
}

}  // namespace buildtree

std::filesystem::path productFolder(const std::filesystem::path& installedRelative,
                                    const std::filesystem::path& builtFolder) {
    // No build tree gives an empty path, which productFolderCandidates takes as a program outside
    // any tree.
    return locateProductFolder(programFile(), installedRelative, buildtree::root().value_or(std::filesystem::path()),
                               builtFolder);
}

std::vector<std::filesystem::path> productFolderCandidates(const std::filesystem::path& programFile,
                                                           const std::filesystem::path& installedRelative,
                                                           const std::filesystem::path& buildTree,
                                                           const std::filesystem::path& builtFolder) {
    // The installed place always comes first: /opt/t/bin/prog with "../share/r" gives
    // /opt/t/share/r.
    std::vector<std::filesystem::path> candidates{(programFile.parent_path() / installedRelative).lexically_normal()};
    if (buildTree.empty()) return candidates;
    const std::filesystem::path inTree = programFile.lexically_relative(buildTree);
    // Inside the tree: /x/build/bin/prog against /x/build gives "bin/prog"; outside, /opt/bin/prog
    // gives a path starting with "..", and mixing absolute and relative paths gives an empty one;
    // both of those add nothing.
    if (!inTree.empty() && *inTree.begin() != "..") candidates.push_back(builtFolder);
    return candidates;
}

std::filesystem::path locateProductFolder(const std::filesystem::path& programFile,
                                          const std::filesystem::path& installedRelative,
                                          const std::filesystem::path& buildTree,
                                          const std::filesystem::path& builtFolder) {
    const std::vector<std::filesystem::path> candidates =
        productFolderCandidates(programFile, installedRelative, buildTree, builtFolder);
    std::error_code error;
    // Lookup errors count as not a folder.
    for (const std::filesystem::path& folder : candidates)
        if (std::filesystem::is_directory(folder, error)) return folder;
    // When no candidate is a folder, the last one is returned, which is builtFolder whenever the
    // program lies inside the tree.
    return candidates.back();
}

std::optional<std::filesystem::path> resourcesFolder() {
    const std::filesystem::path folder = absolutePathFromEnvironment(kResourcesVariable)
                                             .value_or(productFolder(TUNEDECK_INSTALLED_RESOURCES_DIR,
                                                                           buildtree::resources()));
    std::error_code error;
    // An absolute $TUNEDECK_RESOURCES is taken without falling back, so one naming no folder gives
    // nullopt.
    if (!std::filesystem::is_directory(folder, error)) {
        return std::nullopt;
    }
    return folder;
}

std::string resourcesSearchText() {
    std::vector<std::filesystem::path> looked;
    std::string passedOver;
    // When the variable is absolute it is the only place listed, as resourcesFolder uses nothing
    // else.
    if (const auto given = absolutePathFromEnvironment(kResourcesVariable)) {
        looked.push_back(*given);
    } else {
        looked = productFolderCandidates(programFile(), TUNEDECK_INSTALLED_RESOURCES_DIR,
                                         buildtree::root().value_or(std::filesystem::path()), buildtree::resources());
        // A set but relative value gets a note saying it was passed over; an empty one is ignored
        // silently.
        if (const char* value = std::getenv(kResourcesVariable); value != nullptr && *value != '\0')
            passedOver = std::string(kResourcesVariable) + " '" + value + "' is passed over, being no absolute path; ";
    }
    std::string text = passedOver + "looked for the resources folder in ";
    for (size_t i = 0; i < looked.size(); ++i) {
        std::error_code error;
        // A folder gets no note, something else at that path " (not a folder)", and nothing there
        // " (no such folder)".
        const std::string why = std::filesystem::is_directory(looked[i], error) ? ""
                                : std::filesystem::exists(looked[i], error)     ? " (not a folder)"
                                                                                 : " (no such folder)";
        // Joins as "'/a', '/b' (no such folder)".
        text += (i == 0 ? "'" : ", '") + looked[i].string() + "'" + why;
    }
    return text + "; set " + kResourcesVariable + " to the absolute path of the folder that holds default.mid and the "
                  "sound banks";
}

std::filesystem::path audioModulesFolder() {
    return productFolder(TUNEDECK_INSTALLED_MODULES_DIR, buildtree::modules());
}

std::optional<std::filesystem::path> documentsFolder(std::string_view deliverable) {
    // This path is used as it stands for every deliverable, with nothing appended.
    if (auto folder = absolutePathFromEnvironment("TUNEDECK_DOCUMENTS")) {
        return folder;
    }
    if (auto data = xdgFolder("XDG_DATA_HOME", ".local/share")) {
        // For deliverable <d> and HOME=/home/u with no XDG_DATA_HOME:
        // /home/u/.local/share/<d>/Documents.
        return *data / std::string(deliverable) / "Documents";
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> defaultsFolder() {
    // Unlike documentsFolder, no variable of its own overrides it.
    if (auto config = xdgFolder("XDG_CONFIG_HOME", ".config")) {
        return *config / "OrvoTunedeck";
    }
    return std::nullopt;
}

}  // namespace foundation
