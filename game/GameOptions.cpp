/*
 * Saves and restores the system data as one flat binary image: two record counts, the number
 * records, the text records, the settings block, then the seen bits. Writing streams these parts
 * to a temporary file and renames it over the target. Reading sizes the file from its counts,
 * loads that many bytes and hands them to the parser, which copies the parts out in the same
 * order. The record layouts are the file format, so a change to a struct or to the order must be
 * made on both sides.
 */
#include "game/GameOptions.h"

#include <bit>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "game/ErrorLog.h"
#include "game/GameApp.h"
#include "game/Variables.h"
#include "platform/files.h"

// Counts and structs are copied byte for byte with no swapping, so a big-endian host would misread
// the files.
static_assert(std::endian::native == std::endian::little, "the records are stored as the host lays them out");

namespace {

constexpr char kSystemFolder[] = "sys\\";
constexpr std::size_t kCountsSize = 8;
constexpr std::size_t kTailSize = sizeof(CGameOptions) + kCgSeenBytes;

// Works in 64 bits because the counts may come straight from a file, and a 32-bit product could
// wrap to a small size that passes the check. With both counts 0 the result is 8 + 312 + 251 = 571
// bytes.
std::uint64_t ExpectedSize(DWORD numbers, DWORD texts)
{
    return kCountsSize + std::uint64_t{numbers} * sizeof(CNumberVariable) +
           std::uint64_t{texts} * sizeof(CTextVariable) + kTailSize;
}

// install path + "sys\" + name, as a host path; empty when it does not fit.
std::string SystemFilePath(const char* name)
{
    CGameApp* app = GetGameApp();
    if (!app || !name) return {};
    const std::string inFolder = std::string(kSystemFolder) + name;
    char path[MAX_PATH];
    if (!app->MakeInstallFilePath(inFolder.c_str(), sizeof path, path)) return {};
    return platform::MapPath(path);
}

bool WriteAll(std::FILE* f, const void* data, std::size_t size)
{
    return size == 0 || std::fwrite(data, 1, size, f) == size;
}

void ReportDamaged(const char* name)
{
    CGameApp* app = GetGameApp();
    if (app && app->GetErrorLog()) app->GetErrorLog()->Report("[×]システムデータが壊れています", name, 1);
}

}  // namespace

// Fields not assigned below stay 0 from the memset, among them skipOn, autoOn and the mute flags.
// A null block is ignored and still gives 1.
DWORD SetDefaultOptions(CGameOptions* block)
{
    if (!block) return 1;
    std::memset(block, 0, sizeof *block);
    block->plainReadColour = 1;
    block->windowColour[0] = block->windowColour[1] = block->windowColour[2] = 119;
    block->windowAlpha = 153;
    block->textColour[0] = block->textColour[1] = block->textColour[2] = 255;
    if (GetEdition() == 1) {
        block->readColour[0] = 0;
        block->readColour[1] = 255;
        block->readColour[2] = 0;
    } else {
        block->readColour[0] = block->readColour[1] = block->readColour[2] = 88;
    }
    block->windowed = 1;
    block->readTracking = 1;
    block->outlinedText = 1;
    block->revealRate = 5;
    block->autoDelayVoiced = 5;
    block->masterVolume = 9;
    block->musicVolume = 4;
    block->voiceVolume = 9;
    block->effectVolume = 5;
    block->wheelEnabled = 1;
    block->confirmations = 1;
    block->movieMode = 1;
    block->effectsSwitch = 1;
    block->skipStopsAtChoice = 1;
    for (std::int32_t& v : block->voiceSlotVolume) v = 5;
    block->autoDelay = 5;
    block->stopVoiceOnAdvance = 1;
    block->holdToSkip = 1;
    block->unused77 = 85;
    return 1;
}

DWORD WriteOptionFile(const char* name, const CVariableTable& table, const CGameOptions& block, const BYTE* cgSeen)
{
    CGameApp* app = GetGameApp();
    if (!app) return 0;
    app->CreateInstallFolder(kSystemFolder);
    const std::string target = SystemFilePath(name);
    if (target.empty()) return 0;

    // A crash or a full disk must never leave a broken file: the new one is
    // written beside it and takes its place only when complete.
    const std::string temporary = target + ".new";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return 0;
    const DWORD counts[2] = {table.GetNumberCount(), table.GetTextCount()};
    bool ok = WriteAll(f, counts, sizeof counts);
    // The loop condition tests ok, so writing stops at the first record that fails.
    for (DWORD i = 0; ok && i < counts[0]; ++i) ok = WriteAll(f, table.GetNumberRecord(i), sizeof(CNumberVariable));
    for (DWORD i = 0; ok && i < counts[1]; ++i) ok = WriteAll(f, table.GetTextRecord(i), sizeof(CTextVariable));
    ok = ok && WriteAll(f, &block, sizeof block);
    // Without seen bits a zeroed array is written, which keeps the file at the length ExpectedSize
    // computes.
    BYTE bits[kCgSeenBytes] = {};
    if (cgSeen) std::memcpy(bits, cgSeen, sizeof bits);
    ok = ok && WriteAll(f, bits, sizeof bits);
    // fflush hands the stdio buffer to the system and fsync pushes it to the disk. Both come
    // before the rename, so the new name does not point at data still unwritten.
    ok = ok && std::fflush(f) == 0 && fsync(fileno(f)) == 0;
    // fclose stands on the left so that it runs even after an earlier failure; its own error also
    // counts.
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::remove(temporary.c_str());
        return 0;
    }
    return 1;
}

DWORD ParseOptionData(const BYTE* data, std::size_t size, CVariableTable* table, CGameOptions* block, BYTE* cgSeen)
{
    if (!data || size < kCountsSize) return 0;
    DWORD numbers = 0, texts = 0;
    std::memcpy(&numbers, data, 4);
    std::memcpy(&texts, data + 4, 4);
    // This check covers the whole walk below, which advances p without further bounds tests. Extra
    // bytes at the end are accepted and ignored.
    if (ExpectedSize(numbers, texts) > size) return 0;

    const BYTE* p = data + kCountsSize;
    for (DWORD i = 0; i < numbers; ++i, p += sizeof(CNumberVariable)) {
        CNumberVariable r;
        std::memcpy(&r, p, sizeof r);
        // Records of other variables are skipped, but p still moves past them in the loop header.
        if (table && IsGlobalVariableName(r.name)) {
            // The extra byte ends a name that fills all kVariableNameSize characters.
            char name[kVariableNameSize + 1] = {};
            std::memcpy(name, r.name, kVariableNameSize);
            table->SetNumber(name, r.value, 1);
        }
    }
    for (DWORD i = 0; i < texts; ++i, p += sizeof(CTextVariable)) {
        CTextVariable r;
        std::memcpy(&r, p, sizeof r);
        if (table && IsGlobalVariableName(r.name)) {
            char name[kVariableNameSize + 1] = {};
            std::memcpy(name, r.name, kVariableNameSize);
            // Forces an end on text that fills its whole field, at the cost of its last byte.
            r.text[sizeof r.text - 1] = 0;
            table->SetText(name, r.text, 1);
        }
    }
    if (block) std::memcpy(block, p, sizeof *block);
    // Moves on even when block is null, so the bits are still found.
    p += sizeof(CGameOptions);
    if (cgSeen) std::memcpy(cgSeen, p, kCgSeenBytes);
    return 1;
}

DWORD ReadOptionFile(const char* name, CVariableTable* table, CGameOptions* block, BYTE* cgSeen)
{
    if (cgSeen) std::memset(cgSeen, 0, kCgSeenBytes);
    const std::string path = SystemFilePath(name);
    if (path.empty()) return 0;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;

    // The counts are checked against the file's size before any record is
    // read, and nothing is read beyond what they promise.
    struct stat st {};
    BYTE counts[kCountsSize];
    std::vector<BYTE> data;
    bool ok = fstat(fileno(f), &st) == 0 && std::fread(counts, 1, sizeof counts, f) == sizeof counts;
    if (ok) {
        DWORD numbers = 0, texts = 0;
        std::memcpy(&numbers, counts, 4);
        std::memcpy(&texts, counts + 4, 4);
        const std::uint64_t expected = ExpectedSize(numbers, texts);
        // Comparing with the real size first keeps damaged counts from causing a huge allocation
        // in the resize.
        ok = expected <= static_cast<std::uint64_t>(st.st_size);
        if (ok) {
            data.resize(expected);
            std::memcpy(data.data(), counts, sizeof counts);
            // The stream already stands after the counts, so only the remainder is read.
            ok = std::fread(data.data() + sizeof counts, 1, data.size() - sizeof counts, f) ==
                 data.size() - sizeof counts;
        }
    }
    std::fclose(f);
    // A file that cannot be opened has returned 0 above without a report; only one that opened but
    // failed to read or parse is logged.
    if (!ok || !ParseOptionData(data.data(), data.size(), table, block, cgSeen)) {
        ReportDamaged(name);
        return 0;
    }
    return 1;
}
