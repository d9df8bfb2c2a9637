#pragma once
// The first frame a process decodes pays for much that the next ones find in
// place: the code of the probe, the decoder and the conversion is read in
// page by page, and the decoder and the conversion build their tables. These
// are paid here ahead, on a worker, without decoding anything: no threads of
// the decoder's and no frame, so that the window, on a busy machine, does not
// wait for them.
//
// Maps the code of the frame grab's libraries in one call per segment, and
// opens and closes an H.264 decoder and a conversion of a camera's frame to
// the rows of a picture. The libraries must be loaded; what fails is left.
void WarmVideoDecoder();
