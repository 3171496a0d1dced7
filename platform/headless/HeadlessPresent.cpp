// Presentation under the headless back end: window pictures stay in memory
// and are written as PNG files when a test or a "shot" event asks.
#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/ddraw.h"
#include "platform/gdi.h"
#include "platform/headless/Headless.h"
#include "platform/window.h"

namespace platform {
namespace {

// Holds 8888 until SetDisplayPixelFormat changes it, and may then be 0; ResetPresentation puts
// 8888 back.
int g_displayFormat = kFormat8888;

class HeadlessPresenter final : public Presenter {
public:
    int DisplayFormat() override { return g_displayFormat; }
    // Needs no work: the picture stays in memory, and WritePicturePng reads it there when a file
    // is asked for.
    void PictureChanged(HWND) override {}
};

void InstallFrameWriter()
{
    // MainWindow() is looked up on each write, not at installation, so the writer can be installed
    // before the window exists.
    headless::SetFrameWriter([](const std::string& path) { return headless::WritePicturePng(MainWindow(), path); });
}

}  // namespace

std::unique_ptr<Presenter> MakeHeadlessPresenter()
{
    InstallFrameWriter();
    return std::make_unique<HeadlessPresenter>();
}

namespace headless {

void SetDisplayPixelFormat(int code)
{
    // A code outside these four is stored as 0, so DisplayFormat() then reports 0, not the
    // previous format.
    g_displayFormat = (code == kFormat8888 || code == kFormat888 || code == kFormat565 || code == kFormat555) ? code : 0;
}

void SetSurfacePitchAlign(int bytes) { ddraw::SetPitchAlign(bytes); }
void SetRestoreError(HRESULT error) { ddraw::SetRestoreError(error); }
const std::vector<ddraw::BltRecord>& Blts() { return ddraw::BltLog(); }
void ClearBlts() { ddraw::ClearBltLog(); }

void ResetPresentation()
{
    g_displayFormat = kFormat8888;
    ddraw::ResetControls();
    InstallFrameWriter();
}

bool WritePicturePng(HWND window, const std::string& path)
{
    const PixelView v = WindowPicture(window);
    // A window without picture bits fails here, before the file is opened, so no empty file is
    // left behind.
    if (!v.bits) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Built before setjmp so that a jump out of libpng lands where the vector is still alive and
    // gets destroyed normally. It holds one row at three bytes a pixel.
    std::vector<png_byte> row(static_cast<std::size_t>(v.width) * 3);
    bool ok = false;
    // libpng reports an error by jumping back to this test with a nonzero value, which skips the
    // block and goes on to the cleanup.
    if (info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_set_IHDR(png, info, static_cast<png_uint_32>(v.width), static_cast<png_uint_32>(v.height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < v.height; ++y) {
            const BYTE* s = v.bits + static_cast<std::ptrdiff_t>(y) * v.pitch;
            for (int x = 0; x < v.width; ++x, s += 4) {
                // Picture pixels are four bytes in the order blue, green, red, unused, while PNG
                // wants red first: 10 20 30 00 is written as 30 20 10.
                row[static_cast<std::size_t>(x) * 3] = s[2];
                row[static_cast<std::size_t>(x) * 3 + 1] = s[1];
                row[static_cast<std::size_t>(x) * 3 + 2] = s[0];
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        // Set after the last libpng call that can jump, so an error on the way leaves it false.
        ok = true;
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    // fclose comes first so that the file is closed even when encoding failed; it also reports
    // buffered data that could not be written.
    return std::fclose(f) == 0 && ok;
}

}  // namespace headless
}  // namespace platform
