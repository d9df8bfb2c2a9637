#pragma once
// The plain records the album store hands to the rest of the program: one item,
// one element of the displayed folder's item list, one folder, one registered
// album, the item filter, and an item's thumbnail and text rows. They carry no
// behaviour beyond copying.
#include "platform/datetime/oledatetime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Item type codes.
enum ItemTypeCode : int {
    IT_OTHER = 0,
    IT_STACK = 1,
    IT_TEXT = 2,
    IT_WEB = 3,
    IT_DOCUMENT = 4,
    IT_PICTURE = 5,
    IT_VIDEO = 6,
    IT_SOUND = 7,
    IT_PDF = 8,
    IT_ENCRYPTED_PICTURE = 10,
};

struct ItemData {
    qint32 ItemNo = 0;
    QString Title;
    QString Ext;
    qint32 ItemType = 0;
    COleDateTime ItemDateTime;
    qint32 FolderNo = 0;
    qint32 MotherItemNo = 0;
    qint32 PageNo = 0;
    QString Creator;
    QString Comment;
    qint32 PageCount = 0;
    quint32 ExtFlag = 0; // bit 0: the item's file is encrypted
    float TebureLen = -1.0f;
    float TebureAngle = -1.0f;
    float PinbokeRadius = -1.0f;
};

struct ItemEntry {
    ItemEntry() { Stack.ItemNo = -1; }
    qint32 IsStack = 0;
    ItemData Stack; // a single item's entry has -1 here
    ItemData Item;
};

// Node kinds: bit sets in the low 16 bits.
enum NodeKind : int {
    NK_NONE = 0,
    NK_GROUP_ROOT = 0x01,
    NK_ALBUM_ROOT = 0x02,
    NK_SUBFOLDER = 0x04,
    NK_LOCAL = 0x10,
    NK_NETWORK = 0x20,
    NK_REMOVABLE = 0x40,
    NK_ALBUM_CLASS = 0x100,
    NK_GROUP_MASK = 0x70,

    NK_LOCAL_ROOT = 273,
    NK_LOCAL_ALBUM = 274,
    NK_LOCAL_FOLDER = 276,
    NK_NETWORK_ROOT = 289,
    NK_NETWORK_ALBUM = 290,
    NK_NETWORK_FOLDER = 292,
    NK_REMOVABLE_ROOT = 321,
    NK_REMOVABLE_ALBUM = 322,
    NK_REMOVABLE_FOLDER = 324,
    NK_SEARCH_RESULT = 32768,
};

struct FolderData {
    qint32 FolderNo = -1;
    quint32 MediaID = 0;
    QString Label;
    QString Path; // relative to the album root, "/" between parts, no leading or trailing "/"
    bool Desktop = false;
    bool ReadOnly = false;
    quint32 ExtFlag = 0;
    qint32 Kind = NK_NONE;
    qint32 DesktopNo = 0;

    // Copies the row part (the first seven fields) only.
    FolderData& AssignRow(const FolderData& o)
    {
        FolderNo = o.FolderNo;
        MediaID = o.MediaID;
        Label = o.Label;
        Path = o.Path;
        Desktop = o.Desktop;
        ReadOnly = o.ReadOnly;
        ExtFlag = o.ExtFlag;
        return *this;
    }
};

struct DesktopEntry {
    QString Path; // full path of the album's database file
    QString LocalDBName; // file name of the per-user local database in "LocalDB"
    quint32 MediaID = 0; // volume serial of the removable medium
    QString Volume; // that medium's volume label
    quint8 ReadOnly = 0;
};

struct ItemFilterData {
    enum Mode { None = 0, Types = 1, Extensions = 2, Creator = 3, DateRange = 4 };
    qint32 mode = None;
    QList<quint32> types;
    QStringList extensions;
    COleDateTime from;
    COleDateTime to;
    QString creator;
};

// Mode 0 and both dates null (all-zero parts, which the date marks invalid); the
// lists and the creator text stay, since mode 0 ignores them.
inline void ResetItemFilter(ItemFilterData* filter)
{
    filter->mode = ItemFilterData::None;
    filter->from = COleDateTime(0, 0, 0, 0, 0, 0);
    filter->to = COleDateTime(0, 0, 0, 0, 0, 0);
}

// One thumbnail row of an item in memory. ItemNo -1: no thumbnail.
struct ThumbData {
    qint32 ItemNo = -1;
    COleDateTime ThumbDateTime;
    qint32 ThumbSizeX = 0;
    qint32 ThumbSizeY = 0;
    QByteArray ThumbData; // a complete encoded picture file, kept as it is
};

// The text row of an item in memory.
struct ItemTextData {
    qint32 ItemNo = -1;
    COleDateTime TextDateTime;
    QString Text; // empty: no text
};
