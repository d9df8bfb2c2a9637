// The item file pipeline: bringing files into albums and keeping albums in step
// with the disk. Its parts live in the files beside this one.
namespace orrinda::pipeline {
// Anchors the library while it has no other translation unit.
[[maybe_unused]] constexpr int kPipelineLayer = 2;
} // namespace orrinda::pipeline
