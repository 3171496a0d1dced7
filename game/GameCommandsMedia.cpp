// The sound, weather, movie and Update commands of the interpreter: they keep
// the game screen's records in step and hand the work to the channels and
// the ports.
#include <cstring>

#include "engine/Draw.h"
#include "game/CommandArgs.h"
#include "game/GameApp.h"
#include "game/GameMain.h"
#include "game/ScriptParser.h"
#include "game/TextTable.h"
#include "game/Variables.h"
#include "platform/time.h"

namespace {


// Narrows modulo 2^32 instead of overflowing: 2147483648 becomes -2147483648.
LONG Wrap32(long long value) { return static_cast<LONG>(static_cast<DWORD>(static_cast<unsigned long long>(value))); }

// The movies a player may only skip once the game has allowed it.
struct SMovieSkipRule {
    // The file name without folder and extension, compared without regard to case, and the script
    // variable that has to be nonzero before the movie may be skipped.
    const char* movie;
    const char* variable;
};
constexpr SMovieSkipRule kMovieSkipRules[] = {
    {"prologueskip", "g_prologueskip"}, {"zapopen", "g_zapopen"}, {"ed1", "g_endmovie1"},
    {"ed2", "g_endmovie2"},             {"ed3", "g_endmovie3"},   {"gameover", "g_gameover"},
};

// Yields 1 if the player may skip the movie. A movie outside the rule table can be skipped; for a
// listed one the variable decides, and a missing application or variable table counts as not
// allowed.
DWORD IsMovieSkipAllowed(const char* file)
{
    // The name without its folder part and extension.
    char name[kScriptArgSize] = {};
    GetFileNamePart(file, name, sizeof name);
    char* dot = std::strrchr(name, '.');
    // Cuts at the last dot, so "ed1.mpg" becomes "ed1" and matches a rule, while "ed1.b.mpg"
    // becomes "ed1.b" and does not.
    if (dot) *dot = 0;
    for (const SMovieSkipRule& rule : kMovieSkipRules) {
        if (!StrEqualNoCase(name, rule.movie)) continue;
        CGameApp* app = GetGameApp();
        CVariableTable* variables = app ? app->GetVariableTable() : nullptr;
        return variables && variables->GetNumber(rule.variable) != 0 ? 1 : 0;
    }
    return 1;
}

// Switch turns a weather kind on or off; each other role stands for one stored number of that
// kind.
enum class EWeatherRole { Switch, Power, Speed, Angle, Spread };

struct SWeatherCommand {
    const char* name;
    DWORD kind;
    EWeatherRole role;
};
// Three kinds with the same five roles each. A new kind needs its five rows here and its constants
// in WeatherSetupOf, whose default branch would otherwise give it those of the leaves.
constexpr SWeatherCommand kWeatherCommands[] = {
    {"EasyRain", kWeatherRain, EWeatherRole::Switch},       {"EasyRainPow", kWeatherRain, EWeatherRole::Power},
    {"EasyRainSpeed", kWeatherRain, EWeatherRole::Speed},   {"EasyRainAngle", kWeatherRain, EWeatherRole::Angle},
    {"EasyRainRand", kWeatherRain, EWeatherRole::Spread},   {"EasySnow", kWeatherSnow, EWeatherRole::Switch},
    {"EasySnowPow", kWeatherSnow, EWeatherRole::Power},     {"EasySnowSpeed", kWeatherSnow, EWeatherRole::Speed},
    {"EasySnowAngle", kWeatherSnow, EWeatherRole::Angle},   {"EasySnowRand", kWeatherSnow, EWeatherRole::Spread},
    {"EasyLeaf", kWeatherLeaf, EWeatherRole::Switch},       {"EasyLeafPow", kWeatherLeaf, EWeatherRole::Power},
    {"EasyLeafSpeed", kWeatherLeaf, EWeatherRole::Speed},   {"EasyLeafAngle", kWeatherLeaf, EWeatherRole::Angle},
    {"EasyLeafRand", kWeatherLeaf, EWeatherRole::Spread},
};

enum class EMediaCommand {
    None,
    MovieLoad, MovieStop, MoviePause, MovieRun, MovieLoop,
    SoundInit, SoundLoad, SoundPlay, SysSoundPlay, SoundRun, SoundLoop, SoundDir, SoundMute, SoundVolume,
    SoundLoopPos, SoundFade, Update,
};

struct SMediaName {
    const char* name;
    EMediaCommand command;
};
// Names are matched without regard to case, and a name missing here leaves the command at None,
// which is reported as not handled.
constexpr SMediaName kMediaCommands[] = {
    {"ImageMovieLoad", EMediaCommand::MovieLoad}, {"ImageMovieStop", EMediaCommand::MovieStop},
    {"ImageMoviePause", EMediaCommand::MoviePause}, {"ImageMovieRun", EMediaCommand::MovieRun},
    {"ImageMovieLoop", EMediaCommand::MovieLoop}, {"SoundInit", EMediaCommand::SoundInit},
    {"SoundLoad", EMediaCommand::SoundLoad},     {"SoundPlay", EMediaCommand::SoundPlay},
    {"SysSoundPlay", EMediaCommand::SysSoundPlay}, {"SoundRun", EMediaCommand::SoundRun},
    {"SoundLoop", EMediaCommand::SoundLoop},     {"SoundDir", EMediaCommand::SoundDir},
    {"SoundMute", EMediaCommand::SoundMute},     {"SoundVolume", EMediaCommand::SoundVolume},
    {"SoundLoopPos", EMediaCommand::SoundLoopPos}, {"SoundFade", EMediaCommand::SoundFade},
    {"Update", EMediaCommand::Update},
};

// The kinds of Update that need a rule image.
struct STransitionName {
    // The word in argument 0 of Update. With rule set, argument 2 has to name an image that loads,
    // or the transition is left out.
    const char* name;
    DWORD kind;
    bool rule;
};
// MaskCross and MaskCrossR share a kind, as do Waip and Circle. Update compares the name again to
// set the reversed flag or the mode that tells them apart.
constexpr STransitionName kTransitions[] = {
    {"Cross", kTransitionCross, false},
    {"MaskCross", kTransitionMaskCross, true},
    {"MaskCrossR", kTransitionMaskCross, true},
    {"Waip", kTransitionCircle, false},
    {"Circle", kTransitionCircle, false},
    {"Blind", kTransitionBlind, false},
    {"Water", kTransitionWater, false},
    {"NoiseC", kTransitionNoise, false},
    {"ImageCross", kTransitionImageCross, true},
    {"ImageBlind", kTransitionImageBlind, true},
    {"Pattern", kTransitionPattern, false},
};

// What a weather kind starts with: its stored words in their roles and the
// kind's own constants.
CWeatherSetup WeatherSetupOf(DWORD kind, const LONG* words, DWORD spawnAll)
{
    CWeatherSetup s;
    s.kind = kind;
    // The numbers come from the stored words, so values set by the script before the weather is
    // switched on take effect at its start.
    s.count = words[kWeatherPower];
    s.velocity = words[kWeatherVelocity];
    s.direction = words[kWeatherAngle];
    s.spread = words[kWeatherSpread];
    s.spawnAll = spawnAll;
    switch (kind) {
    case kWeatherRain:
        s.brightness = 30;
        break;
    case kWeatherSnow:
        s.sizeFactor = 50;
        s.scaleFactor = 20;
        s.images[0] = "雪.bmp";
        s.images[1] = "雪2.bmp";
        s.images[2] = "雪3.bmp";
        break;
    // This branch serves the leaves, and also a kind that has no case of its own.
    default:
        s.sizeFactor = 50;
        s.scaleFactor = 80;
        s.spin = 0.2;
        s.images[0] = "chaha00.bmp";
        s.images[1] = "chaha01.bmp";
        s.images[2] = "chaha02.bmp";
        s.sprites[0] = {80, 64, 6, 4};
        s.sprites[1] = {80, 80, 8, 5};
        s.sprites[2] = {112, 48, 8, 6};
        break;
    }
    return s;
}

}  // namespace

// Tries the weather names first, then the media names. Channel, record and kind are worked out
// once before the switch. The result is 7 after a movie load, 2 for Update and 0 otherwise.
LONG CGameMain::ExecMediaCommand(const char* name, LONG argc, const char (*args)[kScriptArgSize], DWORD* handled)
{
    *handled = 1;
    CScriptState& script = *m_script;
    // Evaluates an argument without looking at argc, so args must have an entry for each index
    // used, up to 5 for the Pattern transition.
    auto V = [&](int n) { return script.GetArgValue(args[n]); };

    for (const SWeatherCommand& entry : kWeatherCommands) {
        if (!StrEqualNoCase(name, entry.name)) continue;
        // Points into the game screen's own parameters, so what is written through it outlasts the
        // command.
        LONG* words = m_weatherParams.Of(entry.kind);
        switch (entry.role) {
        case EWeatherRole::Switch:
            if (IsKeyword(args[0], "ON")) {
                words[kWeatherOn] = 1;
                // "Now" as argument 1 sets spawnAll in the setup; otherwise it is 0.
                Weather().Start(WeatherSetupOf(entry.kind, words, IsKeyword(args[1], "Now") ? 1 : 0));
            } else {
                // Only the on word is cleared. Power, speed, angle and spread stay stored and are
                // used again by the next ON.
                words[kWeatherOn] = 0;
                Weather().Stop(entry.kind);
            }
            break;
        default: {
            // Switch was dealt with above, so the last branch can only be Spread.
            const DWORD param = entry.role == EWeatherRole::Power   ? kWeatherPower
                                : entry.role == EWeatherRole::Speed ? kWeatherVelocity
                                : entry.role == EWeatherRole::Angle ? kWeatherAngle
                                                                    : kWeatherSpread;
            // The value is stored for a later start and also handed to the weather port straight
            // away.
            words[param] = V(0);
            Weather().SetParameter(entry.kind, param, words[param]);
            break;
        }
        }
        return 0;
    }

    EMediaCommand command = EMediaCommand::None;
    for (const SMediaName& entry : kMediaCommands)
        if (StrEqualNoCase(name, entry.name)) {
            command = entry.command;
            break;
        }

    // Channel commands: channel V(0), out of range does nothing.
    const LONG channel = V(0);
    // Argument 0 is evaluated for the other commands too, where it may be a file name or a word.
    // The range test keeps such a value from indexing the banks, and those commands do not use the
    // result.
    const bool channelOk = channel >= 0 && channel < kChannelCount;
    // Null for a channel out of range or for an empty place in the bank. A channel that is not
    // null implies a valid record, so the cases below test sound alone.
    CSoundChannel* sound = channelOk ? m_scriptBank[channel].get() : nullptr;
    CChannelRecord* record = channelOk ? &m_channels[channel] : nullptr;
    const DWORD kind = channelOk ? GetChannelKind(channel) : kChannelMusic;
    // Under skip, voices and effects are recorded but not started.
    const bool held = IsSkip() && (kind == kChannelVoice || kind == kChannelEffect);
    // Notes the file of a voice in the current history page. The voice slots start at channel 4,
    // so channel 5 writes slot 1. Other kinds, and a page or slot out of range, are ignored.
    auto recordVoiceName = [&](const char* file) {
        if (kind != kChannelVoice) return;
        const int slot = channel - 4;
        if (slot < 0 || slot >= kVoiceNames || m_ringIndex < 0 || m_ringIndex >= kHistoryPages) return;
        // Clearing first leaves no tail of a longer old name behind the new one.
        std::memset(m_voiceNames[m_ringIndex][slot], 0, kVoiceNameSize);
        CopyBounded(m_voiceNames[m_ringIndex][slot], kVoiceNameSize, file);
    };
    // Loads a file into the channel and brings the record into step. It needs a channel that is
    // not null, which its callers check. Channels 0 and 1 are streamed, the others are loaded with
    // Load.
    auto load = [&](const char* file) {
        sound->Reset();
        if (channel == 0 || channel == 1) sound->LoadStream(file);
        else sound->Load(file, 1);
        // Volumes are applied again after each load, as the channel has just been reset.
        ApplyVolumes();
        std::memset(record->file, 0, sizeof record->file);
        CopyBounded(record->file, sizeof record->file, file);
        recordVoiceName(file);
    };
    // Raises the lowering flag for a voice that is really sounding, if the option asks for it. It
    // has to come after the start, because it asks IsPlaying; both callers run ApplyVolumes right
    // after it.
    auto lowerForVoice = [&]() {
        if (kind == kChannelVoice && m_options.voiceSetsLowering == 1 && sound->IsPlaying()) m_voiceLowering = 1;
    };

    switch (command) {
    case EMediaCommand::None:
        *handled = 0;
        return 0;

    case EMediaCommand::MovieLoad: {
        // Starts from an empty record, so the loop, pause and poster settings of the previous
        // movie do not linger.
        m_movieRecord = CMovieRecord{};
        CopyBounded(m_movieRecord.file, sizeof m_movieRecord.file, args[0]);
        if (IsKeyword(args[1], "Loop")) m_movieRecord.loop = 1;
        CopyBounded(m_movieRecord.poster, sizeof m_movieRecord.poster, args[2]);
        if (m_movieRecord.poster[0]) Movie().LoadPosterImage(m_movieRecord.poster);
        // A movie that cannot play still yields 7: the runner then finds it finished.
        Movie().Play(m_movieRecord.file, m_movieRecord.loop, &m_movieSurface);
        Movie().Update();
        // The skip rule is looked up from the name in the record and set once the movie has been
        // handed over.
        Movie().SetSkipAllowed(IsMovieSkipAllowed(m_movieRecord.file));
        return 7;
    }
    case EMediaCommand::MovieStop:
        // Without the movie flag the command changes nothing, not even the record.
        if (m_movieFlag) {
            Movie().Stop();
            m_movieRecord = CMovieRecord{};
        }
        return 0;
    case EMediaCommand::MoviePause:
        if (m_movieFlag) {
            // Here ON means pause; another word resumes.
            if (IsKeyword(args[0], "ON")) {
                m_movieRecord.paused = 1;
                Movie().Pause();
            } else {
                m_movieRecord.paused = 0;
                Movie().Resume();
            }
        }
        return 0;
    case EMediaCommand::MovieRun:
    case EMediaCommand::MovieLoop:
        return 0;

    case EMediaCommand::SoundInit:
        if (IsKeyword(args[0], "ALL")) {
            // Each record is reset, even where the bank holds no channel.
            for (int c = 0; c < kChannelCount; ++c) {
                if (m_scriptBank[c]) m_scriptBank[c]->Release();
                m_channels[c] = CChannelRecord{};
            }
        } else if (sound) {
            sound->Release();
            *record = CChannelRecord{};
        }
        return 0;
    case EMediaCommand::SoundLoad:
        // Loads and records the file without starting it, so a later SoundRun with "Play" can do
        // that.
        if (sound) load(args[1]);
        return 0;
    case EMediaCommand::SoundPlay:
        if (!sound) return 0;
        load(args[1]);
        if (IsKeyword(args[2], "ON")) {
            // The fade is set up before Start, so the sound does not begin at full level. Argument
            // 3 is the time in milliseconds.
            sound->FadeIn(static_cast<DWORD>(V(3)), 1);
        } else {
            sound->SetFadeLevel(0);
            record->fadingOut = 0;
        }
        // Set even when the start is held back under skip, so the record still says what should be
        // playing.
        record->playing = 1;
        if (!held) sound->Start();
        recordVoiceName(args[1]);
        lowerForVoice();
        ApplyVolumes();
        return 0;
    case EMediaCommand::SysSoundPlay: {
        // Works on a fixed channel of the system bank, so its arguments begin with the file
        // instead of a channel number. It keeps no record and starts even under skip.
        CSoundChannel* system = m_systemBank[1].get();
        if (!system) return 0;
        system->Reset();
        system->LoadStream(args[0]);
        ApplyVolumes();
        if (IsKeyword(args[1], "ON")) system->FadeIn(static_cast<DWORD>(V(2)), 1);
        else system->SetFadeLevel(0);
        system->Start();
        return 0;
    }
    // Arguments: 1 Play, Pause or Stop, 2 ON for a fade, 3 the fade time in milliseconds.
    case EMediaCommand::SoundRun: {
        if (!sound) return 0;
        const bool fade = IsKeyword(args[2], "ON");
        const DWORD ms = fade ? static_cast<DWORD>(V(3)) : 0;
        // Without a fade, the level left by an earlier one is cleared before the action.
        if (!fade) {
            sound->SetFadeLevel(0);
            record->fadingOut = 0;
        }
        if (IsKeyword(args[1], "Play")) {
            if (fade) sound->FadeIn(ms, 1);
            // Play on a paused channel resumes it where it stood instead of starting it again.
            if (record->paused) {
                sound->TogglePause();
            } else {
                if (fade || !held) sound->Play(record->loop);
                lowerForVoice();
                ApplyVolumes();
            }
            record->playing = 1;
            record->paused = 0;
        } else if (IsKeyword(args[1], "Pause")) {
            // A paused channel stays playing in the record, so that a loaded
            // game starts it and then pauses it again.
            if (record->paused) {
                record->paused = 0;
                record->playing = 1;
            } else {
                record->paused = 1;
            }
            // Pause is a toggle: a second Pause resumes the sound, and the record flag above
            // follows the same change.
            sound->TogglePause();
        } else if (IsKeyword(args[1], "Stop")) {
            if (fade) {
                // The sound goes on until the fade ends, while the record below already counts the
                // channel as stopped.
                sound->FadeOutAndStop(ms, 0);
                record->fadingOut = 1;
            } else {
                sound->Stop();
            }
            record->playing = 0;
            record->paused = 0;
        }
        return 0;
    }
    case EMediaCommand::SoundLoop:
        if (!sound) return 0;
        // Looping is on unless the word is "OFF", while SoundMute works the other way round and
        // needs an explicit "ON".
        record->loop = IsKeyword(args[1], "OFF") ? 0 : 1;
        sound->SetLoop(record->loop);
        return 0;
    case EMediaCommand::SoundDir:
        if (!sound) return 0;
        // Left and Right go to the two ends of the range; another word centres the sound.
        record->pan = IsKeyword(args[1], "Left") ? -10000 : IsKeyword(args[1], "Right") ? 10000 : 0;
        sound->SetPan(record->pan);
        return 0;
    case EMediaCommand::SoundMute:
        if (!sound) return 0;
        record->mute = IsKeyword(args[1], "ON") ? 1 : 0;
        sound->SetMute(record->mute);
        return 0;
    case EMediaCommand::SoundVolume:
        if (!sound) return 0;
        record->volume = V(1);
        // A third argument makes it a ramp over that many milliseconds. The record holds the
        // target volume from the outset, not the value reached so far.
        if (argc > 2) sound->RampVolume(static_cast<DWORD>(V(2)), record->volume);
        else sound->SetVolume(record->volume);
        return 0;
    case EMediaCommand::SoundLoopPos:
        if (!sound) return 0;
        record->loopPosition = V(1);
        // Position 0 switches the loop position off, so looping back to the very start is
        // expressed by not setting one.
        sound->SetLoopPosition(record->loopPosition != 0 ? 1 : 0, static_cast<DWORD>(record->loopPosition));
        return 0;
    case EMediaCommand::SoundFade:
        if (!sound) return 0;
        if (IsKeyword(args[1], "In")) {
            sound->FadeIn(static_cast<DWORD>(V(2)), 0);
            record->fadingOut = 0;
        } else {
            // This only fades; unlike SoundRun with "Stop", it neither stops the channel nor
            // clears playing in the record.
            sound->FadeOut(static_cast<DWORD>(V(2)), 0);
            record->fadingOut = 1;
        }
        return 0;

    case EMediaCommand::Update: {
        // Running motions are finished first, so the new scene is composed from their final state.
        FinishImageMotions();
        // The old scene has to be copied before ComposeScene overwrites its surface; the two
        // surfaces are then the transition's from and to.
        m_fromSurface.BitBlt(0, 0, kSceneWidth, kSceneHeight, m_sceneSurface, 0, 0, 0);
        ComposeScene(&m_sceneSurface);
        // The new scene is already composed, so leaving here shows it without a transition. The
        // later early exits, for an unknown type or an image that does not load, rely on the same
        // thing.
        if (IsSkip() || m_options.noTransitions != 0) return 2;

        const STransitionName* type = nullptr;
        for (const STransitionName& entry : kTransitions)
            if (StrEqualNoCase(args[0], entry.name)) {
                type = &entry;
                break;
            }
        if (!type) return 2;

        CGameApp* app = GetGameApp();
        CTransitionRequest request;
        request.kind = type->kind;
        request.ms = V(1);
        request.destination = app ? &app->GetDraw().GetBackBuffer() : nullptr;
        request.from = &m_fromSurface;
        request.to = &m_sceneSurface;
        request.owner = this;
        // Resume is called back on this object when the transition reports, which is what the wait
        // entered through Finish below depends on.
        request.callback = static_cast<CTask::PhaseHandler>(&CGameMain::Resume);
        if (type->rule) {
            // The plane is tested as well as the load result, so the transition is not given a
            // rule without data.
            if (!app || !app->LoadAlphaMapImage(args[2], &m_rulePlane, nullptr) || !m_rulePlane.GetPlane()) return 2;
            request.rule = &m_rulePlane;
        }
        switch (type->kind) {
        case kTransitionMaskCross:
            request.reversed = StrEqualNoCase(args[0], "MaskCrossR") ? 1 : 0;
            break;
        case kTransitionCircle:
            request.mode = StrEqualNoCase(args[0], "Circle") ? 1 : 0;
            break;
        case kTransitionBlind:
        case kTransitionNoise:
            request.work = &m_workSurface;
            break;
        case kTransitionWater:
            // Water runs for a fixed time, and argument 1 becomes its value instead: with 500, ms
            // is 3000 and value is 500.
            request.ms = 3000;
            request.value = V(1);
            request.work = &m_workSurface;
            break;
        case kTransitionImageCross: {
            static constexpr const char* kDirections[] = {"left", "top", "right", "bottom"};
            // Argument 3 may name a side: "right" gives direction 2 and switches to the
            // directional kind. Another word keeps the plain image cross set from the table.
            for (DWORD d = 0; d < 4; ++d)
                if (StrEqualNoCase(args[3], kDirections[d])) {
                    request.kind = kTransitionImageCrossDirection;
                    request.direction = d;
                }
            break;
        }
        case kTransitionPattern:
            // Without its pattern the transition has nothing to show.
            if (!app || !app->LoadSurfaceImage(args[2], &m_patternSurface, nullptr) ||
                !m_patternSurface.HasImage())
                return 2;
            // The pattern itself takes the place of the work surface here.
            request.work = &m_patternSurface;
            // One more than argument 3: 7 gives 8. The sum is formed in 64 bits and wrapped,
            // because adding 1 to 2147483647 in a LONG would be undefined.
            request.frames = Wrap32(static_cast<long long>(V(3)) + 1);
            request.tileWidth = V(4);
            request.tileHeight = V(5);
            break;
        default: break;
        }
        // The game screen waits for the transition's callback only when one
        // runs; otherwise the new scene simply shows.
        if (Transitions().Start(request)) Finish();
        return 2;
    }
    }
    *handled = 0;
    return 0;
}
