/*
 * Exports bank samples as mono 16-bit AIFF files and reads AIFF files back into file-scope state
 * that every function here shares without a lock. export_series builds "<folder>/S", removes stale
 * temporaries once, and passes each list entry to export_sample. export_sample writes a temporary
 * file through write_aiff, then commits it under the next unused number from sampleNumber.
 * convert2Aiff writes to a caller-given path through the same write_aiff. The readers start from
 * open_and_examine, which resets and fills marker1, marker2 and sampleLen; loadAiffFile keeps
 * left, right and len until cleanAiffFile, and convertToMonoFiles writes each channel through
 * write_channel.
 */
#include "sampler/src/formats/korvel_aiff_export.h"

#include "filewriter/file_writer.h"
#include "filewriter/shown_output.h"
#include "filewriter/temporaries.h"
#include "sampler/src/formats/korvel_export_file.h"
#include "sampler/src/sys/korvel_sys.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#ifndef KORVEL_EXPORT_FOLDER
// Used when the build gives no folder; korvel_aiff_export_set_folder replaces it at run time.
#define KORVEL_EXPORT_FOLDER "/tmp/korvelsynth-export"
#endif

namespace {

// Counts the terminator, so folders and joined paths hold at most 1023 characters.
constexpr size_t NAME_SIZE = 1024;

char export_folder[NAME_SIZE] = KORVEL_EXPORT_FOLDER;
// Shared by all exports in the process and never reset; it also advances past numbers whose file
// already exists.
int sampleNumber = KORVEL_AIFF_FIRST_NUMBER;
// Decimal text of the last number tried by export_sample.
char sampleName[256];
// Filled by open_and_examine when reading, and overwritten by write_aiff and setMarkers when
// writing, so the getters report whichever ran last.
int marker1 = 0;
int marker2 = 0;
int sampleLen = 0;
// Frame count of the last successful load, kept as a float; getAiffFileSize truncates it to int.
float len = 0;
// Owned here: allocated by loadAiffFile and freed only by cleanAiffFile; right stays null after a
// mono load.
float* left = nullptr;
float* right = nullptr;
int mono = 0;

// Joins three parts into out; false (nothing usable) when the result would not fit.
bool join(char (&out)[NAME_SIZE], const char* a, const char* b, const char* c)
{
    // snprintf returns the length the full text would need, so n >= NAME_SIZE means truncation;
    // for example 1020 + 5 characters gives 1025 and false, while out still holds the cut text,
    // which callers must not use.
    const int n = std::snprintf(out, NAME_SIZE, "%s%s%s", a, b, c);
    return n >= 0 && static_cast<size_t>(n) < NAME_SIZE;
}

// Opens a file for reading and takes its format and first two markers. Null with the message on failure.
AIFF_Handle* open_and_examine(const char* path, uint64_t* frames, int* channels, int* bits, bool warn_extra)
{
    // Cleared before the open so a failed open leaves zeros instead of the previous file's values.
    marker1 = marker2 = sampleLen = 0;
    AIFF_Handle* file = AIFF_OpenFile(path, F_RDONLY);
    if (file == nullptr) {
        filewriter::print(stdout, "ERROR: File '%s' could not be opened.\n", path != nullptr ? path : "");
        return nullptr;
    }
    double rate = 0;
    int bytes = 0;
    // Only frames, channels and bits reach the caller; the rate and byte width are read and
    // dropped.
    if (AIFF_GetAudioFormat(file, frames, channels, &rate, bits, &bytes) < 1) {
        filewriter::print(stdout, "ERROR: The audio format could not be read.");
        AIFF_CloseFile(file);
        return nullptr;
    }
    // Truncated to int, like both marker positions below.
    sampleLen = static_cast<int>(*frames);
    int id = 0;
    uint64_t position = 0;
    // Only the first two markers are read, in file order; without a first marker the second is not
    // tried and both stay 0.
    if (AIFF_ReadMarker(file, &id, &position, nullptr) == 1) {
        marker1 = static_cast<int>(position);
        if (AIFF_ReadMarker(file, &id, &position, nullptr) == 1) {
            marker2 = static_cast<int>(position);
            if (warn_extra) {
                filewriter::print(stdout, "WARNING: Unsupported additional markers in audio file. Ignoring.");
            }
        }
    }
    // The caller owns the open handle and must pass it to AIFF_CloseFile.
    return file;
}

// Writes n values of channel (0 left, 1 right) of an interleaved stereo buffer as raw points, through the file
// writer; false with the failure logged.
template <typename In, typename Out, typename Convert>
bool write_channel(const char* path, const In* data, size_t frames, int channel, Convert convert)
{
    filewriter::file target;
    // The space for every point is reserved before anything is written, so a full disk fails here
    // instead of partway through.
    if (!filewriter::begin(path, target) || !filewriter::reserve(target, frames * sizeof(Out))) {
        korvel_log(KORVEL_ERR, "PCM export failed: %s", target.error);
        filewriter::abandon(target);
        return false;
    }
    // A null stream leaves errno as the error, so the loop never runs and the failure is reported
    // below.
    FILE* out = korvel_export::open_stream(target);
    int error = out == nullptr ? errno : 0;
    // The buffer is interleaved, so frame i of a channel sits at 2*i + channel; frame 3 of the
    // right channel is index 7. The loop stops at the first failed write.
    for (size_t i = 0; i < frames && error == 0; i++) {
        const Out v = convert(data[2 * i + static_cast<size_t>(channel)]);
        error = std::fwrite(&v, sizeof v, 1, out) == 1 ? 0 : errno;
    }
    // A close error is kept only when nothing failed before, so the first failure's errno is the
    // one reported.
    if (out != nullptr && std::fclose(out) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        korvel_log(KORVEL_ERR, "PCM export failed: cannot write '%s': writing: %s", path, std::strerror(error));
        filewriter::abandon(target);
        return false;
    }
    // commit returns 0 when the file is in place.
    return korvel_export::commit(target, "PCM export") == 0;
}

// Writes the left file, then the right. If the left fails, a message is printed and the right is
// not tried. If the right fails, the committed left file stays.
template <typename In, typename Out, typename Convert>
int split(const char* left_path, const char* right_path, const In* data, size_t frames, Convert convert)
{
    if (!write_channel<In, Out>(left_path, data, frames, 0, convert)) {
        filewriter::print(stdout, "ERROR: The file for left channel could not be opened.");
        return -1;
    }
    return write_channel<In, Out>(right_path, data, frames, 1, convert) ? 0 : -1;
}

// Values beyond full scale clip; NaN, which has no level, becomes silence.
int16_t float_to_short(float v)
{
    // Only NaN compares unequal to itself.
    if (!(v == v)) {
        return 0;
    }
    // Scaling by 32767 maps 1.0 to 32767 and -1.0 to -32767; 0.5 gives 16383.5, which the cast
    // truncates toward zero to 16383.
    const float scaled = v * 32767.0f;
    if (scaled >= 32767.0f) {
        return 32767;
    }
    if (scaled <= -32768.0f) {
        return -32768;
    }
    return static_cast<int16_t>(scaled);
}

// Dividing by 32767 makes -32768 slightly below -1.0, about -1.00003.
float short_to_float(int16_t v)
{
    return static_cast<float>(v) / 32767.0f;
}

// Writes the AIFF file into the temporary file through its descriptor: 0, or the error number of the step that
// failed (EIO where the system gave none).
int write_aiff(filewriter::file& temp, const void* samples, int count, int channels, int bits, int loop_start,
               int loop_end, float rate)
{
    // Cleared so failed() can tell whether the library set errno; if it did not, EIO stands in.
    errno = 0;
    AIFF_Handle* file = AIFF_WriteToDescriptor(temp.fd, F_WRONLY);
    const auto failed = [] { return errno != 0 ? errno : EIO; };
    if (file == nullptr) {
        return failed();
    }
    if (AIFF_SetAudioFormat(file, channels, rate, bits) != 1) {
        const int error = failed();
        AIFF_CloseFile(file);
        return error;
    }
    if (AIFF_StartWritingSamples(file) == 1) {
        // count is the number of samples across all channels; bits round up to whole bytes, so 24
        // bits gives 3 bytes per sample, and a negative count writes nothing.
        const size_t bytes = static_cast<size_t>(count < 0 ? 0 : count) * static_cast<size_t>((bits + 7) / 8);
        if (AIFF_WriteSamples(file, samples, bytes) != 1 || AIFF_EndWritingSamples(file) != 1) {
            const int error = failed();
            AIFF_CloseFile(file);
            return error;
        }
    }
    // Markers are written only for a real loop; a failure here is printed and does not change the
    // result, which depends on the close alone.
    if (loop_start != -1 && loop_end > loop_start) {
        marker1 = loop_start;
        marker2 = loop_end;
        bool ok = AIFF_StartWritingMarkers(file) == 1 &&
                  AIFF_WriteMarker(file, static_cast<uint64_t>(loop_start), "loop begin") == 1;
        ok = ok && AIFF_WriteMarker(file, static_cast<uint64_t>(loop_end), "loop end") == 1 &&
             AIFF_EndWritingMarkers(file) == 1;
        if (!ok) {
            filewriter::print(stdout, "ERROR: Could not set loop markers!.");
        }
    }
    return AIFF_CloseFile(file) == 1 ? 0 : failed();
}

// The size of a mono 16-bit AIFF file of points frames with two markers, and some room for its chunks.
uint64_t aiff_bytes(long long points)
{
    // For example, 1000 points reserve 2512 bytes. The file writer reserves this size; it is not a
    // count of what gets written.
    return static_cast<uint64_t>(points) * 2 + 512;
}

// One sample into folder, whose stale temporaries are gone already; the folder is flushed by the caller. 1 when
// written, 0 when there is nothing to write, -1 with an error logged.
int export_sample(korvel_sample_t* sample, const char* folder)
{
    filewriter::print(stdout, "%s\n", export_folder);
    if (sample == nullptr || sample->data == nullptr) {
        return 0;
    }
    if (!sample->valid) {
        korvel_log(KORVEL_WARN, "Sample '%s' is not valid and is not exported",
                   sample->name != nullptr ? sample->name : "");
        return 0;
    }
    // A file sample's play end lies behind its last point, a SoundFont 2 sample's play end is its last point; neither
    // is read beyond the points its block holds.
    const bool file = sample->tsource == KORVEL_SAMPLE_FILE;
    // end is exclusive. A file sample's pend is already one past its last point, and a SoundFont 2
    // sample's pend is its last point. For example, pstart 100 and pend 199 give end 200 and 100
    // points, clamped to the points the block holds.
    const long long points = file ? sample->size : sample->data_points;
    const long long end = std::min<long long>(file ? sample->pend : sample->pend + 1LL, points);
    const long long start = sample->pstart;
    if (end <= start) {
        return 0;
    }
    // Loop points become relative to the written start; lstart 150 with pstart 100 gives 50.
    const long long loop_start = static_cast<long long>(sample->lstart) - start;
    const long long loop_end = static_cast<long long>(sample->lend) - start;
    filewriter::file temp;
    // Tells the file writer that stale temporaries are already removed and that the folder sync is
    // left to export_series.
    temp.cleaned = true;
    temp.defer_folder_sync = true;
    // The temporary is made in folder; its final numbered name is chosen only after a complete
    // write.
    if (!filewriter::begin_new(folder, "export.aif", temp) || !filewriter::reserve(temp, aiff_bytes(end - start))) {
        korvel_log(KORVEL_ERR, "Sample export failed: %s", temp.error);
        filewriter::abandon(temp);
        return -1;
    }
    // One channel at 16 bits, starting at the play start inside the sample's block.
    if (const int error = write_aiff(temp, sample->data + start, static_cast<int>(end - start), 1, 16,
                                     static_cast<int>(loop_start), static_cast<int>(loop_end),
                                     static_cast<float>(sample->rate));
        error != 0) {
        korvel_log(KORVEL_ERR, "Sample export failed: cannot write '%s': writing the AIFF file: %s", temp.target,
                   std::strerror(error));
        filewriter::abandon(temp);
        return -1;
    }
    // The next number whose file does not exist yet: files of an earlier run, or of another program, stay.
    while (true) {
        std::snprintf(sampleName, sizeof sampleName, "%d", sampleNumber);
        sampleNumber++;
        filewriter::print(stdout, "%s/%s\n", export_folder, sampleName);
        // Room for the whole number text plus ".aif".
        char name[sizeof sampleName + 4];
        std::snprintf(name, sizeof name, "%s.aif", sampleName);
        const int error = filewriter::commit_new(temp, name);
        if (error == 0) {
            return 1;
        }
        if (error != EEXIST) {
            korvel_log(KORVEL_ERR, "Sample export failed: %s", temp.error);
            return -1;
        }
    }
}

// Exports the samples of list into the export folder's S folder: its stale temporaries removed once before, the
// folder flushed once after. 0, or -1 when any sample failed.
int export_series(korvel_list_t* list)
{
    char folder[NAME_SIZE];
    // The folder is the export folder plus "/S"; if the joined path would not fit, nothing is
    // exported.
    if (!join(folder, export_folder, "/S", "")) {
        korvel_log(KORVEL_ERR, "Sample export: the folder '%s' is too long", export_folder);
        return -1;
    }
    // Run once per series, which is why export_sample marks its temporaries as already cleaned.
    filewriter::remove_stale(folder);
    bool failed = false;
    bool written = false;
    for (korvel_list_t* p = list; p != nullptr; p = p->next) {
        const int result = export_sample(static_cast<korvel_sample_t*>(p->data), folder);
        // A failed sample does not stop the others; written records whether any file was
        // committed, so the folder is synced only then.
        failed = failed || result < 0;
        written = written || result > 0;
    }
    char warning[filewriter::message_size];
    // A failed sync only logs a warning; the series result is unchanged.
    if (written && !filewriter::sync_folder(folder, folder, warning)) {
        korvel_log(KORVEL_WARN, "%s", warning);
    }
    return failed ? -1 : 0;
}

} // namespace

extern "C" {

int korvel_aiff_export_set_folder(const char* folder)
{
    // A refused folder leaves the previous one in place.
    if (folder == nullptr || std::strlen(folder) >= NAME_SIZE) {
        return -1;
    }
    std::snprintf(export_folder, NAME_SIZE, "%s", folder);
    return 0;
}

const char* korvel_aiff_export_folder(void)
{
    // Points at the module's buffer, whose text changes on the next successful set.
    return export_folder;
}

int korvel_sample_export_sfont(korvel_sample_t* sample)
{
    // Wraps the single sample in a one-node list on the stack, so it follows the same path as a
    // list export.
    korvel_list_t one{sample, nullptr};
    return export_series(&one);
}

int korvel_sample_export_list(korvel_list_t* samples)
{
    return export_series(samples);
}

int convert2Aiff(const char* path, const void* samples, int count, int channels, int bits, int loop_start,
                 int loop_end, float rate)
{
    filewriter::file temp;
    // Reserves the sample bytes plus 512 bytes for the chunks, computed the same way write_aiff
    // computes its data size.
    const uint64_t bytes = static_cast<uint64_t>(count < 0 ? 0 : count) * static_cast<uint64_t>((bits + 7) / 8) + 512;
    if (!filewriter::begin(path, temp) || !filewriter::reserve(temp, bytes)) {
        korvel_log(KORVEL_ERR, "AIFF export failed: %s", temp.error);
        filewriter::abandon(temp);
        return -1;
    }
    if (const int error = write_aiff(temp, samples, count, channels, bits, loop_start, loop_end, rate); error != 0) {
        korvel_log(KORVEL_ERR, "AIFF export failed: cannot write '%s': writing the AIFF file: %s", path,
                   std::strerror(error));
        filewriter::abandon(temp);
        return -1;
    }
    // commit's result is returned as it stands.
    return korvel_export::commit(temp, "AIFF export");
}

int setMarkers(AIFF_Handle* file, int begin, int end)
{
    if (file == nullptr) {
        return -1;
    }
    // Set before any write, so the getters report begin and end even when writing fails.
    marker1 = begin;
    marker2 = end;
    if (AIFF_StartWritingMarkers(file) != 1) {
        return -1;
    }
    const int first = AIFF_WriteMarker(file, static_cast<uint64_t>(begin), "loop begin");
    if (first != 1) {
        // A failed first marker returns the library's own value instead of -1.
        return first;
    }
    AIFF_WriteMarker(file, static_cast<uint64_t>(end), "loop end");
    return AIFF_EndWritingMarkers(file) == 1 ? 0 : -1;
}

int convert2Aiff2(void)
{
    return 0;
}

// Only stereo files are accepted. A 32-bit source keeps floats when bits is 32 and becomes shorts
// otherwise; a 16-bit source keeps shorts when bits is 16 and becomes floats otherwise.
int convertToMonoFiles(const char* aiff_path, const char* folder, const char* name, int bits)
{
    uint64_t frames = 0;
    int channels = 0;
    int sample_bits = 0;
    AIFF_Handle* file = open_and_examine(aiff_path, &frames, &channels, &sample_bits, false);
    if (file == nullptr) {
        return -1;
    }
    char left_path[NAME_SIZE];
    char right_path[NAME_SIZE];
    if (channels != 2) {
        filewriter::print(stdout, "ERROR: The channel count of the file is not supported.");
        AIFF_CloseFile(file);
        return -1;
    }
    // A path that does not fit is reported with the same message as a left file that cannot be
    // opened.
    if (folder == nullptr || name == nullptr || !join(left_path, folder, name, " (L).pcm") ||
        !join(right_path, folder, name, " (R).pcm")) {
        filewriter::print(stdout, "ERROR: The file for left channel could not be opened.");
        AIFF_CloseFile(file);
        return -1;
    }
    // Samples across both channels. The buffers below get one extra element, so a file with zero
    // frames still allocates.
    const size_t count = 2 * static_cast<size_t>(frames);
    int result = 0;
    if (sample_bits == 32) {
        auto* data = new (std::nothrow) float[count + 1];
        if (data == nullptr) {
            filewriter::print(stdout, "ERROR: Could not allocate sample buffer.");
            result = -1;
        } else if (static_cast<size_t>(AIFF_ReadSamplesFloat(file, data, static_cast<int>(count))) != count) {
            filewriter::print(stdout, "ERROR: The file could not be read completely.");
            result = -1;
        } else if (bits == 32) {
            result = split<float, float>(left_path, right_path, data, frames, [](float v) { return v; });
        } else {
            result = split<float, int16_t>(left_path, right_path, data, frames, float_to_short);
        }
        delete[] data;
    } else if (sample_bits == 16) {
        auto* data = new (std::nothrow) int16_t[count + 1];
        if (data == nullptr) {
            filewriter::print(stdout, "ERROR: Could not allocate sample buffer.");
            result = -1;
        } else if (static_cast<size_t>(AIFF_ReadSamples(file, data, count * 2)) != count * 2) {
            filewriter::print(stdout, "ERROR: The file could not be read completely.");
            result = -1;
        } else if (bits == 16) {
            result = split<int16_t, int16_t>(left_path, right_path, data, frames, [](int16_t v) { return v; });
        } else {
            result = split<int16_t, float>(left_path, right_path, data, frames, short_to_float);
        }
        delete[] data;
    }
    AIFF_CloseFile(file);
    return result;
}

int findMarkers(const char* path)
{
    uint64_t frames = 0;
    int channels = 0;
    int bits = 0;
    // Opens the file only to fill marker1, marker2 and sampleLen, then closes it.
    AIFF_Handle* file = open_and_examine(path, &frames, &channels, &bits, true);
    if (file == nullptr) {
        return -1;
    }
    AIFF_CloseFile(file);
    return 0;
}

int getMarker1(void)
{
    return marker1;
}

int getMarker2(void)
{
    return marker2;
}

int getSampleLen(void)
{
    return sampleLen;
}

int loadAiffFile(const char* path)
{
    // Earlier buffers are released first, so a failed load leaves no previous data behind.
    cleanAiffFile();
    sampleLen = 0;
    uint64_t frames = 0;
    int channels = 0;
    int bits = 0;
    AIFF_Handle* file = open_and_examine(path, &frames, &channels, &bits, false);
    if (file == nullptr) {
        return -1;
    }
    const size_t n = static_cast<size_t>(frames);
    bool ok = true;
    if (channels == 2 && (bits == 32 || bits == 16)) {
        // Both stereo widths are read into one interleaved float buffer, then split into left and
        // right.
        auto* data = new (std::nothrow) float[2 * n + 1];
        if (data == nullptr) {
            filewriter::print(stdout, bits == 32 ? "ERROR: TCould not allocate sample buffer."
                                                 : "ERROR: Could not allocate sample buffer.");
            ok = false;
        } else {
            int got = 0;
            if (bits == 32) {
                got = AIFF_ReadSamplesFloat(file, data, static_cast<int>(2 * n));
            } else {
                auto* shorts = new (std::nothrow) int16_t[2 * n + 1];
                // Reads 4*n bytes for 2*n shorts and halves the result to a sample count; -1 marks
                // a failed allocation for the check below.
                got = shorts != nullptr ? AIFF_ReadSamples(file, shorts, 4 * n) / 2 : -1;
                for (int i = 0; i < got; i++) {
                    data[i] = short_to_float(shorts[i]);
                }
                delete[] shorts;
            }
            if (got < 0 || static_cast<size_t>(got) != 2 * n) {
                filewriter::print(stdout, "ERROR: The file could not be read completely.");
                ok = false;
            } else {
                left = new (std::nothrow) float[n + 1];
                right = new (std::nothrow) float[n + 1];
                if (left == nullptr || right == nullptr) {
                    filewriter::print(stdout, left == nullptr ? "ERROR: Could not allocate left buffer."
                                                              : "ERROR: Could not allocate right buffer.");
                    ok = false;
                } else {
                    // Sample 2*i is the left point and 2*i + 1 the right point of frame i.
                    for (size_t i = 0; i < n; i++) {
                        left[i] = data[2 * i];
                        right[i] = data[2 * i + 1];
                    }
                    len = static_cast<float>(n);
                }
            }
            delete[] data;
        }
    } else if (channels == 1 && bits == 16) {
        // Mono fills only left; right stays null from cleanAiffFile.
        auto* shorts = new (std::nothrow) int16_t[n + 1];
        left = new (std::nothrow) float[n + 1];
        if (shorts == nullptr || left == nullptr) {
            filewriter::print(stdout, "ERROR: Could not allocate sample buffer.");
            ok = false;
        } else if (static_cast<size_t>(AIFF_ReadSamples(file, shorts, 2 * n)) != 2 * n) {
            filewriter::print(stdout, "ERROR: The file could not be read completely.");
            ok = false;
        } else {
            for (size_t i = 0; i < n; i++) {
                left[i] = short_to_float(shorts[i]);
            }
            len = static_cast<float>(n);
        }
        delete[] shorts;
    }
    AIFF_CloseFile(file);
    if (!ok) {
        // Frees any partial buffers and resets len, so nothing half-loaded remains.
        cleanAiffFile();
        return -1;
    }
    // For a format that is not loaded, the frame count from open_and_examine is still returned and
    // the buffers stay null.
    return sampleLen;
}

int getAiffFileSize(void)
{
    return static_cast<int>(len);
}

float* getAiffFileLeft(void)
{
    return left;
}

float* getAiffFileRight(void)
{
    return right;
}

void cleanAiffFile(void)
{
    // Pointers are nulled after deletion, so repeated calls delete nothing twice.
    delete[] left;
    delete[] right;
    left = nullptr;
    right = nullptr;
    len = 0;
    mono = 0;
}

} // extern "C"
