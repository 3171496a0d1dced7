// Arbitrary bytes as a registry file: read them, then look up the game's key
// and values, and a key and value named by the first two lines of the input,
// and copy each value found out through buffers of several sizes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry.h"
#include "platform/registry_file.h"

namespace {

void CopyOut(const platform::RegistryValue* v)
{
    if (!v) return;
    BYTE buf[260];
    for (DWORD room : {0u, 1u, 4u, 7u, 259u, 260u}) {
        DWORD size = room;
        DWORD type = 0;
        platform::CopyRegistryValue(*v, &type, room ? buf : nullptr, &size);
        platform::CopyRegistryValue(*v, nullptr, room ? buf : nullptr, &size);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const platform::CRegistryFile file = platform::CRegistryFile::Parse(text);

    static const char* const kNames[] = {"INSTALL_PATH", "PICT_ARC", "SCRIPT_ARC", "SOUND_ARC", "DATA_ARC",
                                         "LIB_ARC",      "MEDIA_TYPE", "INSTALL_TYPE", ""};
    for (const char* key : {"HKEY_CURRENT_USER\\Software\\NORVA\\ZoraviMH1", "HKEY_CURRENT_USER\\Software\\NORVA\\ZoraviMHM"}) {
        file.HasKey(key);
        for (const char* name : kNames) CopyOut(file.FindValue(key, name));
    }

    const size_t first = text.find('\n');
    const std::string_view key = text.substr(0, first);
    const std::string_view rest = first == std::string_view::npos ? std::string_view() : text.substr(first + 1);
    const std::string_view name = rest.substr(0, rest.find('\n'));
    file.HasKey(key);
    CopyOut(file.FindValue(key, name));
    return 0;
}
