/*
 * Sets up and starts the real window program for the tests, then reads back what it said.
 * selectionResources builds the resources folder that start hands to the program through its
 * environment. start sends standard input and output to /dev/null and standard error to run /
 * "stderr.txt", which log reads back. describe puts a wait status into words.
 */
#include "tests/Orvo_Tunedeck/app/WindowProgramRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/Orvo_Tunedeck/app/HostProgramSpawn.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FailingSoundOutput.h"
#include "tests/support/TestFolder.h"

namespace windowprogram {

namespace fs = std::filesystem;

fs::path selectionResources(const fs::path& folder, const std::vector<std::pair<std::string, std::string>>& songs) {
    const fs::path resources = folder / "resources";
    fs::create_directories(resources);
    for (const fs::directory_entry& entry : fs::directory_iterator(buildpaths::resources())) {
        // MIDI is left out so that the selection made below is a real folder holding only the
        // test's songs. create_symlink throws on an existing name, so each folder can be used
        // once.
        if (entry.path().filename() != "MIDI") fs::create_symlink(entry.path(), resources / entry.path().filename());
    }
    fs::create_directories(resources / "MIDI" / "Selection");
    for (const auto& [name, bytes] : songs) testsupport::writeFile(resources / "MIDI" / "Selection" / name, bytes);
    return resources;
}

pid_t start(const fs::path& run, const fs::path& resources, const std::vector<std::string>& files,
            const std::vector<std::string>& environment) {
    fs::create_directories(run);
    const fs::path log = run / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // O_TRUNC empties the log on each start, so log shows only this run's output.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> arguments{"-v", "--device", testsupport::alsaFileDevice("/dev/null")};
    arguments.insert(arguments.end(), files.begin(), files.end());
    std::vector<std::string> variables{"TUNEDECK_RESOURCES=" + resources.string()};
    variables.insert(variables.end(), environment.begin(), environment.end());
    const pid_t pid = spawnHostProgram(run, arguments, variables, actions);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::string log(const fs::path& run) { return testsupport::readFile(run / "stderr.txt"); }

std::string describe(int status) {
    // For example, a clean exit reads "exit status 0", and a SIGKILL reads "killed by signal 9".
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "wait status " + std::to_string(status);
}

}  // namespace windowprogram
