#pragma once
// Code page 932 (Japanese Windows "Shift_JIS") conversion. Texts live in QString
// inside the program; CP932 bytes appear only where a file format, a shared block
// or a byte limit is defined in that code page.
#include <QByteArray>
#include <QString>

namespace cp932 {

// Lead byte of a double-byte character: 0x81-0x9F or 0xE0-0xFC. The byte after a
// lead byte is never a character of its own.
inline bool isLeadByte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Characters that CP932 cannot hold become '?'.
QByteArray encode(const QString& text);
// Bytes that are not CP932 become U+FFFD.
QString decode(const QByteArray& bytes);
QString decode(const char* data, qsizetype size);
// Length of the text once encoded, the unit of the program's length limits.
qsizetype byteLength(const QString& text);
// The longest start of the text whose encoded length is at most maxBytes, cut
// only between whole characters (a double-byte character is never halved).
QString leftBytes(const QString& text, qsizetype maxBytes);
// True when every character of the text has a CP932 form.
bool isRepresentable(const QString& text);

} // namespace cp932
