// What the game screen asks of the subsystems that stand beside it: the sound
// channels, the scene transitions, the weather, the movie player and the
// system buttons. The game screen calls these interfaces and nothing else of
// those subsystems; each subsystem installs its own implementation with
// CGameMain's setters. Until one is installed the defaults below stand in:
// a channel without a sound device (it stays empty, as a channel does when
// the device cannot be opened), no transition ever starts (the scene is
// shown at once), no weather, no movie, and system buttons that draw nothing
// but keep their groups' visibility and indicators, which the game's modes
// consult.
#pragma once

#include "platform/types.h"

class CAlphaMap;
class CDirectDrawSurface;
class CGameTask;
class CTask;

// One sound channel, with the operations of the game's channel class.
// Volumes and fade levels are factors of -10000 (silent) to 0 (full), pan
// -10000 (left) to 10000 (right). The default has no buffer: loads, plays
// and fades do nothing and it never plays.
class CSoundChannel {
public:
    virtual ~CSoundChannel() = default;
    virtual DWORD Load(const char* /*fileName*/, DWORD /*mode*/) { return 0; }  // mode 1 static, 2 streaming
    virtual DWORD LoadStream(const char* fileName) { return Load(fileName, 2); }
    virtual DWORD Play(DWORD /*loop*/) { return 0; }
    virtual DWORD Start() { return 0; }  // Play with the stored loop flag
    virtual DWORD Stop() { return 0; }   // pauses, keeping the position
    virtual DWORD TogglePause() { return 0; }
    virtual DWORD Release() { return 1; }
    virtual DWORD Reset() { return 1; }  // settings to their defaults, buffer released
    virtual DWORD IsPlaying() { return 0; }
    virtual DWORD IsPaused() { return 0; }
    virtual DWORD IsLooping() { return 0; }
    virtual DWORD SetLoop(DWORD /*flag*/) { return 1; }
    virtual DWORD SetLoopPosition(DWORD /*on*/, DWORD /*ms*/) { return 1; }
    virtual DWORD SetPan(LONG /*pan*/) { return 1; }
    virtual DWORD SetMasterMute(DWORD /*flag*/) { return 1; }
    virtual DWORD SetMute(DWORD /*flag*/) { return 1; }
    virtual DWORD SetMasterVolume(LONG /*v*/) { return 1; }
    virtual DWORD SetGroupVolume(LONG /*v*/) { return 1; }
    virtual DWORD SetVolume(LONG /*v*/) { return 1; }  // the script's factor
    virtual DWORD SetFadeLevel(LONG /*v*/) { return 1; }
    virtual DWORD FadeIn(DWORD /*ms*/, DWORD /*fromSilence*/) { return 0; }
    virtual DWORD FadeOut(DWORD /*ms*/, DWORD /*fromBase*/) { return 0; }
    virtual DWORD FadeOutAndStop(DWORD /*ms*/, DWORD /*fromBase*/) { return 0; }
    virtual DWORD RampVolume(DWORD /*ms*/, LONG /*target*/) { return 0; }
    // The volume the factors give, without applying it.
    virtual LONG GetVolume() { return 0; }
};

// The kinds of scene transition the Update command starts.
enum CTransitionKind : DWORD {
    kTransitionCross = 0,           // ms
    kTransitionMaskCross,           // ms, rule, reversed
    kTransitionCircle,              // ms, mode (0 wipe, 1 circle)
    kTransitionBlind,               // ms, axis, mode, work surface
    kTransitionWater,               // ms, value, work surface
    kTransitionNoise,               // ms, work surface
    kTransitionImageCross,          // ms, rule
    kTransitionImageCrossDirection, // ms, rule, direction 0 left, 1 top, 2 right, 3 bottom
    kTransitionImageBlind,          // ms, rule, mode
    kTransitionPattern,             // ms, pattern surface, frames, tile width and height
};

struct CTransitionRequest {
    DWORD kind = kTransitionCross;
    LONG ms = 0;
    LONG value = 0;  // Water: whatever the script gave
    DWORD mode = 0;
    DWORD axis = 0;
    DWORD direction = 0;
    DWORD reversed = 0;
    LONG frames = 0;
    LONG tileWidth = 0;
    LONG tileHeight = 0;
    CAlphaMap* rule = nullptr;
    CDirectDrawSurface* destination = nullptr;  // the back buffer
    CDirectDrawSurface* from = nullptr;
    CDirectDrawSurface* to = nullptr;           // the scene surface
    CDirectDrawSurface* work = nullptr;         // work or pattern surface
    CGameTask* owner = nullptr;
    // The owner's completion callback, called once when the transition ends.
    void (CTask::*callback)() = nullptr;
};

class CTransitionPort {
public:
    virtual ~CTransitionPort() = default;
    // 1 when the transition started (it then calls back its owner once it
    // ends), 0 when it did not (the caller shows the scene at once).
    virtual DWORD Start(const CTransitionRequest& /*request*/) { return 0; }
};

enum CWeatherKind : DWORD { kWeatherRain = 0, kWeatherSnow = 1, kWeatherLeaf = 2 };
enum CWeatherParam : DWORD { kWeatherOn = 0, kWeatherPower, kWeatherVelocity, kWeatherAngle, kWeatherSpread };

// A sprite kind of the falling leaves: cells of width x height side by side,
// frames of them, a frame every framesPerStep steps.
struct CWeatherSprite {
    LONG width = 0;
    LONG height = 0;
    LONG frames = 0;
    LONG framesPerStep = 0;
};

// Everything a weather kind is configured and started with.
struct CWeatherSetup {
    static constexpr DWORD kPriority = 0xA0000000;

    DWORD kind = kWeatherRain;
    LONG count = 0;       // the stored power
    double velocity = 0;  // the stored velocity
    LONG direction = 0;   // the stored angle
    LONG spread = 0;
    LONG brightness = 0;  // rain
    LONG sizeFactor = 0;  // snow and leaves
    LONG scaleFactor = 0;
    double growth = 0;
    double spin = 0;      // leaves
    const char* images[3] = {};  // flake or leaf pictures; null when none
    CWeatherSprite sprites[3];   // leaves
    DWORD spawnAll = 0;          // "Now": every particle at once
};

class CWeatherPort {
public:
    virtual ~CWeatherPort() = default;
    // Configures the kind and starts it over the back buffer at the setup's
    // priority (leaves take their pictures and sprite kinds after starting).
    virtual void Start(const CWeatherSetup& /*setup*/) {}
    virtual void Stop(DWORD /*kind*/) {}
    // Power, velocity, angle or spread of a running kind.
    virtual void SetParameter(DWORD /*kind*/, DWORD /*param*/, LONG /*value*/) {}
    virtual void SetVisible(DWORD /*flag*/) {}
    virtual void StopAll() {}
};

class CMoviePort {
public:
    virtual ~CMoviePort() = default;
    // 0 when the movie cannot be played.
    virtual DWORD Play(const char* /*fileName*/, DWORD /*loop*/, CDirectDrawSurface* /*target*/) { return 0; }
    virtual DWORD LoadPosterImage(const char* /*name*/) { return 0; }
    virtual void Update() {}
    virtual void SetSkipAllowed(DWORD /*flag*/) {}
    virtual void Stop() {}
    virtual void Pause() {}
    virtual void Resume() {}
    virtual DWORD IsLooping() { return 0; }
    // 1 once the movie has played out, been skipped or stopped.
    virtual DWORD HasFinished() { return 1; }
    virtual void CopyFrame(CDirectDrawSurface* /*target*/) {}
    // Null when no poster image is loaded.
    virtual CDirectDrawSurface* GetPoster() { return nullptr; }
    virtual void SetVolume(LONG /*v*/) {}
};

class CSystemButtonsPort {
public:
    static constexpr int kGroupCount = 4;
    virtual ~CSystemButtonsPort() = default;
    virtual void ShowGroup(int group, DWORD visible)
    {
        if (group >= 0 && group < kGroupCount) m_visible[group] = visible ? 1 : 0;
    }
    virtual DWORD IsGroupVisible(int group) const
    {
        return group >= 0 && group < kGroupCount ? m_visible[group] : 0;
    }
    virtual void SetSceneCaption(const char* /*caption*/, const char* /*date*/) {}
    virtual void SetSkipIndicator(DWORD flag) { m_skip = flag; }
    virtual void SetAutoIndicator(DWORD flag) { m_auto = flag; }
    virtual void SetVoiceWaitIndicator(DWORD flag) { m_voiceWait = flag; }
    virtual DWORD GetSkipIndicator() const { return m_skip; }
    virtual DWORD GetAutoIndicator() const { return m_auto; }
    virtual DWORD GetVoiceWaitIndicator() const { return m_voiceWait; }
    virtual void Start(CDirectDrawSurface* /*target*/) {}
    virtual void Stop() {}
    virtual void Suspend(DWORD /*flag*/) {}
    virtual void Draw(CDirectDrawSurface* /*target*/) {}
    // The system-button table; 1 when read.
    virtual DWORD LoadTable() { return 1; }

private:
    DWORD m_visible[kGroupCount] = {};
    DWORD m_skip = 0;
    DWORD m_auto = 0;
    DWORD m_voiceWait = 0;
};
