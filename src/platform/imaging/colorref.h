#pragma once
// Colours are kept as COLORREF values (0x00BBGGRR: red in the low byte) in the
// imaging control's properties, the drawing and annotation settings and the
// profile, and turned into Qt's colours only where they are drawn or edited.
#include <QColor>
#include <QRgb>

inline QColor ColorOfRef(quint32 c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

inline QRgb RgbOfRef(quint32 c)
{
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

inline quint32 RefOfColor(const QColor& c)
{
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}
