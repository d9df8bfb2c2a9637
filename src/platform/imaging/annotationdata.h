#pragma once
// One annotation object that the viewer lets the user place on a picture: what
// it is, where it lies and how its text is drawn. The album keeps it as a text
// line (store/records/annotationline.h); the imaging layer draws it.
#include <QString>

enum AnnotationKind : qint32 {
    AnnTextBox = 0, // memo
    AnnHilite = 1, // marker
    AnnRedact = 2, // fill
    AnnPointer = 3, // arrow
    AnnURL = 4,
};

// Arrow head directions (the flags of an arrow); any other value points to the
// bottom right.
enum AnnotationPointerHead : qint32 { AnnHeadTopLeft = 1, AnnHeadTopRight = 2, AnnHeadBottomLeft = 3 };
// Flags of a memo.
enum AnnotationMemoFlags : qint32 { AnnMemoFrame = 0x01, AnnMemoTransparent = 0x10 };

// The font description of a text annotation, field for field as the font is
// made from it.
struct LOGFONT {
    qint32 lfHeight = 0;
    qint32 lfWidth = 0;
    qint32 lfEscapement = 0;
    qint32 lfOrientation = 0;
    qint32 lfWeight = 0;
    quint8 lfItalic = 0;
    quint8 lfUnderline = 0;
    quint8 lfStrikeOut = 0;
    quint8 lfCharSet = 0;
    quint8 lfOutPrecision = 0;
    quint8 lfClipPrecision = 0;
    quint8 lfQuality = 0;
    quint8 lfPitchAndFamily = 0;
    QString lfFaceName; // at most kFaceNameBytes bytes in code page 932

    static constexpr int kFaceNameBytes = 31;

    bool operator==(const LOGFONT&) const = default;
};

struct AnnotationData {
    qint32 Kind = AnnTextBox;
    // The rectangle, in pixels of the full picture.
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Right = 0;
    qint32 Bottom = 0;
    QString Text; // memo or URL text
    quint32 Color = 0; // a COLORREF: text, marker, fill or arrow colour
    quint32 BackColor = 0; // a COLORREF: background of a memo
    qint32 PointSize = 0; // tenths of a point
    LOGFONT Font;
    qint32 Flags = 0;
    qint32 LineWidth = 0; // pen width of an arrow

    bool operator==(const AnnotationData&) const = default;
};
