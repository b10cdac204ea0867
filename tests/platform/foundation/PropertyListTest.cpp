/*
 * Checks the property-list reader and writers against themselves and against Python's plistlib,
 * run as a python3 subprocess. sample() and kSampleInPython hold the same values, so files from
 * either side can be compared value for value. Other tests feed malformed, truncated and randomly
 * corrupted input, which must be refused with a non-empty error or at least not crash. They also
 * probe the limits the code keeps: the date range, nesting depth, integer width, and the memory
 * budget for binary lists that reference one object many times. Binary lists are also built by
 * hand byte by byte.
 */
#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "platform/foundation/Files.h"
#include "tests/platform/foundation/RepeatedObjectPlist.h"
#include "tests/support/TestFolder.h"

namespace {

using namespace foundation;
using namespace std::chrono_literals;

// The same values, once as our value and once as a Python literal for plistlib.
PlistValue sample() {
    using std::chrono::sys_days;
    // Covers every value kind. "when" is 2020-01-02 03:04:05 as days plus a time of day. Any
    // change here must be made to kSampleInPython as well, or the plistlib comparisons fail.
    return PlistDictionary{
        {"name", "Orvo Tunedeck \u00e4 <&>"},
        {"negative", -5},
        {"large", std::int64_t{1} << 40},
        {"real", 0.79},
        {"whole", 120.0},
        {"yes", true},
        {"no", false},
        {"bytes", PlistData{0, 1, 0xFF}},
        {"empty data", PlistData{}},
        {"when", PlistDate(sys_days{std::chrono::year{2020} / 1 / 2} + 3h + 4min + 5s)},
        {"list", PlistArray{1, "zwei", 3.5, PlistDictionary{}}},
        {"nested", PlistDictionary{{"inner", PlistArray{}}, {"address", 1189}}},
    };
}

constexpr const char* kSampleInPython =
    "{'name': 'Orvo Tunedeck \\u00e4 <&>', 'negative': -5, 'large': 2**40, 'real': 0.79, 'whole': 120.0,"
    " 'yes': True, 'no': False, 'bytes': b'\\x00\\x01\\xff', 'empty data': b'',"
    " 'when': datetime.datetime(2020, 1, 2, 3, 4, 5), 'list': [1, 'zwei', 3.5, {}],"
    " 'nested': {'inner': [], 'address': 1189}}";

// The script goes inside double quotes on a shell line, so scripts must quote with single quotes
// only. stderr is folded into the output, and a non-zero exit records a failure but still returns
// the output.
std::string python(const std::string& script) {
    int exitCode = 0;
    const std::string output = testsupport::runCommand("python3 -c \"" + script + "\" 2>&1", exitCode);
    EXPECT_EQ(exitCode, 0) << output;
    return output;
}

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(PropertyList, OurXmlReadsBackToTheSameValues) {
    std::string error;
    const auto document = readPlist(plistToXml(sample()), error);
    ASSERT_TRUE(document) << error;
    // The reader reports the format it found as well as the value.
    EXPECT_EQ(document->format, PlistFormat::xml);
    EXPECT_EQ(document->root, sample());
}

TEST(PropertyList, PlistlibReadsOurFileWithTheSameValues) {
    testsupport::TestFolder folder;
    const auto path = folder.path() / "ours.plist";
    std::string error;
    ASSERT_TRUE(writePlistFile(path, sample(), error)) << error;
    // plistlib compares our file with the literal itself and prints True only when every value
    // matches.
    EXPECT_EQ(python("import plistlib, datetime; v = plistlib.load(open('" + path.string() +
                     "', 'rb')); print(v == " + kSampleInPython + ")"),
              "True\n");
}

TEST(PropertyList, WeReadPlistlibXmlAndBinaryWithTheSameValues) {
    testsupport::TestFolder folder;
    for (const auto& [format, name] : {std::pair{PlistFormat::xml, "FMT_XML"}, {PlistFormat::binary, "FMT_BINARY"}}) {
        const auto path = folder.path() / (std::string(name) + ".plist");
        python("import plistlib, datetime; plistlib.dump(" + std::string(kSampleInPython) + ", open('" +
               path.string() + "', 'wb'), fmt=plistlib." + name + ")");
        std::string error;
        // The same reader call takes both formats; it tells them apart by content, and the test
        // checks the reported format.
        const auto document = readPlistFile(path, error);
        ASSERT_TRUE(document) << name << ": " << error;
        EXPECT_EQ(document->format, format) << name;
        EXPECT_EQ(document->root, sample()) << name;
    }
}

TEST(PropertyList, TopLevelValuesOtherThanDictionariesRoundTrip) {
    PlistData manyBytes(200);
    // The index times 7 wraps modulo 256; for example, i = 37 gives 259, stored as 3.
    for (std::size_t i = 0; i < manyBytes.size(); ++i) manyBytes[i] = static_cast<std::uint8_t>(i * 7);
    // Roots other than dictionaries, plus strings with \r, which must come back unchanged, 200
    // bytes of data, the smallest int64, minus infinity and 1e300.
    for (const PlistValue& value :
         {PlistValue(PlistArray{}), PlistValue("text"), PlistValue(-1), PlistValue(0.25), PlistValue(true),
          PlistValue(PlistData{7}), PlistValue("carriage\r\nreturns\r"), PlistValue(manyBytes),
          PlistValue(std::numeric_limits<std::int64_t>::min()), PlistValue(-std::numeric_limits<double>::infinity()),
          PlistValue(1e300), PlistValue(PlistDictionary{{"<&>", PlistArray{PlistDictionary{}}}})}) {
        std::string error;
        const auto document = readPlist(plistToXml(value), error);
        ASSERT_TRUE(document) << error;
        EXPECT_EQ(document->root, value);
    }
}

TEST(PropertyList, MalformedInputIsRefusedWithAnError) {
    const std::string xml(reinterpret_cast<const char*>(plistToXml(sample()).data()), plistToXml(sample()).size());
    std::string deep;
    // 2000 unclosed arrays: far deeper than the 512 levels allowed in the nesting test below, and
    // never closed.
    for (int i = 0; i < 2000; ++i) deep += "<array>";
    // One array that holds itself: header, the array at offset 8, offset table at 10, trailer.
    const std::string selfHolding = std::string("bplist00\xA1\x00\x08", 11) + std::string(6, '\0') + "\x01\x01" +
                                    std::string(7, '\0') + "\x01" + std::string(8, '\0') + std::string(7, '\0') +
                                    "\x0A";
    // Among the cases are truncated XML, keys without values, bad numbers, a month 13, bad base64,
    // two roots, unknown elements, an entity declaration, bytes that are not UTF-8, a NUL
    // character reference, a uid element, excessive depth and a binary array that holds itself.
    const std::string cases[] = {
        "",
        "garbage",
        "bplist00",
        "bplist00\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
        "\xff\xff\xff\xff\xff\xff\xff\xff",
        xml.substr(0, xml.size() / 2),
        xml.substr(0, xml.find("</dict>")),
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><true/></dict></plist>",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><dict><key>a</key><key>b</key><true/></dict></plist>",
        "<plist><integer>12x</integer></plist>",
        "<plist><real>1.5.2</real></plist>",
        "<plist><date>2020-13-01T00:00:00Z</date></plist>",
        "<plist><data>A=B=</data></plist>",
        "<plist><true/><true/></plist>",
        "<plist><true/></plist><false/>",
        "<plist><string>a</string>",
        "<plist><string>a<b/></string></plist>",
        "<plist>text<true/></plist>",
        "<plist><set/></plist>",
        "<plist></plist>",
        "<!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\">]><plist><string>&a;&a;</string></plist>",
        "<plist><string>\xff\xfe</string></plist>",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a&#0;</key><true/></dict></plist>",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><uid>1</uid></dict></plist>",
        "<?xml version=\"1.0\"?><plist version=\"1.0\">" + deep + "</plist>",
        selfHolding,
    };
    for (const auto& input : cases) {
        std::string error;
        // A refusal must come with an error message; the first 80 characters of the input identify
        // the case.
        EXPECT_FALSE(readPlist(bytesOf(input), error)) << input.substr(0, 80);
        EXPECT_FALSE(error.empty()) << input.substr(0, 80);
    }
}

TEST(PropertyList, XmlFromOtherWritersIsRead) {
    const struct {
        std::string xml;
        PlistValue value;
    } cases[] = {
        {"<dict><key>a</key><integer> 0x1F </integer></dict>", PlistDictionary{{"a", 31}}},
        {"<?xml version=\"1.0\"?>\n<!-- note -->\n<plist version=\"1.0\"><array><real>-inf</real><real>1e3</real>"
         "<string><![CDATA[<&>]]></string><data>AAEC\n/w==</data></array></plist>",
         PlistArray{-std::numeric_limits<double>::infinity(), 1000.0, "<&>", PlistData{0, 1, 2, 0xFF}}},
        {"<plist><integer>18446744073709551615</integer></plist>", PlistValue(-1)},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto document = readPlist(bytesOf(c.xml), error);
        ASSERT_TRUE(document) << c.xml << ": " << error;
        EXPECT_EQ(document->root, c.value) << c.xml;
    }
}

// A binary list holding one integer in the 16-byte form, whose halves are given.
std::vector<std::uint8_t> binaryWideInteger(std::uint64_t high, std::uint64_t low) {
    std::vector<std::uint8_t> bytes = bytesOf("bplist00");
    // This byte marks an integer in the 16-byte form; the two halves follow, high half first, each
    // big-endian.
    bytes.push_back(0x14);
    for (const std::uint64_t half : {high, low})
        for (int shift = 56; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(half >> shift));
    bytes.push_back(8);  // the offset table: the one object at offset 8
    const std::uint8_t trailer[32] = {0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1,
                                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 25};
    bytes.insert(bytes.end(), trailer, trailer + 32);
    return bytes;
}

TEST(PropertyList, SixteenByteIntegersReadAsTheXmlFormOfTheSameNumber) {
    constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};
    const struct {
        std::uint64_t high, low;
        const char* xml;  // the same number in the XML form; null where the binary form is refused
    } cases[] = {
        {0, kAllOnes, "18446744073709551615"},
        {0, std::uint64_t{1} << 63, "9223372036854775808"},
        {0, 5, "5"},
        {kAllOnes, static_cast<std::uint64_t>(-5), "-5"},
        {kAllOnes, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {1, 0, nullptr},
        {kAllOnes, 5, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml ? c.xml : "refused");
        std::string error;
        const auto binary = readPlist(binaryWideInteger(c.high, c.low), error);
        if (!c.xml) {
            EXPECT_FALSE(binary);
            EXPECT_NE(error.find("too large an integer"), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(binary) << error;
        // The binary and XML spellings of each number must read as the same value.
        const auto xml = readPlist(bytesOf(std::string("<plist><integer>") + c.xml + "</integer></plist>"), error);
        ASSERT_TRUE(xml) << error;
        EXPECT_EQ(binary->root, xml->root);
        // What was read is written as XML and read again, so wide numbers survive a write.
        const auto writtenBack = readPlist(plistToXml(binary->root), error);
        ASSERT_TRUE(writtenBack) << error;
        EXPECT_EQ(writtenBack->root, binary->root);
    }
}

TEST(PropertyList, ValuesTheXmlFormCannotCarryAreRefusedAndTheFileIsKept) {
    testsupport::TestFolder folder;
    const auto path = folder.path() / "kept.plist";
    std::string error;
    ASSERT_TRUE(writePlistFile(path, PlistDictionary{{"good", 1}}, error)) << error;
    // Values the XML form cannot carry: a NUL in a key, a control character, bytes that are not
    // UTF-8, and other byte sequences it refuses. The dates are one step before the earliest and
    // after the latest, plus a date with a fractional second.
    for (const PlistValue& bad : {PlistValue(PlistDictionary{{std::string("a\0b", 3), true}}),
                                  PlistValue(std::string("bell\x07")), PlistValue(std::string("\xff")),
                                  PlistValue(std::string("\xef\xbf\xbe")),
                                  PlistValue(PlistDictionary{{"\xef\xbf\xbf", true}}),
                                  PlistValue(kEarliestPlistDate - 1s), PlistValue(kLatestPlistDate + 1us),
                                  PlistValue(kEarliestPlistDate + 500ms)}) {
        // Cleared so that the check below shows that this write set the error.
        error.clear();
        EXPECT_FALSE(writePlistFile(path, bad, error));
        EXPECT_FALSE(error.empty());
    }
    // Each refused write left the earlier file in place.
    const auto document = readPlistFile(path, error);
    ASSERT_TRUE(document) << error;
    EXPECT_EQ(document->root, PlistValue(PlistDictionary{{"good", 1}}));
}

// Each value at an edge of its kind goes through a file of ours and comes back the same to us and to plistlib; a real
// the same to the bit, or a NaN.
TEST(PropertyList, ValuesAtTheEdgesOfTheirKindsSurviveOurFile) {
    const struct {
        const char* key;
        PlistValue value;
        const char* python;
    } cases[] = {
        {"nan", std::numeric_limits<double>::quiet_NaN(), "float('nan')"},
        {"minus zero", -0.0, "-0.0"},
        {"smallest denormal", std::numeric_limits<double>::denorm_min(), "5e-324"},
        {"largest real", std::numeric_limits<double>::max(), "1.7976931348623157e308"},
        {"a tenth", 0.1, "0.1"},
        {"single 0.2", double{0.2f}, "0.20000000298023224"},
        {"infinity", std::numeric_limits<double>::infinity(), "float('inf')"},
        {"smallest integer", std::numeric_limits<std::int64_t>::min(), "-2**63"},
        {"largest integer", std::numeric_limits<std::int64_t>::max(), "2**63-1"},
        {"", "an empty key", "'an empty key'"},
        {"outside the plane", "\U0001F3B9 \u20ac", "'\\U0001F3B9 \\u20ac'"},
        {"markup", "]]> <![CDATA[ &amp; '", "']]> <![CDATA[ &amp; \\''"},
        {"line ends", " a\tb\nc\r\nd\re ", "' a\\tb\\nc\\r\\nd\\re '"},
        {"bytes", PlistData{0, 0xFF, 0x3E}, "b'\\x00\\xff>'"},
    };
    PlistDictionary entries;
    std::string literal = "{";
    for (const auto& c : cases) {
        // Entries and the Python literal are built from the same rows, so the keys match on both
        // sides, including the empty key.
        entries.emplace(c.key, c.value);
        literal += "'" + std::string(c.key) + "': " + c.python + ", ";
    }
    literal += "}";
    testsupport::TestFolder folder;
    const auto path = folder.path() / "edges.plist";
    std::string error;
    ASSERT_TRUE(writePlistFile(path, entries, error)) << error;

    const auto document = readPlistFile(path, error);
    ASSERT_TRUE(document) << error;
    for (const auto& c : cases) {
        const PlistValue* read = document->root.find(c.key);
        ASSERT_NE(read, nullptr) << c.key;
        // Reals are compared bit for bit, so -0.0 differs from 0.0 and the rounded single 0.2 must
        // survive exactly. NaN is only checked to be NaN, since NaN never equals itself.
        if (const double* number = c.value.real()) {
            ASSERT_NE(read->real(), nullptr) << c.key;
            EXPECT_TRUE(std::isnan(*number) ? std::isnan(*read->real())
                                            : std::bit_cast<std::uint64_t>(*number) ==
                                                  std::bit_cast<std::uint64_t>(*read->real()))
                << c.key << ": " << *read->real();
        } else {
            EXPECT_EQ(*read, c.value) << c.key;
        }
    }
    // The keys whose values plistlib reads otherwise.
    EXPECT_EQ(python("import plistlib, math; v = plistlib.load(open('" + path.string() + "', 'rb')); e = " + literal +
                     "; same = lambda a, b: type(a) == type(b) and (repr(a) == repr(b)); "
                     "print(sorted(k for k in e if not same(v.get(k), e[k])))"),
              "[]\n");
}

// Containers nest as deep as 512 levels in either form, and what reads is written back; one level more is refused.
TEST(PropertyList, NestingOfTheLargestDepthIsReadInBothFormsAndWrittenBack) {
    testsupport::TestFolder folder;
    const auto file = [&](const char* format, int levels) {
        return (folder.path() / (std::string(format) + std::to_string(levels) + ".plist")).string();
    };
    // v starts as [[]], two levels deep, and 510 wrappings bring it to 512 levels; [v] gives 513.
    // The raised recursion limit lets plistlib write that depth.
    std::string script = "import plistlib, sys; sys.setrecursionlimit(10000)\nv = [[]]\nfor i in range(510): v = [v]";
    for (const char* format : {"FMT_XML", "FMT_BINARY"}) {
        script += "\nplistlib.dump(v, open('" + file(format, 512) + "', 'wb'), fmt=plistlib." + format + ")" +
                  "\nplistlib.dump([v], open('" + file(format, 513) + "', 'wb'), fmt=plistlib." + format + ")";
    }
    python(script);
    for (const char* format : {"FMT_XML", "FMT_BINARY"}) {
        for (const int levels : {512, 513}) {
            std::string error;
            const auto document = readPlistFile(file(format, levels), error);
            // Exactly 512 levels read in both formats and 513 are refused; each list that reads
            // must also write back.
            EXPECT_EQ(document.has_value(), levels == 512) << format << " " << levels << ": " << error;
            if (document) {
                EXPECT_TRUE(writePlistFile(folder.path() / "back.plist", document->root, error)) << format << error;
            }
        }
    }
}

TEST(PropertyList, BinaryKeysMayHoldNulCharacters) {
    testsupport::TestFolder folder;
    const auto path = folder.path() / "nul.plist";
    // Reading takes a NUL in a binary key, although writing refuses one.
    python("import plistlib; plistlib.dump({'a\\x00b': True}, open('" + path.string() +
           "', 'wb'), fmt=plistlib.FMT_BINARY)");
    std::string error;
    const auto document = readPlistFile(path, error);
    ASSERT_TRUE(document) << error;
    EXPECT_EQ(document->root, PlistValue(PlistDictionary{{std::string("a\0b", 3), true}}));
}

// A binary property list whose one object is a date of the given seconds from 2001-01-01.
std::vector<std::uint8_t> binaryDate(double seconds) {
    // The header is followed by this byte, which marks the date object; its value follows as
    // big-endian double bits.
    std::vector<std::uint8_t> bytes{'b', 'p', 'l', 'i', 's', 't', '0', '0', 0x33};
    const auto bits = std::bit_cast<std::uint64_t>(seconds);
    for (int shift = 56; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
    bytes.push_back(8);  // offset table: the object at 8
    const std::uint8_t trailer[32] = {0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1,
                                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 17};
    bytes.insert(bytes.end(), std::begin(trailer), std::end(trailer));
    return bytes;
}

TEST(PropertyList, DatesOfEveryYearTheFormsHoldAreWrittenBackAsRead) {
    using std::chrono::year;
    const struct {
        const char* name;
        PlistDate date;
        const char* python;
    } cases[] = {
        {"first", kEarliestPlistDate, "datetime.datetime(1, 1, 1)"},
        {"1900", PlistDate(std::chrono::sys_days{year{1900} / 1 / 1} + 12h), "datetime.datetime(1900, 1, 1, 12)"},
        {"after-32-bit", PlistDate(std::chrono::sys_days{year{2069} / 1 / 20}), "datetime.datetime(2069, 1, 20)"},
        {"2100", PlistDate(std::chrono::sys_days{year{2100} / 1 / 1}), "datetime.datetime(2100, 1, 1)"},
        {"last", std::chrono::floor<std::chrono::seconds>(kLatestPlistDate),
         "datetime.datetime(9999, 12, 31, 23, 59, 59)"},
    };
    testsupport::TestFolder folder;
    const auto file = [&](const std::string& name, const char* format, const char* kind) {
        return (folder.path() / (name + "-" + format + "-" + kind + ".plist")).string();
    };
    std::string writeScript = "import plistlib, datetime";
    std::string checkScript = "import plistlib, datetime";
    for (const auto& c : cases) {
        for (const char* format : {"FMT_XML", "FMT_BINARY"}) {
            // plistlib writes each date in both formats ("theirs"). We read each file and write it
            // back ("ours"), and checkScript has plistlib compare ours with the literal.
            writeScript += "; plistlib.dump({'when': " + std::string(c.python) + "}, open('" +
                           file(c.name, format, "theirs") + "', 'wb'), fmt=plistlib." + format + ")";
            checkScript += "; print(plistlib.load(open('" + file(c.name, format, "ours") + "', 'rb')) == {'when': " +
                           c.python + "})";
        }
    }
    python(writeScript);
    std::string expected;
    for (const auto& c : cases) {
        for (const char* format : {"FMT_XML", "FMT_BINARY"}) {
            std::string error;
            const auto document = readPlistFile(file(c.name, format, "theirs"), error);
            ASSERT_TRUE(document) << c.name << " " << format << ": " << error;
            EXPECT_EQ(document->root, PlistValue(PlistDictionary{{"when", c.date}})) << c.name << " " << format;
            EXPECT_TRUE(writePlistFile(file(c.name, format, "ours"), document->root, error)) << c.name << ": " << error;
            expected += "True\n";
        }
    }
    // The check script prints one True for each case and format, in the same order as the expected
    // output is built.
    EXPECT_EQ(python(checkScript), expected);
}

TEST(PropertyList, DatesBeyondTheYearsTheFormsHoldAreRefusedOnReading) {
    // Seconds from 2001-01-01 to the first moment of the year 1 and to the first moment of the year 10000.
    constexpr double earliest = -63113904000.0;
    constexpr double afterLatest = 252423993600.0;
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::optional<PlistDate> date;  // nullopt: refused
    } cases[] = {
        {"binary first moment", binaryDate(earliest), kEarliestPlistDate},
        {"binary half a second before the end", binaryDate(afterLatest - 0.5), kLatestPlistDate - 499999us},
        {"binary a quarter second past 2100", binaryDate(3124137600.25),
         PlistDate(std::chrono::sys_days{std::chrono::year{2100} / 1 / 1} + 250ms)},
        {"binary a second before the year 1", binaryDate(earliest - 1), std::nullopt},
        {"binary the year 10000", binaryDate(afterLatest), std::nullopt},
        {"binary the last double before the year 10000", binaryDate(std::nextafter(afterLatest, 0.0)),
         kLatestPlistDate - 30us},
        {"binary 1e14 seconds", binaryDate(1e14), std::nullopt},
        {"binary -1e14 seconds", binaryDate(-1e14), std::nullopt},
        {"binary -9.2e12 seconds", binaryDate(-9.2e12), std::nullopt},
        {"binary largest double", binaryDate(std::numeric_limits<double>::max()), std::nullopt},
        {"binary infinity", binaryDate(std::numeric_limits<double>::infinity()), std::nullopt},
        {"binary not a number", binaryDate(std::numeric_limits<double>::quiet_NaN()), std::nullopt},
        {"xml first moment", bytesOf("<plist><date>0001-01-01T00:00:00Z</date></plist>"), kEarliestPlistDate},
        {"xml year 0", bytesOf("<plist><date>0000-12-31T23:59:59Z</date></plist>"), std::nullopt},
        {"xml year 10000", bytesOf("<plist><date>10000-01-01T00:00:00Z</date></plist>"), std::nullopt},
        {"xml negative year", bytesOf("<plist><date>-001-01-01T00:00:00Z</date></plist>"), std::nullopt},
        {"xml signed fields", bytesOf("<plist><date>2000-+1-01T00:00:00Z</date></plist>"), std::nullopt},
        {"xml leap second", bytesOf("<plist><date>2016-12-31T23:59:60Z</date></plist>"), std::nullopt},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto document = readPlist(c.bytes, error);
        if (c.date) {
            ASSERT_TRUE(document) << c.what << ": " << error;
            EXPECT_EQ(document->root, PlistValue(*c.date)) << c.what;
        } else {
            EXPECT_FALSE(document) << c.what;
            EXPECT_FALSE(error.empty()) << c.what;
        }
    }
}

TEST(PropertyList, CorruptedInputNeverCrashes) {
    testsupport::TestFolder folder;
    const auto binaryPath = folder.path() / "binary.plist";
    python("import plistlib, datetime; plistlib.dump(" + std::string(kSampleInPython) + ", open('" +
           binaryPath.string() + "', 'wb'), fmt=plistlib.FMT_BINARY)");
    std::string error;
    // Read as raw bytes so that copies can be cut and altered below.
    const auto binary = readFile(binaryPath, kPropertyListFileByteLimit, error);
    ASSERT_TRUE(binary) << error;
    const auto xml = plistToXml(sample());

    std::mt19937 random(1234);
    for (const auto* original : {&*binary, &xml}) {
        for (std::size_t cut = 0; cut < original->size(); ++cut) {
            std::vector<std::uint8_t> truncated(original->begin(), original->begin() + cut);
            const auto document = readPlist(truncated, error);
            // Every cut of the binary file must be refused. XML cuts only must not crash, since
            // this condition fails only for the binary original.
            EXPECT_FALSE(document && original == &*binary) << "binary cut at " << cut;
        }
        // 2000 rounds change 1 to 4 random bytes (1 + round % 4). The fixed seed makes the rounds
        // the same on every run, and results are ignored: only a crash fails.
        for (int round = 0; round < 2000; ++round) {
            auto corrupted = *original;
            for (int flips = 0; flips < 1 + round % 4; ++flips) {
                corrupted[random() % corrupted.size()] = static_cast<std::uint8_t>(random());
            }
            readPlist(corrupted, error);
        }
    }
}

TEST(PropertyList, BinaryListsRepeatingAnObjectBeyondTheirMemoryBudgetAreRefusedInOneLine) {
    // Half the file one data object, half references to it: 20 KB would read as 100 MB, 80 KB as 1.6 GB.
    for (const std::size_t fileBytes : {20'000, 40'000, 80'000}) {
        std::string error;
        const auto document = readPlist(testsupport::repeatedDataPlist(fileBytes / 2, fileBytes / 2), error);
        EXPECT_FALSE(document) << fileBytes;
        // The same message is expected for all three sizes.
        EXPECT_EQ(error, "The binary property list repeats its objects into more than 8.4 MB of values.") << fileBytes;
    }
}

TEST(PropertyList, BinaryListsSharingObjectsWithinTheBudgetReadEveryReference) {
    const struct {
        std::size_t dataBytes;
        std::size_t references;
    } cases[] = {{0, 60'000}, {1, 60'000}, {1'000, 2'000}, {4'000'000, 1}, {40'000, 40}};
    for (const auto& c : cases) {
        std::string error;
        const auto document = readPlist(testsupport::repeatedDataPlist(c.dataBytes, c.references), error);
        ASSERT_TRUE(document) << c.dataBytes << " x " << c.references << ": " << error;
        // Each reference reads as its own copy of the data, alongside the list's row entry.
        const PlistValue expected(PlistDictionary{
            {"repeated", PlistArray(c.references, PlistValue(PlistData(c.dataBytes, 0xAB)))}, {"row", 3}});
        EXPECT_EQ(document->root, expected) << c.dataBytes << " x " << c.references;
    }
}

}  // namespace
