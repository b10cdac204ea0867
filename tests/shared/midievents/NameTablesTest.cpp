/*
 * Checks each MIDI name table against a golden text file with one entry per line, row by row and
 * in order. It also checks that the note names equal the key-name table. Tables are first copied
 * into string vectors so both sides compare as std::string.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "shared/midievents/MIDINameTables.h"
#include "shared/midievents/NoteNames.h"

#include "tests/support/BuildPaths.h"

namespace {

// Reads the golden file from the test-data folder, one entry per line. A file that cannot be
// opened records a failure and yields an empty list, which the caller's size check then rejects.
std::vector<std::string> goldenNames(const std::string& file) {
  std::ifstream in(std::string(buildpaths::testData()) + "/" + file);
  EXPECT_TRUE(in) << file;
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);) names.push_back(line);
  return names;
}

template <std::size_t N>
std::vector<std::string> asStrings(const std::array<std::string_view, N>& table) {
  return {table.begin(), table.end()};
}

TEST(NameTablesTest, EveryTableMatchesItsGoldenList) {
  struct Case {
    const char* file;
    std::vector<std::string> table;
  };
  const Case cases[] = {
      {"status_names.txt", asStrings(MIDIStatusNames)},   {"meta_names.txt", asStrings(MIDIMetaNames)},
      {"controller_names.txt", asStrings(MIDIControllerNames)}, {"key_names.txt", asStrings(MIDIKeyNames)},
      {"patch_names.txt", asStrings(MIDIPatchNames)},     {"drum_names.txt", asStrings(MIDIDrumNames)},
  };
  for (const Case& c : cases) {
    std::vector<std::string> golden = goldenNames(c.file);
    // Asserting the sizes first ends this test before the row loop could index past the shorter
    // list.
    ASSERT_EQ(c.table.size(), golden.size()) << c.file;
    for (std::size_t i = 0; i < golden.size(); ++i) EXPECT_EQ(c.table[i], golden[i]) << c.file << " row " << i;
  }
}

TEST(NameTablesTest, NoteNamesStartWithTheKeyNames) {
  EXPECT_EQ(NoteNames().values, asStrings(MIDIKeyNames));
}

}  // namespace
