// The game screen: its record, set-up, drawing and sound channels.
#include "game/GameMain.h"

#include <algorithm>
#include <cstring>

#include "engine/Mouse.h"
#include "game/GameApp.h"
#include "game/ReadTextFlags.h"
#include "game/Variables.h"
#include "platform/time.h"
#include "text/MessageLayout.h"

namespace {

constexpr int kNamePlateWidth = 640;
constexpr int kNamePlateHeight = 36;
constexpr int kIconSize = 24;
constexpr int kIconFrames = 5;
// Counted in draws: five frames of four draws make a cycle of 20.
constexpr int kIconFrameTicks = 4;
// Opacity added or taken per draw, so a full change from 0 to 255 needs 26 draws, the last one cut
// short at the limit.
constexpr int kLetterboxStep = 10;


// Released and made again, black: a new surface's pixels are zero.
void Recreate(CDirectDrawSurface& s, int w, int h)
{
    s.Release();
    s.Create(w, h, CDirectDrawSurface::kSystemMemory);
}

// The volume of a level of the settings: 0 silent to 9 full.
LONG StepVolume(LONG level)
{
    // The steps are uneven: level 1 to 2 adds 1000, level 8 to 9 only 250. Levels below 0 or above
    // 9 take the end values, which keeps the index inside the table.
    static const LONG kSteps[10] = {-10000, -5000, -4000, -3000, -2000, -1250, -750, -500, -250, 0};
    if (level <= 0) return kSteps[0];
    return level >= 9 ? 0 : kSteps[level];
}

}  // namespace

// Leaves an object that can be used before Init: both banks and the script state are filled, since
// other methods dereference them without a test.
CGameMain::CGameMain()
{
    CNamedObject::m_name = "CGameMain";
    SetName("CGameMain::【ゲームメイン】");
    // Phase 0 updates and phase 1 draws. The casts are needed because the task stores its handlers
    // as pointers to members of CTask.
    SetHandler(0, static_cast<CTask::PhaseHandler>(&CGameMain::UpdateFrame));
    SetHandler(1, static_cast<CTask::PhaseHandler>(&CGameMain::Draw));
    m_storedPriority = kPriority;
    for (int c = 0; c < kChannelCount; ++c) {
        m_scriptBank[c] = std::make_unique<CSoundChannel>();
        m_systemBank[c] = std::make_unique<CSoundChannel>();
    }
    // This state has no host and no read-text flags; BindScript replaces it with one that has
    // them.
    m_script = std::make_unique<CScriptState>(nullptr, nullptr);
    m_flashIndex = -1;
    CreateSlotObjects();
}

CGameMain::~CGameMain()
{
    // A game screen destroyed while linked must not stay in the lists.
    if (CGameApp* app = GetGameApp()) {
        app->GetTaskManager().Unlink(static_cast<CTask*>(this));
        // The remove request is set before Purge runs, so the purge already sees it.
        SetRemoveRequest(1);
        app->GetWindow().GetListenerList().Purge();
    }
    FreeImageSlots();
    FreeZoomSlots();
    DestroySlotObjects();
}

// The former state is destroyed, so references into it, such as its record, are dead afterwards.
// Call this before Init, which loads the first script into whatever state is bound at that time.
void CGameMain::BindScript(CScriptHost* host, CReadTextFlags* readText)
{
    m_script = std::make_unique<CScriptState>(host, readText);
}

// ---- ports ----

void CGameMain::SetSoundChannel(DWORD bank, int channel, std::unique_ptr<CSoundChannel> replacement)
{
    // The channel is taken over by value, so with a bad bank or number the replacement is
    // destroyed on return.
    if (bank > 1 || channel < 0 || channel >= kChannelCount) return;
    // Null puts in a plain channel instead of emptying the slot, because the banks are used
    // without null tests.
    if (!replacement) replacement = std::make_unique<CSoundChannel>();
    (bank == 0 ? m_scriptBank : m_systemBank)[channel] = std::move(replacement);
}

// The pointer is borrowed: replacing the same slot through SetSoundChannel ends its life.
CSoundChannel* CGameMain::GetSoundChannel(DWORD bank, int channel) const
{
    if (bank > 1 || channel < 0 || channel >= kChannelCount) return nullptr;
    return (bank == 0 ? m_scriptBank : m_systemBank)[channel].get();
}

// Null restores the built-in port, so the members can be called without a test. The same holds for
// the three setters below. The ports are not owned here and must outlive their use.
void CGameMain::SetTransitionPort(CTransitionPort* port) { m_transitions = port ? port : &m_defaultTransitions; }
void CGameMain::SetWeatherPort(CWeatherPort* port) { m_weather = port ? port : &m_defaultWeather; }
void CGameMain::SetMoviePort(CMoviePort* port) { m_movie = port ? port : &m_defaultMovie; }
void CGameMain::SetSystemButtons(CSystemButtonsPort* port)
{
    m_systemButtons = port ? port : &m_defaultSystemButtons;
}

// ---- set-up ----

DWORD CGameMain::Init(const char* scriptName)
{
    CGameApp* app = GetGameApp();
    CMessageLayout* layout = GetMessageLayout();

    m_currentWindow = 0;
    m_clickWait = 0;
    m_movieFlag = 0;
    m_sceneChanged = 0;
    // Pages, voice names and ring index are cleared together, because the index chooses the page
    // whose voices ReplayVoices reads.
    for (CMessageWindow& page : m_history) page = CMessageWindow{};
    std::memset(m_voiceNames, 0, sizeof m_voiceNames);
    m_historyCount = 0;
    m_ringIndex = 0;
    m_pageVoiced = 0;

    ApplyVolumes();
    // Window text colours are copied from m_options here, so options loaded after Init would not
    // reach the windows by themselves.
    ResetWindowSettings();

    if (layout) {
        // The layout must have the options block before it is asked to apply the colours from it.
        layout->SetOptionsBlock(&m_options);
        layout->ApplyOptionColors();
    }
    for (CMessageWindow& w : m_windows) {
        if (layout) layout->ClearBuffer(&w.buffer);
        else w.buffer = CMessageBuffer{};
    }
    if (layout) layout->ClearBuffer(&m_choiceBuffer.buffer);
    else m_choiceBuffer.buffer = CMessageBuffer{};
    for (CMaskEntry& m : m_masks) m = CMaskEntry{};
    for (CDirectDrawSurface& s : m_maskHover) s.Release();
    std::memset(m_maskHitName, 0, sizeof m_maskHitName);
    m_maskHitImage.Free();
    m_maskChoiceActive = 0;
    for (CTarotEntry& t : m_tarot) t = CTarotEntry{};
    m_tarotWord = 0;
    m_chosenTarot = 0;

    for (int i = 0; i < kWindowCount; ++i) {
        // Frames are only released, while the text surfaces are made again at scene size.
        // RebuildMessageWindow must come after this loop: it draws into a text surface and creates
        // the frame of window 0, which the loop would release again.
        m_frameSurfaces[i].Release();
        Recreate(m_textSurfaces[i], kSceneWidth, kSceneHeight);
    }
    RebuildMessageWindow();

    Recreate(m_sceneSurface, kSceneWidth, kSceneHeight);
    Recreate(m_fromSurface, kSceneWidth, kSceneHeight);
    Recreate(m_choiceArea, kSceneWidth, kSceneHeight);
    Recreate(m_movieSurface, kSceneWidth, kSceneHeight);
    Recreate(m_workSurface, kSceneWidth, kSceneHeight);
    Recreate(m_namePlate, kNamePlateWidth, kNamePlateHeight);
    // The plate needs an alpha plane of exactly its own size, which DrawNamePlate clears along
    // with the colours.
    m_namePlate.GetAlphaMap().Free();
    m_namePlate.GetAlphaMap().Create(kNamePlateWidth, kNamePlateHeight);
    m_namePlate.SetHasAlpha(1);
    if (app) app->LoadSurfaceImage("送りアイコン.bmp", &m_clickIcon, nullptr);
    m_highlights.Load("highlight.csv");

    CScriptRecord& record = m_script->GetRecord();
    // The record is emptied piece by piece before the load, so no label, call or text of an
    // earlier run is left when the new script comes in.
    CScriptParser::FreeLabels(record);
    record.text.clear();
    record.length = 0;
    std::memset(record.name, 0, sizeof record.name);
    CScriptParser::ClearCalls(record);
    m_script->SetReadPosition(0);
    std::memset(m_pageText, 0, sizeof m_pageText);
    std::memset(m_saveWords, 0, sizeof m_saveWords);
    // A null or empty name starts main.txt.
    m_script->LoadScript(scriptName && *scriptName ? scriptName : "main.txt");
    m_script->SetReadPosition(0);

    CreateImageSlots(kImageSlots);
    CreateZoomSlots(kZoomSlots);
    // Seam: the surface viewer of the debug subsystem is handed the back
    // buffer, the scene, "from", text, frame and choice surfaces here.
    SetupChannels(kChannelCount);

    // The whole block is reset first, so parameters not named below keep their defaults. Of gives
    // a pointer into the block, so the writes below land in the member itself.
    m_weatherParams = CWeatherParams{};
    LONG* rain = m_weatherParams.Of(kWeatherRain);
    rain[kWeatherPower] = 100;
    rain[kWeatherSpread] = 5;
    LONG* snow = m_weatherParams.Of(kWeatherSnow);
    snow[kWeatherPower] = 1000;
    snow[kWeatherSpread] = 5;
    LONG* leaf = m_weatherParams.Of(kWeatherLeaf);
    leaf[kWeatherPower] = 300;
    leaf[kWeatherVelocity] = 5;
    leaf[kWeatherAngle] = 10;
    leaf[kWeatherSpread] = 10;

    m_countdownActive = 0;
    m_countdownDeadline = 0;
    std::memset(m_countdownFile, 0, sizeof m_countdownFile);
    std::memset(m_countdownLabel, 0, sizeof m_countdownLabel);
    m_flashActive = 0;
    m_flashIndex = -1;
    m_flashStart = 0;
    m_flashStage = 0;
    return 0;
}

void CGameMain::LoadAppData()
{
    CGameApp* app = GetGameApp();
    // Defaults go in first, so there are usable options even without an application to read the
    // file for. The variable table is loaded before the option file because the reader is handed
    // that table.
    SetDefaultOptions(&m_options);
    if (app) {
        app->GetVariableTable()->Load("variable.csv");
        ReadOptionFile("option.dat", app->GetVariableTable(), &m_options, m_cgSeen);
        app->SetScreenMode(m_options.windowed == 1 ? 0 : 1, static_cast<DWORD>(m_options.wideFullScreen),
                           static_cast<DWORD>(m_options.windowSizeMode), 1, 0);
    }
    // Runs after the options are read; earlier, the channels would get the default levels.
    ApplyVolumes();
}

void CGameMain::Resume()
{
    CGameTask::Start(kPriority);
    // Drops a cancel or click noted earlier, so it does not act on the resumed screen.
    m_clickState = 0;
}

// ---- drawing ----

void CGameMain::Draw()
{
    CGameApp* app = GetGameApp();
    if (!app) return;
    // One flag serves both arguments: with movies off, the poster is drawn and its highlights are
    // left out.
    const DWORD movies = app->AreMoviesEnabled();
    DrawScene(&app->GetDraw().GetBackBuffer(), movies, movies);
}

// Picks the background from a movie, its poster, black, or the stored scene, then composes the
// images over it if a movie runs or the scene has changed. Image motions are stepped here, so an
// extra call also moves them on. Returns 0 for a null target and when a movie that does not loop
// has filled the picture.
DWORD CGameMain::DrawScene(CDirectDrawSurface* target, DWORD movieMode, DWORD posterOverlay)
{
    if (!target) return 0;
    if (m_movieFlag) {
        if (movieMode == 1) {
            target->BitBlt(0, 0, kSceneWidth, kSceneHeight, m_sceneSurface, 0, 0, 0);
            m_movie->CopyFrame(&m_movieSurface);
            target->BitBlt(0, 0, kSceneWidth, kSceneHeight, m_movieSurface, 0, 0, 0);
            // A movie that does not loop has the screen to itself, so images and mask hover are
            // skipped. A looping one is a background, and the scene is composed over it below.
            if (m_movieFlag && !m_movie->IsLooping()) return 0;
        } else if (CDirectDrawSurface* poster = m_movie->GetPoster()) {
            target->BitBlt(0, 0, kSceneWidth, kSceneHeight, *poster, 0, 0, 0);
            if (posterOverlay == 1) {
                // Highlights are looked up by the file name of the poster, so they follow
                // whichever poster is set.
                const std::string name = poster->GetFileName();
                m_highlights.Draw(target, name.c_str());
            }
        } else {
            target->FillRect(0, 0, kSceneWidth, kSceneHeight, 0, 0, 0);
        }
    } else if (m_sceneChanged == 0) {
        // Nothing has changed since the last composition was stored in m_sceneSurface, so one copy
        // is enough.
        target->BitBlt(0, 0, kSceneWidth, kSceneHeight, m_sceneSurface, 0, 0, 0);
    }
    if (m_movieFlag || m_sceneChanged) {
        // busy counts what still moves. At 0 the finished scene is stored and the flag cleared, so
        // later draws take the single copy above. A letterbox that is on, or not yet faded out,
        // counts as busy and keeps the scene being composed.
        int busy = StepImageMotions();
        if (m_letterboxOpacity > 0 || m_letterboxOn) ++busy;
        if (busy == 0) {
            m_sceneChanged = 0;
            ComposeScene(&m_sceneSurface);
        }
        // Needed even when the scene was just stored, since the store does not draw into the
        // target.
        ComposeScene(target);
    }
    if (IsMaskChoiceActive()) {
        // Without a mouse object the hover is drawn as for the point 0, 0.
        const POINT at = GetGlobalMouse() ? GetGlobalMouse()->GetPos() : POINT{0, 0};
        DrawMaskHover(target, at.x, at.y);
    }
    return 1;
}

// Steps the opacity before it looks at the target, so the fade moves on even when target is null
// or there is nothing to draw. Call it once per drawn frame to keep its speed.
void CGameMain::DrawLetterbox(CDirectDrawSurface* target)
{
    m_letterboxOpacity = m_letterboxOn ? std::min<LONG>(255, m_letterboxOpacity + kLetterboxStep)
                                       : std::max<LONG>(0, m_letterboxOpacity - kLetterboxStep);
    if (!target || m_letterboxOpacity < 1) return;
    // The bars are solid black; the fade shows in their height. Opacity 130 gives 30 rows at the
    // top and 77 at the bottom, and 255 gives the full 60 and 152.
    const LONG top = m_letterboxOpacity * 60 / 255;
    const LONG bottom = m_letterboxOpacity * 152 / 255;
    if (top > 0) target->FillRect(0, 0, kSceneWidth, top, 0, 0, 0);
    if (bottom > 0) target->FillRect(0, kSceneHeight - bottom, kSceneWidth, bottom, 0, 0, 0);
}

void CGameMain::DrawWindows(CDirectDrawSurface* target)
{
    // Runs from the last window to the first, so window 0 lies over the others, with the choices
    // over them all.
    for (int i = kWindowCount - 1; i >= 0; --i) DrawWindow(target, i);
    DrawChoices(target);
}

// A negative number means the current window. Drawing also moves the fade, the text reveal and the
// icon on by a step, so drawing a window twice in a frame makes them run faster.
void CGameMain::DrawWindow(CDirectDrawSurface* target, int window)
{
    if (window < 0) window = m_currentWindow;
    if (!target || window < 0 || window >= kWindowCount) return;
    CMessageWindow& w = m_windows[window];
    CDirectDrawSurface& frame = m_frameSurfaces[window];
    const LONG x = w.frameX;
    const LONG y = w.frameY;
    const LONG opacity = m_options.windowAlpha;
    const bool shown = w.frameHidden == 0 && m_windowsHidden == 0;

    // Frame: fades in when shown, out when hidden.
    if (w.frameFade >= 1) {
        // From 255 the count runs 205, 155, 105, 55, 5, 0: a fade takes six draws.
        w.frameFade = std::max(0, w.frameFade - 50);
        if (frame.HasImage()) {
            // For a frame being shown the value is turned round so that it rises. With opacity
            // 128, the first draw has frameFade 205 and a is 102, then 76; the last has 0, then
            // 128. That equals the steady opacity used below, so the end of the fade does not
            // jump.
            LONG a = w.frameFade * opacity / 255;
            if (shown) a = (255 - a) * opacity / 255;
            target->BitBltAlpha(x, y, frame.GetWidth(), frame.GetHeight(), frame, 0, 0, a);
        }
    } else if (shown && frame.HasImage()) {
        if (opacity >= 255) target->BitBlt(x, y, frame.GetWidth(), frame.GetHeight(), frame, 0, 0, 2);
        else target->BitBltAlpha(x, y, frame.GetWidth(), frame.GetHeight(), frame, 0, 0, opacity);
    }

    // Text, revealed glyph by glyph.
    CMessageLayout* layout = GetMessageLayout();
    if (layout && w.buffer.glyphCount > 0) {
        // The layout is shared, so the font of this window must be set before its text is drawn.
        ApplyWindowFont(w);
        // With the windows hidden the text takes the fade count as its opacity and goes out along
        // with the frame.
        layout->DrawFade(&w.buffer, target, x, y, &m_textSurfaces[window], m_windowsHidden ? w.frameFade : 255);
        if (w.buffer.revealPos < w.buffer.glyphCount) {
            // autoTime is stamped whenever StartGlyphs reports a non-zero result.
            if (layout->StartGlyphs(&w.buffer, m_options.revealRate, &m_revealCounter))
                m_options.autoTime = static_cast<std::int32_t>(timeGetTime());
        }
    }
    // The name plate and the click icon belong to window 0 alone.
    if (window != 0) return;

    // The name plate: the speaker-name table is never filled, so always the
    // text plate.
    if (frame.HasImage() && m_namePlate.HasImage()) {
        // The plate follows the fade count but not the opacity option, so it stays solid over a
        // translucent frame.
        if (w.frameFade > 0)
            target->BitBltAlpha(x + 102, y + 10, kNamePlateWidth, kNamePlateHeight, m_namePlate, 0, 0,
                                shown ? 255 - w.frameFade : w.frameFade);
        else if (shown)
            target->BitBlt(x + 102, y + 10, kNamePlateWidth, kNamePlateHeight, m_namePlate, 0, 0, 2);
    }

    // The click-wait icon.
    const bool allShown = layout && layout->IsAllShown(&w.buffer);
    // The icon waits until the text is fully revealed, and stays away while skipping or with the
    // windows hidden. Its counters stand still until it is due again.
    if (m_clickWait && allShown && m_options.skipOn == 0 && m_windowsHidden == 0) {
        if (++m_iconCounter >= kIconFrameTicks) {
            m_iconCounter = 0;
            m_iconFrame = (m_iconFrame + 1) % kIconFrames;
        }
        if (m_clickIcon.HasImage()) {
            // The frames lie side by side in one strip: frame 3 starts at x 72.
            const LONG sx = (m_iconFrame % kIconFrames) * kIconSize;
            if (w.frameFade > 0)
                target->BitBltAlpha(x + 810, y + 128, kIconSize, kIconSize, m_clickIcon, sx, 0, w.frameFade);
            else
                target->BitBlt(x + 810, y + 128, kIconSize, kIconSize, m_clickIcon, sx, 0, 2);
        }
    }
}

// Builds the picture from back to front: scene, zoom slots, windows, system buttons. Without
// windows the buttons are left out too.
void CGameMain::Redraw(CDirectDrawSurface* target, DWORD withWindows, DWORD movieMode)
{
    DrawScene(target, movieMode, 1);
    DrawZoomSlots(target);
    if (withWindows == 1) {
        DrawWindows(target);
        m_systemButtons->Draw(target);
    }
}

void CGameMain::RedrawScene(CDirectDrawSurface* target)
{
    DrawScene(target, 1, 1);
    DrawZoomSlots(target);
}

// While a movie is active this shows its poster without highlights, or black if it has none;
// RedrawScene takes the movie frame instead.
void CGameMain::RedrawSceneBare(CDirectDrawSurface* target)
{
    DrawScene(target, 0, 0);
    DrawZoomSlots(target);
}

void CGameMain::DrawNamePlate(const char* name)
{
    if (!m_namePlate.HasImage()) return;
    // Both the colours and the alpha plane are cleared, or the last name would show through a
    // shorter one. A null name leaves the plate empty.
    m_namePlate.FillRect(0, 0, kNamePlateWidth, kNamePlateHeight, 0, 0, 0);
    m_namePlate.GetAlphaMap().Fill(0);
    if (CMessageLayout* layout = GetMessageLayout())
        layout->DrawStringStyled(name ? name : "", &m_namePlate, 0, 0, 20);
}

// Redraws the text of the current window, then makes the frame of window 0 from the image and the
// options. m_currentWindow must be in range, as it is used as an index directly. Returns 1 only
// when the frame was rebuilt.
DWORD CGameMain::RebuildMessageWindow()
{
    CGameApp* app = GetGameApp();
    CMessageLayout* layout = GetMessageLayout();
    CMessageWindow& current = m_windows[m_currentWindow];
    if (layout) layout->Draw(&current.buffer, &m_textSurfaces[m_currentWindow], app && app->IsArchiveMode() ? 1 : 0, 1);
    if (!app) return 0;

    CDirectDrawSurface image;
    app->LoadSurfaceImage("messagewindow.BMP", &image, nullptr);
    // Tested before the old frame is released, so a failed load leaves that frame in place.
    if (!image.HasImage()) return 0;
    const LONG w = image.GetWidth();
    const LONG h = image.GetHeight();
    CDirectDrawSurface& frame = m_frameSurfaces[0];
    frame.Release();
    frame.Create(w, h, CDirectDrawSurface::kSystemMemory);
    frame.GetAlphaMap().Free();
    frame.GetAlphaMap().Create(w, h);
    frame.SetHasAlpha(1);
    // An image without an alpha plane leaves the new plane of the frame as it was created.
    if (image.GetAlphaMap().GetPlane())
        frame.GetAlphaMap().BltReplaceValue(0, 0, w, h, image.GetAlphaMap(), 0, 0, m_options.windowAlpha, 127);
    // The window colour is worked into the pixels here, so a change of that option needs another
    // rebuild to show.
    frame.ColorKeyReplaceBlt(0, 0, w, h, image, 0, 0, m_options.windowColour[0], m_options.windowColour[1],
                             m_options.windowColour[2]);
    image.Release();
    return 1;
}

// Leaves the windows hidden until WinFrame ON shows them. Positions and origins are not touched.
void CGameMain::ResetWindowSettings()
{
    for (CMessageWindow& w : m_windows) {
        std::memset(w.frameImage, 0, sizeof w.frameImage);
        w.frameHidden = 1;
        std::memcpy(w.fontColor, m_options.textColour, 3);
        std::memcpy(w.defaultFontColor, m_options.textColour, 3);
        w.fontSize = w.fontSizeCopy = w.defaultFontSize = w.defaultFontSizeCopy = 22;
        w.vertical = 0;
        w.alignment = 0;
    }
}

void CGameMain::SetLayoutArea(int window)
{
    // A number out of range means the current window.
    if (window < 0 || window >= kWindowCount) window = m_currentWindow;
    CMessageLayout* layout = GetMessageLayout();
    if (!layout) return;
    const CMessageWindow& w = m_windows[window];
    const CDirectDrawSurface& frame = m_frameSurfaces[window];
    // A window without a frame of its own lays out over the scene.
    const LONG fw = frame.HasImage() ? frame.GetWidth() : kSceneWidth;
    const LONG fh = frame.HasImage() ? frame.GetHeight() : kSceneHeight;
    // The origin is taken off both sides of the width but only once off the height: a 640 by 160
    // frame with origin 40, 20 gives 560 by 140. An origin too large for the frame gives 0 instead
    // of a negative size.
    layout->SetArea(w.alignment, std::max<LONG>(0, fw - 2 * w.originX), std::max<LONG>(0, fh - w.originY));
}

// ---- sound channels ----

DWORD CGameMain::GetChannelKind(int channel)
{
    if (channel < 0 || channel >= kChannelCount) return kChannelMusic;
    // Channels 4 to 17 are the voices, and their option and voice-name slots are the channel less
    // 4. ApplyVolumes and ReplayVoices subtract that 4 themselves, so moving the range means
    // changing them too. A number out of range counts as music.
    if (channel <= 1) return kChannelMusic;
    if (channel <= 3) return kChannelEffect;
    if (channel <= 17) return kChannelVoice;
    return kChannelEffect;
}

void CGameMain::SetupChannels(int count)
{
    // The count limits the script-bank loop in ApplyVolumes; the loop flag below is set for the
    // music channels whatever the count.
    m_channelCount = std::clamp(count, 0, kChannelCount);
    for (int c = 0; c < kChannelCount; ++c)
        if (GetChannelKind(c) == kChannelMusic) m_channels[c].loop = 1;
}

void CGameMain::ResetChannels()
{
    for (auto& channel : m_scriptBank) channel->Reset();
    for (int c = 0; c < kChannelCount; ++c) {
        // The gallery's and the demo's music goes on under the release.
        if (c == 1 && (m_replayMode == 1 || m_replayMode == 6)) continue;
        m_systemBank[c]->Reset();
    }
}

// Pushes the option levels into both banks. Nothing is watched, so it must be called again after a
// change of options, panic state or voice lowering.
void CGameMain::ApplyVolumes()
{
    const CGameOptions& o = m_options;
    // Linear, unlike StepVolume: level 9 gives 0, level 6 gives -3333 and level 0 gives -10000.
    const LONG master = (o.masterVolume - 9) * 10000 / 9;
    CGameApp* app = GetGameApp();
    const DWORD panic = app && app->IsPanicActive() ? 1 : 0;

    for (int ch = 0; ch < m_channelCount && ch < kChannelCount; ++ch) {
        CSoundChannel& c = *m_scriptBank[ch];
        c.SetMasterMute(static_cast<DWORD>(o.masterMute));
        c.SetMasterVolume(master);
        LONG group = 0;
        DWORD mute = 0;
        switch (GetChannelKind(ch)) {
        case kChannelMusic:
            group = StepVolume(o.musicVolume);
            mute = static_cast<DWORD>(o.musicMute);
            // Moves the music five percent of the way left to -10000: 0 becomes -500 and -2000
            // becomes -2400. At -10000 nothing is left to take off.
            if (m_voiceLowering == 1 && o.lowerMusicForVoice != 0)
                group = std::clamp<LONG>(group + ((-10000 - group) * 5) / 100, -10000, 0);
            break;
        case kChannelVoice:
            // The general voice mute wins over the mute of the slot.
            if (o.voiceMute == 1) {
                mute = 1;
                group = StepVolume(o.voiceVolume);
            } else {
                // The slot level is scaled by the general one in whole numbers: slot 6 with voice
                // level 7 is 42 / 9 = 4, which gives -2000.
                group = StepVolume(o.voiceSlotVolume[ch - 4] * o.voiceVolume / 9);
                mute = static_cast<DWORD>(o.voiceSlotMute[ch - 4]);
            }
            break;
        default:
            group = StepVolume(o.effectVolume);
            mute = static_cast<DWORD>(o.effectMute);
            break;
        }
        // Panic mutes without writing to the options, so the next call after it ends brings the
        // chosen mutes back.
        c.SetMute(panic ? 1 : mute);
        c.SetGroupVolume(group);
    }

    for (int ch = 0; ch < kChannelCount; ++ch) {
        CSoundChannel& c = *m_systemBank[ch];
        // The first four channels of this bank are two for music and two for effects, without the
        // lowering for voices. The rest take the level and mute of their voice slot alone.
        if (ch <= 3) {
            const bool music = ch <= 1;
            c.SetMasterMute(static_cast<DWORD>(o.masterMute));
            c.SetMasterVolume(master);
            c.SetMute(panic ? 1 : static_cast<DWORD>(music ? o.musicMute : o.effectMute));
            c.SetGroupVolume(StepVolume(music ? o.musicVolume : o.effectVolume));
            // Both music channels pass their volume on, so the movie ends up with that of channel
            // 1.
            if (music) m_movie->SetVolume(c.GetVolume());
        } else {
            c.SetMute(static_cast<DWORD>(o.voiceSlotMute[ch - 4]));
            c.SetGroupVolume(StepVolume(o.voiceSlotVolume[ch - 4]));
        }
    }
}

void CGameMain::StopVoiceChannels()
{
    // A looping voice is left playing.
    for (int ch = 0; ch < kChannelCount; ++ch)
        if (GetChannelKind(ch) == kChannelVoice && !m_scriptBank[ch]->IsLooping()) m_scriptBank[ch]->Reset();
}

DWORD CGameMain::PlaySystemSound(int channel, const char* file, DWORD loop, DWORD fadeMs)
{
    if (channel < 0 || channel >= kChannelCount || !file) return 0;
    CSoundChannel& c = *m_systemBank[channel];
    c.LoadStream(file);
    // The volumes are set between load and play, so the sound starts at the level of the options.
    // The 1 returned below says that the arguments were valid, not that the file was loaded.
    ApplyVolumes();
    if (fadeMs != 0) c.FadeIn(fadeMs, 1);
    c.Play(loop);
    return 1;
}

DWORD CGameMain::StopSystemSound(int channel, DWORD fadeMs)
{
    if (channel < 0 || channel >= kChannelCount) return 0;
    CSoundChannel& c = *m_systemBank[channel];
    // With a fade the channel plays on until the fade is over; without one it is reset at once.
    if (fadeMs != 0) c.FadeOutAndStop(fadeMs, 0);
    else c.Reset();
    return 1;
}

DWORD CGameMain::IsSystemSoundPlaying(int channel) const
{
    if (channel < 0 || channel >= kChannelCount) return 0;
    return m_systemBank[channel]->IsPlaying() ? 1 : 0;
}

CSoundChannel* CGameMain::GetSystemSoundChannel(int channel) const { return GetSoundChannel(1, channel); }

// Starts the stored voices of the current history page together, each on the channel that matches
// its slot. Channels without a stored name keep what they are playing.
void CGameMain::ReplayVoices()
{
    const int page = std::clamp(m_ringIndex, 0, kHistoryPages - 1);
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (GetChannelKind(ch) != kChannelVoice) continue;
        const char* name = m_voiceNames[page][ch - 4];
        if (!name[0]) continue;
        char file[kVoiceNameSize];
        // A stored name may fill its array without a terminator, so the read is bounded and a
        // terminated copy is passed on.
        CopyBounded(file, sizeof file, name, strnlen(name, kVoiceNameSize));
        m_scriptBank[ch]->LoadStream(file);
        m_scriptBank[ch]->Start();
    }
}

// ---- accessors ----

CMessageWindow* CGameMain::GetMessageWindow(int i)
{
    // Here and in the next method -1 means the current window; other numbers out of range give
    // null.
    if (i == -1) i = m_currentWindow;
    return i >= 0 && i < kWindowCount ? &m_windows[i] : nullptr;
}

CDirectDrawSurface* CGameMain::GetWindowFrameSurface(int i)
{
    if (i == -1) i = m_currentWindow;
    return i >= 0 && i < kWindowCount ? &m_frameSurfaces[i] : nullptr;
}

DWORD CGameMain::GetVoiceName(int slot, char* out, DWORD size) const
{
    // Emptied before the other checks, so the caller has a valid empty string whenever 0 is
    // returned.
    if (out && size) out[0] = 0;
    if (slot < 0 || slot >= kVoiceNames || !out || !size) return 0;
    const int page = std::clamp(m_ringIndex, 0, kHistoryPages - 1);
    const char* name = m_voiceNames[page][slot];
    if (!name[0]) return 0;
    CopyBounded(out, size, name, strnlen(name, kVoiceNameSize));
    return 1;
}

CTarotEntry* CGameMain::GetTarotEntry(int i) { return i >= 0 && i < kTarotCount ? &m_tarot[i] : nullptr; }

DWORD CGameMain::IsEventCgSeen(const char* name) const
{
    CGameApp* app = GetGameApp();
    const CEventCgList* list = app ? app->GetEventCgList() : nullptr;
    if (!list || !name) return 0;
    const int i = list->Find(name);
    // A negative index means that the name is not in the list. The last test keeps the byte index
    // inside m_cgSeen.
    if (i < 0 || i >= 2000 || static_cast<DWORD>(i / 8) >= kCgSeenBytes) return 0;
    // One bit per picture, lowest bit first: picture 19 is bit 3 of byte 2.
    return (m_cgSeen[i / 8] >> (i % 8)) & 1;
}

void CGameMain::SetSavePagePosition(LONG page, LONG slot)
{
    m_options.saveScreenPage = page;
    m_options.saveScreenSlot = slot;
}

void CGameMain::SetWeatherVisible(DWORD flag) { m_weather->SetVisible(flag); }

DWORD CGameMain::IsYesNoDialogBusy() const
{
    // Seam: the yes/no dialog (CYesNoManager) is not built; no question is
    // ever open.
    return 0;
}

DWORD CGameMain::IsLinked() const
{
    CGameApp* app = GetGameApp();
    // Only the task list is asked, so a screen that is merely registered as a listener does not
    // count as linked.
    return app && app->GetTaskManager().IsInList(static_cast<const CTask*>(this)) ? 1 : 0;
}
