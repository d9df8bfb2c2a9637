#pragma once
// The progress report of the shake and defocus work: the blur library calls it
// between its steps with the percent done, and stops when it answers non-zero.
class IProgress;

// 0 without a dialog; 1 for a percent outside 0..100; otherwise moves the bar to
// the percent (which lets waiting events through) and answers 1 when the user
// pressed cancel since the last call, else 0.
int BlurProgressCallback(IProgress* progress, int percent);

// The same, in the form the blur library takes (its context is the IProgress).
int BlurProgressTrampoline(void* progress, int percent);
