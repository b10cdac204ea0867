// Lookups of a store whose file has not changed since it was read, counted by allocations: reading a file allocates
// for every value in it, a lookup of a number in what was read allocates nothing.
#include <gtest/gtest.h>

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/platform/foundation/RepeatedObjectPlist.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TestFolder.h"

namespace {

using namespace foundation;

TEST(UserDefaultsLookups, AFileIsReadOncePerChangeNotAtEveryLookup) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
        std::int64_t row;  // what a lookup of "row" gives
    } cases[] = {
        {"one object shared 2000 times", testsupport::repeatedDataPlist(1'000, 2'000), 3},
        {"80 KB repeating one object past what may be read", testsupport::repeatedDataPlist(40'000, 40'000), 0},
    };
    for (const auto& c : cases) {
        testsupport::TestFolder folder;
        std::string error;
        ASSERT_TRUE(writeFileAtomically(folder.path() / "domain.plist", c.file, error)) << error;
        const UserDefaults store("domain", folder.path());
        ASSERT_EQ(store.integer("row"), c.row) << c.name;

        const std::uint64_t before = testsupport::allocationsOnThisThread();
        int wrong = 0;
        for (int lookup = 0; lookup < 100; ++lookup) wrong += store.integer("row") == c.row ? 0 : 1;
        EXPECT_EQ(testsupport::allocationsOnThisThread() - before, 0u) << c.name;
        EXPECT_EQ(wrong, 0) << c.name;

        ASSERT_TRUE(writePlistFile(store.filePath(), PlistDictionary{{"row", 4}}, error)) << error;
        EXPECT_EQ(store.integer("row"), 4) << c.name;
    }
}

}  // namespace
