#pragma once
// One annotation object that the viewer lets the user place on a picture, and
// the text line in which the album keeps it (one AnnMST row per annotation).
//
// The line: 18 fields, each of the first 17 ended by a comma, the 18th (the
// annotation's text) running to the end of the line with any commas, quotes and
// line breaks it holds:
//   kind, top, left, bottom, right, face name, point size, weight, italic,
//   underline, strike-out, character set, pitch and family, colour, background
//   colour, flags, line width, text
// Numbers are decimal; the one-byte font fields are written 0 to 255. A face
// name holding a comma or a double quote is written between double quotes, with
// each of its own quotes doubled, so that a reader that scans for commas outside
// quotes finds the field's end; names without either are written as they are.
#include <QString>

enum AnnotationKind : qint32 {
    AnnTextBox = 0, // memo
    AnnHilite = 1,  // marker
    AnnRedact = 2,  // fill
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
    QString Text;          // memo or URL text
    quint32 Color = 0;     // a COLORREF: text, marker, fill or arrow colour
    quint32 BackColor = 0; // a COLORREF: background of a memo
    qint32 PointSize = 0;  // tenths of a point
    LOGFONT Font;
    qint32 Flags = 0;
    qint32 LineWidth = 0; // pen width of an arrow

    bool operator==(const AnnotationData&) const = default;
};

// The line of one annotation. The font's height, width, escapement, orientation
// and the three precision and quality bytes are not part of it: the height
// follows from the point size when the font is made. Always true.
bool FormatAnnotationText(const AnnotationData& annotation, QString& line);

// Reads a line into the annotation. false when the line has fewer than 18
// fields: the font is then cleared and the other fields keep what they held.
// On success the font's height, width, escapement and orientation are 0, its
// output precision 3, clip precision 2 and quality 1, and a face name longer
// than the font can hold is cut after whole characters.
bool ParseAnnotationText(const QString& line, AnnotationData& annotation);
