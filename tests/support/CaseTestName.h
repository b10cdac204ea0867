#pragma once
// A test name made of a table case's own name (its `name` member): letters and digits kept, every other character
// an underscore, as the test framework allows in names.

#include <cctype>
#include <string>

#include <gtest/gtest.h>

namespace testsupport {

template <typename Case>
std::string caseTestName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char c : std::string(info.param.name)) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

}  // namespace testsupport
