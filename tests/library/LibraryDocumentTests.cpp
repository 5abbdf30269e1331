// The library document's values and JSON form: dates, Base64, text equivalence, resume
// keys, encoding layout and the decoding rules that decide whether a file is corrupt.

#include "PlaybackCore/Library/Base64.h"
#include "PlaybackCore/Library/InternetDate.h"
#include "PlaybackCore/Library/LibraryDocument.h"
#include "PlaybackCore/Library/LibraryStore.h"
#include "PlaybackCore/Library/UnicodePath.h"

#include <gtest/gtest.h>

#include <string>

namespace orvanto {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// The tests climb from the small formats to the whole document: dates, Base64 and path comparison
// come first, because encoding, decoding and document equality rest on them. sampleDocument()
// supplies a fixed value whose exact text is spelled out once, and later tests alter fresh copies
// of it. documentWith() does the same job for text, so that a case can replace just one piece of a
// valid document. The two spellings here look alike on screen but differ in bytes, and they feed
// the comparison, layout and equality tests.
const char* const precomposed = "/Movies/caf\u00e9.mkv"; // é as one code point
const char* const decomposed = "/Movies/cafe\u0301.mkv"; // e + combining acute accent

// Builds a UTC time by adding the clock parts to midnight of the day. Nothing checks the ranges,
// so callers must pass a real date and time.
LibraryDate date(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    return sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s);
}

TEST(InternetDate, FormatsUTCWholeSecondsRoundingTowardThePast) {
    struct Case {
        LibraryDate date;
        const char* text;
    };
    // Fractions are floored, not truncated toward zero: 999 ms after :03 stays :03, and half a
    // second before 1970 becomes 23:59:59 of the day before.
    const Case cases[] = {
        {date(2024, 5, 1, 18, 22, 3), "2024-05-01T18:22:03Z"},
        {date(2024, 5, 1, 18, 22, 3) + 999ms, "2024-05-01T18:22:03Z"},
        {LibraryDate{}, "1970-01-01T00:00:00Z"},
        {LibraryDate{} - 500ms, "1969-12-31T23:59:59Z"},
        {date(2024, 2, 29, 23, 59, 59), "2024-02-29T23:59:59Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatInternetDate(c.date), c.text);
    }
}

TEST(InternetDate, ParsesOnlyTheStrictForm) {
    EXPECT_EQ(parseInternetDate("2024-05-01T18:22:03Z"), date(2024, 5, 1, 18, 22, 3));
    EXPECT_EQ(parseInternetDate("2024-02-29T23:59:59Z"), date(2024, 2, 29, 23, 59, 59));
    EXPECT_EQ(parseInternetDate("1970-01-01T00:00:00Z"), LibraryDate{});

    const char* rejected[] = {
        "2024-05-01T18:22:03.500Z",  // fraction
        "2024-05-01T18:22:03+00:00", // offset instead of Z
        "2024-05-01T18:22:03",       // no zone
        "2024-05-01T18:22:03z",      // lower-case zone
        "2024-05-01 18:22:03Z",      // space separator
        "2024-05-01t18:22:03Z",      // lower-case separator
        "2024-5-01T18:22:03Z",       // short month
        "2023-02-29T00:00:00Z",      // not a leap year
        "2024-13-01T00:00:00Z",      // month 13
        "2024-05-01T24:00:00Z",      // hour 24
        "2024-05-01T18:60:00Z",      // minute 60
        "2024-05-01T18:22:60Z",      // leap second
        "+2024-05-01T18:22:03Z",     // sign
        "2024-05-01T18:22:03Z ",     // trailing space
        "",
    };
    // Malformed text gives an empty optional, not an exception, so the caller decides how serious
    // it is.
    for (const char* text : rejected) {
        EXPECT_FALSE(parseInternetDate(text).has_value()) << text;
    }
}

TEST(InternetDate, DatesBeyondTheClockRangeAreClampedAndReadBackTheSame) {
    // Nanoseconds since 1970 in 64 bits end in 2262: these once overflowed while parsing.
    for (const char* text :
         {"8657-05-01T18:22:03Z", "0001-01-01T00:00:00Z", "9999-12-31T23:59:59Z"}) {
        SCOPED_TRACE(text);
        const auto parsed = parseInternetDate(text);
        ASSERT_TRUE(parsed);
        // Clamping changes the date, so the formatted text may differ from the input; what must
        // hold is that it parses back to the same value. Formatting drops fractions, so an upper
        // limit with a fraction would read back smaller and fail here.
        EXPECT_EQ(parseInternetDate(formatInternetDate(*parsed)), parsed);
    }
    // Loose bounds near each end of the range. A value that had wrapped around instead of being
    // clamped could land on the wrong side of them.
    EXPECT_LT(*parseInternetDate("0001-01-01T00:00:00Z"), date(1700, 1, 1, 0, 0, 0));
    EXPECT_GT(*parseInternetDate("8657-05-01T18:22:03Z"), date(2200, 1, 1, 0, 0, 0));
}

TEST(Base64, RoundTripsEveryTailLength) {
    // Sizes 0 to 7 cover empty input and meet each remainder modulo 3 at least twice, so every
    // padding form also follows full groups.
    for (std::size_t size = 0; size <= 7; ++size) {
        std::vector<std::uint8_t> data;
        for (std::size_t i = 0; i < size; ++i) {
            // The sum passes 255 and the cast wraps it: i = 0 gives 240 and i = 1 gives 277 - 256
            // = 21, which mixes high and low bytes.
            data.push_back(static_cast<std::uint8_t>(0xF0 + i * 37));
        }
        EXPECT_EQ(base64Decode(base64Encode(data)), data) << size;
    }
    EXPECT_EQ(base64Encode({'M', 'a', 'n'}), "TWFu");
    EXPECT_EQ(base64Encode({'M', 'a'}), "TWE=");
    EXPECT_EQ(base64Encode({'M'}), "TQ==");
    // The bits split into 62, 63 and 60, which are '+', '/' and '8': this is the standard
    // alphabet, not the URL variant with '-' and '_'.
    EXPECT_EQ(base64Encode({0xFB, 0xFF}), "+/8=");
}

TEST(Base64, RejectsMalformedText) {
    // Decoding makes no allowances: missing, misplaced or excess padding, whitespace, data after
    // padding and the URL alphabet are all refused.
    for (const char* text : {"TWF", "TW=u", "T===", "TQ=", "TW E", "TWFu\n", "TQ==TWFu", "TW-u"}) {
        EXPECT_FALSE(base64Decode(text).has_value()) << text;
    }
}

TEST(UnicodePath, ComparesByCanonicalEquivalenceWithCaseSignificant) {
    struct Case {
        std::string a, b;
        bool equal;
    };
    const Case cases[] = {
        {precomposed, decomposed, true},
        {"/Movies/\u212A.mkv", "/Movies/K.mkv", true}, // Kelvin sign is canonically K
        {"/Movies/A.mkv", "/Movies/a.mkv", false},
        {"/Movies/caf\u00c9.mkv", precomposed, false},   // É is not é
        {"/Movies/\xff.mkv", "/Movies/\xfe.mkv", false}, // invalid UTF-8: bytes decide
        {"/Movies/\xff.mkv", "/Movies/\xff.mkv", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(canonicallyEqual(c.a, c.b), c.equal) << c.a << " vs " << c.b;
        const CanonicalLess less;
        // An ordered container treats two keys as the same when neither is less. The ordering must
        // therefore agree with canonicallyEqual, or lookups and equality would give different
        // answers.
        EXPECT_EQ(!less(c.a, c.b) && !less(c.b, c.a), c.equal) << c.a << " vs " << c.b;
    }
    EXPECT_TRUE(isValidUTF8(decomposed));
    EXPECT_FALSE(isValidUTF8("\xc3"));         // truncated sequence
    EXPECT_FALSE(isValidUTF8("\xed\xa0\x80")); // surrogate
}

TEST(ResumeKey, JoinsPathSizeAndWholeSecondsOfModification) {
    struct Case {
        std::optional<std::int64_t> size;
        std::optional<LibraryDate> modified;
        const char* key;
    };
    // A missing size is written as -1, which keeps it apart from an empty file's 0, and a missing
    // date as 0. Unlike formatInternetDate, the key truncates toward zero: -1500 ms becomes -1,
    // where flooring would give -2.
    const Case cases[] = {
        {1048576, LibraryDate{} + 1700000000s + 900ms, "/Movies/a.mkv|1048576|1700000000"},
        {std::nullopt, std::nullopt, "/Movies/a.mkv|-1|0"},
        {0, LibraryDate{} - 1500ms, "/Movies/a.mkv|0|-1"}, // truncated toward zero
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LibraryStore::resumeKey("/Movies/a.mkv", c.size, c.modified), c.key);
    }
}

// Holds each optional member once present and once absent. The second item pairs a decomposed path
// with a precomposed name, which shows whether the encoder keeps spellings as they are. The dates
// are whole seconds, so encoding loses nothing.
LibraryDocument sampleDocument() {
    LibraryDocument document;
    document.recents.push_back(RecentItem{
        "/Movies/a.mkv", "a.mkv", std::vector<std::uint8_t>{0, 1, 2}, date(2024, 5, 1, 18, 22, 3)});
    document.recents.push_back(
        RecentItem{decomposed, "caf\u00e9.mkv", std::nullopt, date(2024, 4, 30, 8, 0, 0)});
    document.resumePoints["/Movies/a.mkv|1|2"] =
        ResumePoint{12.5, 3600, date(2024, 5, 1, 18, 22, 3)};
    document.resumePoints["/Movies/b.mkv|-1|0"] =
        ResumePoint{600, std::nullopt, date(2024, 5, 2, 0, 0, 0)};
    return document;
}

TEST(LibraryDocumentCoding, WritesSortedPrettyJSONWithoutAbsentMembers) {
    // Object members are sorted by name, while recents keep their order. Whole numbers held as
    // doubles keep ".0", bytes 0, 1, 2 become "AAEC", and an absent bookmark or duration is left
    // out instead of written as null, which the decoder refuses. The text ends with a newline.
    const std::string expected = "{\n"
                                 "  \"recents\": [\n"
                                 "    {\n"
                                 "      \"bookmark\": \"AAEC\",\n"
                                 "      \"displayName\": \"a.mkv\",\n"
                                 "      \"lastOpened\": \"2024-05-01T18:22:03Z\",\n"
                                 "      \"path\": \"/Movies/a.mkv\"\n"
                                 "    },\n"
                                 "    {\n"
                                 "      \"displayName\": \"caf\u00e9.mkv\",\n"
                                 "      \"lastOpened\": \"2024-04-30T08:00:00Z\",\n"
                                 "      \"path\": \"/Movies/cafe\u0301.mkv\"\n"
                                 "    }\n"
                                 "  ],\n"
                                 "  \"resumePoints\": {\n"
                                 "    \"/Movies/a.mkv|1|2\": {\n"
                                 "      \"duration\": 3600.0,\n"
                                 "      \"position\": 12.5,\n"
                                 "      \"updated\": \"2024-05-01T18:22:03Z\"\n"
                                 "    },\n"
                                 "    \"/Movies/b.mkv|-1|0\": {\n"
                                 "      \"position\": 600.0,\n"
                                 "      \"updated\": \"2024-05-02T00:00:00Z\"\n"
                                 "    }\n"
                                 "  },\n"
                                 "  \"schemaVersion\": 1\n"
                                 "}\n";
    EXPECT_EQ(encodeLibraryDocument(sampleDocument()), expected);
    EXPECT_EQ(decodeLibraryDocument(expected), sampleDocument());
}

TEST(LibraryDocumentCoding, RoundTripLosesOnlyFractionsOfSeconds) {
    LibraryDocument document = sampleDocument();
    // Flooring drops 750 ms entirely, so the time returns to :03 and is not rounded up to :04.
    document.recents[0].lastOpened += 750ms;
    document.resumePoints.begin()->second.updated += 250ms;
    const LibraryDocument back = decodeLibraryDocument(encodeLibraryDocument(document));
    // Shows that equality does notice fractions, which gives the comparison with the sample its
    // meaning.
    EXPECT_NE(back, document);
    EXPECT_EQ(back, sampleDocument());
}

TEST(LibraryDocumentCoding, RefusesWhatJSONCannotHold) {
    LibraryDocument notFinite = sampleDocument();
    // JSON has no way to write infinity, so encoding must throw instead of producing text that
    // cannot be read back.
    notFinite.resumePoints.begin()->second.duration = std::numeric_limits<double>::infinity();
    EXPECT_THROW(encodeLibraryDocument(notFinite), std::invalid_argument);

    LibraryDocument notUTF8 = sampleDocument();
    // A lone 0xFF byte is never valid UTF-8. Linux file names may contain one, so a path like this
    // can really occur.
    notUTF8.recents[0].path = "/Movies/\xff.mkv";
    EXPECT_THROW(encodeLibraryDocument(notUTF8), std::invalid_argument);
}

TEST(LibraryDocumentCoding, EqualityTreatsEquivalentPathsAndKeysAsEqual) {
    LibraryDocument a = sampleDocument();
    LibraryDocument b = sampleDocument();
    // The sample has the decomposed spelling here, so the two documents now differ in bytes but
    // not in meaning.
    b.recents[1].path = precomposed;
    const ResumePoint point{30, std::nullopt, date(2024, 5, 3, 0, 0, 0)};
    a.resumePoints[std::string(decomposed) + "|1|2"] = point;
    b.resumePoints[std::string(precomposed) + "|1|2"] = point;
    EXPECT_EQ(a, b);
    // The entry was stored under the precomposed key and is found through the decomposed one: the
    // map itself orders keys by equivalence.
    EXPECT_EQ(b.resumePoints.count(std::string(decomposed) + "|1|2"), 1u);

    // Finds the existing entry and changes only its position, from 30 to 31.
    b.resumePoints[std::string(precomposed) + "|1|2"].position = 31;
    EXPECT_NE(a, b);
    // Start afresh, so that the display name is the only difference left.
    b = sampleDocument();
    b.recents[1].displayName = "other";
    EXPECT_NE(sampleDocument(), b);
}

// A valid document text with one piece replaced.
std::string
documentWith(const std::string& recent,
             const std::string& point = R"({"position": 20, "updated": "2024-05-01T18:22:03Z"})",
             const std::string& version = "1") {
    // The pieces are pasted in as raw JSON without quoting or checks, so a case can put a bare
    // number or a broken object where a valid one belongs. The recent becomes the sole element of
    // its list, and the resume point sits under the key "k".
    return R"({"schemaVersion": )" + version + R"(, "recents": [)" + recent +
           R"(], "resumePoints": {"k": )" + point + "}}";
}
// A valid item for the cases that break something else, so that their rejection cannot come from
// the recent.
const std::string goodRecent =
    R"({"path": "/a.mkv", "displayName": "a.mkv", "lastOpened": "2024-05-01T18:22:03Z"})";

TEST(LibraryDocumentCoding, AcceptsOptionalMembersMissingAndUnknownMembers) {
    const auto document = decodeLibraryDocument(documentWith(
        R"({"path": "/a.mkv", "displayName": "a.mkv", "lastOpened": "2024-05-01T18:22:03Z", "extra": [1]})"));
    ASSERT_EQ(document.recents.size(), 1u);
    // Leaving out an optional member is fine and reads as nullopt, whereas an explicit null is
    // refused in the malformed cases below.
    EXPECT_FALSE(document.recents[0].bookmark.has_value());
    EXPECT_EQ(document.resumePoints.at("k"),
              (ResumePoint{20, std::nullopt, date(2024, 5, 1, 18, 22, 3)}));
}

TEST(LibraryDocumentCoding, RejectsEveryMalformedDocument) {
    // Each required member is tried as missing or with the wrong type. Dates and Base64 inside the
    // document follow the same strict rules as their own parsers, so a fraction of a second or
    // short padding spoils the whole file.
    const std::string texts[] = {
        "not json",
        "",
        "[]",
        R"({"schemaVersion": 1, "recents": []})", // resumePoints missing
        R"({"recents": [], "resumePoints": {}})", // schemaVersion missing
        R"({"schemaVersion": "1", "recents": [], "resumePoints": {}})",
        R"({"schemaVersion": 1.5, "recents": [], "resumePoints": {}})",
        R"({"schemaVersion": 1, "recents": {}, "resumePoints": {}})",
        R"({"schemaVersion": 1, "recents": [], "resumePoints": []})",
        documentWith(R"({"displayName": "a.mkv", "lastOpened": "2024-05-01T18:22:03Z"})"),
        documentWith(R"({"path": "/a.mkv", "lastOpened": "2024-05-01T18:22:03Z"})"),
        documentWith(R"({"path": "/a.mkv", "displayName": "a.mkv"})"),
        documentWith(
            R"({"path": 7, "displayName": "a.mkv", "lastOpened": "2024-05-01T18:22:03Z"})"),
        documentWith(
            R"({"path": "/a.mkv", "displayName": "a.mkv", "lastOpened": "2024-05-01T18:22:03.250Z"})"),
        documentWith(R"({"path": "/a.mkv", "displayName": "a.mkv", "lastOpened": 1714587723})"),
        documentWith(
            R"({"path": "/a.mkv", "displayName": "a.mkv", "bookmark": "AA=", "lastOpened": "2024-05-01T18:22:03Z"})"),
        documentWith(
            R"({"path": "/a.mkv", "displayName": "a.mkv", "bookmark": null, "lastOpened": "2024-05-01T18:22:03Z"})"),
        documentWith("3"),
        documentWith(goodRecent, R"({"updated": "2024-05-01T18:22:03Z"})"),
        documentWith(goodRecent, R"({"position": 20})"),
        documentWith(goodRecent, R"({"position": "20", "updated": "2024-05-01T18:22:03Z"})"),
        documentWith(goodRecent,
                     R"({"position": 20, "duration": null, "updated": "2024-05-01T18:22:03Z"})"),
        documentWith(goodRecent, R"({"position": 20, "updated": "2024-05-01T18:22:03+01:00"})"),
        documentWith(goodRecent) + "x", // trailing garbage
    };
    for (const auto& text : texts) {
        // Syntax errors, wrong types and bad dates all surface as this one type, so a caller can
        // recognise a corrupt document with a single catch.
        EXPECT_THROW(decodeLibraryDocument(text), LibraryDecodeError) << text;
    }
    // The control case: the unaltered pieces decode, so the rejections above come from what each
    // case changed.
    EXPECT_NO_THROW(decodeLibraryDocument(documentWith(goodRecent)));
}

TEST(LibraryDocumentCoding, ProbeReadsOnlyTheSchemaVersion) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> version;
    };
    // The version is reported even when the other members are missing or malformed, as with
    // "recents": "anything", which full decoding would refuse. 2.0 counts as the integer 2 but 2.5
    // does not, and 0 is a real version, not a missing one. A version nested inside an array is
    // not found.
    const Case cases[] = {
        {R"({"schemaVersion": 2, "recents": "anything"})", 2},
        {R"({"schemaVersion": 7})", 7},
        {R"({"schemaVersion": 2.0})", 2},
        {R"({"schemaVersion": 0})", 0},
        {R"({"schemaVersion": 2.5})", std::nullopt},
        {R"({"schemaVersion": "2"})", std::nullopt},
        {R"({"recents": []})", std::nullopt},
        {R"([{"schemaVersion": 2}])", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& c : cases) {
        // Even text that is not JSON yields nullopt here, where decodeLibraryDocument throws.
        EXPECT_EQ(probeSchemaVersion(c.text), c.version) << c.text;
    }
}

} // namespace
} // namespace orvanto
