#pragma once

// Where the build tree keeps what a program run from it needs. The build writes these strings into one unit of its
// own (tunedeck_build_paths), so that no other unit carries the tree's absolute path.
namespace foundation::buildtree {

const char* root();
const char* resources();
const char* modules();

}  // namespace foundation::buildtree
