#pragma once
// A file, folder, bank or remembered choice the program could not use, and what it does instead: line names files by
// their whole path (standard error), shown as the window's alert says it (files by their names, which it has room
// for; folders by their whole path).

#include <filesystem>
#include <string>

struct InputProblem {
    std::string line;
    std::string shown;
};

// The problem of a text that names file by its whole path: shown names it by its name.
InputProblem problemNaming(const std::filesystem::path& file, const std::string& text);
