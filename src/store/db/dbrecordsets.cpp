/*
 * Ties column names to the typed members of the recordset classes. A constructor sets the field
 * count and the default open type, and DoFieldExchange lists the columns. The same list serves
 * both directions: it fills the members when a row is loaded and hands them back when Update
 * stores an edited or new row. The columns are found by name, so a caller's statement must yield
 * them under exactly these names, by alias if need be, while their order in the SELECT is free.
 * The field count must equal the number of DFX calls in the same class.
 */
#include "store/db/dbrecordsets.h"
// Every recordset of the album is built on an open database and opened with a
// statement of its caller's; the default name and source are never used.

CdbAnnRecordset::CdbAnnRecordset(CDaoDatabase* pDatabase)
    : CDaoRecordset(pDatabase)
{
    // Counts the two DFX calls below. A column added there needs this raised with it, and the same
    // holds for the other classes.
    m_nFields = 2;
    // Applies only when Open is not told a type; GetAnnotations names its own.
    m_nDefaultType = dbOpenSnapshot;
}

QString CdbAnnRecordset::GetDefaultDBName()
{
    return QString();
}

QString CdbAnnRecordset::GetDefaultSQL()
{
    return QStringLiteral("[AnnMST]");
}

void CdbAnnRecordset::DoFieldExchange(CDaoFieldExchange* pFX)
{
    // The annotation query selects every column although only the text is used, because both names
    // bound here have to be in the result.
    DFX_Long(pFX, "ItemNo", m_ItemNo);
    DFX_Text(pFX, "AnnData", m_AnnData);
}

CdbConnectionRecordset::CdbConnectionRecordset(CDaoDatabase* pDatabase)
    : CDaoRecordset(pDatabase)
{
    m_nFields = 3;
    // A dynaset can be edited, whereas a snapshot is a fixed copy for reading. The classes here
    // that default to a dynaset are bound to a single table.
    m_nDefaultType = dbOpenDynaset;
}

QString CdbConnectionRecordset::GetDefaultDBName()
{
    return QString();
}

QString CdbConnectionRecordset::GetDefaultSQL()
{
    return QStringLiteral("[Connection]");
}

void CdbConnectionRecordset::DoFieldExchange(CDaoFieldExchange* pFX)
{
    DFX_Long(pFX, "ID", m_ID);
    DFX_Text(pFX, "UserName", m_UserName);
    DFX_DateTime(pFX, "ConnectedDate", m_ConnectedDate);
}

CdbDtRecordset::CdbDtRecordset(CDaoDatabase* pDatabase)
    : CDaoRecordset(pDatabase)
{
    m_nFields = 1;
    m_nDefaultType = dbOpenSnapshot;
}

QString CdbDtRecordset::GetDefaultDBName()
{
    return QString();
}

QString CdbDtRecordset::GetDefaultSQL()
{
    return QStringLiteral("[Dt]");
}

void CdbDtRecordset::DoFieldExchange(CDaoFieldExchange* pFX)
{
    // The statement has to name its computed date with AS Dt, or this column is not found.
    DFX_DateTime(pFX, "Dt", m_Dt);
}

CdbFolderRecordset::CdbFolderRecordset(CDaoDatabase* pDatabase)
    : CDaoRecordset(pDatabase)
{
    // Seven columns: three numbers, two texts and two flags.
    m_nFields = 7;
    m_nDefaultType = dbOpenSnapshot;
}

QString CdbFolderRecordset::GetDefaultDBName()
{
    return QString();
}

QString CdbFolderRecordset::GetDefaultSQL()
{
    return QStringLiteral("[FolderMST]");
}

void CdbFolderRecordset::DoFieldExchange(CDaoFieldExchange* pFX)
{
    // A statement that lists columns instead of using * must include all seven, even if the caller
    // wants only the path.
    DFX_Long(pFX, "FolderNo", m_FolderNo);
    DFX_Long(pFX, "MediaID", m_MediaID);
    DFX_Text(pFX, "Path", m_Path);
    DFX_Text(pFX, "Label", m_Label);
    DFX_Bool(pFX, "ReadOnly", m_ReadOnly);
    DFX_Bool(pFX, "Desktop", m_Desktop);
    DFX_Long(pFX, "ExtFlag", m_ExtFlag);
}

CdbItemRecordset::CdbItemRecordset(CDaoDatabase* pDatabase)
    : CDaoRecordset(pDatabase)
{
    // Eleven general columns and the three floating point ones at the end make 14.
    m_nFields = 14;
    m_nDefaultType = dbOpenSnapshot;
}

QString CdbItemRecordset::GetDefaultDBName()
{
    return QString();
}

QString CdbItemRecordset::GetDefaultSQL()
{
    return QStringLiteral("[ItemMST]");
}

void CdbItemRecordset::DoFieldExchange(CDaoFieldExchange* pFX)
{
    DFX_Long(pFX, "ItemNo", m_ItemNo);
    DFX_Long(pFX, "FolderNo", m_FolderNo);
    DFX_Long(pFX, "MotherItemNo", m_MotherItemNo);
    DFX_Long(pFX, "PageNo", m_PageNo);
    DFX_Text(pFX, "Title", m_Title);
    DFX_Long(pFX, "ItemType", m_ItemType);
    DFX_Text(pFX, "Ext", m_Ext);
    DFX_DateTime(pFX, "ItemDateTime", m_ItemDateTime);
    DFX_Text(pFX, "Creator", m_Creator);
    DFX_Text(pFX, "Comment", m_Comment);
    DFX_Long(pFX, "ExtFlag", m_ExtFlag);
    // These three are single precision, matching the float members; DFX_Single takes a float
    // reference.
    DFX_Single(pFX, "TebureLen", m_TebureLen);
    DFX_Single(pFX, "TebureAngle", m_TebureAngle);
    DFX_Single(pFX, "PinbokeRadius", m_PinbokeRadius);
}

CdbItemJoin3Recordset::CdbItemJoin3Recordset(CDaoDatabase* pDatabase)
    : CDaoRecordset(pDatabase)
{
    // The 14 columns of CdbItemRecordset plus four from the thumbnail row make 18.
    m_nFields = 18;
    m_nDefaultType = dbOpenSnapshot;
}

QString CdbItemJoin3Recordset::GetDefaultDBName()
{
    return QString();
}

QString CdbItemJoin3Recordset::GetDefaultSQL()
{
    return QStringLiteral("[ItemJoinEx3]");
}

void CdbItemJoin3Recordset::DoFieldExchange(CDaoFieldExchange* pFX)
{
    // Both joined tables have an ItemNo, so the column carries its table's name. The brackets make
    // the dot part of one field name. The columns that follow occur in only one of the tables and
    // need no prefix.
    DFX_Long(pFX, "[ItemMST.ItemNo]", m_ItemNo);
    DFX_Long(pFX, "FolderNo", m_FolderNo);
    DFX_Long(pFX, "MotherItemNo", m_MotherItemNo);
    DFX_Long(pFX, "PageNo", m_PageNo);
    DFX_Text(pFX, "Title", m_Title);
    DFX_Long(pFX, "ItemType", m_ItemType);
    DFX_Text(pFX, "Ext", m_Ext);
    DFX_DateTime(pFX, "ItemDateTime", m_ItemDateTime);
    DFX_Text(pFX, "Creator", m_Creator);
    DFX_Text(pFX, "Comment", m_Comment);
    DFX_Long(pFX, "ExtFlag", m_ExtFlag);
    DFX_Single(pFX, "TebureLen", m_TebureLen);
    DFX_Single(pFX, "TebureAngle", m_TebureAngle);
    DFX_Single(pFX, "PinbokeRadius", m_PinbokeRadius);
    // Second ItemNo of the join, kept in a member of its own so that it does not overwrite the
    // item's number. ThumbData is not bound, which keeps lists of items from loading every
    // picture; GetThumbnail reads the bytes for a single item.
    DFX_Long(pFX, "[ThumbMST.ItemNo]", m_ThumbItemNo);
    DFX_Long(pFX, "ThumbSizeX", m_ThumbSizeX);
    DFX_Long(pFX, "ThumbSizeY", m_ThumbSizeY);
    DFX_DateTime(pFX, "ThumbDateTime", m_ThumbDateTime);
}

CdbItemTextRecordset::CdbItemTextRecordset(CDaoDatabase* pDatabase)
    : CDaoRecordset(pDatabase)
{
    // The same number as in CdbItemRecordset but not the same columns: eleven from the item and
    // three from its text row, without the Tebure and Pinboke values.
    m_nFields = 14;
    m_nDefaultType = dbOpenSnapshot;
}

QString CdbItemTextRecordset::GetDefaultDBName()
{
    return QString();
}

QString CdbItemTextRecordset::GetDefaultSQL()
{
    return QStringLiteral("[ItemTextList]");
}

void CdbItemTextRecordset::DoFieldExchange(CDaoFieldExchange* pFX)
{
    DFX_Long(pFX, "[ItemMST.ItemNo]", m_ItemNo);
    DFX_Long(pFX, "FolderNo", m_FolderNo);
    DFX_Long(pFX, "MotherItemNo", m_MotherItemNo);
    DFX_Long(pFX, "PageNo", m_PageNo);
    DFX_Text(pFX, "Title", m_Title);
    DFX_Long(pFX, "ItemType", m_ItemType);
    DFX_Text(pFX, "Ext", m_Ext);
    DFX_DateTime(pFX, "ItemDateTime", m_ItemDateTime);
    DFX_Text(pFX, "Creator", m_Creator);
    DFX_Text(pFX, "Comment", m_Comment);
    DFX_Long(pFX, "ExtFlag", m_ExtFlag);
    // Comes from the joined text row, so it is null for an item without text, while the item's own
    // number above is still filled.
    DFX_Long(pFX, "[TextMST.ItemNo]", m_TextItemNo);
    DFX_DateTime(pFX, "TextDateTime", m_TextDateTime);
    // Bound as binary, not as text, so the bytes arrive unconverted; dbrows::ItemTextFromBytes is
    // what turns such bytes into a string.
    DFX_Binary(pFX, "TextData", m_TextData);
}

CdbItemNoCXYRecordset::CdbItemNoCXYRecordset(CDaoDatabase* pDatabase)
    : CDaoRecordset(pDatabase)
{
    m_nFields = 4;
    m_nDefaultType = dbOpenSnapshot;
}

QString CdbItemNoCXYRecordset::GetDefaultDBName()
{
    return QString();
}

QString CdbItemNoCXYRecordset::GetDefaultSQL()
{
    return QStringLiteral("[ItemNoCXY]");
}

void CdbItemNoCXYRecordset::DoFieldExchange(CDaoFieldExchange* pFX)
{
    // All four names must appear in the statement, so computed values need aliases, for example
    // COUNT(*) AS Count.
    DFX_Long(pFX, "ItemNo", m_ItemNo);
    DFX_Long(pFX, "Count", m_Count);
    DFX_Long(pFX, "X", m_X);
    DFX_Long(pFX, "Y", m_Y);
}

CdbNoRecordset::CdbNoRecordset(CDaoDatabase* pDatabase)
    : CDaoRecordset(pDatabase)
{
    m_nFields = 1;
    m_nDefaultType = dbOpenSnapshot;
}

QString CdbNoRecordset::GetDefaultDBName()
{
    return QString();
}

QString CdbNoRecordset::GetDefaultSQL()
{
    return QStringLiteral("[No]");
}

void CdbNoRecordset::DoFieldExchange(CDaoFieldExchange* pFX)
{
    // Any single number can be read through this class if it is aliased, as HasItemText and
    // HasThumbnail do with ItemNo AS No.
    DFX_Long(pFX, "No", m_No);
}

CdbXYRecordset::CdbXYRecordset(CDaoDatabase* pDatabase)
    : CDaoRecordset(pDatabase)
{
    m_nFields = 2;
    m_nDefaultType = dbOpenSnapshot;
}

QString CdbXYRecordset::GetDefaultDBName()
{
    return QString();
}

QString CdbXYRecordset::GetDefaultSQL()
{
    return QStringLiteral("[XY]");
}

void CdbXYRecordset::DoFieldExchange(CDaoFieldExchange* pFX)
{
    // Lets a statement return a pair of numbers in one row, named X and Y by alias.
    DFX_Long(pFX, "X", m_X);
    DFX_Long(pFX, "Y", m_Y);
}

CdbSearchHitRecordset::CdbSearchHitRecordset(CDaoDatabase* pDatabase)
    : CDaoRecordset(pDatabase)
{
    // Zero matches the empty DoFieldExchange below; binding a column there means counting it here.
    m_nFields = 0;
    m_nDefaultType = dbOpenSnapshot;
}

QString CdbSearchHitRecordset::GetDefaultDBName()
{
    return QString();
}

QString CdbSearchHitRecordset::GetDefaultSQL()
{
    return QStringLiteral("[SearchHit]");
}

// Since nothing is exchanged, the statement may select any columns, and the class's members keep
// their initial values whatever row is current. IsEOF gives the answer.
void CdbSearchHitRecordset::DoFieldExchange(CDaoFieldExchange*) { }

CdbSysEnv::CdbSysEnv(CDaoDatabase* pDatabase)
    : CDaoRecordset(pDatabase)
{
    // One number, one date and seven texts.
    m_nFields = 9;
    m_nDefaultType = dbOpenDynaset;
}

QString CdbSysEnv::GetDefaultDBName()
{
    return QString();
}

QString CdbSysEnv::GetDefaultSQL()
{
    return QStringLiteral("[SysEnv]");
}

void CdbSysEnv::DoFieldExchange(CDaoFieldExchange* pFX)
{
    DFX_Long(pFX, "DatabaseVersion", m_DatabaseVersion);
    DFX_Text(pFX, "ApplicationName", m_ApplicationName);
    DFX_Text(pFX, "ApplicationVersion", m_ApplicationVersion);
    DFX_Text(pFX, "BundleMaker", m_BundleMaker);
    DFX_Text(pFX, "Copyright", m_Copyright);
    DFX_Text(pFX, "Distributor", m_Distributor);
    DFX_Text(pFX, "Language", m_Language);
    DFX_DateTime(pFX, "OriginalDate", m_OriginalDate);
    DFX_Text(pFX, "Platform", m_Platform);
}

CdbTextRecordset::CdbTextRecordset(CDaoDatabase* pDatabase)
    : CDaoRecordset(pDatabase)
{
    m_nFields = 3;
    // SetItemText edits through this class, GetItemText opens it as a read-only snapshot; both
    // pass their type to Open.
    m_nDefaultType = dbOpenDynaset;
}

QString CdbTextRecordset::GetDefaultDBName()
{
    return QString();
}

QString CdbTextRecordset::GetDefaultSQL()
{
    return QStringLiteral("[TextMST]");
}

void CdbTextRecordset::DoFieldExchange(CDaoFieldExchange* pFX)
{
    DFX_Long(pFX, "ItemNo", m_ItemNo);
    DFX_DateTime(pFX, "TextDateTime", m_TextDateTime);
    // Carries the stored bytes including the zero byte at the end, so a writer has to prepare them
    // with dbrows::ItemTextBytes first.
    DFX_Binary(pFX, "TextData", m_TextData);
}

CdbThumbRecordset::CdbThumbRecordset(CDaoDatabase* pDatabase)
    : CDaoRecordset(pDatabase)
{
    // Includes the picture bytes, unlike the thumbnail part of CdbItemJoin3Recordset.
    m_nFields = 5;
    m_nDefaultType = dbOpenDynaset;
}

QString CdbThumbRecordset::GetDefaultDBName()
{
    return QString();
}

QString CdbThumbRecordset::GetDefaultSQL()
{
    return QStringLiteral("[ThumbMST]");
}

void CdbThumbRecordset::DoFieldExchange(CDaoFieldExchange* pFX)
{
    // Exchanged in both directions: UpdateThumbnail leaves this member as loaded, so the row keeps
    // its item number.
    DFX_Long(pFX, "ItemNo", m_ItemNo);
    DFX_DateTime(pFX, "ThumbDateTime", m_ThumbDateTime);
    DFX_Long(pFX, "ThumbSizeX", m_ThumbSizeX);
    DFX_Long(pFX, "ThumbSizeY", m_ThumbSizeY);
    DFX_Binary(pFX, "ThumbData", m_ThumbData);
}

CdbTPosRecordset::CdbTPosRecordset(CDaoDatabase* pDatabase)
    : CDaoRecordset(pDatabase)
{
    m_nFields = 3;
    // The three columns are the whole of what SetThumbPos writes: the key and the two coordinates.
    m_nDefaultType = dbOpenDynaset;
}

QString CdbTPosRecordset::GetDefaultDBName()
{
    return QString();
}

QString CdbTPosRecordset::GetDefaultSQL()
{
    return QStringLiteral("[ThumbPos]");
}

void CdbTPosRecordset::DoFieldExchange(CDaoFieldExchange* pFX)
{
    DFX_Long(pFX, "ItemNo", m_ItemNo);
    DFX_Long(pFX, "ThumbPosX", m_ThumbPosX);
    DFX_Long(pFX, "ThumbPosY", m_ThumbPosY);
}
