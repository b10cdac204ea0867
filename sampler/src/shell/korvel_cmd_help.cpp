/*
 * Implements "help", which prints the help texts of the rows a command table holds at the moment
 * it runs, and "quit". tableRows gathers those rows in two parts. The built-in names come first,
 * in korvel_commands order, each looked up in the table so that a replaced row shows its new text
 * and a removed one is left out. Every other row follows, sorted by name. korvel_handle_help then
 * filters these rows by topic or lists the distinct topics.
 */
#include "sampler/src/shell/korvel_cmd_help.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "sampler/src/shell/korvel_cmd.h"

namespace {

using Rows = std::vector<const korvel_cmd_t*>;

// A linear scan by name. addOther uses it so that built-in rows are not listed twice.
bool isBuiltIn(const char* name) {
  for (const korvel_cmd_t* row = korvel_commands; row->name != nullptr; row++) {
    if (std::strcmp(row->name, name) == 0) return true;
  }
  return false;
}

// Callback for korvel_hashtable_foreach; rows is the vector given as its last argument.
void addOther(const char* name, void* value, int /*type*/, void* rows) {
  if (!isBuiltIn(name)) static_cast<Rows*>(rows)->push_back(static_cast<const korvel_cmd_t*>(value));
}

// The rows the table holds: the built-in ones in the order of korvel_commands, as the table holds them now (a
// program may have replaced one), then the others (source, a program's own) by name.
Rows tableRows(korvel_cmd_handler_t* table) {
  Rows rows;
  for (const korvel_cmd_t* row = korvel_commands; row->name != nullptr; row++) {
    void* value = nullptr;
    if (korvel_hashtable_lookup(table, row->name, &value, nullptr)) {
      rows.push_back(static_cast<const korvel_cmd_t*>(value));
    }
  }
  Rows others;
  korvel_hashtable_foreach(table, addOther, &others);
  // Sorting makes the listing independent of the order in which the table is walked.
  std::sort(others.begin(), others.end(),
            [](const korvel_cmd_t* a, const korvel_cmd_t* b) { return std::strcmp(a->name, b->name) < 0; });
  rows.insert(rows.end(), others.begin(), others.end());
  return rows;
}

}  // namespace

extern "C" {

int korvel_handle_help(void* data, int ac, char** av, korvel_ostream_t out) {
  // data has to be the command table, which is what new_korvel_cmd_handler gives the help row.
  const Rows rows = tableRows(static_cast<korvel_cmd_handler_t*>(data));
  // Only the first argument is used; any others are ignored.
  const char* topic = ac > 0 ? av[0] : "general";
  korvel_ostream_printf(out, "\n");
  if (std::strcmp(topic, "help") == 0) {
    korvel_ostream_printf(out, "*** Help topics:***\nhelp help (prints this list)\nhelp all (prints all topics)\n");
    for (auto row = rows.begin(); row != rows.end(); ++row) {
      const auto sameTopic = [&](const korvel_cmd_t* earlier) {
        return std::strcmp(earlier->topic, (*row)->topic) == 0;
      };
      // A topic is printed only at its first row, found by searching the rows before it, so topics
      // keep the order they first appear in. Topics general, general, midi print "help general"
      // and then "help midi".
      if (std::none_of(rows.begin(), row, sameTopic)) korvel_ostream_printf(out, "help %s\n", (*row)->topic);
    }
    return 0;
  }
  const bool all = std::strcmp(topic, "all") == 0;
  bool found = false;
  for (const korvel_cmd_t* row : rows) {
    // "all" matches every row. A topic that matches no row, or "all" on an empty table, prints the
    // hint.
    if (all || std::strcmp(row->topic, topic) == 0) {
      korvel_ostream_printf(out, "%s\n", row->help);
      found = true;
    }
  }
  if (!found) korvel_ostream_printf(out, "Unknown help topic. Try 'help help'.\n");
  return 0;
}

// Data and arguments are unused; -2 is what makes runCommandLines stop.
int korvel_handle_quit(void* /*data*/, int /*ac*/, char** /*av*/, korvel_ostream_t out) {
  korvel_ostream_printf(out, "cheers!\n");
  return KORVEL_CMD_QUIT;
}

}  // extern "C"
