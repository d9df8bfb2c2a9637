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
#include "platform/imaging/annotationdata.h"

#include <QString>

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
