#pragma once

// Where the build tree keeps what a program run from it needs. The build writes these strings into one unit of its
// own (tunedeck_build_paths), so that no other unit carries the tree's absolute path.
namespace foundation::buildtree {

extern const char root[];
extern const char resources[];
extern const char modules[];

}  // namespace foundation::buildtree
