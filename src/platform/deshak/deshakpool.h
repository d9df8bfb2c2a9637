#pragma once
// The worker threads of the blur library: made once, at the first piece of work
// that wants them, and kept. A picture's analysis hands them hundreds of small
// steps (bands of rows, rows of tiles); a thread started and joined for each
// step cost more than the step itself.
#include <functional>

namespace deshak {

// Runs step(0) ... step(count - 1) on up to `threads` threads, the caller's
// among them, and returns when every step is done. Steps run in no set order, so
// each writes only its own part. When another caller has the workers (two
// pictures analysed at once) the steps run here, one after another. An exception
// of a step is thrown here once the others are done.
void ParallelFor(int count, int threads, const std::function<void(int)>& step);

} // namespace deshak
