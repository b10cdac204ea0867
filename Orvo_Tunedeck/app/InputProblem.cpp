/*
 * Copies text twice: line keeps the whole path, while shown swaps each occurrence of it for the
 * file's name.
 */
#include "Orvo_Tunedeck/app/InputProblem.h"

InputProblem problemNaming(const std::filesystem::path& file, const std::string& text) {
    std::string shown = text;
    const std::string whole = file.string();
    const std::string name = file.filename().string();
    // Searching resumes past the inserted name, so it is never matched again; an empty path
    // replaces nothing.
    for (size_t at = shown.find(whole); !whole.empty() && at != std::string::npos;
         at = shown.find(whole, at + name.size()))
        shown.replace(at, whole.size(), name);
    return {text, shown};
}
