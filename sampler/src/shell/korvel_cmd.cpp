/*
 * Builds the shell's command table and runs text lines through it. new_korvel_cmd_handler fills a
 * hashtable with copies of the built-in rows and "source", and deleteRow frees each copy when the
 * table drops or replaces it. A line goes to korvel_command or korvel_command2, which split it on
 * blanks into at most KORVEL_CMD_MAX_TOKENS tokens. korvel_cmd_handler_handle then looks up the
 * first token and calls that row's function with the rest. Rows in the table own their texts; the
 * row passed to register stays the caller's.
 */
#include "sampler/src/shell/korvel_cmd.h"

#include <cstring>
#include <new>
#include <string>

#include "filewriter/printable.h"
#include "sampler/src/shell/korvel_cmd_place.h"
#include "sampler/src/shell/korvel_cmd_help.h"
#include "sampler/src/shell/korvel_shell.h"
#include "sampler/src/sys/korvel_sys.h"

namespace {

// Line ends are delimiters too, so a line end left on the line never becomes part of a token.
constexpr const char* kDelimiters = " \t\n\r";

// Allocated with new[] to match the delete[] in deleteRow. Null gives null, and so does running
// out of memory; copyRow tells the two apart by looking at the source text.
char* copyText(const char* text) {
  if (text == nullptr) return nullptr;
  size_t size = std::strlen(text) + 1;
  char* copy = new (std::nothrow) char[size];
  if (copy != nullptr) std::memcpy(copy, text, size);
  return copy;
}

// The hashtable's destructor for a value: it frees a row made by copyRow along with its three
// texts. The type argument is ignored.
void deleteRow(void* value, int /*type*/) {
  auto* row = static_cast<korvel_cmd_t*>(value);
  delete[] row->name;
  delete[] row->topic;
  delete[] row->help;
  delete row;
}

// Name, topic and help are duplicated, while handler and data are shared. If any text fails to
// copy, what was made is freed and null is returned, so a half-copied row never reaches the table.
korvel_cmd_t* copyRow(const korvel_cmd_t* cmd) {
  auto* row = new (std::nothrow) korvel_cmd_t{};
  if (row == nullptr) return nullptr;
  row->name = copyText(cmd->name);
  row->topic = copyText(cmd->topic);
  row->help = copyText(cmd->help);
  row->handler = cmd->handler;
  row->data = cmd->data;
  if ((cmd->name && !row->name) || (cmd->topic && !row->topic) || (cmd->help && !row->help)) {
    deleteRow(row, 0);
    return nullptr;
  }
  return row;
}

// Kept outside korvel_commands because its data has to be the table itself, which
// new_korvel_cmd_handler sets on a copy.
const korvel_cmd_t kSource = {"source", "general", korvel_handle_source, nullptr,
                              "source filename            Load a file and parse every line as a command"};

}  // namespace

extern "C" {

korvel_cmd_handler_t* new_korvel_cmd_handler(void* synth) {
  korvel_cmd_handler_t* handler = new_korvel_hashtable(deleteRow);
  if (handler == nullptr) return nullptr;
  if (synth != nullptr) {
    // The loop stops at the row whose name is null. Registering copies the row, so the local row
    // with changed data may go out of scope.
    for (const korvel_cmd_t* cmd = korvel_commands; cmd->name != nullptr; cmd++) {
      korvel_cmd_t row = *cmd;
      // help lists the rows the table holds when it runs.
      row.data = cmd->handler == korvel_handle_help ? static_cast<void*>(handler) : synth;
      // On failure the whole table is freed, rows already registered included.
      if (korvel_cmd_handler_register(handler, &row) != 0) {
        delete_korvel_cmd_handler(handler);
        return nullptr;
      }
    }
  }
  // Registered even when there is no synthesizer, so a bare table still has "source".
  korvel_cmd_t source = kSource;
  source.data = handler;
  if (korvel_cmd_handler_register(handler, &source) != 0) {
    delete_korvel_cmd_handler(handler);
    return nullptr;
  }
  return handler;
}

void delete_korvel_cmd_handler(korvel_cmd_handler_t* handler) { delete_korvel_hashtable(handler); }

int korvel_cmd_handler_register(korvel_cmd_handler_t* handler, const korvel_cmd_t* cmd) {
  korvel_cmd_t* row = copyRow(cmd);
  // On failure the copy is freed here. A failed copy and a failed replace are both reported as
  // running out of memory.
  if (row == nullptr || korvel_hashtable_replace(handler, cmd->name, row, 0) != 0) {
    if (row != nullptr) deleteRow(row, 0);
    korvel_log(KORVEL_PANIC, "Out of memory");
    return -1;
  }
  return 0;
}

int korvel_cmd_handler_unregister(korvel_cmd_handler_t* handler, const char* name) {
  return korvel_hashtable_remove(handler, name);
}

int korvel_cmd_handler_handle(korvel_cmd_handler_t* handler, int ac, char** av, korvel_ostream_t out) {
  // An empty argument list gives -1 and prints nothing.
  if (ac < 1) return -1;
  void* value = nullptr;
  // A row whose handler is null falls through to the same hint as a name that has no row.
  if (korvel_hashtable_lookup(handler, av[0], &value, nullptr)) {
    auto* row = static_cast<korvel_cmd_t*>(value);
    // The function gets the arguments after the name: av[1] becomes its av[0].
    if (row->handler != nullptr) return row->handler(row->data, ac - 1, av + 1, out);
  }
  // The name comes from whatever was read as a command, so its foreign bytes are shown as the log shows them.
  const std::string place = korvel_cmd::placeOfCommand();
  korvel_ostream_printf(out, "%s%sunknown command: %s (try help)\n", place.c_str(), place.empty() ? "" : ": ",
                        filewriter::printable(av[0]).c_str());
  return -1;
}

int korvel_command(korvel_cmd_handler_t* handler, char* line, korvel_ostream_t out) {
  // The tokenizer is made on the line, though korvel_command2 sets it on the line again anyway.
  korvel_strtok_t* tokenizer = new_korvel_strtok(line, kDelimiters);
  if (tokenizer == nullptr) return -1;
  int result = korvel_command2(tokenizer, handler, line, out);
  delete_korvel_strtok(tokenizer);
  return result;
}

int korvel_command2(korvel_strtok_t* tokenizer, korvel_cmd_handler_t* handler, char* line, korvel_ostream_t out) {
  // Only the very first character makes a comment, and the line is left unchanged. "  # x" has "#"
  // as its first token, so it is looked up as a command.
  if (line[0] == '#') return 1;
  korvel_strtok_set(tokenizer, line, kDelimiters);
  char* av[KORVEL_CMD_MAX_TOKENS];
  int ac = 0;
  while (char* token = korvel_strtok_next_token(tokenizer)) {
    // The count is checked before a token is stored, so a line of exactly 100 tokens runs and the
    // 101st token is refused. av[0] holds the command's name by then.
    if (ac == KORVEL_CMD_MAX_TOKENS) {
      korvel_ostream_printf(out, "%s: too many arguments\n", av[0]);
      return -1;
    }
    av[ac++] = token;
  }
  // A line of blanks only gives 1, as a comment does.
  if (ac == 0) return 1;
  return korvel_cmd_handler_handle(handler, ac, av, out);
}

int korvel_handle_mstat(void* /*data*/, int /*ac*/, char** /*av*/, korvel_ostream_t out) {
  korvel_ostream_printf(out, "not yet implemented\n");
  return -1;
}

}  // extern "C"
