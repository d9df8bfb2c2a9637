#pragma once
// Draws one of an item's annotations (memo, marker, fill, arrow, URL) into the
// picture an imaging control holds: the thumbnails draw them before the
// reduction, the viewer, the preview and the output burn them in.
//
// Only the annotation record is taken from the album's layer (a plain struct);
// the parsing of its stored line stays there.
#include "platform/imaging/annotationdata.h"

class CLead;

// Draws the annotation with its rectangle (pixels of the full picture) scaled by
// `scale`. 0 when the scaled rectangle is empty (or the control holds no
// picture) and nothing was drawn; 1 otherwise, also for a kind that draws nothing.
int DrawAnnotations(CLead* control, const AnnotationData& annotation, float scale);
