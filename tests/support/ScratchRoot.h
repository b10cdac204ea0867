#pragma once
// Where tests keep the files they make. Header only, so that any test program may use it without linking the shared
// helpers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

// The folder the tests keep their files under, made when missing: the run's TUNEDECK_TEST_TMP (ctest names one in
// the build tree), else tunedeck-tests in the system's temporary folder.
inline std::filesystem::path scratchRoot() {
    const char* named = std::getenv("TUNEDECK_TEST_TMP");
    const std::filesystem::path root = named != nullptr && *named != '\0'
                                           ? std::filesystem::path(named)
                                           : std::filesystem::temp_directory_path() / "tunedeck-tests";
    std::error_code ignored;
    std::filesystem::create_directories(root, ignored);
    return root;
}

// "Suite.Test" of the running test; otherwise when no test runs.
inline std::string runningTestName(const std::string& otherwise = "test") {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : otherwise;
}

}  // namespace testsupport
