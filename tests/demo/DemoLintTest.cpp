// The demo lint: the installation read the way the game reads it. Every
// table parses with the game's own readers, every picture decodes with its
// image reader, every script parses with its script parser, and every file,
// label, alias, icon and variable that a script, list or table names is
// there where the game will look for it. Nothing the game reads may end up
// in its error log.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "engine/DIB.h"
#include "game/DataLists.h"
#include "game/ReadTextFlags.h"
#include "game/ScriptParser.h"
#include "game/TextTable.h"
#include "game/Variables.h"
#include "tests/demo/DemoFixture.h"

using demo_test::U;

namespace {

// Every command of the script language, in the interpreter's test order.
const char* const kCommands[] = {
    "ImageCreate", "ImageInit", "BgInit", "ChrInit", "Image", "ImageLoad", "ImageLoadInit", "ImageLoadEye", "ImagePos",
    "ImageVisible", "ImageRGBA", "ImageReverse", "ImageNegaposi", "ImageRate", "ImageMove", "ImageFade", "ImageShake",
    "ImageShake2", "ImagePry", "ImageParts", "ImagePartsDel", "ImageMoveRate", "ImageMono", "ImageMoveRotate",
    "ImageScroll", "EasyRain", "EasyRainPow", "EasyRainSpeed", "EasyRainAngle", "EasyRainRand", "EasySnow",
    "EasySnowPow", "EasySnowSpeed", "EasySnowAngle", "EasySnowRand", "EasyLeaf", "EasyLeafPow", "EasyLeafSpeed",
    "EasyLeafAngle", "EasyLeafRand", "ImageMovieLoad", "ImageMovieStop", "ImageMoviePause", "ImageMovieRun",
    "ImageMovieLoop", "SoundInit", "SoundLoad", "SoundPlay", "SysSoundPlay", "SoundRun", "SoundLoop", "SoundDir",
    "SoundMute", "SoundVolume", "SoundLoopPos", "ZoomCreate", "ZoomInit", "ZoomVisible", "ZoomDst", "ZoomSrc",
    "ZoomMove", "ZoomFade", "SoundFade", "Update", "Mov", "Add", "Sub", "Mul", "Div", "Mod", "Inc", "Dec", "Rnd", "If",
    "Jump", "JumpR", "JumpClear", "Return", "SltAdd", "SltDel", "SltRun", "SltRunCD3", "SltRunCD5", "SltMaskHitSet",
    "SltMaskOverSet", "SltMaskDel", "SltMaskAdd", "SltMaskRun", "ZapAdd", "ZapDel", "ZapRun", "ZapEnd", "WinCurrent",
    "WinImage", "WinMsgLength", "WinDefFontColor", "WinDefFontSize", "WinFrame", "WinPos", "WinMsgHome", "WinClear",
    "WinFontColor", "/WinFontColor", "WinFontSize", "/WinFontSize", "WinNumber", "WinString", "WinRubi", "WinEmo",
    "WinAlign", "KW", "TW", "SceneSet", "TitleReturn", "SystemIcon", "WinOn", "WinOff", "DemoEnd", "DemoRun",
    "RkoScope", "TarotAdd", "TarotDel", "TarotRun", "SaveRun", "WebJump", "SystemR", "SystemUseCut"};

// The action names of the key table (codes 1 to 32; "ログ" is a second name of 17).
const char* const kActions[] = {"決定", "決定2", "取消", "ウィンドウ消去", "フロー", "マップ", "オート", "スキップ",
                                "スキップ２", "セーブ", "ロード", "クイックセーブ", "クイックロード", "メニュー",
                                "メニューを閉じる", "コンフィグ", "履歴スクロール", "ログ", "履歴上へ", "履歴下へ",
                                "タイトルへ戻る", "ゲーム終了", "パニックボタン", "サーフェイスビュア",
                                "サウンドビュア", "スクリプトビュア", "タスクビュア", "直前選択肢へ", "画面変更",
                                "最小化", "ボイス再生", "好感度", "VOM"};

// The variables the program itself reads by name.
const char* const kProgramNumbers[] = {"g_scene_mode", "g_scene_page", "g_scene_no",  "g_fragment_mode",
                                       "g_prologueskip", "g_zapopen", "g_endmovie1", "g_endmovie2",
                                       "g_endmovie3", "g_gameover"};

// What Update accepts as its first argument, compared without regard to case. Some of these also
// need a picture, which Walk looks for in the third argument.
const char* const kTransitions[] = {"Cross", "MaskCross", "MaskCrossR", "Waip", "Circle", "Blind",
                                    "Water", "NoiseC", "ImageCross", "ImageBlind", "Pattern"};

// The length test comes first, since otherwise the pointer would lie before the start of a short
// string. The dot is not part of the test: "a.BMP" ends with "bmp", and so does "xbmp".
bool EndsWithNoCase(const std::string& s, const char* tail)
{
    const size_t n = std::strlen(tail);
    return s.size() >= n && StrEqualNoCase(s.c_str() + s.size() - n, tail);
}

// The lines of a table (CR LF), as the game's line reader gives them.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    char line[kTokenSize];
    // ReadLine returns how many bytes it used, line end included, and writes the line without it.
    // The loop depends on that count being above zero.
    for (DWORD pos = 0; pos < text.size();) {
        pos += ReadLine(text.data() + pos, static_cast<DWORD>(text.size() - pos), 0, line, sizeof line);
        lines.emplace_back(line);
    }
    return lines;
}

// Fields count from 0. The length passed includes the terminating zero, and the buffer starts
// zeroed, so a field that is not written reads as empty.
std::string Field(const std::string& line, DWORD n)
{
    char out[kFieldSize] = {};
    GetCsvField(line.c_str(), static_cast<DWORD>(line.size()) + 1, out, sizeof out, ",", n);
    return out;
}

// Gives each test a game opened on the shared installation, plus helpers that look files up
// through the game's own archive search.
class DemoLint : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        m_folder = demo_test::SharedInstallation(&error);
        ASSERT_FALSE(m_folder.empty()) << error;
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The log folder carries the test's name, because tests may run side by side in separate
        // processes and Open deletes the old log.
        ASSERT_TRUE(m_game.Open(m_folder, m_folder + "/../log-" + test, &error)) << error;
    }
    // Runs after every test of this fixture, so a report from the file layer fails the test even
    // when its own checks passed.
    void TearDown() override { EXPECT_EQ(m_game.Log(), "") << "the file layer reported what it could not find"; }

    // A failed read is recorded but does not stop the test; the caller then gets an empty text.
    std::string Read(const std::string& name, DWORD kind)
    {
        std::string text;
        EXPECT_TRUE(m_game.Read(name, kind, &text)) << U(name);
        return text;
    }
    bool IsImage(const std::string& name) { return m_game.App().FindImageArchive(name.c_str()) != nullptr; }
    // An empty file counts as missing here.
    bool IsData(const std::string& name, DWORD kind) { return m_game.App().GetFileSize(name.c_str(), kind) > 0; }

    std::string m_folder;
    demo_test::CDemoGame m_game;
};

TEST_F(DemoLint, VariablesDefineWhatTheProgramReads)
{
    CVariableTable vars;
    ASSERT_EQ(vars.Load("variable.csv"), 1u);
    // No line lost to the reader: every data line is a variable.
    const std::vector<std::string> lines = Lines(Read("variable.csv", kDataTable));
    // One is taken off for the header line.
    EXPECT_EQ(vars.GetNumberCount() + vars.GetTextCount(), lines.size() - 1);
    // A lookup by name must succeed for each of these, or the program would find no variable where
    // it expects one.
    for (const char* name : kProgramNumbers) EXPECT_NE(vars.FindNumber(name), nullptr) << name;
    EXPECT_NE(vars.FindText("DATE"), nullptr);
    // A name given twice would hide its second line.
    for (DWORD i = 0; i < vars.GetNumberCount(); ++i)
        EXPECT_EQ(vars.FindNumber(vars.GetNumberRecord(i)->name), vars.GetNumberRecord(i)) << vars.GetNumberRecord(i)->name;
    // Compares record addresses, not names. If two records shared a name, the lookup could return
    // only one of them, and the comparison would fail for the other.
    for (DWORD i = 0; i < vars.GetTextCount(); ++i)
        EXPECT_EQ(vars.FindText(vars.GetTextRecord(i)->name), vars.GetTextRecord(i)) << vars.GetTextRecord(i)->name;
}

// Goes through the tables that name pictures and follows each name to an archive, with the rules
// of the code that uses the table.
TEST_F(DemoLint, ListsNameOnlyPicturesTheGameFinds)
{
    CEventCgList cgs;
    ASSERT_EQ(cgs.Load("イベントＣＧリスト.csv"), 1u);
    EXPECT_GT(cgs.GetCount(), 0);
    for (int i = 0; i < cgs.GetCount(); ++i) {
        EXPECT_TRUE(IsImage(cgs.GetName(i))) << U(cgs.GetName(i));
    }

    CImageTable aliases;
    ASSERT_EQ(aliases.Load("省略.csv"), 1u);
    const std::vector<std::string> aliasLines = Lines(Read("省略.csv", kDataTable));
    // Equal counts show that the game's reader kept every line behind the header; the loop then
    // looks each one up by its first field.
    EXPECT_EQ(aliases.GetCount(), static_cast<int>(aliasLines.size()) - 1);
    for (size_t i = 1; i < aliasLines.size(); ++i) {
        const SImageAlias* a = aliases.Find(Field(aliasLines[i], 0).c_str());
        ASSERT_NE(a, nullptr) << U(aliasLines[i]);
        EXPECT_TRUE(IsImage(a->image)) << U(a->image);
        // The overlay is optional, and an empty name means there is none.
        if (a->overlay[0]) {
            EXPECT_TRUE(IsImage(a->overlay)) << U(a->overlay);
        }
    }

    CHighlightTable highlights;
    highlights.Load("highlight.csv");
    const std::vector<std::string> highlightLines = Lines(Read("highlight.csv", kDataTable));
    // This table has no header, so the count equals the number of lines, with nothing taken off.
    EXPECT_EQ(highlights.GetCount(), static_cast<int>(highlightLines.size()));
    for (const std::string& line : highlightLines) {
        char overlay[32] = {};
        // Find copies the overlay's name into the buffer. Both the picture in field 0 and its
        // overlay must exist.
        ASSERT_EQ(highlights.Find(Field(line, 0).c_str(), overlay, sizeof overlay), 1u) << U(line);
        EXPECT_TRUE(IsImage(Field(line, 0))) << U(line);
        EXPECT_TRUE(IsImage(overlay)) << U(overlay);
    }

    // The preloaded animations (their images are loaded by the game's start).
    CAnimeList preload;
    const std::string preloadText = Read("先読みアニメリスト.csv", kDataTable);
    // Parse works on text already in memory. The list is kept, because the parts list below may
    // refer to its animations by name.
    preload.Parse(preloadText.data(), static_cast<DWORD>(preloadText.size()));
    EXPECT_GT(preload.GetCount(), 0);
    for (int i = 0; i < preload.GetCount(); ++i) {
        EXPECT_TRUE(IsImage(preload.GetFileName(i))) << U(preload.GetFileName(i));
    }

    // The parts list, read as the image object reads it: after the header,
    // field 1 the duration, field 2 a picture or a preloaded animation's name.
    // (Until the image objects exist, their reader's rules are applied here.)
    const std::vector<std::string> parts = Lines(Read("灯火.csv", kDataTable));
    // A header alone is not enough: without this check the loop would have nothing to test and
    // would pass silently.
    ASSERT_GT(parts.size(), 1u);
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string image = Field(parts[i], 2);
        int frames = 0;
        EXPECT_EQ(GetCsvFieldInt(parts[i].c_str(), static_cast<DWORD>(parts[i].size()) + 1, &frames, ",", 1), 1u);
        EXPECT_GT(frames, 0) << U(parts[i]);
        // The ending decides the kind of entry. Names ending in bmp or png are pictures; any other
        // must be an animation of the list parsed above, where a negative index means not found.
        if (EndsWithNoCase(image, "bmp") || EndsWithNoCase(image, "png")) {
            EXPECT_TRUE(IsImage(image)) << U(image);
        } else {
            EXPECT_GE(preload.FindByName(image.c_str()), 0) << U(image);
        }
    }

    // Inline icons, read as the message layout reads "iconlist.csv": after
    // the header, field 1 the name, field 2 the picture.
    const std::vector<std::string> icons = Lines(Read("iconlist.csv", kDataTable));
    ASSERT_GT(icons.size(), 1u);
    for (size_t i = 1; i < icons.size(); ++i) {
        // Field 1 is the name that DemoScripts collects for its check of WinEmo, so an empty one
        // could not be used from a script.
        EXPECT_FALSE(Field(icons[i], 1).empty()) << U(icons[i]);
        EXPECT_TRUE(IsImage(Field(icons[i], 2))) << U(icons[i]);
    }
}

TEST_F(DemoLint, KeyTableMapsEveryEventSlotToAnAction)
{
    std::string table = Read("system2.lib", kDataLayout);
    ASSERT_TRUE(HasExtension("system2.lib", "lib"));
    // Works in place on the bytes read from the archive, which is why table is not const. It has
    // to run before the text is split into lines.
    Descramble(table.data(), static_cast<DWORD>(table.size()), kLayoutTableKey);
    // One header line, then one line per raw event 0 to 35: a label, a comma
    // and an action name (empty for none).
    const std::vector<std::string> lines = Lines(table);
    // One header and 36 events, numbered 0 to 35. Line k therefore belongs to event k - 1, as the
    // message below counts it.
    ASSERT_EQ(lines.size(), 37u);
    std::set<std::string> actions(std::begin(kActions), std::end(kActions));
    for (size_t k = 1; k < lines.size(); ++k) {
        const size_t comma = lines[k].find(',');
        ASSERT_NE(comma, std::string::npos) << U(lines[k]);
        // Everything behind the first comma is the action name. Nothing is trimmed, so a stray
        // space makes the name unknown.
        const std::string action = lines[k].substr(comma + 1);
        if (!action.empty()) {
            EXPECT_TRUE(actions.count(action)) << "event " << k - 1 << ": " << U(action);
        }
    }
    // The comma in front and the line end behind make this match a whole field: 決定 is not found in
    // a line that maps 決定2.
    for (const char* essential : {"決定", "スキップ２", "セーブ", "ロード", "ゲーム終了"})
        EXPECT_NE(table.find(std::string(",") + essential + "\r\n"), std::string::npos) << U(essential);
}

TEST_F(DemoLint, VersionAndMovieSwitches)
{
    // The file is a single byte. It is read as unsigned, since a value from 0x80 up would be
    // negative in a signed char and fail the check.
    const std::string ver = Read("ver.txt", kDataScript);
    ASSERT_EQ(ver.size(), 1u);
    const int b = static_cast<unsigned char>(ver[0]);
    EXPECT_GT(b, 0) << "version 1.0.0";
    EXPECT_EQ(m_game.App().AreMoviesEnabled(), 1u);
    EXPECT_EQ(m_game.App().IsMpegMovieFormat(), 1u);
}

// Finds each picture by name as the game does, decodes it, and notes its size for the checks at
// the end.
TEST_F(DemoLint, PicturesDecodeWithTheGameReader)
{
    demo::SDemoManifest manifest;
    std::string error;
    ASSERT_TRUE(demo::ReadManifest(demo_test::ReadFileOrEmpty(demo_test::SourceFolder() + "/install.txt"), &manifest, &error));
    std::map<std::string, std::pair<LONG, LONG>> sizes;
    for (const demo::SDemoArchive& a : manifest.archives)
        for (const demo::SDemoEntry& e : a.entries) {
            if (e.kind != "picture") continue;
            const std::string name = platform::Utf8ToCp932(e.name);
            CArcFile* arc = m_game.App().FindImageArchive(name.c_str());
            ASSERT_NE(arc, nullptr) << e.name;
            // The search stops at one archive, so the same name in an archive searched earlier
            // would hide this picture. The path shows whether the recipe's own archive was the one
            // found.
            EXPECT_NE(arc->GetPath().find(a.file), std::string::npos) << e.name << " is found in another archive first";
            CDIB dib;
            // Here 0 means success, unlike the loaders above, which return 1.
            ASSERT_EQ(dib.Read(name.c_str(), arc), 0u) << e.name;
            // The key is the name as the recipe spells it, in Shift-JIS. The lookups at the end
            // need the same spelling, upper and lower case included.
            sizes[name] = {dib.GetWidth(), dib.GetHeight()};
            // A PNG always reads with alpha (opaque when it has none); a BMP only with its plane.
            EXPECT_EQ(dib.HasAlpha() != 0, e.args[0] != "bmp") << e.name;
            // Backgrounds, and pictures whose names begin with ev_ or rule_, must be 1024 x 576.
            if (a.file == "bg.arc" || e.name.rfind("ev_", 0) == 0 || e.name.rfind("rule_", 0) == 0) {
                EXPECT_EQ(dib.GetWidth(), 1024) << e.name;
                EXPECT_EQ(dib.GetHeight(), 576) << e.name;
            }
            if (e.name == "messagewindow.BMP") {
                // Magenta takes the window colour, alpha 127 the window opacity.
                int magenta = 0, half = 0, green = 0;
                for (LONG y = 0; y < dib.GetHeight(); ++y)
                    for (LONG x = 0; x < dib.GetWidth(); ++x) {
                        const BYTE* p = dib.GetPixelAddress(x, y);
                        // Magenta and green read the same whether the bytes are in RGB or BGR
                        // order, so the test need not know the order.
                        magenta += p[0] == 255 && p[1] == 0 && p[2] == 255;
                        green += p[0] == 0 && p[1] == 255 && p[2] == 0;
                        half += dib.GetAlphaMap().GetRow(y)[x] == 127;
                    }
                EXPECT_GT(magenta, 100000);
                // Compares the two totals: there must be as many pixels with alpha 127 as there
                // are magenta ones.
                EXPECT_EQ(half, magenta);
                EXPECT_GT(green, 0);
            }
        }
    // Sizes the game relies on: the click-wait icon's five 24 x 24 frames,
    // three button states of 48 lines, the 24 x 24 flakes' square, the leaf strips.
    EXPECT_EQ(sizes["送りアイコン.bmp"], std::make_pair(120, 24));
    // Only the height matters here: 3 states of 48 lines are 144. A name missing from the map
    // yields 0 x 0, so the check fails instead of crashing.
    EXPECT_EQ(sizes["選択肢.BMP"].second, 144);
    EXPECT_EQ(sizes["chaha00.bmp"], std::make_pair(480, 64));
    EXPECT_EQ(sizes["chaha01.bmp"], std::make_pair(640, 80));
    EXPECT_EQ(sizes["chaha02.bmp"], std::make_pair(896, 48));

    // The eye animation: every frame lies on its sheet.
    const std::string anime = Read("目_ユイ.ani", kDataTable);
    // A fixed-size record. The offsets below count on this length, so it is checked before
    // anything is read from the data.
    ASSERT_EQ(anime.size(), 1392u);
    // The sheet's name is read from offset 1129 up to its first zero byte.
    const std::string sheet(anime.c_str() + 1129);
    ASSERT_TRUE(IsImage(sheet)) << U(sheet);
    CDIB dib;
    ASSERT_EQ(dib.Read(sheet.c_str(), m_game.App().FindImageArchive(sheet.c_str())), 0u);
    auto word = [&](size_t at) {
        int32_t v;
        // Copying the four bytes avoids an unaligned read, as the offsets are taken from the start
        // of a plain byte string.
        std::memcpy(&v, anime.data() + at, 4);
        return v;
    };
    int frames = 0;
    // 40 frame records of 28 bytes each. The last one starts at 1092 and its last word is read at
    // 1116, so the loop ends at 1120, before the sheet's name.
    for (int k = 0; k < 40; ++k) {
        // The word at offset 8 is the frame's width. A record without a positive width is skipped
        // as unused.
        if (word(28 * k + 8) <= 0) continue;
        ++frames;
        // Left edge plus width must stay within the sheet: a frame at 96 that is 32 wide needs a
        // sheet of at least 128. The next line does the same for top and height.
        EXPECT_LE(word(28 * k) + word(28 * k + 8), dib.GetWidth()) << "frame " << k;
        EXPECT_LE(word(28 * k + 4) + word(28 * k + 12), dib.GetHeight()) << "frame " << k;
        EXPECT_GT(word(28 * k + 24), 0) << "frame " << k;
    }
    // An animation needs at least two frames in use.
    EXPECT_GT(frames, 1);
}

// ---- scripts --------------------------------------------------------------

struct SScriptFile {
    std::string name;  // as the archive lists it
    // Filled by AddScript with the text, its length and the label positions that CheckTarget and
    // Walk search.
    CScriptRecord record;
};

// Use it in order: AddScript for every script, then Run, then read m_problems and m_used. Jumps
// cross from file to file, so a script added after Run would have been reported as missing. The
// game, variables and aliases are only pointed to and must outlive this object.
class ScriptLint {
public:
    ScriptLint(demo_test::CDemoGame* game, const CVariableTable* vars, const CImageTable* aliases, std::set<std::string> icons,
               const std::string& install)
        : m_game(game), m_vars(vars), m_aliases(aliases), m_icons(std::move(icons)), m_install(install)
    {
    }

    // Scripts are stored under their folded name, so a jump finds them however it spells the case.
    // Adding the same name again replaces the text. BuildLabels comes last because it reads the
    // text and length set here.
    void AddScript(const std::string& name, const std::string& text)
    {
        SScriptFile& f = m_scripts[CArcFile::FoldName(name)];
        f.name = name;
        f.record.text.assign(text.begin(), text.end());
        f.record.length = static_cast<LONG>(text.size());
        CScriptParser::BuildLabels(f.record);
    }

    // Walks every script as the runner reads it; problems go to m_problems.
    void Run()
    {
        for (auto& [folded, file] : m_scripts) Walk(file);
    }

    // Problems are collected instead of stopping the walk, so one run reports them together.
    std::vector<std::string> m_problems;
    // Only commands that Walk reads are counted. One standing behind a Jump, with no label in
    // between, is skipped and does not count as used.
    std::set<std::string> m_used;  // commands, folded

private:
    void Problem(const SScriptFile& f, DWORD position, const std::string& what)
    {
        int line = 1;
        for (DWORD i = 0; i < position && i < f.record.text.size(); ++i) line += f.record.text[i] == '\n';
        m_problems.push_back(U(f.name) + ":" + std::to_string(line) + ": " + what);
    }

    // An optional sign and then digits only: "-5" and "+5" pass; an empty string, a sign alone and
    // "1.5" do not.
    bool IsNumber(const std::string& s) const
    {
        size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
        if (i >= s.size()) return false;
        for (; i < s.size(); ++i)
            if (s[i] < '0' || s[i] > '9') return false;
        return true;
    }
    // A value argument: a number or a numeric variable (else it silently reads 0).
    bool IsValue(const std::string& s) const { return IsNumber(s) || m_vars->FindNumber(s.c_str()); }
    // Text variables count as well here, unlike in IsValue, which needs something numeric.
    bool IsVariable(const std::string& s) const { return m_vars->FindNumber(s.c_str()) || m_vars->FindText(s.c_str()); }

    // An empty file name means the script being read. A missing script ends the check, since there
    // is no label list to search, while a name that is too long is reported and its label still
    // looked up.
    void CheckTarget(const SScriptFile& f, DWORD at, const std::string& file, const std::string& label)
    {
        const SScriptFile* target = &f;
        if (!file.empty()) {
            auto it = m_scripts.find(CArcFile::FoldName(file));
            if (it == m_scripts.end()) return Problem(f, at, "no script " + U(file));
            if (file.size() >= kScriptNameSize) Problem(f, at, "script name over 31 bytes: " + U(file));
            target = &it->second;
        }
        // A negative result means the script has no such label.
        if (CScriptParser::FindLabel(target->record, label.c_str()) < 0)
            Problem(f, at, "no label [" + U(label) + "] in " + U(target->name));
    }

    void CheckImage(const SScriptFile& f, DWORD at, const std::string& name)
    {
        if (!m_game->App().FindImageArchive(name.c_str())) Problem(f, at, "no picture " + U(name) + " in the image archives");
    }
    void CheckName(const SScriptFile& f, DWORD at, const std::string& name, size_t field)
    {
        // The field must also hold the terminating zero, so a 32-byte field takes 31 bytes.
        // Lengths are in Shift-JIS bytes, where a kanji takes two.
        if (name.size() >= field) Problem(f, at, U(name) + " does not fit its " + std::to_string(field) + "-byte field");
    }

    // Reads the script from top to bottom without following jumps or evaluating conditions. What
    // it notes about windows and pages therefore follows the order of the text, not a particular
    // run of the game.
    void Walk(SScriptFile& f)
    {
        std::string error;
        // A fault in the text as a whole is noted, but the walk still goes on to check the
        // commands.
        if (!CheckScriptText(f.record.text.data(), static_cast<DWORD>(f.record.length), &error))
            m_problems.push_back(U(f.name) + ": " + error);
        CScriptParser parser;
        parser.SetOverflowBox(0);
        const char* text = f.record.text.data();
        const DWORD length = static_cast<DWORD>(f.record.length);
        bool glyphs[3] = {false, false, false};  // whether a window holds text (linear reading)
        int current = 0;
        char unit[kScriptUnitSize];
        // After a command that never falls through, reading goes on at the
        // next label, where a jump arrives.
        bool reachable = true;
        for (DWORD pos = 0; pos < length;) {
            if (!reachable) {
                // Looks for the lowest label position beyond pos, so the labels need not be
                // sorted. The text length stands for "none found": the rest can then not be
                // reached, and the walk ends.
                DWORD label = length;
                for (const CScriptLabel& l : f.record.labels)
                    if (l.position > pos && l.position < label) label = l.position;
                if (label >= length) break;
                pos = label;
                reachable = true;
            }
            // The last argument tells the parser whether the current window already holds text, so
            // the state kept in glyphs affects how the next unit is read.
            const DWORD next = parser.ReadUnit(text, length, pos, unit, sizeof unit, glyphs[current] ? 1 : 0);
            if (!unit[0]) break;
            const DWORD at = pos;
            // Moved on before any check, so that the continue statements below cannot read the
            // same unit again. The old position stays in at for reports about text.
            pos = next;
            if (IsTextUnit(unit)) {
                const std::string u = unit;
                // Finds the first character that is not part of a line break. Without one, the
                // unit is only a break, which matters just when the page already has text.
                const size_t content = u.find_first_not_of("\r\n");
                if (content == std::string::npos) {
                    if (glyphs[current]) Problem(f, at, "a line break alone inside a page (a tag on a line of its own?)");
                    continue;
                }
                if (content > 0 && u.compare(content, 3, "【") == 0)
                    Problem(f, at, "speaker line inside a page: it would show as text");
                if (content == 0 && u.compare(0, 3, "【") == 0 && u.find("】") == std::string::npos)
                    Problem(f, at, "speaker line without 】");
                glyphs[current] = true;
                continue;
            }
            // Counts back from the end of the unit, so the report points at the tag and not at
            // what was skipped before it: a 4-byte unit ending at 10 starts at 6. The minimum
            // keeps the unsigned subtraction from wrapping.
            const DWORD tagAt = next - static_cast<DWORD>(std::min<size_t>(std::strlen(unit), next));
            char nameBuf[kScriptArgSize] = {};
            // Gives the number of arguments and also writes the command name into nameBuf.
            const LONG count = CScriptParser::GetArgCount(unit, nameBuf, sizeof nameBuf);
            std::vector<std::string> a;
            for (LONG i = 0; i < count; ++i) {
                char arg[kScriptArgSize] = {};
                CScriptParser::GetArgument(unit, i, arg, sizeof arg);
                a.emplace_back(arg);
            }
            // Padded so that the fixed indexes below exist and a missing argument reads as empty.
            // The highest one used is 5, in SltMaskAdd. count keeps the real number, which tells
            // the short forms from the long ones.
            a.resize(std::max<size_t>(a.size(), 8));
            const std::string name = nameBuf;
            bool known = false;
            for (const char* c : kCommands)
                if (StrEqualNoCase(name.c_str(), c)) {
                    known = true;
                    // Stores the table's spelling, folded, so a script may write the command in
                    // any case and UseEveryCommandOfTheLanguage still finds it.
                    m_used.insert(CArcFile::FoldName(c));
                }
            // The argument rules are chosen by name, so an unknown command gets this one report
            // and no further checks.
            if (!known) {
                Problem(f, tagAt, "unknown command <" + U(name) + ">");
                continue;
            }
            auto is = [&](const char* c) { return StrEqualNoCase(name.c_str(), c) != 0; };
            // Reading resumes at the next label after these. JumpR, If and DemoRun are not among
            // them, so the text behind those is read on directly.
            for (const char* c : {"Jump", "SltRun", "SltRunCD3", "SltRunCD5", "SltMaskRun", "TarotRun", "TitleReturn", "Return", "DemoEnd"})
                if (is(c)) reachable = false;
            // Checks the first argument as an index from 0 to limit - 1: slot(3) accepts 0, 1 and
            // 2. A numeric variable passes, because its value is not known here.
            auto slot = [&](int limit) {
                if (!IsValue(a[0]) || (IsNumber(a[0]) && (std::atoi(a[0].c_str()) < 0 || std::atoi(a[0].c_str()) >= limit)))
                    Problem(f, tagAt, "<" + name + "> number " + U(a[0]) + " outside 0 to " + std::to_string(limit - 1));
            };
            // Windows and pages.
            if (is("WinCurrent")) {
                slot(3);
                // A variable's name gives 0 through atoi, so the walk goes on with window 0 in
                // that case.
                current = std::atoi(a[0].c_str()) % 3;
            } else if (is("WinClear")) {
                // Without an argument the command applies to the current window.
                glyphs[a[0].empty() ? current : std::atoi(a[0].c_str()) % 3] = false;
            } else if (is("SltRun") || is("SltRunCD3") || is("SltRunCD5")) {
                glyphs[current] = false;  // a decided choice flushes the page
            } else if (is("WinImage")) {
                CheckImage(f, tagAt, a[0]);
                CheckName(f, tagAt, a[0], 32);
            } else if (is("WinEmo")) {
                // The set holds names exactly as iconlist.csv spells them, so a difference in case
                // is reported.
                if (!m_icons.count(a[0])) Problem(f, tagAt, "no icon " + U(a[0]) + " in iconlist.csv");
            } else if (is("WinRubi")) {
                CheckName(f, tagAt, a[1], 32);
                // Ruby text fills the page like plain text, and so do WinNumber and WinString
                // below. A line break alone after any of them is then inside a page.
                glyphs[current] = true;
            } else if (is("WinNumber")) {
                if (!m_vars->FindNumber(a[0].c_str())) Problem(f, tagAt, "no numeric variable " + U(a[0]));
                glyphs[current] = true;
            } else if (is("WinString")) {
                if (!IsVariable(a[0])) Problem(f, tagAt, "no variable " + U(a[0]));
                glyphs[current] = true;
            } else if (is("SceneSet")) {
                CheckName(f, tagAt, a[0], 64);
            }
            // Pictures.
            if (is("Image")) {
                slot(10);
                // Image takes a short name from the alias table, while ImageLoad below takes the
                // name of a picture or a parts list.
                if (!m_aliases->Find(a[1].c_str())) Problem(f, tagAt, "no alias " + U(a[1]) + " in 省略.csv");
            } else if (is("ImageLoad") || is("ImageLoadInit")) {
                slot(10);
                // A name ending in csv is a parts list among the data tables; anything else has to
                // be a picture.
                if (EndsWithNoCase(a[1], "csv")) {
                    if (!m_game->App().GetFileSize(a[1].c_str(), kDataTable)) Problem(f, tagAt, "no parts list " + U(a[1]));
                } else {
                    CheckImage(f, tagAt, a[1]);
                }
            } else if (is("ImageLoadEye")) {
                slot(10);
                // The word OFF may stand in place of a file name and needs no file.
                if (!StrEqualNoCase(a[1].c_str(), "OFF") && !m_game->App().GetFileSize(a[1].c_str(), kDataTable))
                    Problem(f, tagAt, "no animation file " + U(a[1]));
            } else if (is("ImageParts")) {
                slot(10);
                CheckImage(f, tagAt, a[1]);
            } else if (is("SltMaskHitSet")) {
                CheckImage(f, tagAt, a[0]);
                CheckName(f, tagAt, a[0], 32);
            } else if (is("SltMaskOverSet")) {
                slot(10);
                CheckImage(f, tagAt, a[1]);
                CheckName(f, tagAt, a[1], 32);
            } else if (is("Update")) {
                bool type = false;
                for (const char* t : kTransitions) type |= StrEqualNoCase(a[0].c_str(), t) != 0;
                // One report if the name matches no transition. The loop below then looks up the
                // third argument only for the transitions that use a picture.
                if (!type) Problem(f, tagAt, "unknown transition " + U(a[0]));
                for (const char* t : {"MaskCross", "MaskCrossR", "ImageCross", "ImageBlind", "Pattern"})
                    if (StrEqualNoCase(a[0].c_str(), t)) CheckImage(f, tagAt, a[2]);
            } else if (is("TarotAdd")) {
                slot(7);
                CheckImage(f, tagAt, a[1]);
                CheckName(f, tagAt, a[1], 32);
                // With five or more arguments the last two are a script and a label. With fewer,
                // a[3] is a label in this script.
                if (count >= 5) CheckTarget(f, tagAt, a[3], a[4]);
                else CheckTarget(f, tagAt, "", a[3]);
            } else if (is("ImageMovieLoad")) {
                CheckName(f, tagAt, a[0], 32);
                std::string file = a[0];
                struct stat st{};
                // Movies are loose files and not archive entries, so the file is looked for on the
                // host, under its UTF-8 name.
                if (stat((m_install + "/movie/" + U(file)).c_str(), &st) != 0) Problem(f, tagAt, "no movie movie/" + U(file));
                // The third argument is optional, but when given it must be a picture whose name
                // fits its field.
                if (!a[2].empty()) {
                    CheckImage(f, tagAt, a[2]);
                    CheckName(f, tagAt, a[2], 32);
                }
            }
            // Slots: the game screen makes 10 image slots, the script 2 zoom slots.
            for (const char* c : {"ImagePos", "ImageVisible", "ImageRGBA", "ImageReverse", "ImageNegaposi", "ImageRate",
                                  "ImageMove", "ImageFade", "ImageShake", "ImageShake2", "ImagePry", "ImagePartsDel",
                                  "ImageMoveRate", "ImageMono", "ImageMoveRotate", "ImageScroll"})
                if (is(c) || (is("ImageInit") && !StrEqualNoCase(a[0].c_str(), "ALL") && c == std::string("ImagePos"))) slot(10);
            // ZoomInit takes a slot number or the word ALL, which needs no check. It is tied to
            // the ZoomVisible round of the loop so that a bad number is reported once and not five
            // times; ImageInit above is tied to ImagePos in the same way.
            for (const char* c : {"ZoomVisible", "ZoomDst", "ZoomSrc", "ZoomMove", "ZoomFade"})
                if (is(c) || (is("ZoomInit") && !StrEqualNoCase(a[0].c_str(), "ALL") && c == std::string("ZoomVisible"))) slot(2);
            // Sound.
            if (is("SoundLoad") || is("SoundPlay") || is("SysSoundPlay")) {
                // SysSoundPlay has its file as the first argument and uses no slot; the other two
                // have the slot first and the file second.
                const std::string& file = is("SysSoundPlay") ? a[0] : a[1];
                if (!is("SysSoundPlay")) slot(22);
                if (!m_game->App().FindSoundArchive(file.c_str())) Problem(f, tagAt, "no sound " + U(file) + " in the sound archives");
                CheckName(f, tagAt, file, 32);
            } else if (is("SoundRun") || is("SoundLoop") || is("SoundDir") || is("SoundMute") || is("SoundVolume") ||
                       is("SoundLoopPos") || is("SoundFade")) {
                slot(22);
            } else if (is("SoundInit") && !StrEqualNoCase(a[0].c_str(), "ALL")) {
                slot(22);
            }
            // Variables.
            if (is("Mov") || is("Add")) {
                // A text variable as the target takes any second argument, so nothing more is
                // checked. A numeric one needs a number or another numeric variable.
                if (!m_vars->FindText(a[0].c_str())) {
                    if (!m_vars->FindNumber(a[0].c_str())) Problem(f, tagAt, "no variable " + U(a[0]));
                    else if (!IsValue(a[1])) Problem(f, tagAt, U(a[1]) + " is neither a number nor a numeric variable");
                }
            } else if (is("Sub") || is("Mul") || is("Div") || is("Mod") || is("Inc") || is("Dec") || is("Rnd")) {
                if (!m_vars->FindNumber(a[0].c_str())) Problem(f, tagAt, "no numeric variable " + U(a[0]));
                // Inc and Dec have no second operand. Rnd has two, and the line below checks the
                // other.
                if (!is("Inc") && !is("Dec") && !IsValue(a[1])) Problem(f, tagAt, U(a[1]) + " is not a value");
                if (is("Rnd") && !IsValue(a[2])) Problem(f, tagAt, U(a[2]) + " is not a value");
            } else if (is("If")) {
                // A first argument ending in txt names a script and moves the label and the
                // conditions one place to the right.
                const bool withFile = EndsWithNoCase(a[0], "txt");
                CheckTarget(f, tagAt, withFile ? a[0] : "", withFile ? a[1] : a[0]);
                // Conditions stand at every other argument; what joins them in between is not
                // checked. Without a script name they are arguments 1, 3, 5 and so on.
                for (LONG i = withFile ? 2 : 1; i < count; i += 2) {
                    std::string cond = a[i];
                    for (char& c : cond)
                        if (c == '(' || c == ')') c = ' ';
                    // Finds the operator and then the first character behind it, so operators of
                    // one and two characters both work. "(a >= 3)" becomes " a >= 3 ", with op 3
                    // and right 5, and the sides are trimmed to "a" and "3".
                    const size_t op = cond.find_first_of("=!<>");
                    const size_t right = cond.find_first_not_of("=!<>", op);
                    auto trim = [](std::string s) {
                        s.erase(0, s.find_first_not_of(' '));
                        // If only spaces were given, the line above has emptied the string, and
                        // npos + 1 is 0, so this erase does nothing.
                        s.erase(s.find_last_not_of(' ') + 1);
                        return s;
                    };
                    // The two position tests must come first, because substr throws when it starts
                    // at npos.
                    if (op == std::string::npos || right == std::string::npos || !IsValue(trim(cond.substr(0, op))) ||
                        !IsValue(trim(cond.substr(right))))
                        Problem(f, tagAt, "condition " + U(a[i]) + " compares no variable or number");
                }
            }
            // Flow.
            if (is("Jump") || is("JumpR") || is("DemoRun")) {
                // Two arguments are a script and a label, one is a label in this script. An empty
                // second argument counts as missing.
                if (count >= 2 && !a[1].empty()) CheckTarget(f, tagAt, a[0], a[1]);
                else CheckTarget(f, tagAt, "", a[0]);
            } else if (is("SltAdd")) {
                slot(5);
                if (count >= 4) CheckTarget(f, tagAt, a[1], a[2]);
                else CheckTarget(f, tagAt, "", a[1]);
                // The choice's text follows the label: argument 3 when a script is named,
                // otherwise 2. It must fit 64 bytes with its terminating zero.
                CheckName(f, tagAt, a[count >= 4 ? 3 : 2], 64);
            } else if (is("SltRunCD3") || is("SltRunCD5")) {
                // Here the second argument itself tells the forms apart: empty means that the
                // first is a label in this script.
                if (a[1].empty()) CheckTarget(f, tagAt, "", a[0]);
                else CheckTarget(f, tagAt, a[0], a[1]);
            } else if (is("SltMaskAdd")) {
                slot(10);
                // Decided by the ending and not by the number of arguments. The three colour
                // values follow the label: arguments 3 to 5 with a script name, 2 to 4 without.
                const bool withFile = EndsWithNoCase(a[1], "txt");
                CheckTarget(f, tagAt, withFile ? a[1] : "", withFile ? a[2] : a[1]);
                for (int k = 0; k < 3; ++k)
                    if (!IsValue(a[(withFile ? 3 : 2) + k])) Problem(f, tagAt, "mask colour " + U(a[(withFile ? 3 : 2) + k]));
            } else if (is("ZapAdd")) {
                slot(3);
                // The same two forms as TarotAdd: a script and a label from five arguments on,
                // otherwise a label in this script.
                if (count >= 5) CheckTarget(f, tagAt, a[3], a[4]);
                else CheckTarget(f, tagAt, "", a[3]);
            }
        }
    }

    demo_test::CDemoGame* m_game;
    const CVariableTable* m_vars;
    const CImageTable* m_aliases;
    std::set<std::string> m_icons;
    std::string m_install;
    // Keyed by folded name. The map is sorted, so Run visits the scripts, and reports their
    // problems, in the same order each time.
    std::map<std::string, SScriptFile> m_scripts;
};

// Loads the tables and runs the whole lint before each test, so the test bodies only have to look
// at what was collected.
class DemoScripts : public DemoLint {
protected:
    void SetUp() override
    {
        DemoLint::SetUp();
        // A fatal failure in the base class returns only from its own SetUp. Without this test the
        // code below would go on with a game that was not opened.
        if (HasFatalFailure()) return;
        ASSERT_EQ(m_vars.Load("variable.csv"), 1u);
        ASSERT_EQ(m_aliases.Load("省略.csv"), 1u);
        std::set<std::string> icons;
        const std::vector<std::string> lines = Lines(Read("iconlist.csv", kDataTable));
        // Starts at 1 to leave out the header line.
        for (size_t i = 1; i < lines.size(); ++i) icons.insert(Field(lines[i], 1));
        // The lint keeps the addresses of m_game, m_vars and m_aliases. They are declared before
        // it and so are destroyed after it.
        m_lint = std::make_unique<ScriptLint>(&m_game, &m_vars, &m_aliases, icons, m_folder);
        // Every script of the script archive, as the read-text record finds them.
        CArcFile* scripts = m_game.App().GetMainArchive(kDataScript);
        ASSERT_NE(scripts, nullptr);
        for (const auto& [folded, entry] : scripts->GetDirectory())
            if (CReadTextFlags::IsScriptFile(folded.c_str())) {
                // The folded directory name serves for reading and as the script's name, so
                // reports show it in that form.
                m_lint->AddScript(folded, Read(folded, kDataScript));
                ++m_scriptCount;
            }
        // Without any script the lint would find no problem, and the first test would pass without
        // having checked anything.
        ASSERT_GT(m_scriptCount, 0);
        EXPECT_TRUE(IsData("main.txt", kDataScript));
        // Only now, with the last script added, can jumps between files be resolved.
        m_lint->Run();
    }
    CVariableTable m_vars;
    CImageTable m_aliases;
    std::unique_ptr<ScriptLint> m_lint;
    int m_scriptCount = 0;
};

TEST_F(DemoScripts, ParseAndNameOnlyWhatExists)
{
    std::string all;
    // Joined into one text so that a single failure shows the full list.
    for (const std::string& p : m_lint->m_problems) all += p + "\n";
    EXPECT_TRUE(m_lint->m_problems.empty()) << all;
}

TEST_F(DemoScripts, UseEveryCommandOfTheLanguage)
{
    // Folded in the same way as when Walk stored the name, so the two spellings meet.
    for (const char* c : kCommands) EXPECT_TRUE(m_lint->m_used.count(CArcFile::FoldName(c))) << "no script uses <" << c << ">";
}

}  // namespace
