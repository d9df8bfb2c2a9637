#pragma once
// An album of real files imported by the pipeline (a JPEG with EXIF, a PNG, a
// 3-page TIFF that becomes a stack, an encrypted JPEG, a video, a document), and
// a viewer window shown offscreen over it.
#include "browser/context/browsercontext.h"
#include "browser/context/itembrowser.h"
#include "pipeline/crypto/encryptfile.h"
#include "pipeline/import/importfile.h"
#include "store/desktop/desktopmanager.h"
#include "support/currentalbumtest.h"
#include "support/exif_fixture.h"
#include "support/imaging_fixtures.h"
#include "viewer/window/viewerwnd.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <tiffio.h>

namespace viewertest {

inline bool MakeVideo(const QString& path, const char* colour, double seconds)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (tool.isEmpty())
        return false;
    QProcess p;
    p.start(tool,
        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("color=c=%1:s=160x120:r=25:d=%2").arg(QLatin1String(colour)).arg(seconds),
            QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A TIFF of `pages` pages, each w x h in one colour, written by libtiff.
inline bool MakeTiff(const QString& path, int pages, int w, int h)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    std::vector<unsigned char> row(size_t(w) * 3);
    for (int page = 0; page < pages; ++page) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, page, pages);
        for (int x = 0; x < w; ++x) {
            row[size_t(x) * 3] = static_cast<unsigned char>(60 * page);
            row[size_t(x) * 3 + 1] = 100;
            row[size_t(x) * 3 + 2] = 200;
        }
        for (int y = 0; y < h; ++y)
            TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return true;
}

class ViewerAlbumTest : public CurrentAlbumTest
{
protected:
    void SetUp() override
    {
        CurrentAlbumTest::SetUp();
        if (HasFatalFailure())
            return;
        m_sources = testsupport::MakeTempDir(QStringLiteral("src"));
        // Pictures keep the format they come in.
        MainFrame().Settings().KankyoImageAutoCmp.fill(0);
    }
    void TearDown() override
    {
        m_viewer.reset();
        g_ItemArray.RemoveAll();
        CurrentAlbumTest::TearDown();
    }

    // Imports a file into the album's root folder; the new item's record.
    ItemData import(const QString& fileName, const std::function<bool(const QString&)>& make)
    {
        QString source = m_sources + u'/' + fileName;
        EXPECT_TRUE(make(source)) << qPrintable(fileName);
        QString folderPath = m_albumDir + u'/';
        FolderData folder = m_root;
        ItemData item;
        ThumbData thumb;
        bool created = false;
        const int result = ImportFile(&db(), nullptr, &item, &thumb, source, folderPath, nullptr, nullptr,
            false, nullptr, &folder, &created, &m_root, true, false);
        EXPECT_EQ(result, IMPORT_DONE) << qPrintable(fileName) << " " << qPrintable(m_messages.lastText());
        return item;
    }
    // A row and its file, for kinds the viewer does not show itself.
    ItemData addFileItem(const QString& title, const QString& ext, int type, const QByteArray& bytes)
    {
        EXPECT_TRUE(testsupport::WriteBytes(m_albumDir + u'/' + title + u'.' + ext, bytes));
        ItemData item;
        item.Title = title;
        item.Ext = ext;
        item.ItemType = type;
        item.FolderNo = m_root.FolderNo;
        item.ItemDateTime = COleDateTime(2020, 5, 6, 7, 8, 9);
        EXPECT_TRUE(db().AddItem(item));
        return item;
    }
    ItemData importJpeg(const QString& name, int w = 320, int h = 240)
    {
        // With an EXIF thumbnail, which gives the item its EXIF side file.
        exiftest::ExifFields fields;
        fields.thumbnail = QImage(160, 120, QImage::Format_RGB32);
        fields.thumbnail.fill(Qt::darkCyan);
        return import(name, [&](const QString& p) { return exiftest::MakeJpeg(p, w, h, fields); });
    }
    ItemData importPng(const QString& name, int w, int h, QRgb colour)
    {
        return import(name, [&](const QString& p) {
            QImage img(w, h, QImage::Format_RGB32);
            img.fill(colour);
            return img.save(p, "PNG");
        });
    }
    // A JPEG imported, then encrypted in place with the password, as the
    // browser's encryption leaves it.
    ItemData importEncrypted(const QString& name, const QString& password)
    {
        ItemData item = importJpeg(name);
        const QString path = m_albumDir + u'/' + item.Title + u'.' + item.Ext;
        const QString enc = path + QStringLiteral(".enc");
        EXPECT_EQ(EncryptImageFile(path, enc, password, false, false), 0);
        EXPECT_TRUE(QFile::remove(path));
        EXPECT_TRUE(QFile::rename(enc, path));
        item.ExtFlag |= 0x1;
        item.ItemType = IT_ENCRYPTED_PICTURE;
        EXPECT_TRUE(db().UpdateItem(CdbDatabase::UPD_TYPE | CdbDatabase::UPD_EXTFLAG, item));
        return item;
    }
    ItemData record(qint32 itemNo)
    {
        ItemData item;
        item.ItemNo = itemNo;
        EXPECT_TRUE(db().GetItem(item));
        return item;
    }
    CViewerWnd& viewer(int mode)
    {
        if (!m_viewer) {
            m_viewer = std::make_unique<CViewerWnd>(m_browser);
            m_viewer->resize(1000, 700);
            m_viewer->show();
        }
        m_viewer->SetViewerMode(mode);
        m_viewer->LoadSettings();
        return *m_viewer;
    }
    bool open(CViewerWnd& v, const ItemData& item, const QString& password = QString())
    {
        ItemEntry entry;
        entry.Item = item;
        return v.OpenItem(entry, m_albumDir + u'/', password, item.ItemType);
    }

    QString m_sources;
    // The browser the viewer is handed: the shown list alone.
    CListItemBrowser m_browser{g_ItemArray};
    std::unique_ptr<CViewerWnd> m_viewer;
    testsupport::MessageRecorder m_messages;
};

} // namespace viewertest
