#pragma once
// Video conversion on the item side: one conversion of a video file into an AVI
// file under a progress dialog, and the rotation of a video item, whose file is
// replaced by its turned AVI copy only once that copy is complete.
#include <QSize>
#include <QString>

class CDlgProgressStatus;
class CdbDatabase;
class IMoviePlayer;
struct ItemData;

// Where the conversion's two parameter bytes are written before every run.
inline constexpr char kCnvParamKey[] = "Software\\Tavrenco\\Velmora\\VideoConvert";
inline constexpr char kCnvParamValue[] = "CnvParam";
// A preview converts the first 4 seconds (100-ns units).
inline constexpr qint64 kPreviewLength = 40000000;

// Converts source into destination, which must not exist yet, with the
// parameter bytes (first: the turn code; second: the effect). mode 0 converts,
// 1 converts the first seconds as a preview, any other value turns a video
// (the status text is then the caller's). With a dialog, the conversion reports
// into the upper half of its bar; without, it shows its own.
// 1 done; 2 cancelled by the user; 0 failed. In both last cases, and whenever
// the conversion did not reach its end (a conversion that stops moving for
// about ten seconds has not), the destination is gone. refusedSize, when given,
// receives the frame size of a source refused for it (empty otherwise).
int ConvertVideoFile(const QString& source, const QString& destination, int first, int second, int mode,
    const QString& text, CDlgProgressStatus* dialog, QSize* refusedSize = nullptr);

// Turns the video item's file by 90, 180 or 270 degrees into an AVI file beside
// it (its title gets "その2" and so on when that name is taken), keeps the first
// version when the preference asks for it and records the new title and
// extension in the item and its row in the album's database. The player, when
// given, lets go of the file first. 1 done; 2 cancelled; 0 failed or refused
// (after its message): the item then keeps its own file and row.
int RotateVideoFile(CdbDatabase& db, const QString& path, ItemData& item, int angle, IMoviePlayer* player);
