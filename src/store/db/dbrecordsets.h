/*
 * Gives the rows of the album's tables and queries typed members, so that the methods of
 * CdbDatabase work with plain values. To read, a method builds a recordset on the database, opens
 * it, checks IsEOF and only then uses the members, which describe the current row and change with
 * MoveNext. To write, it calls AddNew or Edit, assigns members and ends with Update. The
 * recordsets are short-lived locals there, so they are gone before the database they point to. A
 * new column needs a member here as well as a DFX call and a higher field count in the
 * constructor.
 */
#pragma once
// The recordset classes of the album database: each binds the columns of one
// table or query result to members (field exchange, see
// platform/dao/daofieldexchange.h) and is always opened with a statement of its
// caller's. A join's columns that come from the joined table are named with their
// table ("[ThumbMST.ItemNo]"); they are null where the item has no such row.
#include "platform/dao/daorecordset.h"

#include <QByteArray>
#include <QString>

// An item can have several of these rows, one for each annotation line. GetAnnotations therefore
// loops to the end, where the text and thumbnail lookups read a single row.
class CdbAnnRecordset : public CDaoRecordset
{
public:
    explicit CdbAnnRecordset(CDaoDatabase* pDatabase);
    QString GetDefaultDBName() override;
    QString GetDefaultSQL() override;
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    qint32 m_ItemNo = 0;
    // Holds the current row's line only; it has to be copied before MoveNext, as GetAnnotations
    // does by appending it to its list.
    QString m_AnnData;
};

// Opens as an editable dynaset by default, unlike the folder and item classes.
class CdbConnectionRecordset : public CDaoRecordset
{
public:
    explicit CdbConnectionRecordset(CDaoDatabase* pDatabase);
    QString GetDefaultDBName() override;
    QString GetDefaultSQL() override;
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    qint32 m_ID = 0;
    QString m_UserName;
    COleDateTime m_ConnectedDate;
};

// One computed date column named "Dt".
class CdbDtRecordset : public CDaoRecordset
{
public:
    explicit CdbDtRecordset(CDaoDatabase* pDatabase);
    QString GetDefaultDBName() override;
    QString GetDefaultSQL() override;
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    // Filled only when a row was loaded, so IsEOF comes first here too.
    COleDateTime m_Dt;
};

// Member types follow the exchange calls: numbers are 32-bit, the two flags are bool.
class CdbFolderRecordset : public CDaoRecordset
{
public:
    explicit CdbFolderRecordset(CDaoDatabase* pDatabase);
    QString GetDefaultDBName() override;
    QString GetDefaultSQL() override;
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    qint32 m_FolderNo = 0;
    qint32 m_MediaID = 0;
    QString m_Path;
    QString m_Label;
    bool m_ReadOnly = false;
    bool m_Desktop = false;
    qint32 m_ExtFlag = 0;
};

class CdbItemRecordset : public CDaoRecordset
{
public:
    explicit CdbItemRecordset(CDaoDatabase* pDatabase);
    QString GetDefaultDBName() override;
    QString GetDefaultSQL() override;
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    qint32 m_ItemNo = 0;
    qint32 m_FolderNo = 0;
    qint32 m_MotherItemNo = 0;
    qint32 m_PageNo = 0;
    QString m_Title;
    qint32 m_ItemType = 0;
    QString m_Ext;
    COleDateTime m_ItemDateTime;
    QString m_Creator;
    QString m_Comment;
    qint32 m_ExtFlag = 0;
    // These start at -1 and not 0, so a recordset that has not loaded a row can be told from one
    // holding a stored zero.
    float m_TebureLen = -1.0f;
    float m_TebureAngle = -1.0f;
    float m_PinbokeRadius = -1.0f;
};

// Item rows with the header of their thumbnail row (left join on ItemNo).
class CdbItemJoin3Recordset : public CDaoRecordset
{
public:
    explicit CdbItemJoin3Recordset(CDaoDatabase* pDatabase);
    QString GetDefaultDBName() override;
    QString GetDefaultSQL() override;
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    // Identifies the item and is filled for every joined row, with or without a thumbnail.
    qint32 m_ItemNo = 0; // [ItemMST.ItemNo]
    qint32 m_FolderNo = 0;
    qint32 m_MotherItemNo = 0;
    qint32 m_PageNo = 0;
    QString m_Title;
    qint32 m_ItemType = 0;
    QString m_Ext;
    COleDateTime m_ItemDateTime;
    QString m_Creator;
    QString m_Comment;
    qint32 m_ExtFlag = 0;
    float m_TebureLen = -1.0f;
    float m_TebureAngle = -1.0f;
    float m_PinbokeRadius = -1.0f;
    // Equals m_ItemNo when the item has a thumbnail row, since that is the join condition. The
    // size and date below belong to the same joined row and mean something only then.
    qint32 m_ThumbItemNo = 0; // [ThumbMST.ItemNo]
    qint32 m_ThumbSizeX = 0;
    qint32 m_ThumbSizeY = 0;
    COleDateTime m_ThumbDateTime;
};

// Item rows with their text row (left join on ItemNo).
class CdbItemTextRecordset : public CDaoRecordset
{
public:
    explicit CdbItemTextRecordset(CDaoDatabase* pDatabase);
    QString GetDefaultDBName() override;
    QString GetDefaultSQL() override;
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    qint32 m_ItemNo = 0; // [ItemMST.ItemNo]
    qint32 m_FolderNo = 0;
    qint32 m_MotherItemNo = 0;
    qint32 m_PageNo = 0;
    QString m_Title;
    qint32 m_ItemType = 0;
    QString m_Ext;
    COleDateTime m_ItemDateTime;
    QString m_Creator;
    QString m_Comment;
    qint32 m_ExtFlag = 0;
    // Tells an item with a text row from one without; the date and bytes below depend on it in the
    // same way.
    qint32 m_TextItemNo = 0; // [TextMST.ItemNo]
    COleDateTime m_TextDateTime;
    // Raw stored bytes, not yet a string: they need dbrows::ItemTextFromBytes before they are
    // shown or compared.
    QByteArray m_TextData;
};

// Computed columns "ItemNo", "Count", "X" and "Y".
class CdbItemNoCXYRecordset : public CDaoRecordset
{
public:
    explicit CdbItemNoCXYRecordset(CDaoDatabase* pDatabase);
    QString GetDefaultDBName() override;
    QString GetDefaultSQL() override;
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    qint32 m_ItemNo = 0;
    // Belongs to the same result row as the item number and the two coordinates, so one query
    // delivers all four together.
    qint32 m_Count = 0;
    qint32 m_X = 0;
    qint32 m_Y = 0;
};

// One computed number column named "No".
class CdbNoRecordset : public CDaoRecordset
{
public:
    explicit CdbNoRecordset(CDaoDatabase* pDatabase);
    QString GetDefaultDBName() override;
    QString GetDefaultSQL() override;
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    // For a check of existence the value itself is not needed: HasThumbnail looks only at IsEOF.
    // With an aggregate such as MAX a row comes back even when nothing matches, so IsEOF would not
    // answer that question.
    qint32 m_No = 0;
};

// Computed columns "X" and "Y".
class CdbXYRecordset : public CDaoRecordset
{
public:
    explicit CdbXYRecordset(CDaoDatabase* pDatabase);
    QString GetDefaultDBName() override;
    QString GetDefaultSQL() override;
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    // Both are signed 32-bit, so negative values can be held.
    qint32 m_X = 0;
    qint32 m_Y = 0;
};

// Binds no field: it is opened only to learn whether any row matches.
class CdbSearchHitRecordset : public CDaoRecordset
{
public:
    explicit CdbSearchHitRecordset(CDaoDatabase* pDatabase);
    QString GetDefaultDBName() override;
    QString GetDefaultSQL() override;
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    qint32 m_ItemNo = 0;
    double m_SimilarityVal = -1.0;
    qint32 m_ExtFlag = 0;
    double m_NormalTebureVal = -1.0;
    double m_NormalPinbokeVal = -1.0;
};

// Nine columns that go in and out together; assigning one member between Edit and Update leaves
// the others as loaded.
class CdbSysEnv : public CDaoRecordset
{
public:
    explicit CdbSysEnv(CDaoDatabase* pDatabase);
    QString GetDefaultDBName() override;
    QString GetDefaultSQL() override;
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    qint32 m_DatabaseVersion = 0;
    QString m_ApplicationName;
    QString m_ApplicationVersion;
    QString m_BundleMaker;
    QString m_Copyright;
    QString m_Distributor;
    QString m_Language;
    COleDateTime m_OriginalDate;
    QString m_Platform;
};

// At most one row is expected for an item: SetItemText edits the row it finds and adds one only if
// there is none. Empty text is not stored at all but removes the row.
class CdbTextRecordset : public CDaoRecordset
{
public:
    explicit CdbTextRecordset(CDaoDatabase* pDatabase);
    QString GetDefaultDBName() override;
    QString GetDefaultSQL() override;
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    // Has to be assigned after AddNew, or the new text would not belong to its item; after Edit it
    // is already right.
    qint32 m_ItemNo = 0;
    COleDateTime m_TextDateTime;
    QByteArray m_TextData;
};

// UpdateThumbnail changes chosen members of a loaded row, so the ones it skips are written back as
// they were.
class CdbThumbRecordset : public CDaoRecordset
{
public:
    explicit CdbThumbRecordset(CDaoDatabase* pDatabase);
    QString GetDefaultDBName() override;
    QString GetDefaultSQL() override;
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    qint32 m_ItemNo = 0;
    COleDateTime m_ThumbDateTime;
    qint32 m_ThumbSizeX = 0;
    qint32 m_ThumbSizeY = 0;
    // The largest part of the row; a query that needs only size and date is better served by
    // CdbItemJoin3Recordset, which leaves it out.
    QByteArray m_ThumbData;
};

// Kept apart from the thumbnail's own row, so moving a cell does not rewrite the picture. Deleting
// a thumbnail leaves the position too: DeleteThumbPos is a separate call.
class CdbTPosRecordset : public CDaoRecordset
{
public:
    explicit CdbTPosRecordset(CDaoDatabase* pDatabase);
    QString GetDefaultDBName() override;
    QString GetDefaultSQL() override;
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    qint32 m_ItemNo = 0;
    qint32 m_ThumbPosX = 0;
    qint32 m_ThumbPosY = 0;
};
