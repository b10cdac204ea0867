#pragma once

// Paths of the build tree that tests reach: each test program's CMakeLists defines the ones it uses with
// tunedeck_build_paths(<program> buildpaths NAME value ...). The unit holds them relative to the build tree's root,
// which the test program finds above its own file, so that no unit carries the tree's absolute path and a clone in
// another folder compiles from the compiler cache.
namespace buildpaths {

const char* audioModules();        // the folder the instrument module is built into
const char* resources();           // the generated banks, songs and pictures
const char* hostProgram();         // Orvo-Tunedeck2
const char* korvelshellProgram();  // korvelshell
const char* bankgenProgram();      // bankgen
const char* productBank();         // the generated bank the product plays (soundfont6.sf2)
const char* testData();            // the test program's own data folder in the source tree
const char* testModules();         // the loadable modules the registry tests find
const char* copyRacer();           // the program that races others bringing one song into the documents

}  // namespace buildpaths
