#!/usr/bin/env python3
"""Fails when product code writes on standard output or standard error other than through filewriter/shown_output.

Every line the programs write must pass the one writer that shows names by the printable rule; a printf, a stream
insertion into std::cout or std::cerr, an fputs or fwrite on stdout or stderr, or a write to descriptor 1 or 2
anywhere else could put a raw escape sequence on the user's terminal. Comments and string literals are not read.
Before the tree, the patterns are tried on a table of lines, so that a pattern broken by an edit fails here too.
Usage: output_writers.py REPOSITORY_ROOT
"""
import os
import re
import sys

PRODUCT_FOLDERS = ["filewriter", "midifile", "platform", "sampler", "shared", "Orvo_Tunedeck_Extension",
                   "Orvo_Tunedeck", "tools"]
# The writer itself is the one place that hands bytes to the streams.
ALLOWED = {"filewriter/shown_output.cpp"}

FREE_CALL = r"(?<![\w.>:])(?:\bstd\s*::\s*|::\s*)?"
# Calls that write on standard output or standard error whatever their arguments (fprintf and dprintf take a stream
# or descriptor that is one of them wherever product code uses them).
ALWAYS = re.compile(FREE_CALL + r"(printf|vprintf|puts|putchar|putchar_unlocked|perror|psignal|dprintf|vdprintf|"
                    r"fprintf|vfprintf|wprintf|fwprintf|g_print|g_printerr)\s*\(|\bstd\s*::\s*(print|println)\s*\(")
STREAM_OBJECT = re.compile(r"(?<![\w.>])(?:std\s*::\s*)?(cout|cerr|clog|wcout|wcerr|wclog)\b(?!\w)")
# Calls that write on the stream they are given: a fault when that stream is stdout or stderr.
ON_A_STREAM = re.compile(FREE_CALL + r"(fputs|fputc|putc|fwrite|fputs_unlocked|fputc_unlocked|putc_unlocked|"
                         r"fwrite_unlocked|fputws|fputwc|putwc)\s*\(")
STANDARD_STREAM = re.compile(r"\b(stdout|stderr)\b")
TO_DESCRIPTOR = re.compile(FREE_CALL + r"(write|writev|pwrite|send)\s*\(\s*(1|2|STDOUT_FILENO|STDERR_FILENO|"
                           r"fileno\s*\(\s*(std(out|err))\s*\))\s*,")

# Lines the scan must flag (True) or pass (False).
CASES = [
    ('std::printf("%s\\n", name);', True),
    ('printf("x");', True),
    ('std::fprintf(stderr, "%s", name);', True),
    ('fprintf(out_, "%d", n);', True),
    ('std::puts(name);', True),
    ('dprintf(out, "%s", message);', True),
    ('std::vfprintf(stdout, format, args);', True),
    ('std::cout << text.str() << std::flush;', True),
    ('std::cerr << "x";', True),
    ('std::fputs(text.c_str(), stdout);', True),
    ('std::fputc(\'\\n\', stderr);', True),
    ('std::fwrite(line, 1, used,\n stdout);', True),
    ('::write(STDERR_FILENO, buffer, n);', True),
    ('write(1, buffer, n);', True),
    ('std::perror("error");', True),
    ('std::snprintf(out, size, "%s", name);', False),
    ('filewriter::print(stderr, "%s\\n", name);', False),
    ('filewriter::put(stdout, text);', False),
    ('std::println("{}", name);', True),
    ('print("a line of the log");', False),
    ('logger.printf("x");', False),
    ('std::fputs(text, file);', False),
    ('std::fwrite(&v, sizeof v, 1, out);', False),
    ('::write(wakeFd_, &one, sizeof one);', False),
    ('// printf("commented out");', False),
    ('const char* help = "use printf( or std::cout";', False),
    ('/* fprintf(stderr,\n "x"); */', False),
    ('const double bpm = 60\'000\'000.0 / tempo; std::printf("%g", bpm);', True),
]


def code_only(text):
    """The text with comments and string and character literals blanked, line breaks kept."""
    out = []
    at = 0
    literal = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|(?<!\w)\'(?:\\.|[^\'\\\n])*\'',
                         re.S)
    for m in literal.finditer(text):
        out.append(text[at:m.start()])
        out.append(re.sub(r"[^\n]", " ", m.group(0)))
        at = m.end()
    out.append(text[at:])
    return "".join(out)


def faults_in(text):
    """(line number, what) for each write around the writer in text (C++ source)."""
    code = code_only(text)
    found = []

    def line_of(offset):
        return code.count("\n", 0, offset) + 1

    for m in ALWAYS.finditer(code):
        found.append((line_of(m.start()), m.group(1) or "std::" + m.group(2)))
    for m in STREAM_OBJECT.finditer(code):
        found.append((line_of(m.start()), "std::" + m.group(1)))
    for m in ON_A_STREAM.finditer(code):
        statement = code[m.end():code.find(";", m.end()) if ";" in code[m.end():] else len(code)]
        if STANDARD_STREAM.search(statement):
            found.append((line_of(m.start()), m.group(1) + " on a standard stream"))
    for m in TO_DESCRIPTOR.finditer(code):
        found.append((line_of(m.start()), m.group(1) + " to descriptor " + m.group(2)))
    return sorted(found)


def check_patterns():
    wrong = [f"scan {'missed' if flagged else 'flagged'}: {line}" for line, flagged in CASES
             if bool(faults_in(line)) != flagged]
    for line in wrong:
        print(line)
    return not wrong


def main(root):
    if not check_patterns():
        return 1
    faults = []
    for top in PRODUCT_FOLDERS:
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if not name.endswith((".h", ".hpp", ".c", ".cc", ".cpp")):
                    continue
                path = os.path.join(folder, name)
                shown = os.path.relpath(path, root).replace(os.sep, "/")
                if shown in ALLOWED:
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                faults += [f"{shown}:{number}: writes around filewriter/shown_output ({what})"
                           for number, what in faults_in(text)]
    for fault in faults:
        print(fault)
    print(f"output writers: {len(faults)} writes on standard output or standard error around the one writer")
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
