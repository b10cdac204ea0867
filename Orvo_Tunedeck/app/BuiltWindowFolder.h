#pragma once

// The build tree's folder of the window module, written by the build into a unit of its own (tunedeck_build_paths).
namespace buildtree {

const char* windowFolder();

}  // namespace buildtree
