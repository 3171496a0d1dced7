// The sound, movie, weather and Update commands, over recording channels and
// fake ports.
#include <string>
#include <vector>

#include "GameCommandsSupport.h"

namespace {

using cmdtest::CommandsTest;
using Calls = std::vector<std::string>;

// Runs single commands through Exec and compares what reaches the sound channels, the transition,
// movie and weather ports, and the game's own records with expected values. A command travels from
// its tag through the game screen to a recording channel or fake port, which keeps the call for
// the test to read. Most tests walk a table of cases over one and the same game, so their loops
// clear the logs and put back flags that an earlier case may have changed. SetUp has to finish
// before the first command, since it builds the game and its variables.
class MediaTest : public CommandsTest {
protected:
    void SetUp() override
    {
        CommandsTest::SetUp();
        // The variable ms lets a command take its duration by name: "<SoundVolume 2,-500,ms>"
        // becomes a ramp of 250. The two g_ variables start at 0, so the movies tied to them start
        // out withheld from skipping.
        Prepare({{"main.txt", "[top]\r\n<KW>\r\n"}},
                "INT,g_prologueskip,0,0,1\r\nINT,g_endmovie2,0,0,1\r\nINT,ms,250,0,9999\r\n");
    }
};

TEST_F(MediaTest, SoundCommandsMapTheirArguments)
{
    // A channel of -1 equals no index in the loop below, so such a case expects silence on the
    // whole bank. Channel numbers 22 and -1 are tested that way.
    struct Case {
        bool skip;
        const char* tag;
        int channel;
        Calls calls;
    };
    // Skip holds back the start of a sound but not its loading: channel 5 under skip gets Reset,
    // Load and SetFadeLevel without Start. The cases for channel 0 and for SoundRun with a fade of
    // 300 do start under skip. Channels 0 and 1 load as streams, 2 and 5 with Load. For SoundLoop
    // the unknown word x counts as on.
    const Case cases[] = {
        {false, "<SoundDir 3,Right>", 3, {"SetPan(10000)"}},
        {false, "<SoundDir 3,left>", 3, {"SetPan(-10000)"}},
        {false, "<SoundDir 3,Centre>", 3, {"SetPan(0)"}},
        {false, "<SoundLoop 2,OFF>", 2, {"SetLoop(0)"}},
        {false, "<SoundLoop 2,x>", 2, {"SetLoop(1)"}},
        {false, "<SoundMute 2,ON>", 2, {"SetMute(1)"}},
        {false, "<SoundVolume 2,-500>", 2, {"SetVolume(-500)"}},
        {false, "<SoundVolume 2,-500,ms>", 2, {"RampVolume(250,-500)"}},
        {false, "<SoundLoopPos 2,1200>", 2, {"SetLoopPosition(1,1200)"}},
        {false, "<SoundFade 2,In,100>", 2, {"FadeIn(100,0)"}},
        {false, "<SoundFade 2,Out,100>", 2, {"FadeOut(100,0)"}},
        {false, "<SoundInit 2>", 2, {"Release"}},
        {false, "<SoundLoad 1,bgm.ogg>", 1, {"Reset", "LoadStream(bgm.ogg)"}},
        {false, "<SoundLoad 2,se.wav>", 2, {"Reset", "Load(se.wav,1)"}},
        {false, "<SoundPlay 5,v.ogg>", 5, {"Reset", "Load(v.ogg,1)", "SetFadeLevel(0)", "Start"}},
        {true, "<SoundPlay 5,v.ogg>", 5, {"Reset", "Load(v.ogg,1)", "SetFadeLevel(0)"}},
        {true, "<SoundPlay 0,bgm.ogg,ON,500>", 0, {"Reset", "LoadStream(bgm.ogg)", "FadeIn(500,1)", "Start"}},
        {false, "<SoundRun 2,Play>", 2, {"SetFadeLevel(0)", "Play(0)"}},
        {true, "<SoundRun 2,Play>", 2, {"SetFadeLevel(0)"}},
        {true, "<SoundRun 2,Play,ON,300>", 2, {"FadeIn(300,1)", "Play(0)"}},
        {false, "<SoundRun 2,Pause>", 2, {"SetFadeLevel(0)", "TogglePause"}},
        {false, "<SoundRun 2,Stop>", 2, {"SetFadeLevel(0)", "Stop"}},
        {false, "<SoundRun 2,Stop,ON,200>", 2, {"FadeOutAndStop(200,0)"}},
        {false, "<SoundDir 22,Right>", -1, {}},
        {false, "<SoundPlay -1,v.ogg>", -1, {}},
    };
    for (const Case& c : cases) {
        // The logs grow with each command, so a case would otherwise also be compared with the
        // calls of the cases before it.
        for (auto& log : sound) log.clear();
        game->m_options.skipOn = c.skip ? 1 : 0;
        EXPECT_EQ(Exec(c.tag), 0);
        // The whole bank is compared, not just the addressed channel, so a command that also
        // touches a neighbour fails here.
        for (int ch = 0; ch < CGameMain::kChannelCount; ++ch)
            EXPECT_EQ(sound[ch], ch == c.channel ? c.calls : Calls{}) << c.tag << " channel " << ch;
    }
}

TEST_F(MediaTest, ChannelRecordsFollowTheCommands)
{
    game->m_options.skipOn = 1;
    Exec("<SoundPlay 5,v.ogg>");
    EXPECT_STREQ(game->m_channels[5].file, "v.ogg");
    EXPECT_EQ(game->m_channels[5].playing, 1u) << "recorded although skip held it";
    // The name played on channel 5 is also kept in slot 1 of the voice names of the current ring
    // entry.
    EXPECT_STREQ(game->m_voiceNames[game->m_ringIndex][1], "v.ogg");

    Exec("<SoundPlay 3,se.wav>");
    Exec("<SoundLoop 3,ON>");
    Exec("<SoundRun 3,Pause>");
    EXPECT_EQ(game->m_channels[3].paused, 1u);
    EXPECT_EQ(game->m_channels[3].playing, 1u) << "a loaded game starts it, then pauses it";
    // Drops the calls made while the sound was loaded and paused, so the comparison below sees the
    // resume alone.
    sound[3].clear();
    game->m_options.skipOn = 0;
    Exec("<SoundRun 3,Play>");  // a paused channel resumes rather than restarting
    EXPECT_EQ(sound[3], (Calls{"SetFadeLevel(0)", "TogglePause"}));
    EXPECT_EQ(game->m_channels[3].paused, 0u);
    EXPECT_EQ(game->m_channels[3].playing, 1u);
    // A stop with a fade changes the record at once: fadingOut becomes 1 and playing 0, without
    // waiting for the 10 to pass.
    Exec("<SoundRun 3,Stop,ON,10>");
    EXPECT_EQ(game->m_channels[3].fadingOut, 1u);
    EXPECT_EQ(game->m_channels[3].playing, 0u);
    // ALL resets the records too: the file name left by SoundPlay on channel 5 and the loop flag
    // that SoundLoop set on channel 3 are both gone.
    Exec("<SoundInit ALL>");
    EXPECT_EQ(game->m_channels[5].file[0], 0);
    EXPECT_EQ(game->m_channels[3].loop, 0u);

    // The system sound arrives at the channel that Prepare puts in slot 1 of the system bank,
    // which has a log of its own.
    Exec("<SysSoundPlay sys.ogg,ON,40>");
    // Applying the volumes sets the system channels' mute as well.
    std::erase(systemSound, "SetMute(0)");
    EXPECT_EQ(systemSound, (Calls{"Reset", "LoadStream(sys.ogg)", "FadeIn(40,1)", "Start"}));
}

TEST_F(MediaTest, UpdateSuspendsTheGameScreenOnlyForAStartedTransition)
{
    struct Case {
        const char* tag;
        bool skip;
        // What the fake port returns for a request: 1 for a transition that started, 0 for one
        // that did not.
        DWORD answer;
        int requests;  // made of the port
        bool suspended;
    };
    // A request needs a known type, its mask or pattern image and skip off. When one of these is
    // lacking the port is not asked, and the game screen stays active even though the port would
    // have answered 1.
    const Case cases[] = {
        {"<Update Cross,1000>", false, 1, 1, true},
        {"<Update Cross,1000>", false, 0, 1, false},  // the port could not start it
        {"<Update Cross,1000>", true, 1, 0, false},
        {"<Update MaskCross,500,missing.bmp>", false, 1, 0, false},
        {"<Update Pattern,500,missing.bmp,3,8,8>", false, 1, 0, false},
        {"<Update NoSuchType,500>", false, 1, 0, false},
    };
    for (const Case& c : cases) {
        // A suspended case leaves m_kill at 1, which would make the next case look suspended as
        // well.
        game->m_kill = 0;
        transitions.requests.clear();
        transitions.answer = c.answer;
        game->m_options.skipOn = c.skip ? 1 : 0;
        // The result is 2 whether or not a transition started, so the caller cannot tell the two
        // apart by it.
        EXPECT_EQ(Exec(c.tag), 2) << c.tag;
        EXPECT_EQ(static_cast<int>(transitions.requests.size()), c.requests) << c.tag;
        EXPECT_EQ(game->m_kill == 1, c.suspended) << c.tag;
    }
}

TEST_F(MediaTest, UpdateRequestsByType)
{
    // With the answer 0 no transition starts, so the game screen is not suspended between the
    // cases.
    transitions.answer = 0;
    struct Case {
        const char* tag;
        DWORD kind;
        LONG ms;
        LONG value;
        DWORD mode;
        bool work;
    };
    // Waip and circle share one kind and differ in the mode, 0 against 1. For Water the number is
    // not a duration: 7 goes into value while ms is 3000. In the first case the name ms is read as
    // the variable's 250.
    const Case cases[] = {
        {"<Update Cross,ms>", kTransitionCross, 250, 0, 0, false},
        {"<Update Waip,100>", kTransitionCircle, 100, 0, 0, false},
        {"<Update circle,100>", kTransitionCircle, 100, 0, 1, false},
        {"<Update Blind,100>", kTransitionBlind, 100, 0, 0, true},
        {"<Update Water,7>", kTransitionWater, 3000, 7, 0, true},
        {"<Update NoiseC,90>", kTransitionNoise, 90, 0, 0, true},
    };
    for (const Case& c : cases) {
        transitions.requests.clear();
        Exec(c.tag);
        // Has to be an ASSERT, because the next line reads the first element, which an empty list
        // does not have.
        ASSERT_EQ(transitions.requests.size(), 1u) << c.tag;
        const CTransitionRequest& r = transitions.requests[0];
        EXPECT_EQ(r.kind, c.kind) << c.tag;
        EXPECT_EQ(r.ms, c.ms) << c.tag;
        EXPECT_EQ(r.value, c.value) << c.tag;
        EXPECT_EQ(r.mode, c.mode) << c.tag;
        // True in the table means that the request carries the game's work surface; the Cross and
        // circle kinds must not carry it.
        EXPECT_EQ(r.work == &game->m_workSurface, c.work) << c.tag;
        EXPECT_EQ(r.from, &game->m_fromSurface);
        EXPECT_EQ(r.to, &game->m_sceneSurface);
        EXPECT_EQ(r.owner, game.get());
        EXPECT_NE(r.callback, nullptr);
    }
}

TEST_F(MediaTest, MovieSkipIsAllowedUnlessTheGameWithholdsIt)
{
    struct Case {
        const char* tag;
        int prologueSkip;
        int skipAllowed;
    };
    // The file name selects the variable, in any letter case: prologueskip.mpg may be skipped once
    // g_prologueskip is 1, while op.mpg needs no variable.
    const Case cases[] = {
        {"<ImageMovieLoad op.mpg>", 0, 1},
        {"<ImageMovieLoad prologueskip.mpg>", 0, 0},
        {"<ImageMovieLoad PrologueSkip.MPG>", 1, 1},
        {"<ImageMovieLoad ed2.avi>", 1, 0},  // its own variable is still 0
    };
    for (const Case& c : cases) {
        app->GetVariableTable()->SetNumber("g_prologueskip", c.prologueSkip, 0);
        EXPECT_EQ(Exec(c.tag), 7);
        EXPECT_EQ(movie.skipAllowed, c.skipAllowed) << c.tag;
    }
    Exec("<ImageMovieLoad op.mpg,Loop,poster.bmp>");
    EXPECT_EQ(movie.played, "op.mpg,loop");
    EXPECT_EQ(game->m_movieRecord.loop, 1u);
    EXPECT_STREQ(game->m_movieRecord.poster, "poster.bmp");

    // A name longer than the record's 31 bytes is cut at a character.
    std::string longName = "mm";
    // The name has 2 + 20 * 2 = 42 bytes. Byte 31 would be the first half of a character, so 30
    // bytes remain: "mm" and 14 characters.
    for (int i = 0; i < 20; ++i) longName += "動";
    Exec("<ImageMovieLoad " + longName + ">");
    EXPECT_EQ(std::string(game->m_movieRecord.file), longName.substr(0, 30));
}

// Logs the calls as text, to check their order, and keeps a copy of each setup, to check the
// fields that the text leaves out.
class CRecordingWeather : public CWeatherPort {
public:
    void Start(const CWeatherSetup& setup) override
    {
        calls.push_back("Start(" + std::to_string(setup.kind) + "," + std::to_string(setup.count) + "," +
                        std::to_string(setup.spawnAll) + ")");
        started.push_back(setup);
    }
    void Stop(DWORD kind) override { calls.push_back("Stop(" + std::to_string(kind) + ")"); }
    void SetParameter(DWORD kind, DWORD param, LONG value) override
    {
        calls.push_back("Set(" + std::to_string(kind) + "," + std::to_string(param) + "," + std::to_string(value) +
                        ")");
    }
    Calls calls;
    std::vector<CWeatherSetup> started;
};

TEST_F(MediaTest, WeatherKeepsItsParameters)
{
    CRecordingWeather weather;
    game->m_weather = &weather;
    // The strength is stored and also sent on while the snow is still off; the later Start then
    // takes its count of 300 from the stored word. "Now" shows up as the final 1, spawnAll.
    Exec("<EasySnowPow 300>");
    Exec("<EasySnow ON,Now>");
    Exec("<EasyLeafAngle -20>");
    Exec("<EasyRain OFF>");
    EXPECT_EQ(weather.calls, (Calls{"Set(1,1,300)", "Start(1,300,1)", "Set(2,3,-20)", "Stop(0)"}));
    // The words lie in blocks of five per kind: snow is kind 1 and begins at 5, leaves are kind 2
    // and begin at 10.
    EXPECT_EQ(game->m_weatherParams.words[5 + kWeatherOn], 1);
    EXPECT_EQ(game->m_weatherParams.words[10 + kWeatherAngle], -20);
}

TEST_F(MediaTest, EachWeatherStartsWithItsStoredWordsAndItsOwnConstants)
{
    CRecordingWeather weather;
    game->m_weather = &weather;
    // The parameters come before the ON of their weather, because the setup is filled from the
    // words stored by then.
    for (const char* tag : {"<EasyRainPow 120>", "<EasyRainSpeed 18>", "<EasyRainAngle 100>", "<EasyRainRand 6>",
                            "<EasyRain ON>", "<EasySnowPow 1000>", "<EasySnowRand 5>", "<EasySnow ON>",
                            "<EasyLeafPow 300>", "<EasyLeafSpeed 5>", "<EasyLeafAngle 10>", "<EasyLeaf ON,Now>"})
        Exec(tag);
    ASSERT_EQ(weather.started.size(), 3u);
    const CWeatherSetup& rain = weather.started[0];
    EXPECT_EQ(rain.count, 120);
    EXPECT_EQ(rain.velocity, 18.0);
    EXPECT_EQ(rain.direction, 100);
    EXPECT_EQ(rain.spread, 6);
    // No command above sets the brightness; like the snow's factors, the leaves' spin and the
    // image names, it comes from the weather's own constants.
    EXPECT_EQ(rain.brightness, 30);
    EXPECT_EQ(rain.images[0], nullptr);
    const CWeatherSetup& snow = weather.started[1];
    EXPECT_EQ(snow.count, 1000);
    EXPECT_EQ(snow.spread, 5);
    EXPECT_EQ(snow.sizeFactor, 50);
    EXPECT_EQ(snow.scaleFactor, 20);
    EXPECT_EQ(std::string(snow.images[2]), "雪3.bmp");
    const CWeatherSetup& leaf = weather.started[2];
    EXPECT_EQ(leaf.count, 300);
    EXPECT_EQ(leaf.velocity, 5.0);
    EXPECT_EQ(leaf.direction, 10);
    EXPECT_EQ(leaf.scaleFactor, 80);
    EXPECT_EQ(leaf.spin, 0.2);
    EXPECT_EQ(leaf.spawnAll, 1u);
    EXPECT_EQ(std::string(leaf.images[0]), "chaha00.bmp");
    EXPECT_EQ(leaf.sprites[2].width, 112);
    EXPECT_EQ(leaf.sprites[2].framesPerStep, 6);
}

}  // namespace
