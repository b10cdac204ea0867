#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Where the build tree keeps what a program run from it needs. The build tree is found at run time, from the running
// program's file, as the nearest folder above it holding the marker file CMake writes into the tree's root; the paths
// inside it are written relative to that root (tunedeck_build_paths), so that no unit carries the tree's absolute path
// and a clone in another folder compiles every unit from the compiler cache.
namespace foundation::buildtree {

// The name of the marker file in a build tree's root.
const char* markerFile();

// The root of the build tree that holds programFile: the nearest folder above it with the marker file. nullopt when
// no folder above it has one (an installed program). Paths are taken as they are given, symbolic links unresolved.
std::optional<std::filesystem::path> locateRoot(const std::filesystem::path& programFile);

// The root of the running program's build tree (locateRoot of its real file, found once). nullopt for a program
// outside any build tree; a module loaded into another program answers for that program. Any thread except the
// render thread.
const std::optional<std::filesystem::path>& root();

// relative (a path relative to the build tree's root) joined onto root(), lexically normal; empty for a program
// outside any build tree. Any thread except the render thread.
std::string path(const char* relative);

// Written by the build (tunedeck_build_paths); each returns path() of its folder, empty outside a build tree.
const char* resources();
const char* modules();

}  // namespace foundation::buildtree
