#pragma once
// Many rows written under one transaction. A commit per row costs the album a
// flush or more each, which made batches of thousands of items take minutes. A
// row that cannot be written still fails alone (its statement is undone, the
// rows before it stay); only a commit that fails, or the engine ending the
// transaction by itself, loses the batch's rows, and alive() says when that
// happened, so that the caller can put its files back.
class CdbDatabase;

class CBatchTransaction
{
public:
    explicit CBatchTransaction(CdbDatabase& db);
    ~CBatchTransaction(); // rolls back what was not committed
    CBatchTransaction(const CBatchTransaction&) = delete;
    CBatchTransaction& operator=(const CBatchTransaction&) = delete;

    // The transaction was begun (false: the database's error text says why).
    bool open() const { return m_open; }
    // Rows written now still belong to the batch.
    bool alive() const;
    // true when every row of the batch is kept; otherwise none is, and the
    // database's error text says why.
    bool commit();

private:
    void rollback();

    CdbDatabase& m_db;
    bool m_open = false;
};
