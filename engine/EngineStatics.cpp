// The engine's static objects. They all live in this one file so that they
// are constructed in the order written here, before the program's entry
// function runs, and destroyed in the reverse order after it returns.
#include "engine/DirectDrawManager.h"
#include "engine/EffectTable.h"
#include "engine/LogFile.h"
#include "engine/Mouse.h"
#include "engine/TimeUtil.h"

namespace {

// 1. First: every later object may read the clock it picks.
CTimePeriod g_timePeriod;

// 2. The effect tables, empty until start-up builds them.
CEffectTable g_effectTable;

// 3. The static mouse.
CGlobalMouse g_globalMouse;

// 4. The DirectDraw manager.
CDirectDrawManager g_directDrawManager;

// 5. The DirectDraw manager's list of registered surfaces.
CSurfaceList g_surfaceList;

// 6. The sound manager's list of streaming buffers,
// 7. and the critical section that guards it.

// 8. The engine log, and 9. a second log that nothing writes to.
CLogFile g_engineLog("errorlog.txt");
CLogFile g_sentakuLog("sentaku.txt");

}  // namespace

CEffectTable& GetEffectTable() { return g_effectTable; }
CGlobalMouse* GetGlobalMouse() { return &g_globalMouse; }
CDirectDrawManager* GetDirectDrawManager() { return &g_directDrawManager; }
CSurfaceList* GetSurfaceList() { return &g_surfaceList; }
CLogFile* GetEngineLog() { return &g_engineLog; }
CLogFile* GetSentakuLog() { return &g_sentakuLog; }
