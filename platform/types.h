// Basic value types of the operating-system layer, with the widths and
// numeric values the engine code was written against.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = std::int32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using HRESULT = std::int32_t;
using DWORD_PTR = std::uintptr_t;
using MMRESULT = std::uint32_t;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

#define MAX_PATH 260

// Opaque handles. Each is a distinct pointer type so they cannot be mixed up.
struct HWND__;
struct HINSTANCE__;
struct HICON__;
struct HCURSOR__;
struct HMENU__;
struct HBRUSH__;
struct HANDLE__;
using HWND = HWND__*;
using HINSTANCE = HINSTANCE__*;
using HICON = HICON__*;
using HCURSOR = HCURSOR__*;
using HMENU = HMENU__*;
using HBRUSH = HBRUSH__*;
using HANDLE = HANDLE__*;

struct POINT {
    LONG x;
    LONG y;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct SIZE {
    LONG cx;
    LONG cy;
};

inline WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
inline WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
// Signed coordinates packed in an LPARAM (as GET_X_LPARAM / GET_Y_LPARAM do).
inline int GET_X_LPARAM(LPARAM v) { return static_cast<short>(v & 0xFFFF); }
inline int GET_Y_LPARAM(LPARAM v) { return static_cast<short>((v >> 16) & 0xFFFF); }
inline LPARAM MAKELPARAM(int lo, int hi)
{
    return static_cast<LPARAM>(static_cast<std::uint32_t>((static_cast<std::uint32_t>(lo) & 0xFFFF) |
                                                          ((static_cast<std::uint32_t>(hi) & 0xFFFF) << 16)));
}
