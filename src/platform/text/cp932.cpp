/*
 * Converts between QString and code page 932 through iconv, with UTF-8 as the form in between. The
 * public functions hand their bytes to run() of a converter the calling thread keeps for itself,
 * with a replacement and a function that tells how many input bytes a bad sequence takes. Byte
 * length, cutting and the test for representable text use the same encoder, so they need no
 * character table of their own.
 */
#include "platform/text/cp932.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace {

// One converter per direction and thread; iconv_open is far too slow to repeat
// for every short text.
class Converter
{
public:
    Converter(const char* to, const char* from)
        : m_cd(iconv_open(to, from))
    {
    }
    ~Converter()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    // A copy would close the same iconv descriptor a second time.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts the input; on a sequence it cannot convert it writes `replacement`
    // and skips `skip(in, left)` input bytes.
    template <typename Skip>
    QByteArray run(const QByteArray& input, const QByteArray& replacement, Skip skip, int* replaced = nullptr)
    {
        if (replaced)
            *replaced = 0;
        QByteArray out;
        if (!valid())
            return out;
        // The converter is reused, so state left by an earlier text is cleared first.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        // Usually enough in one go: a half-width katakana grows from 1 byte to 3 in UTF-8.
        out.resize(input.size() * 4 + 16);
        char* in = const_cast<char*>(input.constData());
        size_t inLeft = size_t(input.size());
        char* outPtr = out.data();
        size_t outLeft = size_t(out.size());
        while (inLeft > 0) {
            size_t r = iconv(m_cd, &in, &inLeft, &outPtr, &outLeft);
            if (r != size_t(-1))
                break;
            if (errno == E2BIG) {
                // resize() may move the buffer, so the write position is kept as an offset. iconv
                // has already advanced `in`, and the loop goes on from there.
                const qsizetype used = outPtr - out.data();
                out.resize(out.size() * 2);
                outPtr = out.data() + used;
                outLeft = size_t(out.size() - used);
                continue;
            }
            // EILSEQ or EINVAL: an unconvertible or truncated sequence.
            if (outLeft < size_t(replacement.size())) {
                const qsizetype used = outPtr - out.data();
                out.resize(out.size() * 2 + replacement.size());
                outPtr = out.data() + used;
                outLeft = size_t(out.size() - used);
            }
            if (replaced)
                ++*replaced;
            memcpy(outPtr, replacement.constData(), size_t(replacement.size()));
            outPtr += replacement.size();
            outLeft -= size_t(replacement.size());
            // The skip must be at least 1 or the loop would not end; the minimum keeps inLeft from
            // wrapping below zero.
            const size_t n = std::min(inLeft, skip(reinterpret_cast<const unsigned char*>(in), inLeft));
            in += n;
            inLeft -= n;
        }
        out.resize(outPtr - out.data());
        return out;
    }

private:
    iconv_t m_cd;
};

Converter& encoder()
{
    thread_local Converter c("CP932", "UTF-8");
    return c;
}

Converter& decoder()
{
    thread_local Converter c("UTF-8", "CP932");
    return c;
}

// Takes the length from the first byte, so a whole character yields one replacement: 0xF0 skips 4
// bytes, or what is left if the text ends sooner.
size_t utf8SequenceLength(const unsigned char* p, size_t left)
{
    size_t n = 1;
    if (p[0] >= 0xF0)
        n = 4;
    else if (p[0] >= 0xE0)
        n = 3;
    else if (p[0] >= 0xC0)
        n = 2;
    return std::min(n, left);
}

// A lead byte at the very end has no partner and is skipped alone.
size_t cp932SequenceLength(const unsigned char* p, size_t left)
{
    return (cp932::isLeadByte(p[0]) && left >= 2) ? 2 : 1;
}

} // namespace

namespace cp932 {

QByteArray encode(const QString& text)
{
    if (text.isEmpty())
        return {};
    return encoder().run(text.toUtf8(), QByteArray("?"), utf8SequenceLength);
}

QString decode(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    return QString::fromUtf8(decoder().run(bytes, QByteArray("\xEF\xBF\xBD"), cp932SequenceLength));
}

QString decode(const char* data, qsizetype size)
{
    // The bytes are not copied; they need to stay valid only during this call.
    return decode(QByteArray::fromRawData(data, size));
}

// "A" and an emoji count 1 + 2 = 3, although encode() writes a single '?' for the emoji.
qsizetype byteLength(const QString& text)
{
    if (text.isEmpty())
        return 0;
    // A character without a CP932 form is kept as it is in our own stores; the
    // limits count it as a double-byte character.
    return encoder().run(text.toUtf8(), QByteArray("??"), utf8SequenceLength).size();
}

// With maxBytes 4, "Aあい" adds 1, then 2, and stops before 5, giving "Aあ" with 3 bytes.
QString leftBytes(const QString& text, qsizetype maxBytes)
{
    if (maxBytes <= 0)
        return QString();
    if (byteLength(text) <= maxBytes)
        return text;
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        // One character: a surrogate pair stays together.
        const qsizetype units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const qsizetype size = byteLength(text.mid(i, units));
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        i += units;
    }
    return text.left(i);
}

bool isRepresentable(const QString& text)
{
    if (text.isEmpty())
        return true;
    int replaced = 0;
    encoder().run(text.toUtf8(), QByteArray("?"), utf8SequenceLength, &replaced);
    return replaced == 0;
}

} // namespace cp932
