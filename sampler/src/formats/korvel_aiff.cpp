/*
 * Reads and writes AIFF and AIFF-C sound files through an opaque AIFF_Handle. For reading,
 * AIFF_OpenFile walks the chunk list once in parse_file and records where COMM, SSND, MARK, INST
 * and the text chunks lie; later calls read from those spans on demand and convert each raw sample
 * through sample_at. For writing, the handle moves through a fixed order of states: header
 * written, COMM through AIFF_SetAudioFormat, SSND through the start, write and end sample calls,
 * then optional MARK and text chunks. Meanwhile form_size tracks the FORM length that
 * AIFF_CloseFile patches into the header. A file opened by name is written through a filewriter
 * target that takes the name only if the close finds the file whole.
 */
#include "sampler/src/formats/korvel_aiff.h"

#include "filewriter/file_writer.h"
#include "filewriter/regular_file.h"
#include "filewriter/shown_output.h"
#include "sampler/src/sys/korvel_sys.h"
#include "sampler/src/sys/korvel_file_limits.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// How samples are stored on disk; CODEC_INT covers linear PCM in either byte order, and
// LPCM_LTE_ENDIAN tells which.
enum codec { CODEC_INT, CODEC_FLOAT, CODEC_ALAW, CODEC_ULAW, CODEC_UNSUPPORTED };

// A chunk found by the reader: where its data starts and how many of its bytes the file holds.
struct chunk_span {
    // An offset of -1 marks a chunk not found. size is clipped to the bytes the file really holds,
    // so it can be less than the chunk declares.
    long offset = -1;
    uint32_t size = 0;
};

constexpr int TEXT_CHUNKS = 3;
// text[i] in the handle is the span of the chunk TEXT_IDS[i].
constexpr uint32_t TEXT_IDS[TEXT_CHUNKS] = {AIFF_NAME, AIFF_AUTH, AIFF_ANNO};

} // namespace

// State of one open file. Reading and writing fields share the struct, and a handle uses one set,
// chosen by F_RDONLY or F_WRONLY in flags.
struct _AIFF_Handle {
    FILE* stream;
    // Opened by name for writing: the writer's file, which takes the name at close.
    filewriter::file* target;
    int flags;
    // The write-side AIFF_STATE_* value that every writing call checks before acting.
    int state;
    // Bytes one sample takes on disk: bits rounded up to whole bytes, or 1 for A-law and µ-law.
    int bytes_per_sample;
    // reading
    int channels;
    int bits;
    double rate;
    uint64_t frames;
    codec kind;
    // Decode table that parse_file fills for A-law and µ-law, mapping each raw byte to a 16-bit
    // sample.
    int16_t g711[256];
    chunk_span ssnd; // the sound bytes themselves
    uint64_t read_pos; // bytes of sound data consumed
    // Only the first MARK chunk is recorded; markers_read is the index of the next marker
    // AIFF_ReadMarker returns.
    chunk_span mark;
    int markers_read;
    chunk_span inst;
    chunk_span text[TEXT_CHUNKS];
    // writing
    uint32_t form_size;
    // Where each chunk header begins, -1 until written; the end calls seek back there to fill in
    // sizes and counts.
    long comm_offset;
    long ssnd_offset;
    long mark_offset;
    // Sound bytes written so far, without the SSND offset and block fields and without padding.
    uint32_t sound_bytes;
    int markers_written;
    int write_error; // errno of the first write that failed, 0 while none has
    // Scratch copy of the caller's samples, byte-swapped in place when needed; its size is managed
    // by fit_work_buffer.
    unsigned char* work;
    size_t work_size;
    // Requests smaller than the buffer since the buffer was last replaced.
    int smaller_requests;
};

namespace {

// Stores 1 in two bytes and looks at the first byte, which is 1 only when the low byte comes
// first.
bool is_little_endian_machine()
{
    const uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

// AIFF stores numbers big-endian: 0x1234 becomes the bytes 0x12 0x34.
void put_be16(unsigned char* p, uint16_t v)
{
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

void put_be32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

uint16_t get_be16(const unsigned char* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t get_be32(const unsigned char* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Turns four identifier characters into the big-endian number a chunk header holds, so identifiers
// can be compared as integers.
uint32_t fourcc(const char* id)
{
    return get_be32(reinterpret_cast<const unsigned char*>(id));
}

// Keeps only the first failure's errno, falling back to EIO when fwrite left errno at 0, so
// AIFF_CloseFile can report the first cause.
bool write_bytes(AIFF_Handle* h, const void* data, size_t n)
{
    if (std::fwrite(data, 1, n, h->stream) == n) {
        return true;
    }
    if (h->write_error == 0) {
        h->write_error = errno != 0 ? errno : EIO;
    }
    return false;
}

bool write_be16(AIFF_Handle* h, uint16_t v)
{
    unsigned char b[2];
    put_be16(b, v);
    return write_bytes(h, b, 2);
}

bool write_be32(AIFF_Handle* h, uint32_t v)
{
    unsigned char b[4];
    put_be32(b, v);
    return write_bytes(h, b, 4);
}

// A Pascal string as written: count byte, text, and a zero byte when the count is even. Its length on disk.
size_t pascal_length(const char* text)
{
    if (text == nullptr) {
        return 2;
    }
    // Texts longer than 255 bytes are cut, and the pad byte keeps count plus text even: "ab" takes
    // 1 + 2 + 1 = 4 bytes, "abc" takes 4 with no pad, and null takes 2 (a zero count and its pad).
    size_t count = std::min<size_t>(std::strlen(text), 255);
    return 1 + count + (count % 2 == 0 ? 1 : 0);
}

bool write_pascal(AIFF_Handle* h, const char* text)
{
    // Zero-filled, so the pad byte after the text is already 0 and a null text writes two zero
    // bytes; the longest form written is 256 bytes.
    unsigned char buf[258] = {};
    if (text == nullptr) {
        return write_bytes(h, buf, 2);
    }
    size_t count = std::min<size_t>(std::strlen(text), 255);
    buf[0] = static_cast<unsigned char>(count);
    std::memcpy(buf + 1, text, count);
    return write_bytes(h, buf, pascal_length(text));
}

// Handles opened for writing, by name or by descriptor, carry F_WRONLY; a null handle counts as
// neither writing nor reading.
bool writing(const AIFF_Handle* h)
{
    return h != nullptr && (h->flags & F_WRONLY) != 0;
}

bool reading(const AIFF_Handle* h)
{
    return h != nullptr && (h->flags & F_RDONLY) != 0;
}

// Seeks to offset, checks that the chunk identifier reads back there and leaves the stream after it.
bool check_chunk(AIFF_Handle* h, long offset, const char* id)
{
    // Used before patching a chunk header, so a wrong offset fails instead of overwriting other
    // data; afterwards the stream stands at the size field.
    unsigned char b[4];
    return std::fseek(h->stream, offset, SEEK_SET) == 0 && std::fread(b, 1, 4, h->stream) == 4 &&
           get_be32(b) == fourcc(id);
}

// Returns to the end after a header patch so that later chunks are appended.
bool seek_end(AIFF_Handle* h)
{
    return std::fseek(h->stream, 0, SEEK_END) == 0;
}

// G.711 decoders (ITU-T G.711, sections 2 and 3).
int16_t alaw_decode(unsigned char a)
{
    // For example, 0xD5 becomes 0x80 after the XOR: segment 0 with a zero mantissa gives 8, and
    // the set top bit keeps it positive.
    a ^= 0x55;
    int t = (a & 0x0f) << 4;
    int seg = (a & 0x70) >> 4;
    if (seg == 0) {
        t += 8;
    } else {
        t = (t + 0x108) << (seg - 1);
    }
    return static_cast<int16_t>((a & 0x80) ? t : -t);
}

int16_t ulaw_decode(unsigned char u)
{
    // For example, 0xFF inverts to 0, so t is 0x84 and, with the sign bit clear, the result is t -
    // 0x84 = 0.
    u = static_cast<unsigned char>(~u);
    int t = ((u & 0x0f) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return static_cast<int16_t>((u & 0x80) ? (0x84 - t) : (t - 0x84));
}

// Seeks to an absolute position, then reads exactly n bytes; a short read counts as failure.
bool read_at(AIFF_Handle* h, long offset, void* buf, size_t n)
{
    return std::fseek(h->stream, offset, SEEK_SET) == 0 && std::fread(buf, 1, n, h->stream) == n;
}

// Walks the chunks of a file opened for reading and fills the handle. False when it is no AIFF or AIFF-C file.
bool parse_file(AIFF_Handle* h)
{
    if (std::fseek(h->stream, 0, SEEK_END) != 0) {
        return false;
    }
    const long file_size = std::ftell(h->stream);
    if (file_size > KORVEL_AIFF_FILE_LIMIT) {
        return false;
    }
    unsigned char head[12];
    // The header must be FORM with a nonzero length. The chunk walk stops at the end the FORM
    // declares or at the end of the file, whichever comes first.
    if (file_size < 12 || !read_at(h, 0, head, 12) || get_be32(head) != fourcc("FORM") || get_be32(head + 4) == 0) {
        return false;
    }
    const uint32_t form_type = get_be32(head + 8);
    if (form_type != fourcc("AIFF") && form_type != fourcc("AIFC")) {
        return false;
    }
    const bool aifc = form_type == fourcc("AIFC");
    const long end = std::min<long>(file_size, 8L + get_be32(head + 4));
    chunk_span comm;
    long pos = 12;
    // Each chunk starts eight bytes after the previous one's data, plus one pad byte when that
    // chunk's declared size is odd: a chunk declaring 5 bytes at 12 puts the next at 12 + 8 + 5 +
    // 1 = 26. A later chunk of the same kind replaces an earlier one, except MARK, where the first
    // is kept.
    while (pos + 8 <= end) {
        unsigned char ch[8];
        if (!read_at(h, pos, ch, 8)) {
            return false;
        }
        const uint32_t id = get_be32(ch);
        const uint32_t declared = get_be32(ch + 4);
        const long data = pos + 8;
        // The declared size is still used for stepping, while the span holds only the bytes that
        // lie before end.
        const uint32_t present = static_cast<uint32_t>(std::min<long>(declared, end - data));
        chunk_span span{data, present};
        if (id == fourcc("COMM")) {
            comm = span;
        } else if (id == fourcc("SSND")) {
            h->ssnd = span;
        } else if (id == fourcc("MARK") && h->mark.offset < 0) {
            h->mark = span;
        } else if (id == fourcc("INST")) {
            h->inst = span;
        }
        for (int i = 0; i < TEXT_CHUNKS; i++) {
            if (id == TEXT_IDS[i]) {
                h->text[i] = span;
            }
        }
        pos = data + static_cast<long>(declared) + (declared & 1);
    }
    unsigned char c[40] = {};
    // COMM needs its 18 fixed bytes, and up to 26 are read so that an AIFF-C compression type at
    // bytes 18 to 21 is available. A missing COMM rejects the file.
    if (comm.offset < 0 || comm.size < 18 || !read_at(h, comm.offset, c, std::min<uint32_t>(comm.size, 26))) {
        return false;
    }
    h->channels = get_be16(c);
    h->frames = get_be32(c + 2);
    h->bits = get_be16(c + 6);
    // The sample rate is stored as an 80-bit extended number starting at byte 8.
    h->rate = korvel_aiff_read_extended(c + 8);
    h->kind = CODEC_INT;
    // Plain AIFF is always integer PCM, and only AIFF-C names another codec; sowt keeps CODEC_INT
    // and marks the data little-endian.
    if (aifc && comm.size >= 22) {
        const uint32_t type = get_be32(c + 18);
        if (type == fourcc("NONE") || type == fourcc("lpcm") || type == fourcc("twos")) {
            h->kind = CODEC_INT;
        } else if (type == fourcc("sowt")) {
            h->flags |= LPCM_LTE_ENDIAN;
        } else if (type == fourcc("fl32") || type == fourcc("FL32")) {
            h->kind = CODEC_FLOAT;
            // Float data is read as 32-bit words and reinterpreted, whatever bit depth COMM
            // states.
            h->bits = 32;
        } else if (type == fourcc("alaw") || type == fourcc("ALAW")) {
            h->kind = CODEC_ALAW;
        } else if (type == fourcc("ulaw") || type == fourcc("ULAW")) {
            h->kind = CODEC_ULAW;
        } else {
            h->kind = CODEC_UNSUPPORTED;
        }
    }
    // A-law and µ-law take one byte per sample on disk but are reported as 16-bit. An out-of-range
    // bit depth leaves the file open but unreadable, because read_each returns nothing for
    // CODEC_UNSUPPORTED.
    if (h->kind == CODEC_ALAW || h->kind == CODEC_ULAW) {
        for (int i = 0; i < 256; i++) {
            h->g711[i] = h->kind == CODEC_ALAW ? alaw_decode(static_cast<unsigned char>(i))
                                               : ulaw_decode(static_cast<unsigned char>(i));
        }
        h->bits = 16;
        h->bytes_per_sample = 1; // on disk; delivered as 16-bit
    } else if (h->bits < 1 || h->bits > 32) {
        h->kind = CODEC_UNSUPPORTED;
        h->bytes_per_sample = 1;
    } else {
        h->bytes_per_sample = (h->bits + 7) / 8;
    }
    // sample_at picks the byte order from LPCM_LTE_ENDIAN itself; LPCM_NEED_SWAP records that the
    // data's order differs from the machine's.
    bool little = (h->flags & LPCM_LTE_ENDIAN) != 0;
    if (little != is_little_endian_machine()) {
        h->flags |= LPCM_NEED_SWAP;
    }
    // The sound bytes follow the offset and block size fields; the frame count never exceeds them.
    uint64_t sound = 0;
    if (h->ssnd.offset >= 0 && h->ssnd.size >= 8) {
        unsigned char ob[4];
        if (!read_at(h, h->ssnd.offset, ob, 4)) {
            return false;
        }
        // The SSND data starts with a 4-byte offset field and a 4-byte block size, and the
        // offset's value adds further bytes to skip. With an offset of 0 and a 1008-byte span,
        // 1000 sound bytes start 8 bytes in; an offset past the span leaves no sound.
        const uint64_t skip = 8ull + get_be32(ob);
        sound = skip <= h->ssnd.size ? h->ssnd.size - skip : 0;
        h->ssnd.offset += static_cast<long>(std::min<uint64_t>(skip, h->ssnd.size));
        h->ssnd.size = static_cast<uint32_t>(sound);
    } else {
        h->ssnd = chunk_span{};
    }
    // The declared frame count is cut to the whole frames present: 1000 bytes of 16-bit stereo
    // hold 250 frames, so a COMM claiming 300 is read as 250. Zero channels give zero frames.
    const uint64_t frame_bytes = static_cast<uint64_t>(h->channels) * h->bytes_per_sample;
    const uint64_t held = frame_bytes != 0 ? sound / frame_bytes : 0;
    h->frames = std::min<uint64_t>(h->frames, held);
    return true;
}

// Starts a file on stream (which the handle then owns); null, the stream closed, when the header cannot be written.
AIFF_Handle* open_for_writing(FILE* stream, int mode)
{
    if (stream == nullptr) {
        return nullptr;
    }
    auto* h = new (std::nothrow) AIFF_Handle{};
    if (h == nullptr) {
        std::fclose(stream);
        return nullptr;
    }
    h->stream = stream;
    // Byte-order flags from the caller are honoured only for AIFF-C. Plain AIFF is big-endian, so
    // on a little-endian machine samples are swapped when written.
    const bool aifc = (mode & F_AIFC) != 0;
    h->flags = F_WRONLY | (aifc ? F_AIFC : 0);
    if (aifc && (mode & (LPCM_NEED_SWAP | LPCM_LTE_ENDIAN)) != 0) {
        h->flags |= mode & (LPCM_NEED_SWAP | LPCM_LTE_ENDIAN);
    } else if (is_little_endian_machine()) {
        h->flags |= LPCM_NEED_SWAP; // big-endian data on a little-endian machine
    }
    // The FORM length written here is a placeholder that AIFF_CloseFile rewrites from form_size.
    bool ok = write_bytes(h, "FORM", 4) && write_be32(h, 4) && write_bytes(h, aifc ? "AIFC" : "AIFF", 4);
    if (ok && aifc) {
        const unsigned char stamp[4] = {0xA2, 0x80, 0x51, 0x40};
        ok = write_bytes(h, "FVER", 4) && write_be32(h, 4) && write_bytes(h, stamp, 4);
    }
    if (!ok) {
        std::fclose(h->stream);
        delete h;
        return nullptr;
    }
    // Four bytes count the form type, plus 12 for the FVER chunk in AIFF-C.
    h->form_size = aifc ? 16 : 4;
    h->state = AIFF_STATE_CREATED;
    h->comm_offset = h->ssnd_offset = h->mark_offset = -1;
    return h;
}

// The readable compression name written after the AIFF-C compression type; its length sets the
// COMM size.
const char* compression_name(bool little)
{
    return little ? "Signed integer (little-endian) linear PCM" : "Signed integer (big-endian) linear PCM";
}

// Makes the work buffer fit a request: a larger request replaces it, and so does the third smaller one.
bool fit_work_buffer(AIFF_Handle* h, size_t n)
{
    // A larger request always reallocates. Smaller ones reuse the current buffer until the third
    // smaller request since the last replacement shrinks it, so alternating sizes do not
    // reallocate on every call. The old contents are not kept.
    if (n > h->work_size || (n < h->work_size && ++h->smaller_requests >= 3)) {
        auto* grown = static_cast<unsigned char*>(std::malloc(n));
        if (grown == nullptr) {
            return false;
        }
        std::free(h->work);
        h->work = grown;
        h->work_size = n;
        h->smaller_requests = 0;
    }
    return true;
}

// Reverses the bytes of each width-byte sample in place; a trailing partial sample is left alone,
// and a width of 1 changes nothing.
void swap_samples(unsigned char* data, size_t n, int width)
{
    for (size_t i = 0; i + static_cast<size_t>(width) <= n; i += static_cast<size_t>(width)) {
        for (int a = 0, b = width - 1; a < b; a++, b--) {
            std::swap(data[i + a], data[i + b]);
        }
    }
}

// Writes the header, the text and, for odd lengths, a pad byte, and adds all of it to form_size;
// the size field holds the unpadded length.
bool write_text_chunk(AIFF_Handle* h, uint32_t id, const char* text, size_t length)
{
    unsigned char hdr[8];
    put_be32(hdr, id);
    put_be32(hdr + 4, static_cast<uint32_t>(length));
    const unsigned char pad = 0;
    if (!write_bytes(h, hdr, 8) || !write_bytes(h, text, length) || ((length & 1) && !write_bytes(h, &pad, 1))) {
        return false;
    }
    h->form_size += static_cast<uint32_t>(8 + length + (length & 1));
    return true;
}

// One sample of the sound data as a signed 32-bit value with its most significant bits at the top.
int32_t sample_at(const AIFF_Handle* h, const unsigned char* p)
{
    // G.711 samples come from the decode table and land in the top 16 bits.
    if (h->kind == CODEC_ALAW || h->kind == CODEC_ULAW) {
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(h->g711[p[0]])) << 16);
    }
    uint32_t v = 0;
    const int n = h->bytes_per_sample;
    const bool little = (h->flags & LPCM_LTE_ENDIAN) != 0;
    for (int i = 0; i < n; i++) {
        // Bytes are assembled most significant first, walking backwards for little-endian data;
        // for 24-bit big-endian 0x12 0x34 0x56, v is 0x123456 and the result is 0x12345600.
        v = (v << 8) | p[little ? n - 1 - i : i];
    }
    return static_cast<int32_t>(v << (32 - 8 * n));
}

// Reads up to count whole samples of sound data into scratch; the samples read.
size_t read_raw(AIFF_Handle* h, unsigned char* scratch, size_t count)
{
    // Reads from ssnd.offset + read_pos on every call, so AIFF_Seek only needs to change read_pos;
    // the count is limited to whole samples still inside the span.
    const uint64_t left = h->ssnd.size > h->read_pos ? h->ssnd.size - h->read_pos : 0;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, left / h->bytes_per_sample));
    if (n == 0 || std::fseek(h->stream, h->ssnd.offset + static_cast<long>(h->read_pos), SEEK_SET) != 0) {
        return 0;
    }
    const size_t got = std::fread(scratch, static_cast<size_t>(h->bytes_per_sample), n, h->stream);
    // After a short fread, read_pos advances only by the samples actually read.
    h->read_pos += got * static_cast<size_t>(h->bytes_per_sample);
    return got;
}

// Reads up to count samples in blocks and hands each to put(index, pointer to the raw sample).
template <typename Put> size_t read_each(AIFF_Handle* h, size_t count, Put put)
{
    // Each block is at most sizeof scratch bytes, for example 2048 16-bit samples. The loop ends
    // when count is reached or read_raw returns nothing.
    if (h->kind == CODEC_UNSUPPORTED || h->ssnd.offset < 0) {
        return 0;
    }
    unsigned char scratch[4096];
    const size_t per = sizeof scratch / static_cast<size_t>(h->bytes_per_sample);
    size_t done = 0;
    while (done < count) {
        const size_t got = read_raw(h, scratch, std::min(per, count - done));
        for (size_t i = 0; i < got; i++) {
            put(done + i, scratch + i * static_cast<size_t>(h->bytes_per_sample));
        }
        done += got;
        if (got == 0) {
            break;
        }
    }
    return done;
}

} // namespace

extern "C" {

// Encodes v in the 80-bit IEEE extended format that COMM uses for the rate: a sign bit, a 15-bit
// exponent biased by 16383 and a 64-bit mantissa whose top bit is the integer part. frexp gives v
// = f × 2^e with f in [0.5, 1), so the biased exponent of 2f × 2^(e-1) is e + 16382. For 44100, f
// = 44100/65536 and e = 16, giving exponent 16398, hi = 0xAC440000 and lo = 0.
void korvel_aiff_write_extended(double v, unsigned char out[10])
{
    std::memset(out, 0, 10);
    if (v == 0.0) {
        return;
    }
    int sign = 0;
    if (v < 0) {
        sign = 0x8000;
        v = -v;
    }
    int e = 0;
    double f = std::frexp(v, &e);
    int expon = e + 16382;
    uint32_t hi = 0;
    uint32_t lo = 0;
    // Values too large for the format, and NaN, get the all-ones exponent field with a zero
    // mantissa.
    if (std::isnan(v) || expon > 32766 + 1 || e > 16384) {
        expon = sign | 0x7FFF;
    } else {
        // Below the smallest normal exponent, the fraction is shifted down instead and the
        // exponent field is 0.
        if (expon < 0) {
            f = std::ldexp(f, expon);
            expon = 0;
        }
        expon |= sign;
        // The mantissa is taken 32 bits at a time: the whole part of f × 2^32 becomes hi, and the
        // remainder, scaled again, gives lo.
        f = std::ldexp(f, 32);
        double whole = std::floor(f);
        hi = static_cast<uint32_t>(whole);
        f = std::ldexp(f - whole, 32);
        lo = static_cast<uint32_t>(std::floor(f));
    }
    put_be16(out, static_cast<uint16_t>(expon));
    put_be32(out + 2, hi);
    put_be32(out + 6, lo);
}

// Inverse of korvel_aiff_write_extended: value = hi × 2^(exp - 31) + lo × 2^(exp - 63), with exp
// unbiased, so the 44100 example gives hi × 2^-16 = 44100. An all-ones exponent reads as infinity,
// all zeros reads as 0, and the sign bit is applied last.
double korvel_aiff_read_extended(const unsigned char in[10])
{
    int expon = ((in[0] & 0x7F) << 8) | in[1];
    const uint32_t hi = get_be32(in + 2);
    const uint32_t lo = get_be32(in + 6);
    double f = 0;
    if (expon != 0 || hi != 0 || lo != 0) {
        if (expon == 0x7FFF) {
            f = HUGE_VAL;
        } else {
            expon -= 16383;
            f = std::ldexp(static_cast<double>(hi), expon - 31) + std::ldexp(static_cast<double>(lo), expon - 63);
        }
    }
    return (in[0] & 0x80) ? -f : f;
}

// Writing requires F_WRONLY in mode. If fdopen fails, the dup is closed again, and
// open_for_writing then receives null and returns null.
AIFF_Handle* AIFF_WriteToDescriptor(int fd, int mode)
{
    if (fd < 0 || !(mode & F_WRONLY)) {
        return nullptr;
    }
    // The stream closes its own copy: the caller's descriptor, and any lock on it, stays.
    const int copy = dup(fd);
    FILE* stream = copy >= 0 ? fdopen(copy, "w+b") : nullptr;
    if (stream == nullptr && copy >= 0) {
        close(copy);
    }
    return open_for_writing(stream, mode);
}

// Writing goes through a filewriter target: begin supplies the descriptor, and the target is
// abandoned if the header cannot be written. Reading requires F_RDONLY and a file that parse_file
// accepts; on failure the stream and handle are released and null is returned. A mode with neither
// flag returns null.
AIFF_Handle* AIFF_OpenFile(const char* path, int mode)
{
    if (path == nullptr) {
        return nullptr;
    }
    if (mode & F_WRONLY) {
        auto* target = new (std::nothrow) filewriter::file{};
        if (target == nullptr) {
            return nullptr;
        }
        AIFF_Handle* h = nullptr;
        if (!filewriter::begin(path, *target)) {
            korvel_log(KORVEL_ERR, "AIFF file not created: %s", target->error);
        } else if ((h = AIFF_WriteToDescriptor(target->fd, mode)) == nullptr) {
            korvel_log(KORVEL_ERR, "AIFF file not created: cannot write '%s': writing the header", path);
            filewriter::abandon(*target);
        }
        if (h == nullptr) {
            delete target;
            return nullptr;
        }
        h->target = target;
        return h;
    }
    if (!(mode & F_RDONLY)) {
        return nullptr;
    }
    auto* h = new (std::nothrow) AIFF_Handle{};
    if (h == nullptr) {
        return nullptr;
    }
    h->stream = filewriter::fopen_regular(path);
    // flags start as F_RDONLY only; parse_file may add the byte-order flags.
    h->flags = F_RDONLY;
    if (h->stream == nullptr || !parse_file(h)) {
        if (h->stream != nullptr) {
            std::fclose(h->stream);
        }
        delete h;
        return nullptr;
    }
    return h;
}

// Returns 1 when everything went well, and -1 after a failed write, patch or close. It returns 2
// for a descriptor handle whose sound data was never finished; a named file in that state gives -1
// instead. Reading handles return 1. Any non-null handle is freed.
int AIFF_CloseFile(AIFF_Handle* h)
{
    if (h == nullptr) {
        return -1;
    }
    int result = 1;
    if (writing(h)) {
        result = h->state == AIFF_STATE_DONE ? 1 : 2;
        unsigned char head[12];
        // Checks that the stream still starts with FORM before patching the length at offset 4
        // from form_size.
        if (!read_at(h, 0, head, 12) || get_be32(head) != fourcc("FORM") || std::fseek(h->stream, 4, SEEK_SET) != 0 ||
            !write_be32(h, h->form_size)) {
            result = -1;
        }
        // A write that failed inside the stream's buffer (a full disk found by a later seek) shows only here.
        if (std::fflush(h->stream) != 0 && h->write_error == 0) {
            h->write_error = errno;
        }
        if (std::ferror(h->stream) != 0) {
            result = -1;
        }
    }
    if (std::fclose(h->stream) != 0 && writing(h)) {
        result = -1;
    }
    if (h->target != nullptr) {
        // A file opened by name takes its name only when it is whole: every write went well and the sound data was
        // finished. Otherwise the file that had the name keeps it.
        if (result != 1) {
            if (result == 2) {
                korvel_log(KORVEL_ERR, "AIFF file not written: '%s' was closed before its sound data was finished",
                           h->target->path);
            } else {
                korvel_log(KORVEL_ERR, "AIFF file not written: cannot write '%s': %s", h->target->path,
                           std::strerror(h->write_error != 0 ? h->write_error : EIO));
            }
            filewriter::abandon(*h->target);
            result = -1;
        } else if (!filewriter::commit(*h->target)) {
            korvel_log(KORVEL_ERR, "AIFF file not written: %s", h->target->error);
            result = -1;
        } else if (h->target->warning[0] != '\0') {
            korvel_log(KORVEL_WARN, "%s", h->target->warning);
        }
        delete h->target;
    }
    std::free(h->work);
    delete h;
    return result;
}

// Valid only right after creation; bad arguments or a second call return 0 and write nothing. The
// frame count is written as 0 here and filled in by AIFF_EndWritingSamples. COMM takes 18 bytes,
// or 22 plus the Pascal compression name in AIFF-C.
int AIFF_SetAudioFormat(AIFF_Handle* h, int channels, double rate, int bits)
{
    if (!writing(h)) {
        return -1;
    }
    if (h->state != AIFF_STATE_CREATED || channels < 0 || channels > 0xFFFF || bits < 1 || bits > 32) {
        return 0;
    }
    const bool aifc = (h->flags & F_AIFC) != 0;
    const bool little = (h->flags & LPCM_LTE_ENDIAN) != 0;
    const char* cname = compression_name(little);
    const uint32_t size = aifc ? static_cast<uint32_t>(22 + pascal_length(cname)) : 18;
    const long offset = std::ftell(h->stream);
    unsigned char ext[10];
    korvel_aiff_write_extended(rate, ext);
    bool ok = write_bytes(h, "COMM", 4) && write_be32(h, size) && write_be16(h, static_cast<uint16_t>(channels)) &&
              write_be32(h, 0) && write_be16(h, static_cast<uint16_t>(bits)) && write_bytes(h, ext, 10);
    if (ok && aifc) {
        ok = write_bytes(h, little ? "sowt" : "NONE", 4) && write_pascal(h, cname);
    }
    if (!ok) {
        return -1;
    }
    h->comm_offset = offset;
    h->form_size += 8 + size;
    // Sample width on disk follows the bit depth: 12 bits take 2 bytes and 24 bits take 3.
    h->bytes_per_sample = (bits + 7) / 8;
    h->state = AIFF_STATE_FORMAT;
    return 1;
}

// Writes an SSND header followed by its offset and block size fields. The size 8 counts just those
// two fields and is patched by AIFF_EndWritingSamples.
int AIFF_StartWritingSamples(AIFF_Handle* h)
{
    if (!writing(h)) {
        return -1;
    }
    if (h->state != AIFF_STATE_FORMAT) {
        return 0;
    }
    const long offset = std::ftell(h->stream);
    if (!(write_bytes(h, "SSND", 4) && write_be32(h, 8) && write_be32(h, 0) && write_be32(h, 0))) {
        return -1;
    }
    h->ssnd_offset = offset;
    h->form_size += 16;
    h->sound_bytes = 0;
    h->state = AIFF_STATE_SAMPLES;
    return 1;
}

// byte_count must be a whole number of samples. The caller's bytes are copied to the work buffer
// and swapped there when LPCM_NEED_SWAP is set, so the caller's buffer is only read. Returns 0 for
// misuse, -1 for failure, and 1 on success, including an empty write.
int AIFF_WriteSamples(AIFF_Handle* h, const void* samples, size_t byte_count)
{
    if (!writing(h)) {
        return -1;
    }
    if (h->state != AIFF_STATE_SAMPLES || byte_count % static_cast<size_t>(h->bytes_per_sample) != 0 ||
        (samples == nullptr && byte_count > 0)) {
        return 0;
    }
    if (byte_count == 0) {
        return 1;
    }
    if (!fit_work_buffer(h, byte_count)) {
        return -1;
    }
    std::memcpy(h->work, samples, byte_count);
    if (h->flags & LPCM_NEED_SWAP) {
        swap_samples(h->work, byte_count, h->bytes_per_sample);
    }
    if (!write_bytes(h, h->work, byte_count)) {
        return -1;
    }
    h->sound_bytes += static_cast<uint32_t>(byte_count);
    h->form_size += static_cast<uint32_t>(byte_count);
    return 1;
}

// Keeps the top bytes_per_sample bytes of each 32-bit value and lays them out in machine order,
// which is the input order AIFF_WriteSamples swaps from; with a 16-bit width, 0x12345678 becomes
// 0x1234. The extra allocated byte keeps the request nonzero when count is 0.
int AIFF_WriteSamples32Bit(AIFF_Handle* h, const int32_t* samples, int count)
{
    if (!writing(h) || h->state != AIFF_STATE_SAMPLES || count < 0 || (samples == nullptr && count > 0)) {
        return -1;
    }
    const int width = h->bytes_per_sample;
    auto* narrow = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(count) * width + 1));
    if (narrow == nullptr) {
        return -1;
    }
    const bool little = is_little_endian_machine();
    for (int i = 0; i < count; i++) {
        const uint32_t v = static_cast<uint32_t>(samples[i]) >> (32 - 8 * width);
        for (int b = 0; b < width; b++) {
            const int shift = little ? 8 * b : 8 * (width - 1 - b);
            narrow[static_cast<size_t>(i) * width + b] = static_cast<unsigned char>(v >> shift);
        }
    }
    const int result = AIFF_WriteSamples(h, narrow, static_cast<size_t>(count) * width);
    std::free(narrow);
    return result;
}

// Frees the work buffer and pads odd sound data. It then patches the SSND size to 8 plus the sound
// bytes, and the COMM frame count, using the channel count read back from the file: 1000 bytes of
// 16-bit stereo give 250 frames. The stream is left at the end so that later chunks are appended.
int AIFF_EndWritingSamples(AIFF_Handle* h)
{
    if (!writing(h)) {
        return -1;
    }
    if (h->state != AIFF_STATE_SAMPLES) {
        return 0;
    }
    std::free(h->work);
    h->work = nullptr;
    h->work_size = 0;
    h->smaller_requests = 0;
    if (h->sound_bytes & 1) {
        const unsigned char pad = 0;
        if (!write_bytes(h, &pad, 1)) {
            return -1;
        }
        h->form_size += 1;
    }
    unsigned char chan[2];
    if (!check_chunk(h, h->ssnd_offset, "SSND") || !write_be32(h, 8 + h->sound_bytes) ||
        !check_chunk(h, h->comm_offset, "COMM") || std::fseek(h->stream, h->comm_offset + 8, SEEK_SET) != 0 ||
        std::fread(chan, 1, 2, h->stream) != 2) {
        return -1;
    }
    const uint32_t channels = get_be16(chan);
    const uint32_t frames = channels != 0 ? h->sound_bytes / channels / static_cast<uint32_t>(h->bytes_per_sample) : 0;
    if (std::fseek(h->stream, h->comm_offset + 10, SEEK_SET) != 0 || !write_be32(h, frames) || !seek_end(h)) {
        return -1;
    }
    h->state = AIFF_STATE_DONE;
    return 1;
}

// Allowed only after the sound data is finished; writes a MARK header with size 2 and count 0, and
// AIFF_EndWritingMarkers patches both.
int AIFF_StartWritingMarkers(AIFF_Handle* h)
{
    if (!writing(h) || h->state != AIFF_STATE_DONE) {
        return -1;
    }
    const long offset = std::ftell(h->stream);
    if (!(write_bytes(h, "MARK", 4) && write_be32(h, 2) && write_be16(h, 0))) {
        return -1;
    }
    h->mark_offset = offset;
    h->markers_written = 0;
    h->form_size += 10;
    h->state = AIFF_STATE_MARKERS;
    return 1;
}

// Marker ids run from 1 in write order, and position is cut to 32 bits. At most 65535 markers are
// accepted because the count field is 16 bits.
int AIFF_WriteMarker(AIFF_Handle* h, uint64_t position, const char* name)
{
    if (!writing(h) || h->state != AIFF_STATE_MARKERS) {
        return -1;
    }
    if (h->markers_written >= 65535) {
        return 0;
    }
    if (!(write_be16(h, static_cast<uint16_t>(h->markers_written + 1)) &&
          write_be32(h, static_cast<uint32_t>(position)) && write_pascal(h, name))) {
        return -1;
    }
    h->markers_written++;
    h->form_size += static_cast<uint32_t>(6 + pascal_length(name));
    return 1;
}

// The chunk size is everything written after the eight-byte header. The count field follows the
// size directly, so one pass after check_chunk fills both.
int AIFF_EndWritingMarkers(AIFF_Handle* h)
{
    if (!writing(h) || h->state != AIFF_STATE_MARKERS) {
        return -1;
    }
    const long end = std::ftell(h->stream);
    if (end < 0 || !check_chunk(h, h->mark_offset, "MARK") ||
        !write_be32(h, static_cast<uint32_t>(end - h->mark_offset - 8)) ||
        !write_be16(h, static_cast<uint16_t>(h->markers_written)) || !seek_end(h)) {
        return -1;
    }
    h->state = AIFF_STATE_DONE;
    return 1;
}

// Text chunks may be written before or after the sound data, but not while sample or marker
// writing is open, because they would land inside that chunk. Unknown ids or a null text give 0.
int AIFF_SetAttribute(AIFF_Handle* h, int id, const char* text)
{
    if (!writing(h)) {
        return -1;
    }
    bool known = false;
    for (uint32_t t : TEXT_IDS) {
        known = known || t == static_cast<uint32_t>(id);
    }
    if (!known || text == nullptr || h->state == AIFF_STATE_SAMPLES || h->state == AIFF_STATE_MARKERS) {
        return 0;
    }
    return write_text_chunk(h, static_cast<uint32_t>(id), text, std::strlen(text)) ? 1 : -1;
}

// Copies each text attribute the source has. When asked, and once the target's sound data is
// finished, it also copies every source marker in order. The source's marker cursor is reset for
// the copy and restored afterwards, so reading there resumes where it was.
int AIFF_CloneAttributes(AIFF_Handle* to, AIFF_Handle* from, int with_markers)
{
    if (!writing(to) || !reading(from)) {
        return -1;
    }
    for (uint32_t id : TEXT_IDS) {
        char* text = AIFF_GetAttribute(from, static_cast<int>(id));
        if (text != nullptr) {
            const int r = AIFF_SetAttribute(to, static_cast<int>(id), text);
            std::free(text);
            if (r < 0) {
                return -1;
            }
        }
    }
    if (!with_markers || to->state != AIFF_STATE_DONE || from->mark.offset < 0) {
        return 1;
    }
    if (AIFF_StartWritingMarkers(to) < 0) {
        return -1;
    }
    const int saved = from->markers_read;
    from->markers_read = 0;
    int id = 0;
    uint64_t position = 0;
    char* name = nullptr;
    int result = 1;
    // A failed write stops the loop, but the MARK chunk is still closed so that its header matches
    // what was written.
    while (result == 1 && AIFF_ReadMarker(from, &id, &position, &name) == 1) {
        result = AIFF_WriteMarker(to, position, name) == 1 ? 1 : -1;
        std::free(name);
        name = nullptr;
    }
    from->markers_read = saved;
    return AIFF_EndWritingMarkers(to) == 1 ? result : -1;
}

// Any output pointer may be null. A-law and µ-law report 2 bytes per sample, the width
// AIFF_ReadSamples delivers, not their single byte on disk.
int AIFF_GetAudioFormat(AIFF_Handle* h, uint64_t* frames, int* channels, double* rate, int* bits,
                        int* bytes_per_sample)
{
    if (!reading(h)) {
        return -1;
    }
    if (frames != nullptr) {
        *frames = h->frames;
    }
    if (channels != nullptr) {
        *channels = h->channels;
    }
    if (rate != nullptr) {
        *rate = h->rate;
    }
    if (bits != nullptr) {
        *bits = h->bits;
    }
    if (bytes_per_sample != nullptr) {
        *bytes_per_sample = (h->kind == CODEC_ALAW || h->kind == CODEC_ULAW) ? 2 : h->bytes_per_sample;
    }
    return 1;
}

// Delivers samples in machine byte order at the on-disk width (2 for G.711), as many whole samples
// as fit in byte_count; returns the bytes filled, which is fewer at the end of the data.
int AIFF_ReadSamples(AIFF_Handle* h, void* buffer, size_t byte_count)
{
    if (!reading(h) || buffer == nullptr) {
        return -1;
    }
    const bool g711 = h->kind == CODEC_ALAW || h->kind == CODEC_ULAW;
    const int out_width = g711 ? 2 : h->bytes_per_sample;
    auto* out = static_cast<unsigned char*>(buffer);
    const size_t got = read_each(h, byte_count / static_cast<size_t>(out_width), [&](size_t i, const unsigned char* p) {
        const uint32_t v = static_cast<uint32_t>(sample_at(h, p)) >> (32 - 8 * out_width);
        for (int b = 0; b < out_width; b++) {
            const int shift = is_little_endian_machine() ? 8 * b : 8 * (out_width - 1 - b);
            out[i * static_cast<size_t>(out_width) + b] = static_cast<unsigned char>(v >> shift);
        }
    });
    return static_cast<int>(got * static_cast<size_t>(out_width));
}

int AIFF_ReadSamplesFloat(AIFF_Handle* h, float* buffer, int count)
{
    if (!reading(h) || buffer == nullptr || count < 0) {
        return -1;
    }
    // Integer data is scaled to [-1, 1): a 16-bit sample of 0x4000 gives 0.5. Float data is copied
    // bit for bit.
    const int bits = h->kind == CODEC_INT ? h->bytes_per_sample * 8 : 16;
    const double scale = std::ldexp(1.0, -(bits - 1));
    const size_t got = read_each(h, static_cast<size_t>(count), [&](size_t i, const unsigned char* p) {
        const int32_t v = sample_at(h, p);
        if (h->kind == CODEC_FLOAT) {
            float f;
            const uint32_t u = static_cast<uint32_t>(v);
            std::memcpy(&f, &u, 4);
            buffer[i] = f;
        } else {
            buffer[i] = static_cast<float>((v >> (32 - bits)) * scale);
        }
    });
    return static_cast<int>(got);
}

int AIFF_ReadSamples32Bit(AIFF_Handle* h, int32_t* buffer, int count)
{
    // Float data is refused; other samples come back left-aligned in 32 bits, as sample_at gives
    // them.
    if (!reading(h) || buffer == nullptr || count < 0 || h->kind == CODEC_FLOAT) {
        return -1;
    }
    const size_t got =
        read_each(h, static_cast<size_t>(count), [&](size_t i, const unsigned char* p) { buffer[i] = sample_at(h, p); });
    return static_cast<int>(got);
}

// Only sets the read position that read_raw uses; a frame past the end is clamped to the end.
int AIFF_Seek(AIFF_Handle* h, uint64_t frame)
{
    if (!reading(h)) {
        return -1;
    }
    frame = std::min(frame, h->frames);
    h->read_pos = frame * static_cast<uint64_t>(h->channels) * static_cast<uint64_t>(h->bytes_per_sample);
    return 1;
}

// Returns the marker at markers_read and advances it, so repeated calls iterate; returns 0 after
// the last marker or on a malformed chunk. Each record is an id, a 32-bit position and a Pascal
// name padded to even length, and the chunk is rescanned from its start on every call. A requested
// name is allocated with calloc and belongs to the caller.
int AIFF_ReadMarker(AIFF_Handle* h, int* id, uint64_t* position, char** name)
{
    if (!reading(h)) {
        return -1;
    }
    if (h->mark.offset < 0 || h->mark.size < 2) {
        return 0;
    }
    unsigned char count[2];
    if (!read_at(h, h->mark.offset, count, 2) || h->markers_read >= get_be16(count)) {
        return 0;
    }
    long pos = h->mark.offset + 2;
    const long end = h->mark.offset + static_cast<long>(h->mark.size);
    for (int i = 0;; i++) {
        unsigned char rec[7];
        if (pos + 7 > end || !read_at(h, pos, rec, 7)) {
            return 0;
        }
        const long text_length = rec[6];
        // Count byte plus text is padded to an even length: a 3-byte name makes a 7 + 3 + 0 =
        // 10-byte record, and a 4-byte name makes 7 + 4 + 1 = 12.
        const long record = 7 + text_length + ((text_length + 1) % 2);
        if (pos + 7 + text_length > end) {
            return 0;
        }
        if (i == h->markers_read) {
            if (id != nullptr) {
                *id = get_be16(rec);
            }
            if (position != nullptr) {
                *position = get_be32(rec + 2);
            }
            if (name != nullptr) {
                *name = static_cast<char*>(std::calloc(static_cast<size_t>(text_length) + 1, 1));
                // The stream already stands after the count byte from the read_at above, so the
                // text is read directly.
                if (*name == nullptr || (text_length > 0 && std::fread(*name, 1, static_cast<size_t>(text_length),
                                                                        h->stream) != static_cast<size_t>(text_length))) {
                    std::free(*name);
                    *name = nullptr;
                    return -1;
                }
            }
            h->markers_read++;
            return 1;
        }
        pos += record;
    }
}

// INST must be exactly 20 bytes. Loop begins and ends are stored there as marker ids and are
// translated here into marker positions.
int AIFF_GetInstrumentData(AIFF_Handle* h, AIFF_InstrumentData* out)
{
    if (!reading(h) || out == nullptr) {
        return -1;
    }
    unsigned char d[20];
    if (h->inst.offset < 0 || h->inst.size != 20 || !read_at(h, h->inst.offset, d, 20)) {
        return 0;
    }
    out->baseNote = static_cast<int8_t>(d[0]);
    out->detune = static_cast<int8_t>(d[1]);
    out->lowNote = static_cast<int8_t>(d[2]);
    out->highNote = static_cast<int8_t>(d[3]);
    out->lowVelocity = static_cast<int8_t>(d[4]);
    out->highVelocity = static_cast<int8_t>(d[5]);
    out->gain = static_cast<int16_t>(get_be16(d + 6));
    // Each loop's marker ids become frame positions; a missing marker gives 0.
    auto position_of = [h](int wanted) {
        const int saved = h->markers_read;
        h->markers_read = 0;
        int id = 0;
        uint64_t position = 0;
        uint64_t found = 0;
        while (AIFF_ReadMarker(h, &id, &position, nullptr) == 1) {
            if (id == wanted) {
                found = position;
                break;
            }
        }
        h->markers_read = saved;
        return found;
    };
    out->sustainLoopPlayMode = static_cast<int16_t>(get_be16(d + 8));
    out->sustainLoopBegin = position_of(get_be16(d + 10));
    out->sustainLoopEnd = position_of(get_be16(d + 12));
    out->releaseLoopPlayMode = static_cast<int16_t>(get_be16(d + 14));
    out->releaseLoopBegin = position_of(get_be16(d + 16));
    out->releaseLoopEnd = position_of(get_be16(d + 18));
    return 1;
}

// Returns a calloc'd copy with a terminating zero, owned by the caller. It returns null when the
// handle is not for reading, the chunk is absent, memory runs out or the read fails.
char* AIFF_GetAttribute(AIFF_Handle* h, int id)
{
    if (!reading(h)) {
        return nullptr;
    }
    for (int i = 0; i < TEXT_CHUNKS; i++) {
        if (TEXT_IDS[i] == static_cast<uint32_t>(id) && h->text[i].offset >= 0) {
            auto* text = static_cast<char*>(std::calloc(static_cast<size_t>(h->text[i].size) + 1, 1));
            if (text != nullptr && !read_at(h, h->text[i].offset, text, h->text[i].size)) {
                std::free(text);
                return nullptr;
            }
            return text;
        }
    }
    return nullptr;
}

// Prints to stderr and aborts, so it never returns.
void AIFF_AssertionFailed(const char* what, const char* file, int line)
{
    filewriter::print(stderr, "%s: assertion at %s:%d failed\n", what, file, line);
    std::fflush(stderr);
    std::abort();
}

} // extern "C"
