/*
 * Supplies the file helpers and the ExportDurability fixture for the export tests. StepHook keeps
 * the caller's action in the file-local step_action and installs run_step_action as filewriter's
 * step hook, and its destructor removes both. SetUp must run before any export: it writes the
 * general bank into a fresh scratch folder, starts an instance under a new id with its output
 * swallowed, and aims AIFF export at out. The export wrappers and writers() then run exports
 * against that instance, and TearDown finalizes the same id.
 */
#include "tests/sampler/formats/export_fixture.h"

#include "sampler/src/formats/korvel_aiff_export.h"
#include "sampler/src/korvelsynth.h"
#include "tests/sampler/support/aiff_frames.h"
#include "tests/sampler/support/sf2_fixture.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>

namespace korvel_export_test {

namespace {

// Shared by StepHook and run_step_action; a second StepHook would overwrite the first one's
// action, so only one is meaningful at a time.
std::function<int(step)> step_action;

// While a hook is set the exports write named temporary files, as where the file system makes no unnamed ones: the
// steps these tests stop at are the named files' (a killed writer's unnamed file leaves nothing to test).
int run_step_action(step at)
{
    if (at == step::unnamed) {
        return EOPNOTSUPP;
    }
    // With no action set, every other step gets 0.
    return step_action ? step_action(at) : 0;
}

unsigned int next_instance_id()
{
    // The first id handed out is 7401, and each fixture in the process gets a different one.
    static unsigned int id = 7400;
    return ++id;
}

} // namespace

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& text)
{
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete when the function returns.
    std::ofstream(path, std::ios::binary) << text;
}

bool whole_aiff(const fs::path& path)
{
    // A frame count of zero or below counts as not whole.
    return korvel_test::whole_aiff_frames(path.string()) > 0;
}

std::vector<fs::path> temporaries(const fs::path& folder)
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // Matches the marker anywhere in the name, so hidden and unhidden temporaries are both
        // found.
        if (entry.path().filename().string().find(".tunedeck-partial-") != std::string::npos) {
            found.push_back(entry.path());
        }
    }
    return found;
}

mode_t mode_of(const fs::path& path)
{
    struct stat info {};
    // lstat reports a symbolic link as itself, and a failed call gives 0.
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

StepHook::StepHook(std::function<int(step)> action)
{
    // The action is stored before the hook is installed; the destructor undoes the two in the
    // opposite order.
    step_action = std::move(action);
    filewriter::set_step_hook(run_step_action);
}

StepHook::~StepHook()
{
    filewriter::set_step_hook(nullptr);
    step_action = nullptr;
}

int refused(const Refusals& refusals, step at)
{
    // Only the two naming steps can be refused. For {EINVAL, EPERM}, rename_noreplace gets EINVAL,
    // link gets EPERM and every other step gets 0.
    return at == step::rename_noreplace ? refusals.rename_noreplace : at == step::link ? refusals.link : 0;
}

// The first entry has both errors 0, so nothing is refused.
const std::vector<std::pair<const char*, Refusals>> file_systems = {
    {"a rename that never replaces", {}},
    {"no such rename: a hard link", {EINVAL, 0}},
    {"neither: an announced claim", {EINVAL, EPERM}},
    {"neither, other errors: an announced claim", {ENOSYS, EOPNOTSUPP}},
};

void ExportDurability::SetUp()
{
    folder = sf2::scratch_path("");
    // The S subfolder must exist before the sample exports write into it.
    fs::create_directories(folder / "out" / "S");
    const std::string bank_path = (folder / "bank.sf2").string();
    ASSERT_TRUE(sf2::general_bank().write(bank_path));
    id = next_instance_id();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Captured output is fetched and dropped so the instance's start-up messages stay out of the
    // test log.
    ASSERT_EQ(KorvelInitialize(folder.c_str(), bank_path.c_str(), id), 0);
    ::testing::internal::GetCapturedStderr();
    ::testing::internal::GetCapturedStdout();
    // Font 0 of the instance's synth; its data is taken to be the default font type so that
    // sample() can walk its sample list.
    korvel_sfont_t* sfont = korvel_synth_get_sfont(KorvelGetSynth(id), 0);
    bank = static_cast<korvel_defsfont_t*>(sfont->data);
    // Sample exports go under out, so their files land in out/S.
    ASSERT_EQ(korvel_aiff_export_set_folder((folder / "out").c_str()), 0);
}

void ExportDurability::TearDown()
{
    ::testing::internal::CaptureStdout();
    // Frees the instance created under the same id in SetUp.
    KorvelFinalize(id);
    ::testing::internal::GetCapturedStdout();
}

int ExportDurability::export_xml(const fs::path& path)
{
    ::testing::internal::CaptureStdout();
    const int result = KorvelExportXML(id, path.c_str());
    ::testing::internal::GetCapturedStdout();
    return result;
}

int ExportDurability::export_samples()
{
    ::testing::internal::CaptureStdout();
    const int result = KorvelExportSamples(id);
    ::testing::internal::GetCapturedStdout();
    return result;
}

int ExportDurability::export_one_sample()
{
    ::testing::internal::CaptureStdout();
    // Exports the bank's first sample.
    const int result = korvel_sample_export_sfont(sample(0));
    ::testing::internal::GetCapturedStdout();
    return result;
}

std::vector<ExportDurability::Writer> ExportDurability::writers()
{
    // The AIFF writer converts 64 mono 16-bit points of 1000 with a loop from 8 to 40 at 44100 Hz.
    // Its file counts as whole only with all 64 frames; the XML file counts as whole once its
    // closing tag is written.
    return {
        {"XML export", [this](const fs::path& path) { return export_xml(path); },
         [](const fs::path& path) { return read_file(path).find("</soundbank>") != std::string::npos; }},
        {"AIFF conversion",
         [](const fs::path& path) {
             const std::vector<int16_t> points(64, 1000);
             return convert2Aiff(path.c_str(), points.data(), 64, 1, 16, 8, 40, 44100.0f);
         },
         [](const fs::path& path) { return korvel_test::whole_aiff_frames(path.string()) == 64; }},
    };
}

std::vector<fs::path> ExportDurability::exported() const
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder / "out" / "S")) {
        // Names starting with a dot are skipped, which leaves out hidden temporaries.
        if (entry.path().filename().string()[0] != '.') {
            files.push_back(entry.path());
        }
    }
    return files;
}

korvel_sample_t* ExportDurability::sample(int n) const
{
    // Follows n links from the head, so n must be below the list length; a shorter list would
    // reach a null cell.
    korvel_list_t* cell = bank->sample;
    for (int i = 0; i < n; i++) {
        cell = cell->next;
    }
    return static_cast<korvel_sample_t*>(cell->data);
}

} // namespace korvel_export_test
