#pragma once
// Camera cards for the tests of the card import: a temporary folder as the card's
// root with DCIM folders, pictures with EXIF blocks written by exiv2, plain
// JPEGs, RAW-like files and short videos made by the ffmpeg tool; and a main
// frame whose settings, video layer and album tree the tests control.
#include "store/services/mainframe.h"
#include "support/platformfakes.h"
#include "support/storefakes.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class CDlgAutoImport;
class QPushButton;
class QWidget;

class QWidget;

namespace cardfx {

// Upper half one colour, lower half the other.
QImage TwoColour(QSize size, QColor top, QColor bottom);
QByteArray JpegBytes(const QImage& image, int quality = 90);

// A 400 x 300 camera picture whose EXIF block holds a JPEG thumbnail of that size
// (red over blue) and, when given, a shooting date "YYYY:MM:DD HH:MM:SS".
bool MakeExifJpeg(const QString& path, QSize thumbSize, const char* date);
// A JPEG without EXIF block.
bool MakePlainJpeg(const QString& path);
// A file a camera writes beside its JPEGs, in its own format.
bool MakeRawFile(const QString& path);
// A one-second 320 x 240 video, red over blue; false when ffmpeg is missing.
bool MakeVideo(const QString& path);

// A fresh card root (ending in "/") with an empty "DCIM" folder.
QString MakeCard();
// Makes DCIM/<name> on the card and returns its path (ending in "/").
QString AddFolder(const QString& cardRoot, const QString& name);

// The fake main frame, installed while it lives; settings start as a copy of
// the frame in use.
using TestFrame = testsupport::Installed<IMainFrame, testsupport::FakeMainFrame>;

// Registers a local album for the destination dialog ("LocalDesktopPath0" and
// "LocalDesktopVolume0" in section "Browser"); the destructor removes it again.
class RegisteredDestination
{
public:
    RegisteredDestination(const QString& dbPath, const QString& albumFolder);
    ~RegisteredDestination();
};

// Chooses the node of that path below the first album in the destination dialog
// and presses OK. Empty: the album itself.
void ChooseDestination(QWidget* destDialog, const QString& subPath);

// The dialog's button of that object name.
QPushButton* Button(QWidget* dialog, const char* name);

// Runs the card dialog modally; once it shows, whileOpen runs and "閉じる" is
// pressed. The dialog's result.
int RunStandard(CDlgAutoImport& dialog, const std::function<void()>& whileOpen);

} // namespace cardfx
