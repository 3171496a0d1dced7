// Archives: the LZSS decoder and encoder, the directory scrambling and name
// folding, hand-made golden archives, hostile archives and the archive
// writer, on the headless back end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include "engine/ArcFile.h"
#include "engine/DataKeys.h"
#include "engine/Lzss.h"
#include "platform/headless/Headless.h"

namespace {

using Bytes = std::vector<BYTE>;

// Recorded calls are UTF-8, while this file's plain literals are Shift-JIS.
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// ---------------------------------------------------------------- LZSS

using Decoder = DWORD (*)(const BYTE*, DWORD, BYTE*, DWORD);

// One stream with the exact bytes a decoder must produce from it. The length of output is also the
// expected return value, so it may be shorter than size when the stream ends early.
struct DecoderCase {
    const char* what;
    Bytes src;
    DWORD size;    // unpacked size given to the decoder
    Bytes output;  // what it writes; the rest of the buffer keeps its 0xCC
};

// The parameter is the decoder itself, so both implementations answer to the same table.
class LzssVectors : public ::testing::TestWithParam<Decoder> {};

TEST_P(LzssVectors, DecodeAsSpecified)
{
    const Bytes a19(19, 'A');
    // A flag byte leads up to eight items, lowest bit first: a set bit is a literal, a clear bit a
    // two-byte reference. In EE FF the position is EE plus the high nibble of FF as its top bits,
    // 0xFEE = 4078, where the ring is first written, and the length is the low nibble 15 + 3 = 18.
    // After the literal 'A' that makes 19 bytes.
    const DecoderCase cases[] = {
        {"literal then 18 from the write position", {0x01, 0x41, 0xEE, 0xFF}, 19, a19},
        {"reference cut at the unpacked size", {0x01, 0x41, 0xEE, 0xFF}, 10, Bytes(10, 'A')},
        {"source runs out first", {0x01, 0x41, 0xEE, 0xFF}, 25, a19},
        {"reference at 4078 at the start reads zeros", {0x00, 0xEE, 0xF0}, 3, Bytes(3, 0)},
        {"3-byte reference copies exactly 3", {0x07, 0x61, 0x62, 0x63, 0xEE, 0xF0}, 8, Of("abcabc")},
        {"reference into the initial ring", {0x02, 0x00, 0x00, 0x5A}, 4, {0, 0, 0, 0x5A}},
        {"reference missing its second byte", {0x01, 0x41, 0xEE}, 5, {0x41}},
        {"unpacked size 0 writes nothing", {0x01, 0x41}, 0, {}},
    };
    for (const DecoderCase& c : cases) {
        // Eight spare bytes follow the unpacked size, so a reference that is not cut there, such
        // as the 18-byte one with size 10, shows up as damaged 0xCC.
        Bytes dst(c.size + 8, 0xCC);
        const DWORD n = GetParam()(c.src.data(), static_cast<DWORD>(c.src.size()), dst.data(), c.size);
        EXPECT_EQ(n, c.output.size()) << c.what;
        Bytes expect = c.output;
        expect.resize(dst.size(), 0xCC);
        EXPECT_EQ(dst, expect) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(BothDecoders, LzssVectors, ::testing::Values(&LzssDecode, &LzssDecodePlain));

// The fast decoder against the plain one on arbitrary streams, including
// ones that end in the middle of a group and buffers larger than the output.
TEST(Lzss, FastDecoderMatchesThePlainOne)
{
    // The fixed seed makes every run test the same 400 streams, so the round number printed on a
    // failure is enough to reproduce it.
    std::mt19937 rng(7);
    for (int round = 0; round < 400; ++round) {
        const size_t srcSize = rng() % 3000;
        Bytes src(srcSize);
        const int mode = round % 4;
        for (BYTE& b : src) {
            // Mode 0 leaves the bytes fully random. Modes 1 and 2 also alter the bytes that end up
            // as flags, since nothing here knows which role a byte will play.
            b = static_cast<BYTE>(rng());
            if (mode == 1) b |= 0x0F;                    // long references
            if (mode == 2 && (rng() & 1)) b &= 0x0F;     // short distances near the write position
        }
        // Mode 3 pairs a source of up to 2999 bytes with at most 199 bytes of output, so the
        // output limit usually ends the decoding; in the other modes either side may run out
        // first.
        const DWORD size = static_cast<DWORD>(mode == 3 ? rng() % 200 : rng() % 30000);
        // Both buffers get the same filler, so the comparison below also covers the part past the
        // returned length: a decoder that touches it differently from the other fails.
        Bytes fast(size, 0xA5), plain(size, 0xA5);
        const DWORD nf = LzssDecode(src.data(), static_cast<DWORD>(src.size()), fast.data(), size);
        const DWORD np = LzssDecodePlain(src.data(), static_cast<DWORD>(src.size()), plain.data(), size);
        ASSERT_EQ(nf, np) << round;
        ASSERT_EQ(fast, plain) << round;
    }
}

// Builds size bytes of script-like text from repeated phrases, which gives the encoder plenty of
// matches. The seed is fixed, so equal sizes give equal bytes.
Bytes ShiftJisText(size_t size)
{
    static const char* const kPhrases[] = {
        "「おはよう」", "霧の向こうに灯りが見えた。", "彼女は小さく頷いた。", "<ImageLoad 1,bg01.bmp>",
        "【ミナ】", "……そうだね。", "\r\n", "鐘の音が遠くで鳴っている。", "「行こう、夜が明ける前に」",
    };
    std::mt19937 rng(3);
    std::string s;
    while (s.size() < size) s += kPhrases[rng() % std::size(kPhrases)];
    // The cut may fall inside a double-byte character. That does no harm, as the tests treat the
    // text as plain bytes.
    s.resize(size);
    return Of(s);
}

// Makes a picture of three bytes per pixel: a flat disc of radius h / 3 with slight noise in the
// third byte, on a smooth gradient. The generator is seeded anew on each call, so a test can call
// it again with the same size to get the expected data instead of keeping a copy.
Bytes PictureLike(int w, int h)
{
    Bytes p(static_cast<size_t>(w) * h * 3);
    std::mt19937 rng(5);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE* px = &p[(static_cast<size_t>(y) * w + x) * 3];
            const int dx = x - w / 2, dy = y - h / 2;
            const bool disc = dx * dx + dy * dy < (h / 3) * (h / 3);
            px[0] = disc ? 40 : static_cast<BYTE>(y * 255 / h);
            px[1] = disc ? 200 : static_cast<BYTE>(x / 8);
            px[2] = static_cast<BYTE>(disc ? 90 + (rng() & 3) : 128);
        }
    return p;
}

TEST(Lzss, EncoderRoundTrip)
{
    Bytes random(50000);
    std::mt19937 rng(11);
    for (BYTE& b : random) b = static_cast<BYTE>(rng());
    struct Case {
        const char* what;
        Bytes data;
        size_t maxPacked;
    };
    // The limits follow from the format. Eight 18-byte references give 144 bytes for 17 stored
    // ones, so 70000 zeros may take 486 * 17 + 17 = 8279 bytes. Random data finds few matches, and
    // eight literals cost nine bytes, hence 9/8 of the size. The limits for text and picture only
    // ask for half.
    const Case cases[] = {
        {"empty", {}, 0},
        {"one byte", {0x42}, 2},
        {"zeros", Bytes(70000, 0), 70000 / 144 * 17 + 17},  // nothing but 18-byte references
        {"text", ShiftJisText(40000), 40000 / 2},
        {"random", random, random.size() * 9 / 8 + 1},
        {"picture", PictureLike(1024, 576), 1024 * 576 * 3 / 2},
    };
    // Each packed stream goes through both decoders, so an encoder error that only one of them
    // tolerates still fails. The empty case must pack to nothing and unpack to a returned size of
    // 0.
    for (const Case& c : cases) {
        const Bytes packed = LzssEncode(c.data.data(), c.data.size());
        EXPECT_LE(packed.size(), c.maxPacked) << c.what;
        Bytes back(c.data.size(), 0xEE), plain(c.data.size(), 0xEE);
        const DWORD size = static_cast<DWORD>(c.data.size());
        EXPECT_EQ(LzssDecode(packed.data(), static_cast<DWORD>(packed.size()), back.data(), size), size) << c.what;
        EXPECT_EQ(LzssDecodePlain(packed.data(), static_cast<DWORD>(packed.size()), plain.data(), size), size) << c.what;
        EXPECT_TRUE(back == c.data) << c.what;
        EXPECT_TRUE(plain == c.data) << c.what;
    }
}

// ------------------------------------------------ scrambling and folding

Bytes Record(const std::string& name, DWORD size, DWORD stored, DWORD offset)
{
    // A directory record is 44 bytes: a 32-byte name field padded with zeros, then unpacked size,
    // stored size and offset, each as four bytes with the lowest first.
    Bytes r(44, 0);
    // A name of 32 bytes or more fills the field and leaves no NUL behind it. The hostile entries
    // further down depend on that.
    std::memcpy(r.data(), name.data(), std::min<size_t>(name.size(), 32));
    for (int i = 0; i < 4; ++i) {
        r[32 + i] = static_cast<BYTE>(size >> (8 * i));
        r[36 + i] = static_cast<BYTE>(stored >> (8 * i));
        r[40 + i] = static_cast<BYTE>(offset >> (8 * i));
    }
    return r;
}

TEST(ArcDirectory, ScrambleVectorAndKeyRunningOnAcrossRecords)
{
    // Scrambling subtracts the key byte and wraps at 256: 'm' 0x6D - 'a' 0x61 = 0x0C, then 'a'
    // 0x61 - 'b' 0x62 = 0xFF. Unscrambling adds it again, so the record must come back unchanged.
    Bytes r = Record("main.txt", 100, 60, 52);
    CArcFile::ScrambleDirectory(r.data(), r.size(), "abcde");
    EXPECT_EQ(Bytes(r.begin(), r.begin() + 10), (Bytes{0x0C, 0xFF, 0x06, 0x0A, 0xC9, 0x13, 0x16, 0x11, 0x9C, 0x9B}));
    CArcFile::UnscrambleDirectory(r.data(), r.size(), "abcde");
    EXPECT_EQ(r, Record("main.txt", 100, 60, 52));

    // Adding the key to zeros leaves the key stream itself in the buffer, which makes its phase at
    // the second record visible.
    Bytes two(88, 0);
    CArcFile::UnscrambleDirectory(two.data(), two.size(), "abcde");
    EXPECT_EQ(two[44], 'e');  // key byte 44 mod 5, not a fresh start
    EXPECT_EQ(two[45], 'a');
    EXPECT_EQ(two[87], 'c');

    Bytes same(44, 0x77);
    CArcFile::UnscrambleDirectory(same.data(), same.size(), "");
    EXPECT_EQ(same, Bytes(44, 0x77));
}

// In Shift-JIS 0x83 opens a double-byte character, so the 0x41 after it is no letter. Folding byte
// by byte would turn it into 0x61 and name a different character.
TEST(ArcDirectory, FoldingLeavesDoubleByteCharactersAlone)
{
    const struct {
        std::string name, folded;
    } cases[] = {
        {"MAIN.TXT", "main.txt"},
        {"Sys2.Lib", "sys2.lib"},
        {"\x83\x41.BMP", "\x83\x41.bmp"},                  // trail byte 'A' stays
        {"\x83\x61", "\x83\x61"},
        {"X\x81\x5A" "Z", "x\x81\x5A" "z"},                 // trail 'Z' stays, the next 'Z' folds
        {"AB\x83", "ab\x83"},                              // a lead byte at the end
    };
    for (const auto& c : cases) EXPECT_EQ(CArcFile::FoldName(c.name), c.folded) << c.name;
}

// ------------------------------------------------ archives on disk

class ArcFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests count recorded MessageBox calls, so they rely on this reset: a box left from
        // an earlier case in the same process would add to their counts.
        platform::headless::Reset();
        // One folder per process: CTest runs the cases side by side.
        dir = std::filesystem::temp_directory_path() / ("vkt-arcfile-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    // Cases in one process share the folder name, so removing it here gives the next one an empty
    // folder.
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Writes the bytes to a file in the test folder, replacing one of the same name, and returns
    // its full path. A file that cannot be opened is reported as a failure, but the path is still
    // returned and the test goes on.
    std::string Put(const std::string& name, const Bytes& bytes)
    {
        const std::string path = (dir / name).string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return path;
    }

    // An archive put together here, independently of WriteArchive: records
    // as given (offsets included), then the payload.
    static Bytes Assemble(DWORD count, DWORD packed, const std::vector<Bytes>& records, const std::string& key,
                          const Bytes& payload)
    {
        Bytes dirBytes;
        for (const Bytes& r : records) dirBytes.insert(dirBytes.end(), r.begin(), r.end());
        // All records are scrambled in one go, because the key runs on across them and does not
        // restart at each record.
        CArcFile::ScrambleDirectory(dirBytes.data(), dirBytes.size(), key);
        Bytes out(8, 0);
        // The count comes from the caller and need not match the number of records, which lets a
        // test claim more entries than the file holds.
        for (int i = 0; i < 4; ++i) {
            out[i] = static_cast<BYTE>(count >> (8 * i));
            out[4 + i] = static_cast<BYTE>(packed >> (8 * i));
        }
        out.insert(out.end(), dirBytes.begin(), dirBytes.end());
        out.insert(out.end(), payload.begin(), payload.end());
        return out;
    }

    // Entries laid out one after the other behind the directory.
    static Bytes Layout(DWORD packed, const std::vector<std::pair<std::string, std::pair<DWORD, Bytes>>>& entries,
                        const std::string& key = "abcde")
    {
        std::vector<Bytes> records;
        Bytes payload;
        // Offsets count from the start of the file, so the first payload byte follows the 8-byte
        // header and the records: with two entries that is 8 + 88 = 96, and a first entry of 7
        // stored bytes puts the second at 103.
        DWORD offset = static_cast<DWORD>(8 + 44 * entries.size());
        for (const auto& [name, e] : entries) {
            // The first member of the pair is the unpacked size and goes in as given; the stored
            // size is taken from the bytes. A test can thus claim 30 bytes for a stream that
            // yields three.
            records.push_back(Record(name, e.first, static_cast<DWORD>(e.second.size()), offset));
            payload.insert(payload.end(), e.second.begin(), e.second.end());
            offset += static_cast<DWORD>(e.second.size());
        }
        return Assemble(static_cast<DWORD>(entries.size()), packed, records, key, payload);
    }

    // Fetches the size, then reads into a buffer of that size. The two failures return different
    // marker bytes, so a failed comparison tells whether GetSize or Read refused the name, and an
    // empty result can only mean that both succeeded.
    static Bytes ReadAll(CArcFile& arc, const char* name)
    {
        DWORD size = 0;
        if (!arc.GetSize(name, &size)) return {0xDE, 0xAD};
        Bytes b(size);
        if (!arc.Read(name, b.data())) return {0xBE, 0xEF};
        return b;
    }

    // Counts the boxes that name exactly this path, so it must be the same string that was given
    // to Open. The doubled backslash matches the record, where the line break of the message
    // appears as a backslash and an n.
    static int MissingBoxes(const std::string& path)
    {
        return platform::headless::CountCalls("MessageBox caption=\"Error\" text=\"" + path +
                                              U8(u8"ファイルが見当たりません\\n\" type=0"));
    }

    // The folder of this test, set in SetUp and deleted with all its files in TearDown.
    std::filesystem::path dir;
};

// Written by hand: key "abcde", "main.txt" = "hello\r\n", "ver.txt" = "1.02".
const Bytes kGoldenRaw = {
    0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 2 entries, stored unchanged
    // record 0: "main.txt", 7, 7, 96 (each byte minus the key byte)
    0x0C, 0xFF, 0x06, 0x0A, 0xC9, 0x13, 0x16, 0x11, 0x9C, 0x9B, 0x9F, 0x9E, 0x9D, 0x9C, 0x9B, 0x9F,
    0x9E, 0x9D, 0x9C, 0x9B, 0x9F, 0x9E, 0x9D, 0x9C, 0x9B, 0x9F, 0x9E, 0x9D, 0x9C, 0x9B, 0x9F, 0x9E,
    0xA4, 0x9C, 0x9B, 0x9F, 0xA5, 0x9D, 0x9C, 0x9B, 0xFF, 0x9E, 0x9D, 0x9C,
    // record 1: "ver.txt", 4, 4, 103; the key goes on from byte 44
    0x11, 0x04, 0x10, 0xCB, 0x10, 0x13, 0x13, 0x9E, 0x9D, 0x9C, 0x9B, 0x9F, 0x9E, 0x9D, 0x9C, 0x9B,
    0x9F, 0x9E, 0x9D, 0x9C, 0x9B, 0x9F, 0x9E, 0x9D, 0x9C, 0x9B, 0x9F, 0x9E, 0x9D, 0x9C, 0x9B, 0x9F,
    0xA2, 0x9D, 0x9C, 0x9B, 0xA3, 0x9E, 0x9D, 0x9C, 0x02, 0x9F, 0x9E, 0x9D,
    0x68, 0x65, 0x6C, 0x6C, 0x6F, 0x0D, 0x0A,  // "hello\r\n"
    0x31, 0x2E, 0x30, 0x32,                    // "1.02"
};

// Written by hand: key "abcde", packed; "Title.BMP" unpacks to "abcabcabcabc",
// "アイ.txt" (83 41 83 43) to 00 00 00 5A.
const Bytes kGoldenPacked = {
    0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // 2 entries, packed
    // record 0: "Title.BMP", 12, 6, 96
    0xF3, 0x07, 0x11, 0x08, 0x00, 0xCD, 0xE0, 0xEA, 0xEC, 0x9B, 0x9F, 0x9E, 0x9D, 0x9C, 0x9B, 0x9F,
    0x9E, 0x9D, 0x9C, 0x9B, 0x9F, 0x9E, 0x9D, 0x9C, 0x9B, 0x9F, 0x9E, 0x9D, 0x9C, 0x9B, 0x9F, 0x9E,
    0xA9, 0x9C, 0x9B, 0x9F, 0xA4, 0x9D, 0x9C, 0x9B, 0xFF, 0x9E, 0x9D, 0x9C,
    // record 1: 83 41 83 43 ".txt", 4, 4, 102
    0x1E, 0xE0, 0x21, 0xE0, 0xCA, 0x0F, 0x17, 0x12, 0x9D, 0x9C, 0x9B, 0x9F, 0x9E, 0x9D, 0x9C, 0x9B,
    0x9F, 0x9E, 0x9D, 0x9C, 0x9B, 0x9F, 0x9E, 0x9D, 0x9C, 0x9B, 0x9F, 0x9E, 0x9D, 0x9C, 0x9B, 0x9F,
    0xA2, 0x9D, 0x9C, 0x9B, 0xA3, 0x9E, 0x9D, 0x9C, 0x01, 0x9F, 0x9E, 0x9D,
    0x07, 0x61, 0x62, 0x63, 0xEE, 0xF6,  // a b c, then 9 from 3 back
    0x02, 0x00, 0x00, 0x5A,              // 3 from the initial zeros, then 'Z'
};

TEST_F(ArcFiles, GoldenArchivesReadAsWritten)
{
    CArcFile raw;
    raw.SetKey("abcde");
    ASSERT_EQ(raw.Open(Put("raw.arc", kGoldenRaw).c_str()), 1);
    EXPECT_EQ(raw.GetEntryCount(), 2u);
    EXPECT_EQ(raw.IsPacked(), 0u);
    // The stored name is lower case, so this lookup succeeds only if the requested name is folded
    // too.
    EXPECT_EQ(ReadAll(raw, "MAIN.TXT"), Of("hello\r\n"));
    EXPECT_EQ(ReadAll(raw, "ver.txt"), Of("1.02"));
    std::vector<std::pair<std::string, DWORD>> walk;
    // The directory is walked as pairs of folded name and entry; position is the number of the
    // record in the archive, counted from 0.
    for (const auto& [name, e] : raw.GetDirectory()) walk.emplace_back(name, e.position);
    EXPECT_EQ(walk, (std::vector<std::pair<std::string, DWORD>>{{"main.txt", 0}, {"ver.txt", 1}}));

    CArcFile packed;
    packed.SetKey("abcde");
    ASSERT_EQ(packed.Open(Put("packed.arc", kGoldenPacked).c_str()), 1);
    EXPECT_EQ(packed.IsPacked(), 1u);
    // The reference EE F6 points at 4078, where the first 'a' was put, and is 6 + 3 = 9 long
    // although only three bytes are there. It goes on to read bytes that it has just written
    // itself, which repeats "abc" until all 12 bytes are out.
    EXPECT_EQ(ReadAll(packed, "title.bmp"), Of("abcabcabcabc"));
    EXPECT_EQ(ReadAll(packed, "\x83\x41\x83\x43.TXT"), (Bytes{0, 0, 0, 0x5A}));
    EXPECT_EQ(packed.Find("\x83\x61\x83\x63.txt"), nullptr);  // trail bytes are not letters
    EXPECT_EQ(platform::headless::CountCalls("MessageBox"), 0);
}

TEST_F(ArcFiles, EmptyArchiveIsWrittenAndOpens)
{
    const std::string path = (dir / "empty.arc").string();
    std::string error;
    ASSERT_TRUE(WriteArchive(path, {}, true, "abcde", &error)) << error;
    CArcFile arc;
    arc.SetKey("abcde");
    // A directory without entries counts as a successful Open; lookups in it simply find nothing.
    EXPECT_EQ(arc.Open(path.c_str()), 1);
    EXPECT_EQ(arc.Find("main.txt"), nullptr);
}

TEST_F(ArcFiles, WriterGivesTheGoldenLayoutAndReadsBack)
{
    const std::string path = (dir / "written.arc").string();
    std::string error;
    ASSERT_TRUE(WriteArchive(path, {{"main.txt", Of("hello\r\n")}, {"ver.txt", Of("1.02")}}, false, "abcde", &error))
        << error;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The golden archive has 8 + 88 + 11 = 107 bytes. The larger buffer, cut to what was read,
    // lets surplus bytes at the end of the written file fail the comparison.
    Bytes written(200);
    written.resize(std::fread(written.data(), 1, written.size(), f));
    std::fclose(f);
    EXPECT_EQ(written, kGoldenRaw);

    // Packed, with an empty file and a Shift-JIS name.
    const Bytes text = ShiftJisText(5000);
    // The same path is written again, so this also needs the writer to replace an existing archive
    // completely.
    ASSERT_TRUE(WriteArchive(path, {{"Script.TXT", text}, {"empty.dat", {}}, {"\x89\xe6\x91\x9c.bmp", PictureLike(64, 32)}},
                             true, kArchiveKey, &error))
        << error;
    CArcFile arc;
    arc.SetKey(kArchiveKey);
    ASSERT_EQ(arc.Open(path.c_str()), 1);
    EXPECT_EQ(ReadAll(arc, "script.txt"), text);
    EXPECT_EQ(ReadAll(arc, "EMPTY.DAT"), Bytes{});
    EXPECT_EQ(ReadAll(arc, "\x89\xe6\x91\x9c.BMP"), PictureLike(64, 32));
}

// The writer is stricter than the reader. CArcFile accepts a name that fills all 32 bytes and
// takes the later of two equal names, while WriteArchive turns both down, names the reason in
// error and leaves no file behind.
TEST_F(ArcFiles, WriterRefusesWhatCannotBeRead)
{
    const std::string path = (dir / "bad.arc").string();
    const struct {
        const char* what;
        std::vector<SArcSource> files;
    } cases[] = {
        {"same name in other case", {{"a.txt", {1}}, {"A.TXT", {2}}}},
        {"name of 32 bytes", {{std::string(32, 'n'), {1}}}},
        {"folder part", {{"bg\\a.bmp", {1}}}},
        {"empty name", {{"", {1}}}},
        {"half a character", {{"ab\x83", {1}}}},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(WriteArchive(path, c.files, false, "abcde", &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
    }
}

TEST_F(ArcFiles, AbsentEntriesAndLaterDuplicates)
{
    CArcFile arc;
    arc.SetKey("abcde");
    EXPECT_EQ(arc.Find("a.txt"), nullptr);  // nothing before an Open
    // Records 0 and 2 fold to the same name and the later one wins, so "a.txt" has position 2 and
    // reads "222". Record 1 claims no bytes at all.
    const std::string path =
        Put("dup.arc", Layout(0, {{"a.txt", {2, Of("11")}}, {"zero.txt", {0, {}}}, {"A.TXT", {3, Of("222")}}}));
    ASSERT_EQ(arc.Open(path.c_str()), 1);

    DWORD size = 99;
    EXPECT_EQ(arc.Find("zero.txt"), nullptr);
    // A failed GetSize still sets the size to 0, so the 99 must not survive.
    EXPECT_EQ(arc.GetSize("zero.txt", &size), 0);
    EXPECT_EQ(size, 0u);
    BYTE buf[4] = {7, 7, 7, 7};
    EXPECT_EQ(arc.Read("zero.txt", buf), 0);
    EXPECT_EQ(arc.Exists("zero.txt"), 0);
    EXPECT_EQ(arc.Exists("nothing.txt"), 0);
    EXPECT_EQ(arc.Read("nothing.txt", buf), 0);
    EXPECT_EQ(buf[0], 7);

    ASSERT_NE(arc.Find("a.txt"), nullptr);
    EXPECT_EQ(arc.Find("a.txt")->position, 2u);
    EXPECT_EQ(ReadAll(arc, "a.txt"), Of("222"));
    EXPECT_EQ(arc.Exists("a.TXT"), 1);
    // The directory holds one entry per folded name, here "a.txt" and "zero.txt", even though Find
    // does not give out the latter. GetEntryCount keeps the count from the header, duplicates
    // included.
    EXPECT_EQ(arc.GetDirectory().size(), 2u);
    EXPECT_EQ(arc.GetEntryCount(), 3u);
    EXPECT_EQ(platform::headless::CountCalls("MessageBox"), 0);
}

TEST_F(ArcFiles, HostileDirectoriesFailCleanly)
{
    const Bytes rec = Record("a.txt", 1, 1, 52);
    // In the wrapping case 44 * 0x05D1745E is 40 when kept in 32 bits, so the directory would seem
    // to end at byte 48 of a 53-byte file. Only a wider product or a division shows that the count
    // cannot be true.
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"shorter than the header", {1, 0, 0}},
        {"count past the file", Assemble(2, 0, {rec}, "abcde", {'x'})},
        {"count that wraps 32 bits", Assemble(0x05D1745E, 0, {rec}, "abcde", {'x'})},  // 44 x N = 2^32 + 40
        {"count of 0xFFFFFFFF", Assemble(0xFFFFFFFF, 0, {}, "abcde", {})},
    };
    CArcFile arc;
    arc.SetKey("abcde");
    // A good archive is opened first, because a failed Open must leave the object with its
    // previous directory and file, not half replaced.
    const std::string good = Put("good.arc", Layout(0, {{"keep.txt", {4, Of("kept")}}}));
    ASSERT_EQ(arc.Open(good.c_str()), 1);
    for (const auto& c : cases) {
        EXPECT_EQ(arc.Open(Put("hostile.arc", c.file).c_str()), 0) << c.what;
        EXPECT_EQ(ReadAll(arc, "keep.txt"), Of("kept")) << c.what;  // the object stays as it was
    }
    // The box belongs to files that are missing; a malformed one is reported by the return value
    // alone.
    EXPECT_EQ(platform::headless::CountCalls("MessageBox"), 0);
}

TEST_F(ArcFiles, HostileEntriesReadAsAbsentOrBounded)
{
    std::string name32(32, 'N');
    std::string lead31 = std::string(31, 'L') + "\x83";
    // Six records end at 8 + 44 * 6 = 272, where the payload "ABCDEF" begins, so the file is 278
    // bytes long. The wrapping entry would end at 0xFFFFFFF0 + 0x20 = 0x10 in 32-bit arithmetic
    // and seem to lie inside it.
    const std::vector<Bytes> records = {
        Record("past.txt", 4, 4, 1000),                // stored bytes past the end
        Record("wrap.txt", 0x20, 0x20, 0xFFFFFFF0),    // offset + size wraps 32 bits
        Record("huge.txt", 0xFFFFFFFF, 1, 8),          // more than the stored bytes hold
        Record("long.txt", 2, 6, 8 + 44 * 6),          // stored size above the unpacked size
        Record(name32, 1, 1, 8 + 44 * 6),              // no NUL in the name field
        Record(lead31, 1, 1, 8 + 44 * 6 + 1),          // a lead byte in the last byte
    };
    CArcFile arc;
    arc.SetKey("abcde");
    // Broken entries do not fail the Open; each is judged by itself, so the usable ones beside
    // them can still be read.
    ASSERT_EQ(arc.Open(Put("entries.arc", Assemble(6, 0, records, "abcde", Of("ABCDEF"))).c_str()), 1);
    for (const char* absent : {"past.txt", "wrap.txt", "huge.txt"}) {
        DWORD size = 5;
        EXPECT_EQ(arc.GetSize(absent, &size), 0) << absent;
        EXPECT_EQ(size, 0u) << absent;
        EXPECT_EQ(arc.Exists(absent), 0) << absent;
    }
    // The entry stores six bytes but unpacks to two. The last two bytes of the buffer show that
    // Read stops at the unpacked size, which is all the room a caller has made.
    BYTE guarded[4] = {0, 0, 0x55, 0x55};
    EXPECT_EQ(arc.Read("long.txt", guarded), 1);
    EXPECT_EQ(Bytes(guarded, guarded + 4), (Bytes{'A', 'B', 0x55, 0x55}));
    EXPECT_EQ(ReadAll(arc, std::string(32, 'n').c_str()), Of("A"));
    EXPECT_EQ(ReadAll(arc, (std::string(31, 'l') + "\x83").c_str()), Of("B"));
    // The lead byte sits in the last byte of the name field, directly before the size. The name
    // must end there and not take a byte of the size as its trail byte.
    EXPECT_EQ(arc.GetDirectory().count(std::string(31, 'l') + "\x83"), 1u);
}

TEST_F(ArcFiles, PackedEntryThatRunsOutKeepsTheRest)
{
    // 30 bytes claimed, the stream gives three.
    CArcFile arc;
    arc.SetKey("abcde");
    ASSERT_EQ(arc.Open(Put("short.arc", Layout(1, {{"cut.bin", {30, {0x07, 'x', 'y', 'z'}}}})).c_str()), 1);
    Bytes buf(30, 0x33);
    // Read reports success although the stream gives 3 of the 30 bytes and leaves the rest of the
    // buffer alone. A caller that needs defined contents there must fill the buffer beforehand.
    EXPECT_EQ(arc.Read("cut.bin", buf.data()), 1);
    Bytes expect(30, 0x33);
    expect[0] = 'x', expect[1] = 'y', expect[2] = 'z';
    EXPECT_EQ(buf, expect);
}

TEST_F(ArcFiles, MissingFilesShowTheMessageBox)
{
    CArcFile arc;
    const std::string gone = (dir / "gone.arc").string();
    EXPECT_EQ(arc.Open(gone.c_str()), 0);
    EXPECT_EQ(MissingBoxes(gone), 1);
    EXPECT_EQ(arc.IsOpened(), 0u);

    arc.SetKey("abcde");
    const std::string path = Put("vanish.arc", Layout(0, {{"a.txt", {2, Of("ok")}}}));
    ASSERT_EQ(arc.Open(path.c_str()), 1);
    // An unlinked file stays readable through a handle that is already open, so the failing reads
    // below show that the archive is opened by its path again for each one.
    std::filesystem::remove(path);
    BYTE buf[2] = {};
    // Exists notices the lost archive but stays silent. Reading an unknown name shows no box
    // either; only reading a listed entry does.
    EXPECT_EQ(arc.Exists("a.txt"), 0);
    EXPECT_EQ(MissingBoxes(path), 0);
    EXPECT_EQ(arc.Read("other.txt", buf), 0);
    EXPECT_EQ(MissingBoxes(path), 0);
    EXPECT_EQ(arc.Read("a.txt", buf), 0);
    EXPECT_EQ(MissingBoxes(path), 1);
}

TEST_F(ArcFiles, CacheServesRepeatsAndIsClearedByOpen)
{
    CArcFile arc;
    arc.SetKey("abcde");
    const Bytes first = {0x07, 'o', 'n', 'e'}, second = {0x07, 't', 'w', 'o'};
    ASSERT_EQ(arc.Open(Put("one.arc", Layout(1, {{"x.txt", {3, first}}})).c_str()), 1);
    // The first read decodes the entry and fills the cache; the second, under another spelling of
    // the name, is served from it and leaves the hit count at 1.
    EXPECT_EQ(ReadAll(arc, "x.txt"), Of("one"));
    ASSERT_NE(arc.GetCache().Find("X.TXT"), 0u);
    EXPECT_EQ(ReadAll(arc, "X.txt"), Of("one"));
    EXPECT_EQ(arc.GetCache().GetEntries().front()->hits, 1u);

    // Switched off with a copy still held: reads decode again.
    arc.GetCache().SetLimit(0);
    EXPECT_EQ(ReadAll(arc, "x.txt"), Of("one"));

    // The cache is switched on again before the second Open. Both archives contain an "x.txt", so
    // a copy that outlived Open would give "one" where "two" is expected.
    arc.GetCache().SetLimit(1000);
    ASSERT_EQ(arc.Open(Put("two.arc", Layout(1, {{"x.txt", {3, second}}})).c_str()), 1);
    EXPECT_EQ(arc.GetCache().Find("x.txt"), 0u);
    EXPECT_EQ(ReadAll(arc, "x.txt"), Of("two"));
}

// The tools as people use them: arcpack then arccat gives every file back,
// arcls lists what was packed.
TEST_F(ArcFiles, ToolsRoundTrip)
{
    const std::filesystem::path bin = VKT_BINARY_DIR;
    for (const char* tool : {"arcpack", "arcls", "arccat"})
        if (!std::filesystem::exists(bin / tool)) GTEST_SKIP() << tool << " is not built";
    // Runs a tool through the shell, so args may hold redirections and quoted names. The result is
    // 0 only when the tool started and ended with status 0; what it writes to stderr is dropped.
    auto run = [&](const std::string& args) {
        return std::system((bin.string() + "/" + args + " 2>/dev/null").c_str());
    };
    const std::string jp = U8(u8"霧鏡.txt");  // a UTF-8 file name, stored as Shift-JIS
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"main.txt", ShiftJisText(3000)}, {"pic.bmp", PictureLike(40, 30)}, {"empty.dat", {}}, {jp, Of("abc")}};
    std::string list;
    for (const auto& [name, data] : files) {
        Put(name, data);
        // The list holds bare names while the files lie in the test folder, and this program does
        // not change its working directory. The packing therefore works only if arcpack looks for
        // them beside the list.
        list += name + "\t" + name + "\n";
    }
    Put("files.lst", Of(list));
    const std::string d = dir.string();
    for (const char* mode : {"", "-p "}) {
        const std::string arc = d + "/out.arc";
        ASSERT_EQ(run("arcpack " + std::string(mode) + "-l " + d + "/files.lst " + arc), 0) << mode;
        ASSERT_EQ(run("arcls " + arc + " > " + d + "/ls.txt"), 0) << mode;
        std::ifstream ls(d + "/ls.txt");
        std::stringstream listed;
        listed << ls.rdbuf();
        for (const auto& [name, data] : files) {
            // The tab after the number makes the size match as a whole, so 3000 is not found in a
            // longer number that begins the same way.
            EXPECT_NE(listed.str().find(name + "\t" + std::to_string(data.size()) + "\t"), std::string::npos) << name;
            // Each file is extracted over the previous one. For "empty.dat" the tool must
            // therefore really empty the target, or the bytes of "pic.bmp" would still be there.
            ASSERT_EQ(run("arccat " + arc + " '" + name + "' " + d + "/got"), 0) << mode << name;
            std::ifstream got(d + "/got", std::ios::binary);
            EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(got), {}), data) << mode << name;
        }
        EXPECT_NE(run("arccat " + arc + " missing.txt " + d + "/got"), 0);
    }
}

}  // namespace
