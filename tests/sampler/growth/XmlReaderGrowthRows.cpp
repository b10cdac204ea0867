// The XML bank reader's rows of the reader growth table: many modulators in one zone, many zones whose elements name
// the oldest, and elements nested ever deeper.
#include "sampler/src/formats/korvel_xml_places.h"
#include "sampler/src/formats/korvel_xml_reader.h"
#include "tests/growth/ResidentRows.h"
#include "tests/support/ReaderGrowth.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// One instrument whose body is given; the modulators and generators of its zones.
std::string instrument_bank(const std::string& body)
{
    return "<?xml version='1.0'?>\n<soundbank><instruments><instrument uid='1' name='I'><izones>" + body +
           "</izones></instrument></instruments></soundbank>\n";
}

// A bank read from a file holding the text, quietly; the caller releases it.
korvel_defsfont_t* read_bank(const std::string& text, std::string* said = nullptr)
{
    const testsupport::TestFolder folder;
    const std::string path = (folder.path() / "bank.xml").string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    ::testing::internal::CaptureStdout();
    korvel_defsfont_t* bank = new_korvel_defsfont();
    korvel_defsfont_load_xml(bank, path.c_str());
    const std::string out = ::testing::internal::GetCapturedStdout();
    if (said != nullptr) {
        *said = out;
    }
    return bank;
}

// Reads the bank; the steps are the list links and lookups its passes took.
std::uint64_t load_bank(const std::string& input)
{
    const std::uint64_t before = korvel_xml::zone_places::steps();
    delete_korvel_defsfont(read_bank(input));
    return korvel_xml::zone_places::steps() - before;
}

std::string repeated(const std::string& text, std::size_t times)
{
    std::string all;
    all.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; i++) {
        all += text;
    }
    return all;
}

const std::vector<testsupport::ReaderGrowthRow> kRows = {
    {"XML bank, modulators in one zone", 20'000, 80'000,
     [](std::size_t n) {
         return instrument_bank("<izone id='1'><imodulators>" + repeated("<imodulator amount='1'/>", n) +
                                "</imodulators></izone>");
     },
     load_bank},
    {"XML bank, zones whose generators name the oldest", 8'000, 32'000,
     [](std::size_t n) {
         return instrument_bank("<izone id='1'/>" + repeated("<izone/><igenerator id='8' amount='1'/>", n));
     },
     load_bank,
     // A zone holds every generator, a kilobyte for a few bytes of text: the reader makes no more than its cap.
     std::uint64_t{KORVEL_XML_ZONE_LIMIT} * (sizeof(korvel_inst_zone_t) + 256)},
    {"XML bank, elements nested ever deeper", 100'000, 400'000,
     [](std::size_t n) { return repeated("<a>", n); }, load_bank},
};

TEST(XmlReaderGrowthRows, EachShapeGrowsInStepWithItsFile)
{
    if (!testsupport::HeapPeak::available()) {
        GTEST_SKIP() << "the heap is counted through the sanitizer allocator's hooks";
    }
    for (const auto& row : kRows) {
        testsupport::expectGrowsInStep(row);
    }
}

TEST(XmlReaderGrowthRows, EachShapeHoldsResidentMemoryInStepWithItsFile)
{
    for (const auto& row : kRows) {
        growth::expectResidentInStep(row, "XmlReaderGrowthRows.ReadsOneInputInAProcessOfItsOwn");
    }
}

TEST(XmlReaderGrowthRows, ReadsOneInputInAProcessOfItsOwn)
{
    growth::readRowInChild(kRows);
}

TEST(XmlReaderGrowthRows, ModulatorsKeepTheirOrderAndGoToTheZoneTheirNumberNames)
{
    korvel_defsfont_t* bank = read_bank(
        instrument_bank("<izone id='1'/><izone id='2'/><izone/>"
                        "<imodulator id='1' amount='1'/><imodulator id='2' amount='2'/>"
                        "<izone id='1'/><imodulator id='3' amount='3'/><igenerator id='8' amount='5'/>"));
    korvel_inst_t* inst = korvel_defsfont_get_instrument_by_id(bank, 1);
    ASSERT_NE(inst, nullptr);
    // Newest first: the second zone numbered 1, the one without a number, 2, the first zone numbered 1.
    std::vector<std::vector<float>> amounts;
    std::vector<double> filter;
    for (korvel_inst_zone_t* zone = inst->zone; zone != nullptr; zone = zone->next) {
        amounts.emplace_back();
        for (korvel_mod_t* mod = zone->mod; mod != nullptr; mod = mod->next) {
            amounts.back().push_back(static_cast<float>(mod->amount));
        }
        filter.push_back(double{zone->gen[8].val});
    }
    const std::vector<std::vector<float>> expected{{3.0F}, {}, {1.0F, 2.0F}, {}};
    EXPECT_EQ(amounts, expected);
    ASSERT_EQ(filter.size(), 4U);
    EXPECT_EQ(filter[0], 5.0);
    delete_korvel_defsfont(bank);
}

TEST(XmlReaderGrowthRows, ABankNestedTooDeeplyIsReadUpToTheLimitThatIsNamed)
{
    std::string said;
    korvel_defsfont_t* bank = read_bank(instrument_bank("<izone id='1'/>" + repeated("<a>", 100)), &said);
    EXPECT_NE(said.find("The sound bank nests its elements more than 64 deep; the rest of it is not read.\n"),
              std::string::npos)
        << said;
    EXPECT_NE(korvel_defsfont_get_instrument_by_id(bank, 1), nullptr);
    delete_korvel_defsfont(bank);
}

} // namespace
