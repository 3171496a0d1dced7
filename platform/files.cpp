// Files and folders under Shift-JIS paths.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/charset.h"
#include "platform/sync.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualFolded(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// The name of the entry of `folder` ("" = the current one) that `name` means:
// the entry of exactly that name, else the first in sorted order that equals
// it without regard to ASCII case. False when there is none.
bool FindEntry(const std::string& folder, const std::string& name, std::string* found)
{
    const std::string full = folder.empty() ? name : folder.back() == '/' ? folder + name : folder + '/' + name;
    struct stat st{};
    if (lstat(full.c_str(), &st) == 0) {
        *found = name;
        return true;
    }
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    bool any = false;
    while (const dirent* e = readdir(dir)) {
        const std::string_view entry(e->d_name);
        if (EqualFolded(entry, name) && (!any || entry < *found)) {
            *found = std::string(entry);
            any = true;
        }
    }
    closedir(dir);
    return any;
}

bool FolderExists(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat st{};
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Win32 tells a missing file (2) from a missing folder on the way (3).
void SetErrorFromErrno(int err, const std::string& path)
{
    DWORD code = platform::ErrorFromErrno(err);
    if (err == ENOENT && !FolderExists(path)) code = ERROR_PATH_NOT_FOUND;
    SetLastError(code);
}

BOOL Fail(int err, const std::string& path)
{
    SetErrorFromErrno(err, path);
    return FALSE;
}

// rename that never replaces; 0 or an errno value. Some file systems lack
// RENAME_NOREPLACE: then a hard link does the same for files.
int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (link(from.c_str(), to.c_str()) == 0) {
        if (unlink(from.c_str()) == 0) return 0;
        const int err = errno;
        unlink(to.c_str());
        return err;
    }
    if (errno != EPERM && errno != EXDEV) return errno;
    // A folder (no hard links to it): check, then rename. Racy, but only
    // on file systems that leave no better way.
    struct stat st{};
    if (lstat(to.c_str(), &st) == 0) return EEXIST;
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool CopyData(int in, int out)
{
    char buf[65536];
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        for (const char* p = buf; n > 0;) {
            const ssize_t w = write(out, p, static_cast<size_t>(n));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return false;
            p += w;
            n -= w;
        }
    }
}

}  // namespace

namespace platform {

std::string MapPath(std::string_view sjisPath)
{
    std::vector<std::string> parts;
    std::string part;
    bool closingSeparator = false;
    for (size_t i = 0; i < sjisPath.size(); ++i) {
        const char c = sjisPath[i];
        closingSeparator = false;
        if (IsSjisLead(static_cast<unsigned char>(c)) && i + 1 < sjisPath.size()) {
            part += c;
            part += sjisPath[++i];  // a trail byte, even 0x5C
        } else if (IsSeparator(c)) {
            if (!part.empty()) parts.push_back(std::move(part));
            part.clear();
            closingSeparator = true;
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(std::move(part));
    const bool absolute = !sjisPath.empty() && IsSeparator(sjisPath.front());

    std::string out = absolute ? "/" : "";
    bool exists = true;  // once a folder is missing, nothing below it can be matched
    for (const std::string& p : parts) {
        std::string name = Cp932ToUtf8(p);
        if (exists && name != "." && name != "..") {
            std::string found;
            exists = FindEntry(out, name, &found);
            if (exists) name = std::move(found);
        }
        if (!out.empty() && out.back() != '/') out += '/';
        out += name;
    }
    if (closingSeparator && !parts.empty()) out += '/';
    return out;
}

}  // namespace platform

DWORD GetCurrentDirectoryA(DWORD bufferSize, char* buffer)
{
    char* cwd = getcwd(nullptr, 0);
    if (!cwd) {
        SetLastError(platform::ErrorFromErrno(errno));
        return 0;
    }
    std::string path = platform::Utf8ToCp932(cwd);
    std::free(cwd);
    for (char& c : path)
        if (c == '/') c = '\\';  // 0x2F is never a trail byte, so this is safe on Shift-JIS
    if (buffer && bufferSize > path.size()) {
        std::memcpy(buffer, path.c_str(), path.size() + 1);
        return static_cast<DWORD>(path.size());
    }
    return static_cast<DWORD>(path.size() + 1);
}

BOOL SetCurrentDirectoryA(const char* path)
{
    if (!path) return Fail(EINVAL, "");
    const std::string p = platform::MapPath(path);
    return chdir(p.c_str()) == 0 ? TRUE : Fail(errno, p);
}

BOOL CreateDirectoryA(const char* path, void* /*security*/)
{
    if (!path) return Fail(EINVAL, "");
    const std::string p = platform::MapPath(path);
    return mkdir(p.c_str(), 0777) == 0 ? TRUE : Fail(errno, p);
}

BOOL DeleteFileA(const char* path)
{
    if (!path) return Fail(EINVAL, "");
    const std::string p = platform::MapPath(path);
    return unlink(p.c_str()) == 0 ? TRUE : Fail(errno, p);
}

BOOL MoveFileA(const char* from, const char* to)
{
    if (!from || !to) return Fail(EINVAL, "");
    const std::string src = platform::MapPath(from);
    const std::string dst = platform::MapPath(to);
    const int err = RenameNoReplace(src, dst);
    if (err == 0) return TRUE;
    struct stat st{};
    return Fail(err, err == ENOENT && lstat(src.c_str(), &st) != 0 ? src : dst);
}

// Copies into a temporary file beside the target and renames it into place,
// so that a failed copy never leaves a half-written target.
BOOL CopyFileA(const char* from, const char* to, BOOL failIfExists)
{
    if (!from || !to) return Fail(EINVAL, "");
    const std::string src = platform::MapPath(from);
    const std::string dst = platform::MapPath(to);
    const int in = open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Fail(errno, src);
    struct stat st{};
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        return Fail(EACCES, src);
    }
    struct stat existing{};
    if (failIfExists && lstat(dst.c_str(), &existing) == 0) {
        close(in);
        SetLastError(ERROR_FILE_EXISTS);
        return FALSE;
    }
    const size_t slash = dst.find_last_of('/');
    std::string temp = slash == std::string::npos ? std::string() : dst.substr(0, slash + 1);
    temp += '.' + dst.substr(slash == std::string::npos ? 0 : slash + 1) + ".copy-XXXXXX";
    const int out = mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        const int err = errno;
        close(in);
        return Fail(err, dst);
    }
    bool ok = CopyData(in, out) && fchmod(out, st.st_mode & 0777) == 0;
    int err = ok ? 0 : errno;
    close(in);
    if (close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok) {
        err = failIfExists ? RenameNoReplace(temp, dst) : (rename(temp.c_str(), dst.c_str()) == 0 ? 0 : errno);
        ok = err == 0;
    }
    if (ok) return TRUE;
    unlink(temp.c_str());
    if (err == EEXIST) {
        SetLastError(ERROR_FILE_EXISTS);
        return FALSE;
    }
    return Fail(err, dst);
}
