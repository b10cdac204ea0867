/*
 * Reads sound-bank XML with expat and turns attribute text into the bank's numbers. parse_file and
 * parse_text each build a parser through make_parser, which puts a parse_run between expat and the
 * caller's start handler so that nesting depth is counted and capped. While parse_file runs, the
 * thread-local active_parser names its parser, so stop_pass can end the pass from inside a
 * handler. The attribute helpers each match one key against a fixed set and return false for any
 * other key, so a caller can try one group after another.
 */
#include "sampler/src/formats/korvel_xml_parse.h"

#include "filewriter/regular_file.h"
#include "filewriter/shown_output.h"
#include "sampler/src/sys/korvel_file_limits.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace korvel_xml {

namespace {

// A parse under way: the caller's handler and data, and how deep the element being read lies.
struct parse_run {
    XML_Parser parser = nullptr;
    void* data = nullptr;
    XML_StartElementHandler start = nullptr;
    // Elements open right now: nested_start raises it before the limit check and nested_end lowers
    // it.
    int depth = 0;
};

// The parser keeps every open element, so the nesting is held to what a bank needs, far below what a hostile file
// could stack up.
void XMLCALL nested_start(void* user, const XML_Char* element, const XML_Char** atts)
{
    auto* run = static_cast<parse_run*>(user);
    if (++run->depth > KORVEL_XML_DEPTH_LIMIT) {
        filewriter::print(stdout, "The sound bank nests its elements more than %d deep; the rest of it is not read.\n",
                          KORVEL_XML_DEPTH_LIMIT);
        XML_StopParser(run->parser, XML_FALSE);
        return;
    }
    // Only elements within the limit reach the caller's handler, which gets the caller's data as
    // its user pointer, not the run.
    run->start(run->data, element, atts);
}

void XMLCALL nested_end(void* user, const XML_Char*)
{
    // The caller registers no end handler, so closing an element only lowers the depth.
    static_cast<parse_run*>(user)->depth--;
}

// The parser of the file pass running on this thread, so that a handler can end the pass.
thread_local XML_Parser active_parser = nullptr;

// The run's address becomes the parser's user data, so run must outlive the parser; both parse
// functions keep it on their stack until XML_ParserFree.
XML_Parser make_parser(parse_run& run, void* data, XML_StartElementHandler start)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (parser != nullptr) {
        run = {parser, data, start, 0};
        XML_SetUserData(parser, &run);
        XML_SetElementHandler(parser, nested_start, nested_end);
    }
    return parser;
}

// format takes the line number as an int first, then the parser's message text.
void print_error(XML_Parser parser, const char* format)
{
    filewriter::print(stdout, format, static_cast<int>(XML_GetCurrentLineNumber(parser)),
                      XML_ErrorString(XML_GetErrorCode(parser)));
}

} // namespace

// strtoll stops at the first non-digit, so "12ab" gives 12; "99999999999" parses to a long long
// above INT_MAX and is returned as INT_MAX.
int to_int(const char* text)
{
    if (text == nullptr) {
        return 0;
    }
    errno = 0;
    const long long v = std::strtoll(text, nullptr, 10);
    if (v > INT_MAX) {
        return INT_MAX;
    }
    if (v < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(v);
}

unsigned int to_uint(const char* text)
{
    // A null text gives 0; anything above UINT_MAX gives UINT_MAX.
    const long long v = text != nullptr ? std::strtoll(text, nullptr, 10) : 0;
    return v > static_cast<long long>(UINT_MAX) ? UINT_MAX : static_cast<unsigned int>(std::max<long long>(v, INT_MIN));
}

double to_double(const char* text)
{
    return text != nullptr ? std::strtod(text, nullptr) : 0.0;
}

// Any other key returns false, leaving the preset untouched so the caller can try another
// attribute group.
bool preset_kind::number_attribute(korvel_defpreset_t* preset, const char* key, const char* value)
{
    if (is(key, "bank")) {
        preset->bank = to_uint(value);
    } else if (is(key, "number")) {
        preset->num = to_uint(value);
    } else {
        return false;
    }
    return true;
}

bool instrument_kind::number_attribute(korvel_inst_t* inst, const char* key, const char* value)
{
    if (is(key, "alternate")) {
        // Out-of-range values are pulled to the nearest end: shift "-20" becomes -12, alternate
        // "15" becomes 12.
        inst->alternate = std::clamp(to_int(value), 0, 12);
    } else if (is(key, "shift")) {
        inst->shift = std::clamp(to_int(value), -12, 12);
    } else {
        return false;
    }
    return true;
}

bool modulator_attribute(korvel_mod_t* mod, const char* key, const char* value)
{
    if (is(key, "src1")) {
        // Conversion to unsigned char keeps the value modulo 256, so 300 is stored as 44.
        mod->src1 = static_cast<unsigned char>(to_int(value));
    } else if (is(key, "src2")) {
        mod->src2 = static_cast<unsigned char>(to_int(value));
    } else if (is(key, "dest")) {
        mod->dest = static_cast<unsigned char>(to_int(value));
    } else if (is(key, "flags1")) {
        mod->flags1 = static_cast<unsigned char>(to_int(value));
    } else if (is(key, "flags2")) {
        mod->flags2 = static_cast<unsigned char>(to_int(value));
    } else if (is(key, "amount")) {
        mod->amount = to_double(value);
    } else {
        return false;
    }
    return true;
}

bool sample_number_attribute(korvel_sample_t* sample, const char* key, const char* value)
{
    if (is(key, "type")) {
        sample->type = to_int(value);
    } else if (is(key, "rate")) {
        sample->rate = to_uint(value);
    } else if (is(key, "pitch")) {
        sample->pitch = to_int(value);
    } else if (is(key, "adjust")) {
        sample->adjust = to_int(value);
    } else if (is(key, "pstart")) {
        sample->pstart = to_uint(value);
    } else if (is(key, "lstart")) {
        sample->lstart = to_uint(value);
    } else if (is(key, "lend")) {
        sample->lend = to_uint(value);
    } else {
        return false;
    }
    return true;
}

// Splits at each '/' and refuses only a component that is exactly "..": "a/../b" fails at its
// second part, while "a/..b" and "./b" pass.
bool safe_subpath(const char* subpath)
{
    if (subpath == nullptr) {
        return false;
    }
    const char* part = subpath;
    while (true) {
        const char* slash = std::strchr(part, '/');
        const size_t n = slash != nullptr ? static_cast<size_t>(slash - part) : std::strlen(part);
        if (n == 2 && part[0] == '.' && part[1] == '.') {
            return false;
        }
        if (slash == nullptr) {
            return true;
        }
        part = slash + 1;
    }
}

// Does nothing outside parse_file, and parse_text never sets active_parser, so it cannot end a
// text parse.
void stop_pass()
{
    if (active_parser != nullptr) {
        XML_StopParser(active_parser, XML_FALSE);
    }
}

int parse_file(const char* path, void* data, XML_StartElementHandler start, const char* missing, const char* empty)
{
    parse_run run;
    XML_Parser parser = make_parser(run, data, start);
    if (parser == nullptr) {
        return 0;
    }
    FILE* file = path != nullptr ? filewriter::fopen_regular(path) : nullptr;
    struct stat info {};
    // A file whose stat fails or whose size is over the limit is closed and refused before any
    // byte reaches the parser.
    if (file != nullptr && (::fstat(fileno(file), &info) != 0 || info.st_size > KORVEL_XML_FILE_LIMIT)) {
        std::fclose(file);
        filewriter::print(stdout, "File '%s' is larger than %ld bytes.\n", path, KORVEL_XML_FILE_LIMIT);
        XML_ParserFree(parser);
        return 0;
    }
    if (file == nullptr) {
        filewriter::print(stdout, missing, path != nullptr ? path : "");
        XML_ParserFree(parser);
        return 0;
    }
    // Set only once the file is open and accepted, so stop_pass can only reach a parser that is
    // reading.
    active_parser = parser;
    int parsed = 0;
    char block[1024];
    while (true) {
        const size_t n = std::fread(block, 1, sizeof block, file);
        if (n == 0) {
            // Zero bytes read before any block was accepted means an empty file or a failed read;
            // either case prints the caller's empty message.
            if (std::ferror(file) || parsed == 0) {
                filewriter::print(stdout, "%s", empty);
            } else if (XML_Parse(parser, block, 0, 1) == XML_STATUS_ERROR) {
                print_error(parser, "FEHLER: XML Parser %d:\n%s\n");
            }
            break;
        }
        // Blocks are passed as non-final so expat keeps its state across the 1024-byte boundaries.
        if (XML_Parse(parser, block, static_cast<int>(n), 0) == XML_STATUS_ERROR) {
            // A handler that ended the pass has said why.
            if (XML_GetErrorCode(parser) != XML_ERROR_ABORTED) {
                print_error(parser, "FEHLER: XML Parser %d:\n%s\n");
            }
            break;
        }
        // Counts only blocks the parser accepted; a failing block is left out of the result.
        parsed += static_cast<int>(n);
    }
    // Cleared before closing so a stop_pass after the pass finds no parser.
    active_parser = nullptr;
    std::fclose(file);
    XML_ParserFree(parser);
    return parsed;
}

int parse_text(const char* text, void* data, XML_StartElementHandler start, const char* error_format)
{
    if (text == nullptr) {
        return 0;
    }
    parse_run run;
    XML_Parser parser = make_parser(run, data, start);
    if (parser == nullptr) {
        return 0;
    }
    const size_t length = std::strlen(text);
    int result = static_cast<int>(length);
    // The length is tested first, so the cast to int never runs on a value larger than INT_MAX.
    if (length > INT_MAX || XML_Parse(parser, text, static_cast<int>(length), 1) == XML_STATUS_ERROR) {
        print_error(parser, error_format);
        result = 0;
    }
    XML_ParserFree(parser);
    return result;
}

// A null bank is reported but still returned, so callers must check for null themselves.
korvel_defsfont_t* bank_of(void* data)
{
    auto* sfont = static_cast<korvel_defsfont_t*>(data);
    if (sfont == nullptr) {
        filewriter::print(stdout, "FEHLER: Soundfont darf nicht NULL sein.");
    }
    return sfont;
}

// With max 3 and text "piano" this copies "pia" and writes the terminator at buf[3], so buf needs
// four bytes.
void copy_name(char* buf, const char* text, size_t max)
{
    const size_t n = std::min(std::strlen(text), max);
    std::memcpy(buf, text, n);
    buf[n] = '\0';
}

} // namespace korvel_xml
