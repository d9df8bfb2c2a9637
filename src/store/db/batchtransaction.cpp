#include "store/db/batchtransaction.h"

#include "platform/dao/daoexception.h"
#include "store/db/dbdatabase.h"

#include <sqlite3.h>

CBatchTransaction::CBatchTransaction(CdbDatabase& db)
    : m_db(db)
{
    try {
        m_db.m_pWorkspace->BeginTrans();
        m_open = true;
    } catch (const CDaoException& e) {
        m_db.m_strError = e.m_strDescription;
    }
}

CBatchTransaction::~CBatchTransaction()
{
    if (m_open)
        rollback();
}

bool CBatchTransaction::alive() const
{
    // The engine's own word: after it rolled the transaction back by itself,
    // later statements would each commit on their own.
    return m_open && m_db.IsOpen() && sqlite3_get_autocommit(m_db.EngineHandle()) == 0;
}

bool CBatchTransaction::commit()
{
    if (!m_open)
        return false;
    if (!alive()) {
        rollback();
        return false;
    }
    try {
        m_db.m_pWorkspace->CommitTrans();
        m_open = false;
        return true;
    } catch (const CDaoException& e) {
        m_db.m_strError = e.m_strDescription;
    }
    rollback();
    return false;
}

void CBatchTransaction::rollback()
{
    m_open = false;
    if (m_db.m_pWorkspace->GetTransactionDepth() == 0)
        return; // the engine ended it already
    try {
        m_db.m_pWorkspace->Rollback();
    } catch (const CDaoException&) {
        // Ended by the engine meanwhile: nothing of it stays either way.
    }
}
