#pragma once
// The shake and defocus analysis of the correction engine: the picture held by
// an imaging control, handed to the blur library as its 24-bit pixels.
class CLead;
class IProgress;

// 0 with the three measures (shake length and direction, defocus radius, in
// pixels and degrees) written; -1 when the picture is neither 24-bit nor grey,
// a side is below 20 pixels, or its file ended before its last row (no library
// call); otherwise the library's failure code
// (-16002 when the progress dialog's cancel stopped it). With messages asked
// for, every failure but -16002 is told in a box with the application title.
// The picture is not changed.
int AnalyzeBlur(CLead& image, IProgress* progress, double* shakeLength, double* shakeAngle,
    double* defocusRadius, bool showMessages);

// Whether the picture is 8-bit grey, which the shake and defocus work takes as
// well as 24-bit colour.
bool BlurPictureIsGrey(const CLead& image);

// The pixels of a packed 24-bit bitmap: the header size from its first field,
// width and height from the header, the rows after it. False when the bitmap is
// shorter than its header says or not a bottom-up 24-bit one.
bool PackedDibPixels(const char* dib, long long size, const unsigned char** pixels, int* width, int* height);
