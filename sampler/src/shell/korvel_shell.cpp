#include "sampler/src/shell/korvel_shell.h"

#include "filewriter/printable.h"
#include "filewriter/regular_file.h"
#include "sampler/src/shell/korvel_cmd_loop.h"
#include "sampler/src/shell/korvel_cmd_place.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr int kMaxSourceDepth = 16;

// Files being sourced by the thread's shell right now; a file that sources itself stops here instead of
// exhausting the stack.
thread_local int sourceDepth = 0;

void runOnThread(void* shell) { korvel_shell_run(static_cast<korvel_shell_t*>(shell)); }

// The loop on input, named so in what is said of it: a line the reader refuses is said in the log.
int runLogged(korvel_cmd_handler_t* handler, int in, const std::string& input, korvel_ostream_t out) {
  std::string refusal;
  const int failed = korvel_cmd::runCommandLines(handler, in, input, out, refusal);
  if (!refusal.empty()) korvel_log(KORVEL_ERR, "%s", refusal.c_str());
  return failed;
}

std::string fileNamed(const char* filename) { return std::string("the file '") + filename + "'"; }

// Why filename does not open for source (error as open_regular left it in errno), as the end of a sentence naming it.
std::string whyNotOpened(const char* filename, int error) {
  struct stat info {};
  if ((error == EINVAL || error == EISDIR) && ::stat(filename, &info) == 0) {
    return std::string(", which is ") + filewriter::kind_of(info.st_mode) +
           ": commands are sourced from a regular file";
  }
  return std::string(", which cannot be opened: ") + std::strerror(error);
}

}  // namespace

extern "C" {

void korvel_shell_init(korvel_shell_t* shell, korvel_settings_t* settings, korvel_cmd_handler_t* handler,
                       korvel_istream_t in, korvel_ostream_t out) {
  shell->settings = settings;
  shell->handler = handler;
  shell->thread = nullptr;
  shell->in = in;
  shell->out = out;
}

korvel_shell_t* new_korvel_shell(korvel_settings_t* settings, korvel_cmd_handler_t* handler, korvel_istream_t in,
                                 korvel_ostream_t out, int thread) {
  auto* shell = new (std::nothrow) korvel_shell_t{};
  if (shell == nullptr) {
    korvel_log(KORVEL_PANIC, "Out of memory");
    return nullptr;
  }
  korvel_shell_init(shell, settings, handler, in, out);
  if (thread == 0) {
    korvel_shell_run(shell);
    return shell;
  }
  shell->thread = new_korvel_thread(runOnThread, shell, 0);
  if (shell->thread == nullptr) {
    delete_korvel_shell(shell);
    return nullptr;
  }
  return shell;
}

void delete_korvel_shell(korvel_shell_t* shell) {
  if (shell == nullptr) return;
  if (shell->thread != nullptr) {
    korvel_thread_join(shell->thread);
    delete_korvel_thread(shell->thread);
  }
  delete shell;
}

int korvel_shell_run(korvel_shell_t* shell) {
  return runLogged(shell->handler, shell->in,
                   shell->in == korvel_get_stdin() ? std::string("standard input")
                                                   : "the shell's input (descriptor " + std::to_string(shell->in) + ")",
                   shell->out);
}

int korvel_usershell(korvel_settings_t* settings, korvel_cmd_handler_t* handler) {
  korvel_shell_t shell;
  korvel_shell_init(&shell, settings, handler, korvel_get_stdin(), korvel_get_stdout());
  return korvel_shell_run(&shell);
}

int korvel_source(korvel_cmd_handler_t* handler, const char* filename) {
  const int file = filewriter::open_regular(filename);
  if (file < 0) {
    const std::string why = whyNotOpened(filename, errno);
    korvel_log(KORVEL_ERR, "%s", ("'" + std::string(filename) + "'" + why).c_str());
    return -1;
  }
  const int failed = runLogged(handler, file, fileNamed(filename), korvel_get_stdout());
  close(file);
  return failed;
}

int korvel_handle_source(void* data, int ac, char** av, korvel_ostream_t out) {
  if (ac < 1) {
    korvel_ostream_printf(out, "source: too few arguments.\n");
    return -1;
  }
  if (sourceDepth >= kMaxSourceDepth) {
    korvel_ostream_printf(out, "source: too deeply nested\n");
    return -1;
  }
  korvel_cmd::CommandPlace* place = korvel_cmd::currentPlace();
  const std::string where = place != nullptr ? place->named() : std::string();
  // What ends the file's commands ends every loop it is run from, said once by the outermost; run by itself, the
  // command says it as its answer.
  const auto refuse = [&](const std::string& refusal) {
    if (place != nullptr) {
      place->refuse(refusal);
    } else {
      korvel_ostream_printf(out, "source: %s\n", filewriter::printable(refusal).c_str());
    }
    return -1;
  };
  const int file = filewriter::open_regular(av[0]);
  if (file < 0) {
    const std::string why = whyNotOpened(av[0], errno);
    return refuse((where.empty() ? std::string() : where + " sources ") + "'" + av[0] + "'" + why);
  }
  std::string refusal;
  sourceDepth++;
  const int failed = korvel_cmd::runCommandLines(static_cast<korvel_cmd_handler_t*>(data), file, fileNamed(av[0]),
                                                 place != nullptr ? place->answers() : out, refusal);
  sourceDepth--;
  close(file);
  if (!refusal.empty()) return refuse(refusal);
  return failed != 0 ? -1 : 0;
}

}  // extern "C"
