#pragma once
// Field exchange: a recordset class names its columns once, in DoFieldExchange,
// and binds each to a member. The recordset then fills the members from the
// current row after every move, and on Update writes the members that the caller
// changed (after AddNew: every member but the table's counter column).
//
//   void DoFieldExchange(CDaoFieldExchange* pFX) override
//   {
//       DFX_Long(pFX, "ItemNo", m_ItemNo);
//       DFX_Text(pFX, "[ThumbMST.ItemNo]", ...);   // a column of one table of a join
//   }
#include "platform/datetime/oledatetime.h"

#include <QByteArray>
#include <QString>

class CDaoRecordset;

class CDaoFieldExchange
{
public:
    enum Operation {
        BindField, // resolve each name to a column of the open recordset
        Fixup, // current row -> members
        ResetFields, // AddNew: members to their empty values
        Collect, // Update: members -> changed values
    };
    enum FieldKind { Long, Text, DateTime, Bool, Single, Double, Binary };

    CDaoFieldExchange(Operation op, CDaoRecordset* prs)
        : m_nOperation(op)
        , m_prs(prs)
    {
    }

    const Operation m_nOperation;
    CDaoRecordset* const m_prs;
    int m_nField = 0; // ordinal of the field being exchanged

    void Exchange(const char* szName, void* pMember, FieldKind kind);
};

void DFX_Long(CDaoFieldExchange* pFX, const char* szName, qint32& value);
void DFX_Text(CDaoFieldExchange* pFX, const char* szName, QString& value);
void DFX_DateTime(CDaoFieldExchange* pFX, const char* szName, COleDateTime& value);
void DFX_Bool(CDaoFieldExchange* pFX, const char* szName, bool& value);
void DFX_Single(CDaoFieldExchange* pFX, const char* szName, float& value);
void DFX_Double(CDaoFieldExchange* pFX, const char* szName, double& value);
void DFX_Binary(CDaoFieldExchange* pFX, const char* szName, QByteArray& value);
