// Every writer of the programs (the render's file target, PNG pictures, property lists, MIDI-file saves, recordings,
// korvelshell's WAV file, the library's XML, AIFF and sample exports) against every odd thing in a target's place: one
// outcome for all of them.
#include "filewriter/file_writer.h"
#include "platform/foundation/FileTarget.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/musicsequence/MusicSequence.h"
#include "platform/musicsequence/MusicSequenceFile.h"
#include "platform/ui/ImageSurface.h"
#include "sampler/src/formats/korvel_aiff.h"
#include "sampler/src/formats/korvel_aiff_export.h"
#include "sampler/src/synth/korvel_synth.h"
#include "sampler/src/sys/korvel_settings.h"
#include "shared/playback/AUMIDIRecorder.h"
#include "tests/sampler/formats/export_fixture.h"
#include "tests/sampler/support/korvel_log_capture.h"
#include "tools/korvelshell/OfflineRender.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace korvel_export_test;

// The uid and gid that as_ordinary_user switches to when this process runs as root; the cases
// below that chown a file to it rely on them being the same value.
constexpr uid_t kOrdinaryUser = 65534;

// What a write did: whether it says it wrote, and its error lines.
struct Outcome {
    // Set from the writer's own success report; a refused or failed write leaves it false.
    bool written = false;
    // One entry per error line. The refusal checks require exactly one, holding the target's path,
    // with no newline inside.
    std::vector<std::string> errors;
};

// Runs write in a child process as an ordinary user (kOrdinaryUser when this process is root, else as itself) and
// brings its outcome back through a pipe.
Outcome as_ordinary_user(const std::function<Outcome()>& write)
{
    // ends[0] is the read end, kept by the parent; ends[1] is the write end, kept by the child.
    int ends[2];
    if (::pipe(ends) != 0) {
        // A failed pipe yields an empty Outcome: not written, and no error lines.
        return {};
    }
    // The write runs in a separate process, so dropping privileges and changing the umask never
    // touch the test process. The child inherits the umask and any step hook that run() set before
    // calling here.
    const pid_t child = fork();
    if (child == 0) {
        ::close(ends[0]);
        // The group goes first because a process that has already given up uid 0 may no longer
        // change its gid. Exit code 100 marks a failed switch.
        if (geteuid() == 0 && (::setgid(kOrdinaryUser) != 0 || ::setuid(kOrdinaryUser) != 0)) {
            _exit(100);
        }
        // A non-root caller skips the switch and runs the write as itself.
        const Outcome outcome = write();
        // Report format: "1" or "0" for written, then each error on its own line after a newline.
        // For example, not written with errors A and B gives "0\nA\nB".
        std::string report = outcome.written ? "1" : "0";
        for (const std::string& line : outcome.errors) {
            report += "\n" + line;
        }
        const ssize_t sent = ::write(ends[1], report.data(), report.size());
        // Exit code 101 marks a short write, so the parent never parses a partial report.
        _exit(sent == static_cast<ssize_t>(report.size()) ? 0 : 101);
    }
    ::close(ends[1]);
    std::string report;
    char buffer[4096];
    // Reads until end of file, which arrives once the child exits and its write end closes.
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
        report.append(buffer, static_cast<size_t>(n));
    }
    ::close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    Outcome outcome;
    // A child that died, exited 100 or 101, or wrote nothing becomes one error line carrying the
    // raw wait status. That line then fails any check expecting a clean write.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || report.empty()) {
        outcome.errors.push_back("the child failed: " + std::to_string(status));
        return outcome;
    }
    outcome.written = report[0] == '1';
    // Each newline starts one error line, running to the next newline or to the end. substr with a
    // count of npos takes the rest of the report.
    for (size_t at = report.find('\n'); at != std::string::npos;) {
        const size_t next = report.find('\n', at + 1);
        outcome.errors.push_back(report.substr(at + 1, next == std::string::npos ? next : next - at - 1));
        at = next;
    }
    return outcome;
}

bool ordinary_user_reaches(const fs::path& folder)
{
    // The access result rides in the written flag. X_OK on the folder asks whether the ordinary
    // user can pass through it to reach the targets inside.
    return as_ordinary_user([&] { return Outcome{::access(folder.c_str(), X_OK) == 0, {}}; }).written;
}

// The errors a write logged through the library.
Outcome library_outcome(bool written, const korvel_test::LogCapture& log)
{
    // Pairs the writer's success with whatever error-level lines the library logged while the
    // capture was alive.
    return {written, log.texts(KORVEL_ERR)};
}

// One odd thing placed where a writer's target goes, together with the outcome every writer must
// share for it. Exactly one of written_to and refusal is set per case.
struct Target {
    const char* what;
    // Puts the odd thing at target; what it needs besides goes into folder/real.
    std::function<void(const fs::path& folder, const fs::path& target)> make;
    // Where a replacing writer's content lands, relative to folder ("" for the target itself); null when the write
    // is refused.
    const char* written_to;
    // Refused: what the one error line says besides the target's name.
    const char* refusal;
    // Written: the new file's mode.
    mode_t mode;
    // When true, the write runs through as_ordinary_user, in a child as kOrdinaryUser if this
    // process is root.
    bool ordinary_user;
    // The umask during the write. run() uses 022 when none is given.
    std::optional<mode_t> umask;
    // For cases that need root to chown a file to another user; without root they are skipped.
    bool root_only;
    // What the file system answers at the writer's steps (step hook), null for what it does.
    int (*file_system)(step at) = nullptr;
    // Written: what else the new file keeps, checked on it.
    std::function<void(const fs::path& file)> keeps = nullptr;
};

// Every writer builds its own synthesizer, settings or sequence inside its lambda, except
// korvelshell's render, which shares the one made lazily here. TearDown frees it.
class EveryWriter : public ExportDurability {
protected:
    void TearDown() override
    {
        // Only a test that reached the korvelshell writer created the synthesizer and its
        // settings.
        if (synth_ != nullptr) {
            ::testing::internal::CaptureStdout();
            // The synthesizer goes before the settings it was made from. Capturing stdout keeps
            // the library's printing out of the test output.
            delete_korvel_synth(synth_);
            delete_korvel_settings(settings_);
            ::testing::internal::GetCapturedStdout();
        }
        ExportDurability::TearDown();
    }

    // One synthesizer without a bank for every korvelshell render of the test, made on first use.
    korvel_synth_t* synth()
    {
        if (synth_ == nullptr) {
            ::testing::internal::CaptureStdout();
            // Created once per test, then reused by every render of every target.
            settings_ = new_korvel_settings();
            synth_ = new_korvel_synth(settings_);
            ::testing::internal::GetCapturedStdout();
        }
        return synth_;
    }

    struct Writer {
        const char* name;
        std::function<Outcome(const fs::path&)> write;
    };

    // Rebuilt for each target by expect_one_outcome. Each writer turns its own result into an
    // Outcome: a bool plus an error string, or a success code plus captured log lines.
    std::vector<Writer> replacing_writers()
    {
        // 4096 bytes of a fixed value; only their presence in the target is checked, through a
        // nonzero size.
        const std::vector<std::uint8_t> sound(4096, 7);
        return {
            {"render target",
             [sound](const fs::path& target) {
                 std::string error;
                 std::optional<foundation::FileTarget> opened = foundation::FileTarget::open(target, error);
                 // Short-circuits: a failed open skips write and commit, and the error string
                 // holds whichever step failed first.
                 const bool written = opened && opened->write(sound, error) && opened->commit(error);
                 return Outcome{written, written ? std::vector<std::string>{} : std::vector<std::string>{error}};
             }},
            {"PNG picture",
             [](const fs::path& target) {
                 std::string error;
                 const bool written = ui::ImageSurface(4, 4).writePng(target, error);
                 return Outcome{written, written ? std::vector<std::string>{} : std::vector<std::string>{error}};
             }},
            {"property list",
             [](const fs::path& target) {
                 std::string error;
                 const bool written =
                     foundation::writePlistFile(target, foundation::PlistDictionary{{"volume", 0.5}}, error);
                 return Outcome{written, written ? std::vector<std::string>{} : std::vector<std::string>{error}};
             }},
            {"MIDI-file save",
             [](const fs::path& target) {
                 MusicSequence sequence;
                 NewMusicSequence(&sequence);
                 foundation::LogCapture log;
                 // Success is a noErr result; error lines come from the foundation log captured
                 // while the call runs.
                 const bool written = MusicSequenceFileCreate(sequence, target, kMusicSequenceFile_MIDIType,
                                                              kMusicSequenceFileFlags_EraseFile, 0) == noErr;
                 return Outcome{written, log.lines()};
             }},
            {"recording",
             [](const fs::path& target) {
                 const auto recorder = AUMIDIRecorder::create();
                 recorder->start(0);
                 const std::vector<std::uint8_t> program = {0xC0, 9};
                 // A single program change, so the saved file has content to write.
                 recorder->record(AUMIDIEventEx(8, program, 2, 100));
                 recorder->stop();
                 foundation::LogCapture log;
                 // save returns nothing usable here, so success means the log stayed empty during
                 // the call.
                 recorder->save(target);
                 return Outcome{log.lines().empty(), log.lines()};
             }},
            {"korvelshell's WAV file",
             [this](const fs::path& target) {
                 korvelshell::OfflineRender render(synth());
                 // Each step runs only if the previous one succeeded. render.error() is read only
                 // on failure.
                 const bool written = render.open(target.string()) && render.render(256) && render.close();
                 return Outcome{written,
                                written ? std::vector<std::string>{} : std::vector<std::string>{render.error()}};
             }},
            {"AIFF file by name",
             [](const fs::path& target) {
                 korvel_test::LogCapture log;
                 AIFF_Handle* file = AIFF_OpenFile(target.c_str(), F_WRONLY);
                 const unsigned char points[4] = {1, 2, 3, 4};
                 const bool written = file != nullptr && AIFF_SetAudioFormat(file, 1, 44100, 8) == 1 &&
                                      AIFF_StartWritingSamples(file) == 1 && AIFF_WriteSamples(file, points, 4) == 1 &&
                                      AIFF_EndWritingSamples(file) == 1;
                 // AIFF_CloseFile is evaluated first in this &&, so it runs even when opening or
                 // writing failed, and success needs both it and every earlier step.
                 return library_outcome(AIFF_CloseFile(file) == 1 && written, log);
             }},
            {"XML export",
             [this](const fs::path& target) {
                 korvel_test::LogCapture log;
                 // export_xml comes from the fixture; a return of 0 counts as written.
                 return library_outcome(export_xml(target) == 0, log);
             }},
            {"AIFF export",
             [](const fs::path& target) {
                 const std::vector<int16_t> points(64, 100);
                 korvel_test::LogCapture log;
                 ::testing::internal::CaptureStdout();
                 // Stdout is captured around the call and dropped, so only the library's error log
                 // feeds the outcome.
                 const int result = convert2Aiff(target.c_str(), points.data(), 64, 1, 16, 8, 60, 44100.0f);
                 ::testing::internal::GetCapturedStdout();
                 return library_outcome(result == 0, log);
             }},
        };
    }

    // Runs every replacing writer against each target: each is refused or written as the target says.
    void expect_one_outcome(const std::vector<Target>& targets);

private:
    korvel_settings_t* settings_ = nullptr;
    korvel_synth_t* synth_ = nullptr;
};

// Gives the file known content, so later checks can tell a replaced file from one left alone.
// Returns the path so it can be used inline in chown, create_symlink and similar calls.
fs::path with_old(const fs::path& path, mode_t mode)
{
    // The file is written before the chmod, so even a 0444 result still gets its content.
    write_file(path, "old content");
    ::chmod(path.c_str(), mode);
    return path;
}

// A file system that keeps no mode: every change of one is refused.
int without_modes(step at)
{
    // Step hooks return the errno that the named step of the writer fails with, or 0 to let it
    // proceed normally.
    return at == step::mode ? EPERM : 0;
}

// A file system that has no extended attributes.
int without_attributes(step at)
{
    // ENOTSUP stands for attributes the file system does not support at all. That case is expected
    // to still write, while EIO below must refuse.
    return at == step::attributes ? ENOTSUP : 0;
}

// A file system that fails to copy them.
int failing_attributes(step at)
{
    return at == step::attributes ? EIO : 0;
}

// Positional fields: what, make, written_to, refusal, mode, ordinary_user, umask, root_only,
// file_system. For example, "a link to a missing file" under the default umask 022 expects
// real/new created with 0666 & ~022 = 0644.
std::vector<Target> odd_targets()
{
    return {
        {"a link to a file",
         [](const fs::path& f, const fs::path& target) {
             // The link is followed: the content lands in real/file, and the replaced file's 0640
             // carries over.
             fs::create_symlink(with_old(f / "real" / "file", 0640), target);
         },
         "real/file", nullptr, 0640, false, std::nullopt, false},
        {"a link to a missing file",
         [](const fs::path& f, const fs::path& target) { fs::create_symlink(f / "real" / "new", target); },
         "real/new", nullptr, 0644, false, std::nullopt, false},
        {"a FIFO", [](const fs::path&, const fs::path& target) { ::mkfifo(target.c_str(), 0644); }, nullptr,
         "is a FIFO, not a regular file", 0, false, std::nullopt, false},
        {"a link to the program's standard output",
         [](const fs::path&, const fs::path& target) { fs::create_symlink("/proc/self/fd/1", target); }, nullptr,
         "open descriptor of this program", 0, false, std::nullopt, false},
        {"a 0600 file", [](const fs::path&, const fs::path& target) { with_old(target, 0600); }, "", nullptr, 0600, false, std::nullopt,
         false},
        {"a file of another owner",
         [](const fs::path&, const fs::path& target) {
             // Changing the owner to 1234:2345 needs root, which is why this case is root_only.
             ASSERT_EQ(::chown(with_old(target, 0664).c_str(), 1234, 2345), 0);
         },
         "", nullptr, 0664, false, std::nullopt, true},
        {"a 0444 file as an ordinary user",
         [](const fs::path&, const fs::path& target) {
             with_old(target, 0444);
             // As root, the file is handed to kOrdinaryUser so the writer's child owns it yet
             // lacks write permission. A non-root run owns it already.
             if (geteuid() == 0) {
                 ASSERT_EQ(::chown(target.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
             }
         },
         nullptr, "Permission denied", 0, true, std::nullopt, false},
        {"another user's file in a sticky folder as an ordinary user",
         [](const fs::path& f, const fs::path& target) {
             // A world-writable sticky folder holding another user's file; this case too needs
             // root for the chown.
             ASSERT_EQ(::chown(with_old(target, 0666).c_str(), 1234, 2345), 0);
             ::chmod(f.c_str(), 01777);
         },
         nullptr, "belongs to another user", 0, true, std::nullopt, true},
        {"a new file under umask 0222 as an ordinary user", [](const fs::path&, const fs::path&) {}, "", nullptr, 0444, true, 0222,
         false},
        {"a file the run reads",
         [](const fs::path&, const fs::path& target) { filewriter::add_run_input(with_old(target, 0644).c_str()); },
         nullptr, "a file this run reads", 0, false, std::nullopt, false},
        {"a hard link to a file the run reads",
         [](const fs::path& f, const fs::path& target) {
             // Registering the real file as a run input must also refuse the target, which is a
             // second name for the same file.
             filewriter::add_run_input(with_old(f / "real" / "input", 0644).c_str());
             fs::create_hard_link(f / "real" / "input", target);
         },
         nullptr, "a file this run reads", 0, false, std::nullopt, false},
        {"a file the run has read",
         [](const fs::path&, const fs::path& target) {
             std::string error;
             // Reading through foundation::readFile, unlike add_run_input, is expected to mark the
             // file as one the run reads.
             ASSERT_TRUE(foundation::readFile(with_old(target, 0644), 1024, error)) << error;
         },
         nullptr, "a file this run reads", 0, false, std::nullopt, false},
        {"a file with another hard link",
         [](const fs::path& f, const fs::path& target) {
             // The shared file has two links, so replacing it through one name is refused, and
             // both links stay.
             fs::create_hard_link(with_old(f / "real" / "other", 0644), target);
         },
         nullptr, "it has 1 other hard link", 0, false, std::nullopt, false},
        {"a 0644 file on a file system without modes",
         [](const fs::path&, const fs::path& target) { with_old(target, 0644); }, "", nullptr, 0644, false, 022, false,
         without_modes},
        {"a 0600 file on a file system without modes, where the new file would be 0644",
         [](const fs::path&, const fs::path& target) { with_old(target, 0600); }, nullptr,
         "giving it the replaced file's mode: Operation not permitted", 0, false, 022, false, without_modes},
        {"a file on a file system without extended attributes",
         [](const fs::path&, const fs::path& target) { with_old(target, 0640); }, "", nullptr, 0640, false,
         std::nullopt, false, without_attributes},
        {"a file whose extended attributes fail to be copied",
         [](const fs::path&, const fs::path& target) { with_old(target, 0640); }, nullptr,
         "keeping its ACL and extended attributes: Input/output error", 0, false, std::nullopt, false,
         failing_attributes},
    };
}

// An access or default ACL as the system.posix_acl_* attributes hold it: a version, then entries of tag, permissions
// and id, sorted by tag and id.
std::string acl(std::initializer_list<std::tuple<uint16_t, uint16_t, uint32_t>> entries)
{
    // Encodes a POSIX ACL attribute value: a 4-byte version 2, then 8 bytes per entry, each field
    // little-endian. put(2, 4) yields bytes 02 00 00 00.
    std::string bytes;
    const auto put = [&](uint32_t value, int size) {
        for (int i = 0; i < size; i++) {
            bytes.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
        }
    };
    put(2, 4);
    for (const auto& [tag, permissions, id] : entries) {
        put(tag, 2);
        put(permissions, 2);
        put(id, 4);
    }
    return bytes;
}

// Tag codes of the entries, used in acl()'s tag field. The caller lists entries in the sorted
// order the format requires.
constexpr uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
// The id written for entries that carry no user or group.
constexpr uint32_t kNoId = 0xFFFFFFFF;

// 0640 for owner and group, and read and write for kOrdinaryUser: the mask (rw) is what the mode shows as the group's.
const std::string kNamedUserAcl =
    acl({{kUserObj, 6, kNoId}, {kUser, 6, kOrdinaryUser}, {kGroupObj, 4, kNoId}, {kMask, 6, kNoId}, {kOther, 0, kNoId}});

constexpr char kAccessAcl[] = "system.posix_acl_access";

std::optional<std::string> attribute(const fs::path& file, const char* name)
{
    // 256 bytes holds kNamedUserAcl's 4 + 5×8 = 44 bytes. A larger value makes getxattr fail,
    // which reads here as a missing attribute.
    char value[256];
    const ssize_t n = ::getxattr(file.c_str(), name, value, sizeof value);
    return n < 0 ? std::nullopt : std::optional<std::string>(std::string(value, static_cast<size_t>(n)));
}

void set_attribute(const fs::path& file, const char* name, const std::string& value)
{
    // On failure, the attribute name and errno text go into the assertion message.
    ASSERT_EQ(::setxattr(file.c_str(), name, value.data(), value.size(), 0), 0) << name << ": " << std::strerror(errno);
}

// What a replaced file keeps besides its content and mode. These need a file system with ACLs and user.* attributes.
std::vector<Target> attribute_targets()
{
    // The ACL case expects mode 0660, not 0640, because the mask entry's rw is what the group bits
    // of the mode show. The default-ACL case expects the replacement to take no ACL from the
    // folder.
    return {
        {"a 0640 file whose ACL names another user",
         [](const fs::path&, const fs::path& target) { set_attribute(with_old(target, 0640), kAccessAcl, kNamedUserAcl); },
         "", nullptr, 0660, false, std::nullopt, false, nullptr,
         [](const fs::path& file) { EXPECT_EQ(attribute(file, kAccessAcl), kNamedUserAcl); }},
        {"a file with user attributes",
         [](const fs::path&, const fs::path& target) {
             set_attribute(with_old(target, 0644), "user.origin", "made by hand");
             // An empty value must survive as an attribute of length zero, not disappear.
             set_attribute(target, "user.empty", "");
         },
         "", nullptr, 0644, false, std::nullopt, false, nullptr,
         [](const fs::path& file) {
             EXPECT_EQ(attribute(file, "user.origin"), "made by hand");
             EXPECT_EQ(attribute(file, "user.empty"), "");
             EXPECT_EQ(attribute(file, kAccessAcl), std::nullopt);
         }},
        {"a file without an ACL in a folder whose default ACL names another user",
         [](const fs::path& f, const fs::path& target) {
             with_old(target, 0644);
             set_attribute(f, "system.posix_acl_default",
                           acl({{kUserObj, 6, kNoId}, {kUser, 6, kOrdinaryUser}, {kGroupObj, 6, kNoId},
                                {kMask, 6, kNoId}, {kOther, 6, kNoId}}));
         },
         "", nullptr, 0644, false, std::nullopt, false, nullptr,
         [](const fs::path& file) { EXPECT_EQ(attribute(file, kAccessAcl), std::nullopt); }},
    };
}

// Why folder's file system cannot hold the attributes of attribute_targets, or "" when it can.
std::string attributes_unsupported(const fs::path& folder)
{
    // The probe file is removed again, so it never shows up among a case's files.
    const fs::path probe = folder / "probe";
    write_file(probe, "");
    const bool user = ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
    const bool acl = ::setxattr(probe.c_str(), kAccessAcl, kNamedUserAcl.data(), kNamedUserAcl.size(), 0) == 0;
    fs::remove(probe);
    // When user attributes fail, the message names them whether or not ACLs worked. Only a working
    // user attribute with a failed ACL names the ACL.
    return user && acl ? "" : std::string("the file system of ") + folder.string() + " keeps no " +
                                  (user ? "ACL" : "user.* extended attributes");
}

// A fresh folder for one case, with "real" inside, both of which an ordinary user may write in.
void fresh(const fs::path& folder)
{
    // Clears whatever the previous case left, including links, FIFOs and other owners' files.
    fs::remove_all(folder);
    fs::create_directories(folder / "real");
    for (const fs::path& each : {folder, folder / "real"}) {
        // perms::all (0777) lets the ordinary user create files and temporaries in both folders.
        fs::permissions(each, fs::perms::all);
    }
}

// A failed stat leaves the zeroed struct, so st_nlink of 0 means nothing stands at the path. The
// checks below depend on that.
struct stat status_of(const fs::path& path, bool follow)
{
    struct stat info {};
    (follow ? ::stat : ::lstat)(path.c_str(), &info);
    return info;
}

Outcome run(const Target& t, const std::function<Outcome()>& write)
{
    // Set in this process before any fork, so a child writer inherits it; restored after, whatever
    // the write returned.
    const mode_t previous = ::umask(t.umask.value_or(022));
    std::optional<StepHook> file_system;
    if (t.file_system != nullptr) {
        // The hook is kept alive across the whole write and dropped when run returns.
        file_system.emplace(t.file_system);
    }
    const Outcome outcome = t.ordinary_user ? as_ordinary_user(write) : write();
    ::umask(previous);
    return outcome;
}

// For each case, the target is rebuilt fresh for every writer, so one writer's result never
// becomes the next one's starting point.
void EveryWriter::expect_one_outcome(const std::vector<Target>& targets)
{
    const fs::path place = folder / "place";
    const fs::path target = place / "target";
    for (const Target& t : targets) {
        if (t.root_only && geteuid() != 0) {
            continue;
        }
        for (const Writer& writer : replacing_writers()) {
            SCOPED_TRACE(std::string(writer.name) + " to " + t.what);
            // Run inputs registered for one case would otherwise refuse the next case's target.
            filewriter::clear_run_inputs();
            fresh(place);
            t.make(place, target);
            // An empty written_to means the target itself; a path means the file a link leads to.
            const fs::path file = t.written_to != nullptr && *t.written_to != '\0' ? place / t.written_to : target;
            // lstat sees the link or FIFO itself, while stat on file sees what would be replaced.
            const struct stat before = status_of(target, false);
            const struct stat replaced = status_of(file, true);
            const Outcome outcome = run(t, [&] { return writer.write(target); });
            // Checked only when something stood there before: a writer must never swap a link,
            // FIFO or file for a different kind of thing.
            if (before.st_nlink != 0) {
                EXPECT_EQ(status_of(target, false).st_mode & S_IFMT, before.st_mode & S_IFMT)
                    << "what stands at the target stays what it was";
            }
            // Refusal: exactly one error line that names the target and holds the case's refusal
            // text. It must be one line so that it stays a single log entry.
            if (t.written_to == nullptr) {
                EXPECT_FALSE(outcome.written);
                ASSERT_EQ(outcome.errors.size(), 1u);
                const std::string& line = outcome.errors[0];
                EXPECT_NE(line.find(target.string()), std::string::npos) << line;
                EXPECT_NE(line.find(t.refusal), std::string::npos) << line;
                EXPECT_EQ(line.find('\n'), std::string::npos) << line;
                // A refused regular file keeps its inode and link count. The chmod lets even a
                // 0444 file be read back to show its old content survived.
                if (S_ISREG(before.st_mode)) {
                    EXPECT_EQ(status_of(target, false).st_ino, before.st_ino) << "the file is the one it was";
                    EXPECT_EQ(status_of(target, false).st_nlink, before.st_nlink) << "with its links";
                    ::chmod(target.c_str(), 0600);
                    EXPECT_EQ(read_file(target), "old content");
                }
            } else {
                EXPECT_TRUE(outcome.written);
                // The streamed errors[0] is evaluated only when the check fails, and then the list
                // is not empty.
                EXPECT_TRUE(outcome.errors.empty()) << outcome.errors[0];
                const struct stat written = status_of(file, true);
                EXPECT_TRUE(S_ISREG(written.st_mode));
                EXPECT_EQ(written.st_mode & 07777, t.mode);
                const bool other_writer = t.ordinary_user && geteuid() == 0;
                // A replaced file keeps its owner; for example, "a file of another owner" stays
                // 1234:2345. A new file belongs to kOrdinaryUser when a root run wrote it through
                // the child, and to this process otherwise.
                EXPECT_EQ(written.st_uid, replaced.st_nlink != 0 ? replaced.st_uid
                                          : other_writer             ? kOrdinaryUser
                                                                     : geteuid());
                EXPECT_EQ(written.st_gid, replaced.st_nlink != 0 ? replaced.st_gid
                                          : other_writer             ? kOrdinaryUser
                                                                     : getegid());
                // A nonzero size, together with the differing content below, shows the writer's
                // data landed.
                EXPECT_GT(written.st_size, 0);
                if (t.keeps) {
                    t.keeps(file);
                }
                ::chmod(file.c_str(), 0600);
                EXPECT_NE(read_file(file), "old content");
            }
            // No writer may leave a temporary behind, whether it wrote or was refused, next to the
            // target or next to a link's destination.
            EXPECT_TRUE(temporaries(place).empty());
            EXPECT_TRUE(temporaries(place / "real").empty());
        }
    }
    filewriter::clear_run_inputs();
}

TEST_F(EveryWriter, OddTargetsHaveOneOutcomeForEveryWriter)
{
    // The cases running as the ordinary user need it to pass through folder; without that they
    // cannot be run.
    if (!ordinary_user_reaches(folder)) {
        GTEST_SKIP() << "an ordinary user cannot reach " << folder;
    }
    expect_one_outcome(odd_targets());
}

TEST_F(EveryWriter, EveryWriterKeepsTheAclAndExtendedAttributesOfTheFileItReplaces)
{
    // ACL and user.* cases are skipped on file systems that refuse either kind of attribute.
    if (const std::string unsupported = attributes_unsupported(folder); !unsupported.empty()) {
        GTEST_SKIP() << unsupported;
    }
    expect_one_outcome(attribute_targets());
}

// The sample export never replaces: it takes the next number whose name is free. Whatever stands at that name stays
// as it was, and the sample gets the number after it; the umask decides a new file's mode as for every other writer.
TEST_F(EveryWriter, TheSampleExportLeavesEveryOddNameAsItIsAndTakesTheNextNumber)
{
    if (!ordinary_user_reaches(folder)) {
        GTEST_SKIP() << "an ordinary user cannot reach " << folder;
    }
    // The sample export writes numbered .aif files into this folder; it is emptied for each case.
    const fs::path s = folder / "out" / "S";
    const fs::path aside = folder / "aside";
    for (const Target& t : odd_targets()) {
        if (t.root_only && geteuid() != 0) {
            continue;
        }
        SCOPED_TRACE(t.what);
        filewriter::clear_run_inputs();
        fresh(aside);
        fs::remove_all(s);
        fs::create_directories(s);
        fs::permissions(s, fs::perms::all);
        // A first export shows which number the export uses, so the odd thing can sit on the next
        // one.
        ASSERT_EQ(export_one_sample(), 0);
        // For example, a first export named 7.aif puts the odd thing at 8.aif and expects the
        // sample at 9.aif.
        const long long next = std::stoll(exported().at(0).stem().string()) + 1;
        const fs::path odd = s / (std::to_string(next) + ".aif");
        // Links and hard links point into aside, never into the export folder.
        t.make(aside, odd);
        // symlink_status counts a dangling link as something there, so the export must skip that
        // name too.
        const bool something_there = fs::exists(fs::symlink_status(odd));
        const struct stat before = status_of(odd, false);
        const Outcome outcome = run(t, [&] {
            korvel_test::LogCapture log;
            return library_outcome(export_one_sample() == 0, log);
        });
        EXPECT_TRUE(outcome.written);
        EXPECT_TRUE(outcome.errors.empty()) << outcome.errors[0];
        // When the name was free (the cases that create nothing), the sample takes that very name.
        const fs::path sample = something_there ? s / (std::to_string(next + 1) + ".aif") : odd;
        const struct stat after = status_of(odd, false);
        if (something_there) {
            // A skipped name is left untouched: same type and mode, same inode.
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_ino, before.st_ino);
        } else {
            // A new sample's mode follows the umask, as for every other writer: 0444 under umask
            // 0222.
            EXPECT_EQ(after.st_mode & 07777, t.mode);
        }
        ::chmod(sample.c_str(), 0600);
        EXPECT_TRUE(whole_aiff(sample));
        EXPECT_TRUE(temporaries(s).empty());
    }
    // Leaves no run input registered for any test that runs after this one.
    filewriter::clear_run_inputs();
}

} // namespace
