// Presentation under SDL: each window's picture goes to a streaming texture
// of the picture's size, drawn over the whole window. Pictures changed by
// blits are shown at the next event pump, once per pump.
#include <SDL.h>

#include <cstdio>
#include <map>
#include <memory>

#include "platform/gdi.h"
#include "platform/sdl/SdlWindows.h"

namespace platform {
namespace {

// Shows each window's picture through SDL and reports the desktop's pixel format. A change only
// marks the window's entry dirty; PresentPending later draws the marked ones, so several blits
// between two pumps cost one upload. The renderer and texture are made on the first present that
// needs them and kept in the map until WindowGone.
struct Target {
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    bool dirty = false;
    bool failed = false;
};

class SdlPresenter final : public Presenter {
public:
    // Left to SDL at exit: windows and their renderers may be gone already.
    ~SdlPresenter() override = default;

    int DisplayFormat() override
    {
        SDL_DisplayMode m{};
        // Without a running video subsystem or a readable desktop mode, the answer is the same
        // 32-bit format as for unlisted modes.
        if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetDesktopDisplayMode(0, &m) != 0) return kFormat8888;
        switch (m.format) {
        case SDL_PIXELFORMAT_RGB565: return kFormat565;
        case SDL_PIXELFORMAT_RGB555: return kFormat555;
        case SDL_PIXELFORMAT_RGB24:
        case SDL_PIXELFORMAT_BGR24: return kFormat888;
        default: return kFormat8888;
        }
    }

    // The first change to a window creates its entry here, with no renderer yet.
    void PictureChanged(HWND window) override { m_targets[window].dirty = true; }

    void PresentPending() override
    {
        for (auto& [window, target] : m_targets)
            if (target.dirty) Present(window, target);
    }

    void WindowGone(HWND window) override
    {
        auto it = m_targets.find(window);
        if (it == m_targets.end()) return;
        // The texture goes first, because destroying a renderer also frees its textures and would
        // leave this pointer dangling.
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        if (it->second.renderer) SDL_DestroyRenderer(it->second.renderer);
        m_targets.erase(it);
    }

private:
    void Present(HWND window, Target& t)
    {
        // Cleared before the early returns, so a window that cannot be drawn now waits for its
        // next change instead of being retried at each pump.
        t.dirty = false;
        SDL_Window* native = sdl::NativeWindow(window);
        if (!native || t.failed) return;
        if (!t.renderer) {
            t.renderer = SDL_CreateRenderer(native, -1, 0);
            if (!t.renderer) t.renderer = SDL_CreateRenderer(native, -1, SDL_RENDERER_SOFTWARE);
            if (!t.renderer) {
                std::fprintf(stderr, "SDL renderer: %s; the picture is not shown\n", SDL_GetError());
                // Stays set until WindowGone drops the entry, so the message is printed once per
                // window.
                t.failed = true;
                return;
            }
        }
        const PixelView picture = WindowPicture(window);
        if (!picture.bits) return;
        // A picture going from 640x480 to 800x600 gets a new texture; at an unchanged size the old
        // one is reused.
        if (!t.texture || t.width != picture.width || t.height != picture.height) {
            if (t.texture) SDL_DestroyTexture(t.texture);
            t.texture = SDL_CreateTexture(t.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                          picture.width, picture.height);
            t.width = picture.width;
            t.height = picture.height;
            // The null texture makes the next present try again, even at the same size.
            if (!t.texture) return;
        }
        SDL_UpdateTexture(t.texture, nullptr, picture.bits, picture.pitch);
        SDL_RenderClear(t.renderer);
        SDL_RenderCopy(t.renderer, t.texture, nullptr, nullptr);
        SDL_RenderPresent(t.renderer);
    }

    std::map<HWND, Target> m_targets;
};

}  // namespace

std::unique_ptr<Presenter> MakeSdlPresenter() { return std::make_unique<SdlPresenter>(); }

}  // namespace platform
