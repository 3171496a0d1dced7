// Arbitrary bytes as an archive file: open it with the common key and read
// every entry of its directory twice (the second read may come from the
// cache), through buffers of exactly the size the archive claims. The same
// bytes also go through both LZSS decoders, which must agree.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/ArcFile.h"
#include "engine/DataKeys.h"
#include "engine/Lzss.h"
#include "platform/backend.h"

namespace {

std::string g_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    platform::SelectBackend("headless");
    g_path = "/tmp/vkt-fuzz-arcfile-" + std::to_string(getpid()) + ".arc";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen(g_path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    CArcFile arc;
    arc.SetKey(kArchiveKey);
    if (arc.Open(g_path.c_str())) {
        for (const auto& [name, entry] : arc.GetDirectory()) {
            DWORD bytes = 0;
            if (!arc.GetSize(name.c_str(), &bytes)) continue;
            std::vector<BYTE> buffer(bytes);
            arc.Read(name.c_str(), buffer.data());
            arc.Read(name.c_str(), buffer.data());
            arc.Exists(name.c_str());
        }
    }

    // Output sizes from the first two bytes, up to 256 KB.
    const DWORD out = size >= 2 ? (data[0] | (data[1] << 8)) * 4u : 0;
    std::vector<BYTE> fast(out, 0x5A), plain(out, 0x5A);
    const DWORD n1 = LzssDecode(data, static_cast<DWORD>(size), fast.data(), out);
    const DWORD n2 = LzssDecodePlain(data, static_cast<DWORD>(size), plain.data(), out);
    if (n1 != n2 || fast != plain) __builtin_trap();
    return 0;
}
