#pragma once
// The pixel sizes of the pictures whose cells show their size, read from the
// files' headers on a thread of its own: a cell asks when it comes into sight
// and tells the size when the answer comes, so that neither the paint nor the
// window's thread ever waits for a disk. The answers come in the order asked.
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <vector>

class CDataThumbWnd;

class CThumbSizeReader : public QObject
{
    Q_OBJECT
public:
    explicit CThumbSizeReader(CDataThumbWnd& view);
    // Waits for the files being read; their answers go with the reader.
    ~CThumbSizeReader() override;
    CThumbSizeReader(const CThumbSizeReader&) = delete;
    CThumbSizeReader& operator=(const CThumbSizeReader&) = delete;

    // The size of the picture file at path, for the view's cell of the item;
    // the cell takes the answer when it still asks with that ticket.
    void Read(qint32 itemNo, quint64 ticket, const QString& path);
    bool IsIdle() const { return m_asked.empty() && !m_bReading; }

    // The text of a picture's size as the cells show it, read from the file's
    // header ("－" when it cannot be read). Any thread.
    static QString SizeTextOf(const QString& path);

signals:
    // Every size asked for so far has been told.
    void idle();

private:
    struct Asked {
        qint32 itemNo = 0;
        quint64 ticket = 0;
        QString path;
        QString text;
    };
    void ReadSome();
    void Told(const std::vector<Asked>& answers);

    CDataThumbWnd& m_view;
    QThreadPool m_pool;
    std::vector<Asked> m_asked;
    bool m_bReading = false;
    bool m_bQueued = false;
};

// The reader of the thumbnail view, made at its first use and going with it.
CThumbSizeReader& ThumbSizeReader(CDataThumbWnd& view);
