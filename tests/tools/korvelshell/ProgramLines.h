#pragma once

#include <sstream>
#include <string>

namespace korvelshell_test {

// The lines of standard error that the program and the library's log write ("korvelshell: ...", "korvelsynth: ..."),
// each ending in a line feed, without the library's progress texts printed between them.
inline std::string programLines(const std::string& err)
{
    std::string kept;
    std::istringstream text(err);
    for (std::string line; std::getline(text, line);) {
        if (line.starts_with("korvelshell: ") || line.starts_with("korvelsynth: ")) {
            kept += line + "\n";
        }
    }
    return kept;
}

} // namespace korvelshell_test
