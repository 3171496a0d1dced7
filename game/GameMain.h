// The game screen: the task that runs the script and holds the whole state of
// a game in progress. Its phase 0 is the per-frame script step, its phase 1
// draws the scene; the message-window drawer draws the slots' overlays and
// the message windows above it.
//
// The methods are spread over files by concern: GameMain.cpp (record, set-up,
// scene and window drawing, sound channels), GameRunner.cpp (the script
// runner and the per-frame step), GameModes.cpp (skip, auto, voice wait,
// window hiding, history, start and release, input), GameCommands*.cpp (the
// command interpreter) and GameMainSlots.cpp (image and zoom slots).
#pragma once

#include <memory>

#include "engine/AlphaMap.h"
#include "engine/DIB.h"
#include "engine/DirectDrawSurface.h"
#include "game/DataLists.h"
#include "game/GameOptions.h"
#include "game/GamePorts.h"
#include "game/GameTask.h"
#include "game/ScriptParser.h"
#include "platform/types.h"
#include "text/DrawMessage.h"
#include "text/MessageRecords.h"

class CGameApp;
class CMessageLayout;
class CImageSlot;
class CZoomSlot;
class CMoveManager;

// Channel kinds, by channel number, for both sound banks.
enum : DWORD { kChannelMusic = 0, kChannelVoice = 1, kChannelEffect = 2 };

// Choice entry (SltAdd).
struct CChoiceEntry {
    DWORD enabled;
    DWORD read;
    LONG readIndex;
    char text[64];
    char file[32];
    char label[64];
};
static_assert(sizeof(CChoiceEntry) == 172);

struct CMaskEntry {
    char hoverImage[32];
    LONG hoverX;
    LONG hoverY;
    BYTE color[3];
    BYTE reserved;
    char file[32];
    char label[64];
};
static_assert(sizeof(CMaskEntry) == 140);

struct CZapEntry {
    LONG value;
    char file[32];
    char label[64];
    DWORD on;
};
static_assert(sizeof(CZapEntry) == 104);

struct CZapList {
    DWORD active;
    CZapEntry entries[3];
};

// Not saved: what the zap list shows.
struct CZapState {
    LONG hover;
    LONG values[3];
    DWORD on[3];
    DWORD active;
    LONG slideCounter;
    LONG slide[3];
};
static_assert(sizeof(CZapState) == 48);

struct CTarotEntry {
    LONG value;
    char card[32];
    char file[32];
    char label[64];
    LONG givenIndex;
};
static_assert(sizeof(CTarotEntry) == 136);

struct CDemoRecord {
    DWORD active;
    DWORD mode;
    DWORD savedReplayMode;
    char returnFile[260];
    char returnLabel[260];
};

// Saved with the sound commands' state; the channel itself does not say.
struct CChannelRecord {
    char file[32];
    DWORD playing;
    DWORD paused;
    DWORD loop;
    DWORD mute;
    DWORD fadingOut;
    LONG loopPosition;
    LONG volume;
    LONG pan;
};
static_assert(sizeof(CChannelRecord) == 64);

struct CMovieRecord {
    DWORD loop;
    DWORD paused;
    char file[32];
    char poster[32];
};
static_assert(sizeof(CMovieRecord) == 72);

// Weather parameters: rain, snow, leaves, five words each (on, power,
// velocity, angle, spread).
struct CWeatherParams {
    LONG words[15];
    LONG* Of(DWORD kind) { return words + 5 * (kind < 3 ? kind : 0); }
};

class CGameMain : public CGameTask, public CMessageScene {
public:
    static constexpr DWORD kPriority = 0x80000000;
    static constexpr int kWindowCount = 3;
    static constexpr int kChannelCount = 22;
    static constexpr int kHistoryPages = 100;
    static constexpr int kVoiceNames = 18;
    static constexpr int kVoiceNameSize = 32;
    static constexpr int kChoiceCount = 5;
    static constexpr int kMaskCount = 10;
    static constexpr int kTarotCount = 6;
    static constexpr int kCountdownPictures = 5;
    static constexpr int kImageSlots = 10;
    static constexpr int kZoomSlots = 5;
    static constexpr int kSceneWidth = 1024;
    static constexpr int kSceneHeight = 576;

    CGameMain();
    ~CGameMain() override;
    CGameMain(const CGameMain&) = delete;
    CGameMain& operator=(const CGameMain&) = delete;

    // ---- ports of the subsystems beside the game screen (GamePorts.h) ----
    // The game screen keeps the defaults until one is installed; a port is
    // not owned. A channel is owned by its bank (0 script, 1 system).
    void SetSoundChannel(DWORD bank, int channel, std::unique_ptr<CSoundChannel> replacement);
    CSoundChannel* GetSoundChannel(DWORD bank, int channel) const;
    void SetTransitionPort(CTransitionPort* port);
    void SetWeatherPort(CWeatherPort* port);
    void SetMoviePort(CMoviePort* port);
    void SetSystemButtons(CSystemButtonsPort* port);
    CTransitionPort& Transitions() const { return *m_transitions; }
    CWeatherPort& Weather() const { return *m_weather; }
    CMoviePort& Movie() const { return *m_movie; }
    CSystemButtonsPort& SystemButtons() const { return *m_systemButtons; }
    // The message-window drawer, started and stopped with the game.
    void SetMessageDrawer(CDrawMessage* drawer) { m_drawMessage = drawer; }

    // ---- set-up (GameMain.cpp) ----
    // The script record reads through the application's host and marks the
    // read-text record; the application binds it once both exist.
    void BindScript(CScriptHost* host, CReadTextFlags* readText);
    // Prepares a fresh game with the script (null: "main.txt"). 0.
    DWORD Init(const char* scriptName);
    // Program start: option defaults, "variable.csv", "option.dat", the
    // display mode, the volumes.
    void LoadAppData();
    // The completion callback of every screen, dialog and transition opened
    // over the game: start again, click state 0.
    void Resume();

    // ---- drawing (GameMain.cpp) ----
    void Draw();  // phase 1
    DWORD DrawScene(CDirectDrawSurface* target, DWORD movieMode, DWORD posterOverlay);
    void DrawWindows(CDirectDrawSurface* target) override;
    void DrawWindow(CDirectDrawSurface* target, int window);
    void DrawChoices(CDirectDrawSurface* target);  // GameChoices.cpp
    void Redraw(CDirectDrawSurface* target, DWORD withWindows, DWORD movieMode);
    void RedrawScene(CDirectDrawSurface* target);
    void RedrawSceneBare(CDirectDrawSurface* target);
    void DrawNamePlate(const char* name);
    DWORD RebuildMessageWindow();
    void ResetWindowSettings();
    void SetLayoutArea(int window);

    // ---- sound channels (GameMain.cpp) ----
    void SetupChannels(int count);
    void ResetChannels();
    void ApplyVolumes();
    void StopVoiceChannels();
    DWORD PlaySystemSound(int channel, const char* file, DWORD loop, DWORD fadeMs);
    DWORD StopSystemSound(int channel, DWORD fadeMs);
    DWORD IsSystemSoundPlaying(int channel) const;
    CSoundChannel* GetSystemSoundChannel(int channel) const;
    void ReplayVoices();
    static DWORD GetChannelKind(int channel);

    // ---- accessors (GameMain.cpp) ----
    CMessageWindow* GetMessageWindow(int i);  // -1: the current one
    CDirectDrawSurface* GetWindowFrameSurface(int i);
    CMessageWindow* GetHistoryRing() { return m_history; }
    DWORD GetVoiceName(int slot, char* out, DWORD size) const;
    CTarotEntry* GetTarotEntry(int i);
    DWORD IsChoiceActive() const { return m_textChoiceActive; }
    DWORD IsMaskChoiceActive() const { return m_maskChoiceActive; }
    DWORD IsEventCgSeen(const char* name) const;
    void SetSavePagePosition(LONG page, LONG slot);
    LONG GetSkipUnreadOption() const { return m_options.skipUnread; }
    DWORD GetReplayMode() const { return m_replayMode; }
    LONG GetSystemUse(int i) const { return i >= 0 && i < 2 ? m_systemUse[i] : 0; }
    void SetWeatherVisible(DWORD flag);
    DWORD IsYesNoDialogBusy() const;
    CGameOptions& GetOptions() { return m_options; }
    BYTE* GetCgSeen() { return m_cgSeen; }
    CScriptState& GetScript() { return *m_script; }
    CDirectDrawSurface& GetSceneSurface() { return m_sceneSurface; }
    int GetCurrentWindow() const { return m_currentWindow; }
    DWORD IsClickWait() const { return m_clickWait; }
    DWORD IsLinked() const;

    // ---- the script runner (GameRunner.cpp) ----
    void RunScript();
    DWORD Update();  // the per-frame step; phase 0 calls it
    void ApplyWindowFont(const CMessageWindow& window);
    void AdvancePage();
    DWORD IsTimedWaitRunning();
    // Starts a timed wait of ms milliseconds from now; 0 or less clears it.
    void SetTimedWait(LONG ms);
    DWORD IsMoviePlaying();
    DWORD IsVoicePlaying();
    static DWORD NextClickState(DWORD state);

    // ---- the command interpreter (GameCommands*.cpp) ----
    // The yield code of one command tag.
    LONG ExecCommand(const char* tag);
    void RefreshSceneCaption();
    // Image and zoom commands (GameCommandsImage.cpp): their yield code, with
    // *handled 0 (and 0) when the name is none of them.
    LONG ExecImageCommand(const char* name, LONG argc, const char (*args)[kScriptArgSize], DWORD* handled);
    // Choice, mask, zap, tarot and save commands (GameChoices.cpp): their
    // yield code, with *handled 0 (and 0) when the name is none of them.
    LONG ExecChoiceCommand(const char* name, LONG argc, const char (*args)[kScriptArgSize], DWORD* handled);
    // ---- interpreter helpers (owned by GameCommands*.cpp) ----
    // The sound, weather, movie and Update commands (GameCommandsMedia.cpp)
    // and the message-window commands (GameCommandsWindow.cpp), answered as
    // ExecImageCommand answers.
    LONG ExecMediaCommand(const char* name, LONG argc, const char (*args)[kScriptArgSize], DWORD* handled);
    LONG ExecWindowCommand(const char* name, LONG argc, const char (*args)[kScriptArgSize], DWORD* handled);
    // Seam of the save files, not built yet: TitleReturn in replay mode 7
    // loads this special save and fades to its scene here. 0 until then.
    DWORD RestoreSpecialSave(const char* fileName);
    // ---- end of interpreter helpers ----

    // ---- modes (GameModes.cpp) ----
    DWORD SetSkip(DWORD on);
    DWORD SetAuto(DWORD on);
    DWORD SetVoiceWait(DWORD on);
    DWORD IsSkip() const { return m_options.skipOn == 1; }
    DWORD IsAuto() const { return m_options.autoOn == 1; }
    DWORD IsVoiceWait() const { return m_options.voiceWaitMode == 1; }
    void SkipOff() { SetSkip(0); }
    void AutoOff() { SetAuto(0); }
    void SetWindowsHidden(DWORD flag);
    void ToggleWindows();
    void HideWindowsAction();
    void RecordHistory(const CMessageWindow& window);
    void FlushPage(int window);
    void SetReplayMode(DWORD mode);
    DWORD StartGame(const char* script, const char* saveFile);
    DWORD ReturnToTitle();
    void Release();
    void ReleaseAndFinish();
    void SuspendWindowTasks(DWORD flag);
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    DWORD Advance(DWORD kind);
    void RightClick();
    DWORD OpenSaveScreen();
    DWORD OpenLoadScreen();
    DWORD OpenBacklog();
    DWORD OpenSettings();
    DWORD OpenFlowChart();
    DWORD OpenAffection();
    DWORD AskReturnToTitle();

    // ---- choices, masks, zaps, tarot (GameChoices.cpp) ----
    // The per-frame step's parts while a text choice, a mask choice or the
    // decided-choice flash is active; the zap list's step (its result is
    // the step's result while the flash runs).
    void StepTextChoice();
    void StepMaskChoice();
    DWORD StepZap();
    void DrawChoiceFlash(CDirectDrawSurface* target);
    POINT GetChoiceButtonPos(int button) const;
    int GetChoiceUnderCursor() const;
    int MaskHitTest(int x, int y) const;
    void DrawMaskHover(CDirectDrawSurface* target, int x, int y);
    void ResetZapState();
    DWORD JumpToTarotCard(int i);
    DWORD OpenTarot();
    // ---- choice helpers (owned by GameChoices.cpp) ----
    // Shows the enabled choices (SltRun and its countdown twins): yield 3,
    // or 0 when none is enabled.
    LONG ShowChoices(DWORD countdownMs, const char* first, const char* second);
    int CountEnabledChoices() const;
    // The buttons and the choice text layer; button `lit` from source y litY.
    void DrawChoiceButtons(CDirectDrawSurface* target, int lit, LONG litY);
    // A choice or countdown decided: page, history, choice buffer.
    void CloseChoicePage();
    // 0x00RRGGBB of the picture at (x, y); 0 outside it.
    static DWORD ReadMaskPixel(const CDIB& picture, int x, int y);
    DWORD SetMaskHitImage(const char* name);
    DWORD SetMaskHover(int i, const char* image, int x, int y);
    void DeleteMask(int i);  // -1: all ten
    // With a second text, first is the file and second the label; without,
    // first is the label.
    DWORD AddMask(int i, const char* first, const char* second, BYTE red, BYTE green, BYTE blue);
    CMaskEntry* GetMask(int i);
    // i 0-5, and 6 for entry 5. file may be null.
    DWORD AddTarotEntry(int i, const char* name, const char* file, const char* label, LONG value);
    void DeleteTarotEntry(int i);  // -1: all six
    // ---- end of choice helpers ----

    // ---- image and zoom slots (GameMainSlots.cpp) ----
    void CreateImageSlots(int count);
    void CreateZoomSlots(int count);
    void FreeImageSlots();
    void FreeZoomSlots();
    void SetSlotOrder(int slot, int order);
    void ComposeScene(CDirectDrawSurface* target);
    void DrawImageSlots(CDirectDrawSurface* target) override;
    void DrawZoomSlots(CDirectDrawSurface* target) override;
    void DrawHighlights(CDirectDrawSurface* target);
    // Steps every slot's running motions one frame; the number of slots
    // still busy (a motion, rotation or scroll running, an object busy).
    int StepImageMotions();
    void FinishImageMotions();
    // Draws the letterbox bars (after the background slot).
    void DrawLetterbox(CDirectDrawSurface* target);
    // ---- slot helpers (owned by GameMainSlots.cpp) ----
    // The motion manager and what else the slots need for the screen's
    // life: made by the constructor, freed (with the slots) by the
    // destructor.
    void CreateSlotObjects();
    void DestroySlotObjects();
    // Null outside 0 to count - 1.
    CImageSlot* GetImageSlot(int slot) const;
    CZoomSlot* GetZoomSlot(int slot) const;
    // "左", "中" or "右" place the slot at the bottom by its image's size;
    // other text sets only y. 1.
    DWORD SetPosByKeyword(int slot, const char* keyword);
    // entry[order of slot i] = i.
    void RebuildSlotOrder();
    // One frame of a motion: at its count the end state, and it stops;
    // then the frame grows by one.
    void StepMove(struct SImageMove& move, LONG* x, LONG* y);
    void StepRate(struct SImageRate& rate, CImageSlot& slot);
    void StepShake(struct SImageShake& shake, LONG* x, LONG* y);
    void StepFade(struct SImageFade& fade, LONG* opacity);
    // ---- end of slot helpers ----

protected:
    void UpdateFrame() { Update(); }

public:
    // The record. Fields are public for the save files and the screens,
    // which read and write the game in progress.

    CDemoRecord m_demo{};
    BYTE m_cgSeen[kCgSeenBytes] = {};
    CZapState m_zapState{};
    CDirectDrawSurface m_countdown[kCountdownPictures];
    CDirectDrawSurface m_sceneSurface;
    CDirectDrawSurface m_fromSurface;
    CDirectDrawSurface m_workSurface;
    CDirectDrawSurface m_patternSurface;
    CDirectDrawSurface m_movieSurface;
    CDirectDrawSurface m_nameSheet;
    CDirectDrawSurface m_namePlate;
    CDirectDrawSurface m_clickIcon;
    CDirectDrawSurface m_unused7a;
    CDirectDrawSurface m_choiceButtons;
    CDirectDrawSurface m_choiceTextLayer;
    CDirectDrawSurface m_unused7b;
    CDIB m_maskHitImage;
    CAlphaMap m_rulePlane;
    DWORD m_clickState = 0;
    DWORD m_loadCancelled = 0;
    DWORD m_clickWait = 0;
    DWORD m_movieFlag = 0;
    CDirectDrawSurface m_frameSurfaces[kWindowCount];
    CDirectDrawSurface m_textSurfaces[kWindowCount];
    CDirectDrawSurface m_extraSurface;
    CDirectDrawSurface m_choiceArea;
    CDirectDrawSurface m_maskHover[kMaskCount];
    std::unique_ptr<CScriptState> m_script;
    DWORD m_textChoiceActive = 0;
    LONG m_hoverIndex = -1;
    CChoiceEntry m_choices[kChoiceCount]{};
    char m_maskHitName[32] = {};
    CMaskEntry m_masks[kMaskCount]{};
    DWORD m_maskChoiceActive = 0;
    CZapList m_zapList{};
    CTarotEntry m_tarot[kTarotCount]{};
    DWORD m_tarotWord = 0;
    char m_sceneCaption[64] = {};
    LONG m_chosenTarot = 0;
    char m_pageText[1024] = {};
    LONG m_saveWords[2] = {};
    int m_imageSlotCount = 0;
    int m_zoomSlotCount = 0;
    int m_channelCount = 0;
    CImageSlot* m_imageSlots = nullptr;
    CZoomSlot* m_zoomSlots = nullptr;
    LONG* m_drawOrder = nullptr;
    CChannelRecord m_channels[kChannelCount]{};
    DWORD m_sceneChanged = 0;
    DWORD m_windowsHidden = 0;
    int m_currentWindow = 0;
    CMessageWindow m_windows[kWindowCount]{};
    CMessageWindow m_choiceBuffer{};
    DWORD m_timedWaitActive = 0;
    DWORD m_timedWaitStart = 0;
    DWORD m_timedWaitDuration = 0;
    DWORD m_mouseMoved = 0;
    DWORD m_returnToTitleRequest = 0;
    DWORD m_arrowKey = 0;
    DWORD m_systemIcons = 0;
    DWORD m_saveFromScript = 0;
    DWORD m_skipToResume = 0;
    CWeatherParams m_weatherParams{};
    CMessageWindow m_history[kHistoryPages]{};
    char m_voiceNames[kHistoryPages][kVoiceNames][kVoiceNameSize] = {};
    int m_historyCount = 0;
    int m_ringIndex = 0;
    DWORD m_pageVoiced = 0;
    CMovieRecord m_movieRecord{};
    LONG m_systemUse[2] = {};
    CGameOptions m_options{};
    std::unique_ptr<CSoundChannel> m_scriptBank[kChannelCount];
    std::unique_ptr<CSoundChannel> m_systemBank[kChannelCount];
    DWORD m_resumeWindowTasks = 0;
    CMoveManager* m_moveManager = nullptr;
    DWORD m_letterboxOn = 0;
    LONG m_letterboxOpacity = 0;
    DWORD m_replayMode = 0;
    DWORD m_voiceLowering = 0;
    DWORD m_leftButtonHeld = 0;
    DWORD m_countdownActive = 0;
    DWORD m_countdownDeadline = 0;
    char m_countdownFile[32] = {};
    char m_countdownLabel[64] = {};
    DWORD m_flashActive = 0;
    LONG m_flashIndex = -1;
    DWORD m_flashStart = 0;
    DWORD m_flashStage = 0;

    // Not in the saved record: the drawing's shared counters, the
    // highlight list, the ports.
    CHighlightTable m_highlights;
    int m_revealCounter = 0;
    int m_iconFrame = 0;
    int m_iconCounter = 0;
    CTransitionPort m_defaultTransitions;
    CWeatherPort m_defaultWeather;
    CMoviePort m_defaultMovie;
    CSystemButtonsPort m_defaultSystemButtons;
    CTransitionPort* m_transitions = &m_defaultTransitions;
    CWeatherPort* m_weather = &m_defaultWeather;
    CMoviePort* m_movie = &m_defaultMovie;
    CSystemButtonsPort* m_systemButtons = &m_defaultSystemButtons;
    CDrawMessage* m_drawMessage = nullptr;
};
