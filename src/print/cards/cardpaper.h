#pragma once
// The label papers the cards are printed on, read from the shipped table
// "TrPrintPaperInfo.dat": lines of a key name, "=" and a value, twenty keys a
// paper, the papers put together by the position of each key's values. Nothing
// writes the table.
#include <QByteArray>
#include <QList>
#include <QString>

// The label-skip grid holds at most this many columns and rows.
inline constexpr int kMaxLabelColumns = 4;
inline constexpr int kMaxLabelRows = 5;

// One paper; every length in whole millimetres.
struct CardPaperInfo {
    int PaperNo = 0;
    QString PaperName;
    QString PaparVarious;
    int PaperMatrixW = 0;
    int PaperMatrixH = 0;
    QString PaperMaker;
    QString PaperTypeName;
    QString PaperMount;
    int PaperTypeNum = 0;
    int PaperOrientation = 0;
    int PaperSizeW = 0;
    int PaperSizeH = 0;
    int PaperTopM = 0;
    int PaperBottomM = 0;
    int PaperLeftM = 0;
    int PaperRightM = 0;
    int CardSizeW = 0;
    int CardSizeH = 0;
    int CardIntervalW = 0;
    int CardIntervalH = 0;

    int LabelsPerSheet() const { return PaperMatrixW * PaperMatrixH; }
    bool operator==(const CardPaperInfo&) const = default;
};

// The papers of the table's text (code page 932). A paper is left out when it
// cannot be laid out: fewer than one or more than 4 columns, fewer than one or
// more than 5 rows, a sheet or card size under 1 mm, a negative margin or gap,
// a length over 2 m, or a key without a value for it.
QList<CardPaperInfo> ReadCardPaperTable(const QByteArray& bytes);
// Reads the table file; false when it is not a regular file or cannot be read.
bool LoadCardPaperTable(const QString& path, QList<CardPaperInfo>* papers);
// The seven lines of the details box, each ended by CR LF.
QString CardPaperDetails(const CardPaperInfo& paper);
// "%dx%d" of the columns and rows.
QString CardPaperMatrixText(const CardPaperInfo& paper);
