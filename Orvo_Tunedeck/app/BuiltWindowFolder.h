#pragma once

// The build tree's folder of the window module, written by the build into a unit of its own (tunedeck_build_paths)
// relative to the tree's root; empty for a program outside any build tree.
namespace buildtree {

const char* windowFolder();

}  // namespace buildtree
