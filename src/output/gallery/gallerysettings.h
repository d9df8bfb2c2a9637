#pragma once
// What the gallery wizard chooses, as the generator reads it, and where it is
// kept between runs: the profile section "Browser" for the design, the staging
// layer for the disc-writing choices. The numbers stay as typed text here; the
// generator reads them through the accessors, which never give a value the
// pages cannot use.
#include <QString>
#include <QtGlobal>

struct HtmlGallerySettings {
    QString title = QStringLiteral("無題");
    int layout = 0; // 0 index table, 1 album left, 2 album right, 3 alternating
    QString rows = QStringLiteral("5");
    QString cols = QStringLiteral("4");
    QString indexImageSize = QStringLiteral("160");
    QString galleryImageSize = QStringLiteral("480");
    bool annotation = true;
    bool includeMovie = true;
    QString movieSize = QStringLiteral("320");
    bool slideShow = false;
    QString slideInterval = QStringLiteral("5");
    quint32 indexBackColor = 0x808080;
    quint32 indexTextColor = 0;
    quint32 galleryBackColor = 0x808080;
    quint32 galleryTextColor = 0;
    bool useIndexBackImage = true;
    int indexBackImage = 0;
    bool sameAsIndex = true;
    bool useGalleryBackImage = true;
    int galleryBackImage = 0;
    bool openInBrowser = true;
    bool writeCD = false;
    int cdWriteMethod = 0; // 0 the system's disc writing, 1 a writing program
    QString cdWriteProgram;

    // The numbers as the pages use them: at least 1; sides and the movie size at
    // most kGalleryMaxSide. The album layouts have one entry a row.
    int Rows() const;
    int Columns() const;
    int IndexLongSide() const;
    int GalleryLongSide() const;
    int MovieSize() const;
    int SlideInterval() const;
};

// The stored settings (defaults where nothing is stored); the title is always
// "無題" and the disc-writing choices come from the staging layer.
HtmlGallerySettings ReadHtmlGallerySettings();
// Stores everything but the title: texts as their leading whole number (0 when
// there is none).
void WriteHtmlGallerySettings(const HtmlGallerySettings& settings);
