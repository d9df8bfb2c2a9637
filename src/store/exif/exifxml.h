#pragma once
// The EXIF side file of an album's JPEG item: one XML file per item, in a folder
// beside the album database, holding the picture's EXIF fields as numbered texts.
// It is written when the item comes in, read for the EXIF text and the shooting
// date, and refreshed after edits (store/exif/exifupdate.h).
//
// Names: for the album database D (the full path of its file) the side folder is
// D + ".xml" and the side file of item n is D + ".xml/" + n + ".xml", n in decimal
// without leading zeros (store/sidefiles/sidefiles.h builds them).
//
// Tags run from 1 to 58 (29 is never used); see kExifTag* below for their
// meaning. Texts are stored and returned unchanged by tag number, except that a
// reader that asks with a buffer size gets at most size - 1 CP932 bytes, cut at a
// character boundary, as every reader of the program does with 128 bytes.
//
// File layout, version 1 (UTF-8):
//
//     <?xml version="1.0" encoding="UTF-8"?>
//     <OrrindaExif version="1">
//       <Tag no="1">IMG_0001.jpg</Tag>
//       <Tag no="2">123456</Tag>
//       ...
//     </OrrindaExif>
//
//  - root element "OrrindaExif" with attribute "version": a whole number; the
//    reader accepts 1 and refuses anything else (a later layout must change the
//    number);
//  - one "Tag" element per tag, attribute "no" the tag number 1 to 58 (not 29),
//    its character content the text (empty element = empty text); a tag given
//    twice keeps its last text;
//  - characters that XML 1.0 cannot carry (controls other than tab, line feed
//    and carriage return, lone surrogates) are left out on writing; carriage
//    returns, tabs and line feeds are written as character references so that
//    they come back unchanged;
//  - other elements inside the root are skipped (later versions may add some
//    only by raising the version); a file larger than kExifXmlMaxFileSize, a
//    root of another name, a bad tag number or any XML error refuses the file.
#include "store/records/records.h"

#include <QString>
#include <map>
#include <thread>

class CDesktopManager;
class CLead;

// Tag numbers shared by the writer and every reader.
enum ExifXmlTag : int {
    kExifTagFileName = 1,
    kExifTagFileSize = 2,
    kExifTagFileSizeUnit = 3,
    kExifTagImageDescription = 4,
    kExifTagMake = 5,
    kExifTagModel = 6,
    kExifTagSoftware = 7,
    kExifTagDateTime = 8,
    kExifTagCopyright = 9,
    kExifTagExposureTime = 10,
    kExifTagExposureTimeUnit = 11,
    kExifTagExposureFraction = 12,
    kExifTagFNumber = 13,
    kExifTagExposureProgramText = 14,
    kExifTagExposureProgram = 15,
    kExifTagIsoSpeed = 16,
    kExifTagExifVersion = 17,
    kExifTagDateTimeOriginal = 18,
    kExifTagDateTimeDigitized = 19,
    kExifTagShutterSpeed = 20,
    kExifTagShutterSpeedUnit = 21,
    kExifTagAperture = 22,
    kExifTagApertureUnit = 23,
    kExifTagBrightness = 24,
    kExifTagBrightnessUnit = 25,
    kExifTagExposureBias = 26,
    kExifTagExposureBiasUnit = 27,
    kExifTagMaxAperture = 28,
    kExifTagSubjectDistance = 30,
    kExifTagSubjectDistanceUnit = 31,
    kExifTagMeteringModeText = 32,
    kExifTagMeteringMode = 33,
    kExifTagLightSourceText = 34,
    kExifTagLightSource = 35,
    kExifTagFlashText = 36,
    kExifTagFlash = 37,
    kExifTagFocalLength = 38,
    kExifTagFocalLengthUnit = 39,
    kExifTagUserComment = 40,
    kExifTagSubSecTime = 41,
    kExifTagSubSecTimeOriginal = 42,
    kExifTagSubSecTimeDigitized = 43,
    kExifTagFlashpixVersion = 44,
    kExifTagColorSpaceText = 45,
    kExifTagColorSpace = 46,
    kExifTagWidth = 47,
    kExifTagHeight = 48,
    kExifTagRelatedSoundFile = 49,
    kExifTagFocalPlaneXResolution = 50,
    kExifTagFocalPlaneYResolution = 51,
    kExifTagExposureIndex = 52,
    kExifTagSensingMethodText = 53,
    kExifTagSensingMethod = 54,
    kExifTagFileSourceText = 55,
    kExifTagFileSource = 56,
    kExifTagSceneTypeText = 57,
    kExifTagSceneType = 58,
};

inline constexpr int kExifXmlVersion = 1;
inline constexpr int kExifTagFirst = 1;
inline constexpr int kExifTagLast = 58;
// The buffer every reader of the program asks with.
inline constexpr int kExifTextBuffer = 128;
// No side file the writer makes comes near this; larger files are refused.
inline constexpr qint64 kExifXmlMaxFileSize = 1 << 20;

// A tag number the side file may hold.
inline bool IsExifXmlTag(int tag)
{
    return tag >= kExifTagFirst && tag <= kExifTagLast && tag != 29;
}

// One side file's tags in memory. Each object is its own document: reading,
// changing and writing one never disturbs another.
class ExifXmlDocument
{
public:
    // Starts a new, empty document. 0 always.
    int CreateExifXML();
    // Adds the tag (or replaces its text); a number outside the table is ignored.
    void AddExifData(int tag, const QString& text);
    // Replaces the text of a tag (adding it when missing).
    void UpdateExifData(int tag, const QString& text);
    // 0 with the tag's text (at most bufferSize - 1 CP932 bytes, cut between
    // characters; bufferSize 0 or less: the whole text); 1 when the document has
    // no such tag (text emptied).
    int GetStrExifData(int tag, QString* text, int bufferSize = kExifTextBuffer) const;
    // GetStrExifData as a reader of this document's written side file gets the
    // text back: without the characters a side file cannot carry.
    int GetStoredExifData(int tag, QString* text, int bufferSize = kExifTextBuffer) const;
    bool HasTag(int tag) const { return m_tags.count(tag) != 0; }
    const std::map<int, QString>& Tags() const { return m_tags; }

    // 0 when the file was read and became this document; 1 when it is missing or
    // cannot be read, 2 when it is too large, 3 when it is not a side file of a
    // layout this program knows. On failure the document is left empty.
    int ReadExifXML(const QString& path);
    // Parses a side file's bytes (the same results as ReadExifXML).
    int ParseExifXML(const QByteArray& bytes);
    // The document in the file layout above.
    QByteArray SerializeExifXML() const;
    // Writes the document through a temporary file renamed into place, so that a
    // failure leaves an older file whole. true when the file was replaced.
    bool WriteExifXML(const QString& path) const;
    // Writes the document into a new file beside path, left there without
    // waiting for the disk: its caller flushes it and renames it to path.
    // true with the new file's path in *temp.
    bool WriteExifXMLUnflushed(const QString& path, QString* temp) const;

    // The display text of a coded EXIF value; conversion ids are the number tags
    // 15 (ExposureProgram), 33 (MeteringMode), 35 (LightSource), 37 (Flash) and 54
    // (SensingMethod). false (text emptied) when the value has no text.
    static bool CnvExifVal2Str(int conversionId, int value, QString* text);

private:
    std::map<int, QString> m_tags;
};

// The database path of an album of kind 274, 290 or 322 (a folder kind such as
// 276 names its album) and number; kind 0 names the current album. Empty when
// that album is not registered (or there is no current album).
QString ExifAlbumDbPath(const CDesktopManager& manager, int kind, int number);

// The EXIF date form, "2005:01:09 08:05:03": the year unpadded, every other part
// in two digits.
QString FormatExifDate(const COleDateTime& date);

// What a side file takes from the picture file's information: its width and
// height in pixels and its size in bytes.
struct ExifPictureInfo {
    float Width = 0;
    float Height = 0;
    qint32 FileSize = 0;
};
// The information of the control's last file-information read.
ExifPictureInfo ExifPictureInfoOf(const CLead& control);
// Reads the information of the file's first page with a control of its own;
// false, and all of it 0, when the file cannot be read.
bool ReadExifPictureInfo(const QString& path, ExifPictureInfo* info);

// Collects the tags of a picture file: its comments read through the control,
// the width, height and file size given, the item's file name and, with
// useItemDate and a year from 1900 on, the item's date as the shooting date.
// With `contents` (the picture file's bytes, already read) the file is not
// read again.
ExifXmlDocument BuildExifXmlDocument(CLead& control, const QString& picturePath, const ExifPictureInfo& info,
    const ItemData& item, bool useItemDate, const QByteArray* contents = nullptr);

// Writes the item's side file into the side folder of the album of kind and
// number (0, 0: the current album), made when missing. The picture file lies in
// the item's folder under Title + "." + Ext; info is that file's information. A
// folder record without its node kind takes the album's. true when the side file
// was written; a folder or album that cannot be resolved writes nothing.
bool WriteItemExifXml(CDesktopManager& manager, const ItemData& item, FolderData folder, int albumKind,
    int albumNo, bool useItemDate, const ExifPictureInfo& info);

// Writes the item's side file beside the album database at dbPath (its side
// folder made when missing), for the picture file at picturePath whose file
// information info is. For an album whose database is open: the side file then
// belongs to the very album that holds the row.
// With `written`, the document written is left there, so that a caller needs
// not read the file back.
// With `unflushed`, the side file is left beside its place under the name
// put there, for the caller to flush and rename (WriteExifXMLUnflushed).
bool WriteItemExifXmlAt(const QString& dbPath, const ItemData& item, const QString& picturePath,
    bool useItemDate, const ExifPictureInfo& info, ExifXmlDocument* written = nullptr,
    const QByteArray* contents = nullptr, QString* unflushed = nullptr);

// WriteItemExifXmlAt on a thread of its own, the file information read there
// too, for a caller that has other work meanwhile (the import copies the
// picture while its side file is made from the source, whose bytes the copy
// has): the side file is written, and on the disk, once Wait returns true. The
// destructor waits for a writer still running.
class ItemExifXmlWriter
{
public:
    ItemExifXmlWriter() = default;
    ~ItemExifXmlWriter();
    ItemExifXmlWriter(const ItemExifXmlWriter&) = delete;
    ItemExifXmlWriter& operator=(const ItemExifXmlWriter&) = delete;

    // With `contents` (the picture file's bytes, shared, not copied) the file
    // is not read again.
    // With `unflushed` the side file is left unflushed beside its place (see
    // WriteItemExifXmlAt), its name given by Unflushed once Wait has returned;
    // it is written on the calling thread then, there being no flush to wait for.
    void Start(const QString& dbPath, const ItemData& item, const QString& picturePath, bool useItemDate,
        const QByteArray& contents = QByteArray(), bool unflushed = false);
    bool Started() const { return m_started; }
    // WriteItemExifXmlAt's result; false when never started.
    bool Wait(ExifXmlDocument* written = nullptr);
    QString Unflushed() const { return m_unflushed; }

private:
    std::thread m_thread;
    bool m_started = false;
    bool m_ok = false;
    ExifXmlDocument m_written;
    QString m_unflushed;
};
