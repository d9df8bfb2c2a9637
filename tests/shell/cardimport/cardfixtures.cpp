/*
 * Makes camera cards in temporary folders and plays the user in the card dialogs. The picture
 * makers draw with TwoColour, encode with JpegBytes and write the bytes to disk; exiv2 then adds
 * the EXIF block where one is wanted, and videos come from an ffmpeg process. MakeCard and
 * AddFolder return paths ending in a slash, so callers append names directly. RunStandard and
 * ChooseDestination act on dialogs that already run modally.
 */
#include "shell/cardimport/cardfixtures.h"

#include "platform/settings/profile.h"
#include "shell/cardimport/dlgautoimport.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeWidget>
#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

namespace cardfx {

// With an odd height the middle row goes to the lower colour: of 53 rows, 26 are upper and 27
// lower.
QImage TwoColour(QSize size, QColor top, QColor bottom)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(bottom);
    for (int y = 0; y < size.height() / 2; ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, top.rgb());
    return image;
}

QByteArray JpegBytes(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "JPEG", quality);
    return bytes;
}

// The picture itself is green over yellow and only the thumbnail red over blue, so a test sees
// which of the two was read. The cut segment's length field counts itself but not the two marker
// bytes: a length of 16 removes 18 bytes.
bool MakeExifJpeg(const QString& path, QSize thumbSize, const char* date)
{
    QByteArray jpeg = JpegBytes(TwoColour(QSize(400, 300), Qt::green, Qt::yellow));
    // Cameras put the EXIF block first: drop the JFIF segment Qt writes there.
    if (jpeg.size() > 6 && uchar(jpeg[2]) == 0xFF && uchar(jpeg[3]) == 0xE0)
        jpeg.remove(2, 2 + (uchar(jpeg[4]) << 8 | uchar(jpeg[5])));
    if (!testsupport::WriteBytes(path, jpeg))
        return false;
    const QByteArray thumb = JpegBytes(TwoColour(thumbSize, Qt::red, Qt::blue), 95);
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Tavrenco";
    if (date)
        exif["Exif.Photo.DateTimeOriginal"] = date;
    Exiv2::ExifThumb(exif).setJpegThumbnail(
        reinterpret_cast<const Exiv2::byte*>(thumb.constData()), thumb.size());
    image->setExifData(exif);
    image->writeMetadata();
    return true;
}

bool MakePlainJpeg(const QString& path)
{
    return testsupport::WriteBytes(path, JpegBytes(TwoColour(QSize(200, 150), Qt::red, Qt::blue)));
}

bool MakeRawFile(const QString& path)
{
    // A TIFF-like header followed by sensor data, as RAW formats begin.
    QByteArray raw("II*\0\x10\0\0\0CR\x02\0", 12);
    // The length 12 above keeps the header's zero bytes; read as a C string it would end after
    // three characters.
    raw.append(QByteArray(4096, '\x5a'));
    return testsupport::WriteBytes(path, raw);
}

bool MakeVideo(const QString& path)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (tool.isEmpty())
        return false;
    QProcess p;
    // A blue 320 x 120 strip laid at y = 120 over the red picture makes rows 120 to 239 blue.
    p.start(tool,
        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-y"), QStringLiteral("-filter_complex"),
            QStringLiteral("color=c=red:s=320x240:r=25:d=1[a];color=c=blue:s=320x120:r=25:d=1[b];"
                           "[a][b]overlay=0:120,format=yuv420p[o]"),
            QStringLiteral("-map"), QStringLiteral("[o]"), path});
    // A tool that did not start, ran over 60 seconds, crashed or returned an error code counts as
    // failure.
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString MakeCard()
{
    const QString root = testsupport::MakeTempDir(QStringLiteral("card")) + u'/';
    QDir().mkpath(root + QStringLiteral("DCIM"));
    return root;
}

QString AddFolder(const QString& cardRoot, const QString& name)
{
    const QString path = cardRoot + QStringLiteral("DCIM/") + name + u'/';
    QDir().mkpath(path);
    return path;
}

RegisteredDestination::RegisteredDestination(const QString& dbPath, const QString& albumFolder)
{
    WriteProfileString(QStringLiteral("Browser"), QStringLiteral("LocalDesktopPath0"), dbPath);
    WriteProfileString(QStringLiteral("Browser"), QStringLiteral("LocalDesktopVolume0"), albumFolder);
}

RegisteredDestination::~RegisteredDestination()
{
    DeleteProfileEntry(QStringLiteral("Browser"), QStringLiteral("LocalDesktopPath0"));
    DeleteProfileEntry(QStringLiteral("Browser"), QStringLiteral("LocalDesktopVolume0"));
}

void ChooseDestination(QWidget* destDialog, const QString& subPath)
{
    auto* tree = destDialog->findChild<QTreeWidget*>();
    QTreeWidgetItem* node = tree ? tree->topLevelItem(0) : nullptr;
    // A part without a matching child makes node null for the rest of the walk; the current item
    // then stays as it was and OK is pressed all the same.
    for (const QString& part : subPath.split(u'/', Qt::SkipEmptyParts)) {
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; node && i < node->childCount(); ++i)
            if (node->child(i)->text(0) == part)
                next = node->child(i);
        node = next;
    }
    if (node)
        tree->setCurrentItem(node);
    for (QPushButton* b : destDialog->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("OK")) {
            b->click();
            return;
        }
}

QPushButton* Button(QWidget* dialog, const char* name)
{
    auto* b = dialog->findChild<QPushButton*>(QLatin1String(name));
    EXPECT_NE(b, nullptr) << name;
    return b;
}

int RunStandard(CDlgAutoImport& dialog, const std::function<void()>& whileOpen)
{
    // The zero timer fires once DoModal runs its event loop, so whileOpen meets the open dialog. A
    // failed ASSERT in whileOpen leaves only that function, and the dialog is still closed.
    QTimer::singleShot(0, &dialog, [&dialog, whileOpen] {
        whileOpen();
        if (dialog.isVisible())
            Button(&dialog, "closeButton")->click();
    });
    return dialog.DoModal();
}

} // namespace cardfx
