// What every export of the library does with the file writer's file around its own writing: a stdio stream on the
// file, and the commit with its failure or warning logged.
//
// Thread contract: control thread.
#pragma once

#include "filewriter/file_writer.h"

#include <cstdio>

namespace korvel_export {

// A stream that writes through a copy of file's descriptor (the writer's own one keeps the lock until commit); null
// with errno set.
std::FILE* open_stream(filewriter::file& file);

// Gives the written file its name: 0, or -1 with "<what> failed: <the writer's line>" logged as an error. A warning
// the writer leaves (its folder not flushed) is logged as one.
int commit(filewriter::file& file, const char* what);

} // namespace korvel_export
