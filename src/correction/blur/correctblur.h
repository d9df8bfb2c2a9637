#pragma once
// The shake and defocus correction of the correction engine: the blur of the
// given measures taken out of the source's picture into the target's.
class CLead;
class IProgress;

// 0 with the corrected picture in the target: a new picture of the source's
// size (whatever the target held before), every colour channel restored; an
// 8-bit grey source gives an 8-bit grey picture. -1 when the source is neither
// 24-bit nor grey or a side is below 20 pixels (no library call); otherwise the library's failure
// code (-16002 when the progress dialog's cancel stopped it), the target then
// unchanged. With messages asked for, every failure but -16002 is told in a box
// with the application title. The source is never changed. At strength 3 (the
// automatic correction's) the blur is taken out as far as the picture's own
// noise allows; above it further, below it in part (strength x 0.1 is the
// blend of the restored picture over the source, fullest from 0.3 on).
int CorrectBlur(CLead& source, CLead& target, IProgress* progress, double shakeLength, double shakeAngle,
    double defocusRadius, double strength, bool showMessages);
