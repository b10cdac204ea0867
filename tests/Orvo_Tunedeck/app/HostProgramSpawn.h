#pragma once
// Starting the host program (buildpaths::hostProgram()) from a test, in a folder of its own: its working folder and
// documents there, the given variables ahead of the test's own environment.

#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/BuildPaths.h"

// The child's pid, or -1 when it could not be started. actions set up its standard streams; the working folder is
// added to them here.
inline pid_t spawnHostProgram(const std::filesystem::path& folder, std::vector<std::string> arguments,
                              std::vector<std::string> environment, posix_spawn_file_actions_t& actions) {
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    environment.insert(environment.begin(), "TUNEDECK_DOCUMENTS=" + (folder / "Documents").string());
    for (char** variable = environ; *variable != nullptr; ++variable) environment.emplace_back(*variable);
    arguments.insert(arguments.begin(), buildpaths::hostProgram());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, buildpaths::hostProgram(), &actions, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}
