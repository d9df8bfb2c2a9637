#pragma once
// A measure of the start-up for the benchmarks: with the environment variable
// ORRINDA_PAINT_PROBE set, the program writes lines to its standard output, each
// with the monotonic clock in nanoseconds and the resident memory in KiB:
// "main" as main() starts, "painted" at the first paint of the thumbnail view
// that shows every visible cell's picture, followed by what that paint showed:
// the number of cells in sight, the size of the view's visible area and the
// cells' pitch (each
// as width and height), for a reference to show the same. With the value
// "scroll" the view
// then pages down to the end of the folder, painting each page, and writes
// "scrolled" followed by the number of pages. With "freeze" it then watches a timer of a few milliseconds for
// three seconds and writes "settled" followed by the longest delay of its
// events beyond the interval, in nanoseconds. With "video" it makes the
// thumbnail of the video file named by ORRINDA_PROBE_VIDEO, as many
// milliseconds after the paint as ORRINDA_PROBE_VIDEO_AFTER_MS says (at the
// next turn of the event loop without it), then again until warm, and writes
// "video" followed by the first one's and the warm one's milliseconds and
// whether the video libraries were loaded as the first began. Without the
// variable nothing is installed.
class QWidget;

// Writes "main" when the probe is asked for; true then.
bool StartThumbPaintProbe();
// Watches the thumbnail view of the main window's tree of widgets.
void InstallThumbPaintProbe(QWidget* mainWindow);
