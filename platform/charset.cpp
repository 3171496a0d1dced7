// CP932 <-> UTF-8 through iconv. Windows' code page 932 is asked for by name:
// plain SHIFT_JIS lacks the NEC and IBM extensions and maps 0x5C to the yen sign.
#include "platform/charset.h"

#include <iconv.h>

#include <cerrno>

namespace {

// One descriptor per thread and direction: an iconv descriptor has state and
// must not be shared between threads.
class CConverter {
public:
    CConverter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~CConverter()
    {
        if (Valid()) iconv_close(m_cd);
    }
    CConverter(const CConverter&) = delete;
    CConverter& operator=(const CConverter&) = delete;

    bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts all of `in`; `skip` tells how many input bytes a failure at a
    // position covers, `bad` what to write for them.
    template <typename Skip>
    std::string Convert(std::string_view in, const char* bad, Skip skip)
    {
        std::string out;
        out.reserve(in.size() + in.size() / 2);
        char* src = const_cast<char*>(in.data());
        size_t left = in.size();
        char buf[4096];
        if (Valid()) iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        while (left > 0) {
            if (!Valid()) {
                // No converter: ASCII still passes, the rest is unreadable.
                const auto c = static_cast<unsigned char>(*src);
                const size_t n = c < 0x80 ? 1 : skip(src, left);
                if (c < 0x80) out += *src; else out += bad;
                src += n;
                left -= n;
                continue;
            }
            char* dst = buf;
            size_t room = sizeof buf;
            const size_t r = iconv(m_cd, &src, &left, &dst, &room);
            out.append(buf, static_cast<size_t>(dst - buf));
            if (r != static_cast<size_t>(-1)) break;
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL (cut short at the end).
            const size_t n = skip(src, left);
            out += bad;
            src += n;
            left -= n;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t m_cd;
};

bool IsAscii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// One byte at a time: a lead byte with a bad trail byte gives one U+FFFD and
// the trail byte is read again on its own (it may be plain ASCII).
size_t SkipSjis(const char*, size_t) { return 1; }

// The longest start of a UTF-8 sequence, so that one broken or unencodable
// character gives one '?'.
size_t SkipUtf8(const char* p, size_t left)
{
    const auto lead = static_cast<unsigned char>(p[0]);
    const size_t want = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xC2 && lead <= 0xDF ? 2 : 1;
    size_t n = 1;
    while (n < want && n < left && (static_cast<unsigned char>(p[n]) & 0xC0) == 0x80) ++n;
    return n;
}

}  // namespace

namespace platform {

std::string Cp932ToUtf8(std::string_view sjis)
{
    if (IsAscii(sjis)) return std::string(sjis);
    thread_local CConverter decoder("UTF-8", "CP932");
    return decoder.Convert(sjis, "\xEF\xBF\xBD", SkipSjis);
}

std::string Utf8ToCp932(std::string_view utf8)
{
    if (IsAscii(utf8)) return std::string(utf8);
    thread_local CConverter encoder("CP932", "UTF-8");
    return encoder.Convert(utf8, "?", SkipUtf8);
}

}  // namespace platform
