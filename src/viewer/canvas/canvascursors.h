#pragma once
// The editor's own mouse cursors, one picture per cursor id: the hand of the
// drag tool (181; 180 over a URL annotation or an annotation to select), the
// magnifier (194), and the cross hairs of the region and drawing tools with a
// mark of their own (copy 185, trimming 191, freehand 277, line 269, ellipse
// 270, rectangle 272, invert 190, red-eye 184, mosaic 266, standby range 278,
// icon range 279, memo 187, marker 186, fill 183, arrow 189, URL 192).
#include <QCursor>

QCursor CanvasCursor(int id);
// The cursor id of a tool mode; overAnnotation: the point lies on an
// annotation, overUrl: on a URL annotation. 0: the ordinary arrow.
int CanvasCursorId(int toolMode, bool overAnnotation, bool overUrl);
