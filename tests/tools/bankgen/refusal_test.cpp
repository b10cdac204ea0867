// bankgen's refusal names the folder it could not make as the printable rule shows it, whatever the name holds.
#include "tests/support/BuildPaths.h"
#include "tests/support/ForeignNames.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

TEST(BankgenProgram, ARefusalShowsTheFolderAsPrintable)
{
    // A folder below a device cannot be made; its path holds one folder named with each kind of character.
    std::string given = "/dev/null";
    std::string shown = given;
    for (const testsupport::ForeignName& name : testsupport::kForeignNames) {
        given += "/" + name.given;
        shown += "/" + name.shown;
    }
    const std::string command = std::string(buildpaths::bankgenProgram()) + " '" + given + "' 2>&1 >/dev/null";
    std::FILE* run = ::popen(command.c_str(), "r");
    ASSERT_NE(run, nullptr);
    std::string said;
    char buffer[512];
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, run)) > 0;) {
        said.append(buffer, count);
    }
    const int status = ::pclose(run);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(said, "bankgen: cannot create " + shown + ": Not a directory\n");
}

} // namespace
