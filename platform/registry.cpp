// Read-only registry served from the registry file.
#include "platform/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "platform/charset.h"
#include "platform/registry_file.h"
#include "platform/sync.h"

namespace {

// A registry file is a few hundred bytes; anything this big is not one.
constexpr off_t kMaxFileSize = 16 << 20;

struct OpenKey {
    std::string path;  // full UTF-8 path
};

struct RegistryState {
    std::mutex mu;
    bool loaded = false;
    std::string path;
    platform::CRegistryFile file;
    std::set<OpenKey*> open;
};

RegistryState& State()
{
    static auto* s = new RegistryState;
    return *s;
}

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    char buf[4096];
    struct passwd pw{};
    struct passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir) return found->pw_dir;
    return {};
}

std::string FindFilePath()
{
    if (const char* named = std::getenv("VKT_REGISTRY"); named && *named) return named;
    // Relative values of XDG_CONFIG_HOME are to be ignored.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return std::string(config) + "/vkt/registry.reg";
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.config/vkt/registry.reg";
}

// The whole file, or false when it cannot be read (a missing file included).
bool ReadFile(const std::string& path, std::string* out)
{
    // Non-blocking open: a FIFO named by mistake must not hang the start.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT) std::fprintf(stderr, "registry file %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    struct stat st{};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFileSize;
    if (!ok) std::fprintf(stderr, "registry file %s: not a registry file\n", path.c_str());
    out->clear();
    char buf[8192];
    while (ok) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::fprintf(stderr, "registry file %s: %s\n", path.c_str(), std::strerror(errno));
            ok = false;
        }
        if (n <= 0) break;
        out->append(buf, static_cast<size_t>(n));
        if (out->size() > static_cast<size_t>(kMaxFileSize)) ok = false;  // grew while read
    }
    close(fd);
    return ok;
}

// Caller holds the state lock.
void EnsureLoaded(RegistryState& s)
{
    if (s.loaded) return;
    s.loaded = true;
    s.path = FindFilePath();
    std::string text;
    s.file = (!s.path.empty() && ReadFile(s.path, &text)) ? platform::CRegistryFile::Parse(text)
                                                          : platform::CRegistryFile();
}

const char* RootName(HKEY key)
{
    if (key == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
    if (key == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
    if (key == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
    return nullptr;
}

// Full path of a root or an open key; false for a handle we did not give out.
bool KeyPath(RegistryState& s, HKEY key, std::string* path)
{
    if (const char* root = RootName(key)) {
        *path = root;
        return true;
    }
    auto* k = reinterpret_cast<OpenKey*>(key);
    if (!s.open.count(k)) return false;
    *path = k->path;
    return true;
}

}  // namespace

namespace platform {

const char* RegistryFilePath()
{
    RegistryState& s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    EnsureLoaded(s);
    return s.path.c_str();
}

void ReloadRegistry()
{
    RegistryState& s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    s.loaded = false;
}

}  // namespace platform

LONG RegOpenKeyExA(HKEY parent, const char* subKey, DWORD /*options*/, REGSAM /*access*/, HKEY* out)
{
    if (!out) return ERROR_INVALID_PARAMETER;
    *out = nullptr;
    RegistryState& s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    EnsureLoaded(s);
    std::string path;
    if (!KeyPath(s, parent, &path)) return ERROR_INVALID_HANDLE;
    const bool hasSub = subKey && *subKey;
    if (hasSub) path += "\\" + platform::Cp932ToUtf8(subKey);
    // A root always exists; anything else must be in the file.
    if ((hasSub || !RootName(parent)) && !s.file.HasKey(path)) return ERROR_FILE_NOT_FOUND;
    auto* k = new OpenKey{std::move(path)};
    s.open.insert(k);
    *out = reinterpret_cast<HKEY>(k);
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* /*reserved*/, DWORD* type, BYTE* data, DWORD* size)
{
    RegistryState& s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    EnsureLoaded(s);
    std::string path;
    if (!KeyPath(s, key, &path)) return ERROR_INVALID_HANDLE;
    if (data && !size) return ERROR_INVALID_PARAMETER;
    const platform::RegistryValue* value =
        s.file.FindValue(path, valueName ? platform::Cp932ToUtf8(valueName) : std::string());
    if (!value) return ERROR_FILE_NOT_FOUND;
    return platform::CopyRegistryValue(*value, type, data, size);
}

LONG RegCloseKey(HKEY key)
{
    if (RootName(key)) return ERROR_SUCCESS;
    RegistryState& s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    auto* k = reinterpret_cast<OpenKey*>(key);
    if (!s.open.erase(k)) return ERROR_INVALID_HANDLE;
    delete k;
    return ERROR_SUCCESS;
}
