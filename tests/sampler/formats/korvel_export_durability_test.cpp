// The XML bank export and the AIFF sample export against killed writers, a full disk, folders that cannot take a
// file and file systems without hard links: an old file stays whole every time, a failed export says so, and one
// whose new file is in place is a success.
#include "sampler/src/formats/korvel_aiff.h"
#include "sampler/src/formats/korvel_aiff_export.h"
#include "sampler/src/formats/korvel_xml_writer.h"
#include "sampler/src/korvelsynth.h"
#include "tests/sampler/formats/export_fixture.h"
#include "tests/sampler/support/korvel_log_capture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace korvel_export_test;

// Runs body in a child process whose files may grow to at most file_limit bytes (a disk that is full past them);
// the child's exit code, or -1 when it did not exit normally.
int run_with_file_limit(rlim_t file_limit, const std::function<int()>& body)
{
    const pid_t child = fork();
    if (child == 0) {
        // Ignoring SIGXFSZ matters because otherwise the first write past the limit would kill the
        // child, and the body could not report what the export returned.
        std::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails with EFBIG
        // The soft and the hard limit are set alike, so code running in the child cannot raise its
        // limit back.
        const rlimit limit{file_limit, file_limit};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The child's standard output is sent to /dev/null, so anything the body prints is
        // discarded.
        std::freopen("/dev/null", "w", stdout);
        // _exit skips atexit handlers and does not flush the stdio buffers inherited from the test
        // process, so the parent's pending output is not written twice. Only the low 8 bits of
        // body's result reach the parent.
        _exit(body());
    }
    int status = 0;
    // Reaping the child before returning means every file it touched is in its final state when
    // the caller looks.
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts body in a child that loops until killed, kills it after a varying delay, and calls check after each of
// the trials.
void kill_during(int trials, const std::function<void()>& body, const std::function<void(int)>& check)
{
    // The fixed seed gives the same sequence of delays on every run, so a failing trial can be
    // repeated.
    std::mt19937 random(33);
    // Each delay lies between 0 and 20 ms, so kills land at various points in an export, including
    // before the first one finishes.
    std::uniform_int_distribution<int> delay_us(0, 20000);
    for (int trial = 0; trial < trials; trial++) {
        const pid_t child = fork();
        if (child == 0) {
            std::freopen("/dev/null", "w", stdout);
            // The loop has no exit: the child only ever ends by the parent's SIGKILL, which it
            // cannot catch, so none of its cleanup code runs.
            while (true) {
                body();
            }
        }
        usleep(static_cast<useconds_t>(delay_us(random)));
        kill(child, SIGKILL);
        // Waiting for the child to be reaped before check ensures no write of the dead writer is
        // still in flight.
        waitpid(child, nullptr, 0);
        check(trial);
    }
}

TEST_F(ExportDurability, AKilledXmlExportLeavesTheOldFileOrTheNewOneWhole)
{
    const fs::path target = folder / "bank.xml";
    ASSERT_EQ(export_xml(target), 0);
    // The target first holds the bank under its old preset name. The renamed bank is then written
    // to a separate file, only to learn its exact bytes.
    const std::string old_document = read_file(target);
    korvel_defpreset_set_name(bank->preset, "Renamed");
    const fs::path fresh = folder / "fresh.xml";
    ASSERT_EQ(export_xml(fresh), 0);
    const std::string new_document = read_file(fresh);
    // The two documents must differ, or a kill could not be told apart from a finished export.
    ASSERT_NE(old_document, new_document);

    kill_during(
        40, [&] { KorvelExportXML(id, target.c_str()); },
        [&](int trial) {
            const std::string now = read_file(target);
            // Anything other than one of the two whole documents fails the trial, whether it is
            // cut short, mixed or empty. Only the size is printed, since the content can be long.
            EXPECT_TRUE(now == old_document || now == new_document) << "trial " << trial << ": " << now.size();
        });
}

TEST_F(ExportDurability, AKilledSampleExportLeavesEveryFileWhole)
{
    // A long sample, so that a kill often falls into the write.
    korvel_sample_t* long_sample = sample(0);
    // The play range is set to cover every data point from 0 to data_points - 1, and both loop
    // points are set to 0.
    long_sample->pend = long_sample->data_points - 1;
    long_sample->pstart = 0;
    long_sample->lstart = 0;
    long_sample->lend = 0;
    const fs::path earlier = folder / "out" / "S" / (std::to_string(KORVEL_AIFF_FIRST_NUMBER) + ".aif");
    // The first numbered name already holds a file of an earlier run, which each killed export
    // must leave byte for byte.
    write_file(earlier, "a file of an earlier run");

    kill_during(
        30, [&] { korvel_sample_export_sfont(long_sample); },
        [&](int trial) {
            EXPECT_EQ(read_file(earlier), "a file of an earlier run") << "trial " << trial;
            for (const fs::path& file : exported()) {
                if (file != earlier) {
                    EXPECT_TRUE(whole_aiff(file)) << "trial " << trial << ": " << file;
                }
            }
        });
}

TEST_F(ExportDurability, AFullDiskFailsTheExportAndKeepsTheOldFile)
{
    const fs::path target = folder / "bank.xml";
    ASSERT_EQ(export_xml(target), 0);
    const std::string old_document = read_file(target);
    korvel_defpreset_set_name(bank->preset, "Renamed");

    // The child may write at most half as many bytes as the old document has, so the new document
    // cannot fit and the write fails with EFBIG.
    const int xml = run_with_file_limit(old_document.size() / 2, [&] {
        korvel_test::LogCapture log;
        const int result = KorvelExportXML(id, target.c_str());
        // The child exits 0 only when the export returns -1 and logs exactly one error line, so a
        // silent failure or a repeated message fails the test.
        return result == -1 && log.texts(KORVEL_ERR).size() == 1 ? 0 : 1;
    });
    EXPECT_EQ(xml, 0) << "the export reports the failure with one error line";
    EXPECT_EQ(read_file(target), old_document);

    // With 64 bytes allowed, the sample export cannot complete any AIFF file and must return -1.
    const int aiff = run_with_file_limit(64, [&] { return KorvelExportSamples(id) == -1 ? 0 : 1; });
    EXPECT_EQ(aiff, 0);
    EXPECT_TRUE(exported().empty()) << "no file appears cut short";
    // The whole tree is walked recursively, so a temporary left in the S folder is caught as well
    // as one beside the XML.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        EXPECT_EQ(entry.path().filename().string().find(".partial-"), std::string::npos) << entry.path();
    }
}

TEST_F(ExportDurability, AnAiffFileByNameTakesItsNameOnlyWhenWhole)
{
    const fs::path target = folder / "b.aif";
    const std::string old_content(8192, 'o');
    write_file(target, old_content);
    const std::vector<unsigned char> points(64 * 1024, 7);
    const auto write = [&](bool finish) {
        korvel_test::LogCapture log;
        // The target already holds an 8192-byte file of 'o', which must survive both failed writes
        // below.
        AIFF_Handle* file = AIFF_OpenFile(target.c_str(), F_WRONLY);
        if (file == nullptr) {
            // Returning 2 keeps an open failure apart from the 1 of a close that did not fail as
            // required.
            return 2;
        }
        // Results unchecked on purpose: the close alone must keep a failed file from taking the name.
        AIFF_SetAudioFormat(file, 1, 44100, 8);
        AIFF_StartWritingSamples(file);
        AIFF_WriteSamples(file, points.data(), points.size());
        if (finish) {
            AIFF_EndWritingSamples(file);
        }
        const int result = AIFF_CloseFile(file);
        return result == -1 && log.texts(KORVEL_ERR).size() == 1 ? 0 : 1;
    };
    // 64 KiB of points against a 4096-byte limit: the data cannot fit, so the close must return -1
    // and leave the old file.
    EXPECT_EQ(run_with_file_limit(4096, [&] { return write(true); }), 0) << "a full disk: -1 and one error line";
    EXPECT_EQ(read_file(target), old_content);
    // A 1 MiB limit leaves room for the data, but the writing is never ended, so the close must
    // still refuse to give the file its name.
    EXPECT_EQ(run_with_file_limit(1 << 20, [&] { return write(false); }), 0) << "unfinished: -1 and one error line";
    EXPECT_EQ(read_file(target), old_content);
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().filename().string().find(".partial-"), std::string::npos) << entry.path();
    }
}

TEST_F(ExportDurability, AnExportThatCannotMakeItsFileSaysSo)
{
    struct Case {
        const char* obstacle;
        std::function<void()> make;
    };
    const std::vector<Case> cases = {
        {"no S folder", [&] { fs::remove_all(folder / "out" / "S"); }},
        {"a file where the S folder belongs",
         [&] {
             fs::remove_all(folder / "out" / "S");
             write_file(folder / "out" / "S", "not a folder");
         }},
        {"no export folder", [&] { fs::remove_all(folder / "out"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.obstacle);
        // Each case starts from an existing out/S and then breaks it in its own way.
        fs::create_directories(folder / "out" / "S");
        c.make();
        korvel_test::LogCapture log;
        EXPECT_EQ(export_samples(), -1);
        EXPECT_FALSE(log.texts(KORVEL_ERR).empty());
        // Removing out afterwards keeps one case's obstacle from affecting the next.
        fs::remove_all(folder / "out");
    }
    korvel_test::LogCapture log;
    // The fixture's export_xml reports a folder that does not exist as 1, together with exactly
    // one error line.
    EXPECT_EQ(export_xml(folder / "missing" / "bank.xml"), 1);
    EXPECT_EQ(log.texts(KORVEL_ERR).size(), 1u);
    const std::vector<int16_t> points(16, 100);
    EXPECT_EQ(convert2Aiff((folder / "missing" / "one.aif").c_str(), points.data(), 16, 1, 16, -1, 0, 44100.0f), -1);
}

TEST_F(ExportDurability, AnExportTakesTheNextNumberWhoseFileDoesNotExist)
{
    const fs::path s = folder / "out" / "S";
    for (const auto& [file_system, refusals] : file_systems) {
        SCOPED_TRACE(file_system);
        // The init-capture copies refusals into the lambda, because a structured binding cannot be
        // captured directly before C++20.
        StepHook hook([refusals = refusals](step at) { return refused(refusals, at); });
        // The counter only grows: one export shows where it stands.
        fs::remove_all(s);
        fs::create_directories(s);
        ASSERT_EQ(export_one_sample(), 0);
        ASSERT_EQ(exported().size(), 1u);
        // Example: if this export made 12.aif, next is 13. Then 13 and 14 hold earlier files and
        // 15 is a folder, so the two exports below must land at 16 and 17.
        const long long next = std::stoll(exported()[0].stem().string()) + 1;
        fs::remove_all(s);
        fs::create_directories(s);
        const auto numbered = [&](long long n) { return s / (std::to_string(n) + ".aif"); };
        // Files of an earlier run, and a folder in the way of the next number.
        write_file(numbered(next), "earlier");
        write_file(numbered(next + 1), "earlier");
        fs::create_directory(numbered(next + 2));
        EXPECT_EQ(export_one_sample(), 0);
        EXPECT_EQ(export_one_sample(), 0);
        EXPECT_EQ(read_file(numbered(next)), "earlier");
        EXPECT_EQ(read_file(numbered(next + 1)), "earlier");
        EXPECT_TRUE(fs::is_directory(numbered(next + 2)));
        EXPECT_TRUE(whole_aiff(numbered(next + 3)));
        EXPECT_TRUE(whole_aiff(numbered(next + 4)));
        // The five names are next through next + 4. The first probe's file is gone, removed
        // together with the folder.
        EXPECT_EQ(exported().size(), 5u);
        EXPECT_TRUE(temporaries(s).empty()) << "no temporary file and no announcement stays";
    }
}

TEST_F(ExportDurability, AFolderFlushFailureAfterTheRenameIsASuccessWithAWarning)
{
    // Every step but the folder flush succeeds. The flush fails only after the rename, when the
    // new file already has its name.
    StepHook hook([](step at) { return at == step::folder_sync ? EIO : 0; });
    for (const Writer& writer : writers()) {
        SCOPED_TRACE(writer.name);
        const fs::path target = folder / "replaced";
        write_file(target, "the old file");
        korvel_test::LogCapture log;
        EXPECT_EQ(writer.write(target), 0);
        EXPECT_TRUE(writer.whole(target));
        EXPECT_TRUE(log.texts(KORVEL_ERR).empty());
        ASSERT_EQ(log.texts(KORVEL_WARN).size(), 1u);
        EXPECT_NE(log.texts(KORVEL_WARN)[0].find("could not be flushed"), std::string::npos);
    }
    korvel_test::LogCapture log;
    // The sample export is checked separately: it too ends with a success, one whole file, and
    // exactly one warning.
    EXPECT_EQ(export_one_sample(), 0);
    ASSERT_EQ(exported().size(), 1u);
    EXPECT_TRUE(whole_aiff(exported()[0]));
    EXPECT_TRUE(log.texts(KORVEL_ERR).empty());
    EXPECT_EQ(log.texts(KORVEL_WARN).size(), 1u);
}

TEST_F(ExportDurability, AKilledExportLeavesNoEmptyNameAndTheNextExportRemovesItsTemporary)
{
    const fs::path s = folder / "out" / "S";
    const fs::path xml = folder / "bank.xml";
    struct Case {
        const char* what;
        bool sample_export; // else the XML export
        Refusals refusals;
        step kill_at;
        bool claim_seen; // an announced empty claim is there until the next export
    };
    const std::vector<Case> cases = {
        {"sample export, temporary locked", true, {}, step::locked, false},
        {"sample export, temporary on the disk", true, {}, step::synced, false},
        {"sample export without the rename, at the link", true, {EINVAL, 0}, step::link, false},
        {"sample export without hard links, temporary on the disk", true, {EINVAL, EPERM}, step::synced, false},
        {"sample export without hard links, name claimed", true, {EINVAL, EPERM}, step::claimed, true},
        {"XML export, temporary locked", false, {}, step::locked, false},
        {"XML export, temporary on the disk", false, {}, step::synced, false},
    };
    // A regular file of size 0 among the exported names is what a claim looks like. A folder is
    // not one.
    const auto empty_names = [&] {
        std::vector<fs::path> empty;
        for (const fs::path& file : exported()) {
            if (fs::is_regular_file(file) && fs::file_size(file) == 0) {
                empty.push_back(file);
            }
        }
        return empty;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(s);
        fs::create_directories(s);
        write_file(xml, "the old file");
        // The XML export keeps its temporary beside bank.xml in folder; the sample export keeps
        // its own in S.
        const fs::path where = c.sample_export ? s : folder;
        const auto run = [&] { return c.sample_export ? export_one_sample() : export_xml(xml); };

        const pid_t child = fork();
        if (child == 0) {
            // The hook lives in the child only, so the parent's later export runs without the
            // kill.
            StepHook hook([&](step at) {
                if (at == c.kill_at) {
                    ::raise(SIGKILL);
                }
                return refused(c.refusals, at);
            });
            run();
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // Asserting SIGKILL makes sure the writer really died at kill_at and did not finish or
        // fail first.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer died at its step";
        EXPECT_EQ(temporaries(where).size(), 1u);
        const std::vector<fs::path> claims = empty_names();
        if (c.claim_seen) {
            ASSERT_EQ(claims.size(), 1u);
            // The claim's mode is checked to be 0 in every permission bit.
            EXPECT_EQ(mode_of(claims[0]) & 07777, 0u);
        } else {
            EXPECT_TRUE(claims.empty());
        }
        EXPECT_EQ(read_file(xml), "the old file");

        // The same refusals are applied without the kill, so the clean-up runs on the same kind of
        // file system the dead writer saw.
        StepHook hook([&](step at) { return refused(c.refusals, at); });
        EXPECT_EQ(run(), 0);
        EXPECT_TRUE(temporaries(where).empty()) << "the dead writer's temporary file is gone";
        EXPECT_TRUE(empty_names().empty()) << "and so is its claim";
        for (const fs::path& file : exported()) {
            EXPECT_TRUE(whole_aiff(file)) << file;
        }
        EXPECT_EQ(exported().size(), c.sample_export ? 1u : 0u);
        // Only the XML case rewrites bank.xml with a full document ending in </soundbank>. The
        // sample case must leave "the old file" in it.
        EXPECT_EQ(read_file(xml).find("</soundbank>") != std::string::npos, !c.sample_export);
    }
}

TEST_F(ExportDurability, ATargetNamedLikeAClaimNeverMakesItsNeighbourOneToRemove)
{
    const fs::path target = folder / "keep.claim";
    const fs::path neighbour = folder / "keep";
    // The neighbour is an empty file of mode 0, which looks like a claim whose name matches the
    // target minus ".claim".
    write_file(neighbour, "");
    fs::permissions(neighbour, fs::perms::none);
    const pid_t child = fork();
    if (child == 0) {
        // Killed once its temporary is on the disk, the child leaves exactly one temporary and
        // announces no claim.
        StepHook hook([](step at) { return at == step::synced ? ::raise(SIGKILL) : 0; });
        export_xml(target);
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    ASSERT_EQ(temporaries(folder).size(), 1u);
    EXPECT_EQ(export_xml(target), 0);
    EXPECT_TRUE(temporaries(folder).empty());
    EXPECT_TRUE(fs::exists(neighbour)) << "an empty file of mode 0 that no claim announced stays";
}

// A writer that died after announcing a name, and a live writer that has claimed the same name: the live claim is
// not taken for the dead writer's, or another process could take the free name and lose its file to the live
// writer's rename.
TEST_F(ExportDurability, ALiveClaimIsNotTakenForADeadWritersClaimOfTheSameName)
{
    const fs::path s = folder / "out" / "S";
    // Both refusals together are the case of a file system without the rename path and without
    // hard links, which makes the writer claim its name with an empty file.
    const Refusals neither{EINVAL, EPERM};
    bool done = false; // once, for the first claim only
    bool claim_kept = false;
    StepHook hook([&](step at) {
        if (at == step::claimed && !done) {
            done = true;
            const std::vector<fs::path> claims = exported();
            EXPECT_EQ(claims.size(), 1u);
            const fs::path claim = claims.empty() ? s / "none" : claims[0];
            // This announcement names the live claim, as a dead writer's would.
            write_file(s / ("." + claim.filename().string() + ".claim.tunedeck-partial-Dead01"), "a dead writer's");
            // The nested export runs while the outer writer's claim stands, and cleans the folder
            // it shares with it.
            EXPECT_EQ(korvel_sample_export_sfont(sample(0)), 0); // cleans the folder beside the live claim
            // The claim must still be there and empty. Removing it would free a name the outer
            // writer is about to rename onto.
            claim_kept = fs::exists(claim) && fs::file_size(claim) == 0;
        }
        return refused(neither, at);
    });
    EXPECT_EQ(export_one_sample(), 0);
    EXPECT_TRUE(claim_kept) << "the live writer's claim stays until its file replaces it";
    EXPECT_EQ(export_one_sample(), 0);
    // By the second export the live claim has been replaced by its file, so the dead writer's
    // announcement no longer shares a name with any live claim.
    EXPECT_TRUE(temporaries(s).empty()) << "the dead writer's announcement goes once no live writer shares its name";
    const std::vector<fs::path> files = exported();
    // Three files: the outer export's, the nested one's, and the second export's.
    EXPECT_EQ(files.size(), 3u);
    for (const fs::path& file : files) {
        EXPECT_TRUE(whole_aiff(file)) << file;
    }
}

} // namespace
