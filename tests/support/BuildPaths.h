#pragma once

// Paths of the build tree that tests reach: each test program's CMakeLists defines the ones it uses with
// tunedeck_build_paths(<program> buildpaths NAME value ...), in a unit of its own, so that no other unit carries the
// tree's absolute path and a clone in another folder compiles from the compiler cache.
namespace buildpaths {

extern const char audioModules[];        // the folder the instrument module is built into
extern const char resources[];           // the generated banks, songs and pictures
extern const char hostProgram[];         // Orvo-Tunedeck2
extern const char korvelshellProgram[];  // korvelshell
extern const char productBank[];         // the generated bank the product plays (soundfont6.sf2)
extern const char testData[];            // the test program's own data folder in the source tree

}  // namespace buildpaths
