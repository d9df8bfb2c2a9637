#include "browser/thumbpane/thumbsizereader.h"

#include "browser/thumbpane/datathumbwnd.h"
#include "browser/thumbpane/thumbcell.h"
#include "platform/fs/regularfile.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/itemptrarray.h"

#include <QFile>
#include <QImageReader>
#include <QMetaObject>
#include <utility>

CThumbSizeReader::CThumbSizeReader(CDataThumbWnd& view)
    : QObject(&view)
    , m_view(view)
{
    // One thread: the files are read one after another, in the order asked.
    m_pool.setMaxThreadCount(1);
}

CThumbSizeReader::~CThumbSizeReader()
{
    m_pool.waitForDone();
}

QString CThumbSizeReader::SizeTextOf(const QString& path)
{
    // The header alone gives the size; the picture is not decoded. The size is
    // that of the picture as shown, upright by its orientation tag.
    // A pipe under the item's name would hold the reader for ever.
    QFile file;
    if (!OpenRegularFile(file, path))
        return QStringLiteral("－");
    QImageReader reader(&file);
    QSize size = reader.size();
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    if (!size.isValid())
        return QStringLiteral("－");
    return QString::asprintf("%d × %d", size.width(), size.height());
}

void CThumbSizeReader::Read(qint32 itemNo, quint64 ticket, const QString& path)
{
    m_asked.push_back(Asked{itemNo, ticket, path, QString()});
    // The cells that come into sight together go to the thread in one part.
    if (!m_bReading && !m_bQueued) {
        m_bQueued = true;
        QMetaObject::invokeMethod(this, &CThumbSizeReader::ReadSome, Qt::QueuedConnection);
    }
}

void CThumbSizeReader::ReadSome()
{
    m_bQueued = false;
    if (m_bReading || m_asked.empty())
        return;
    m_bReading = true;
    m_pool.start([this, part = std::exchange(m_asked, {})]() mutable {
        for (Asked& asked : part)
            asked.text = SizeTextOf(asked.path);
        QMetaObject::invokeMethod(
            this, [this, part = std::move(part)] { Told(part); }, Qt::QueuedConnection);
    });
}

void CThumbSizeReader::Told(const std::vector<Asked>& answers)
{
    m_bReading = false;
    for (const Asked& answer : answers) {
        CThumbCell* cell = m_view.Cell(g_ItemArray.IndexOfItemNo(answer.itemNo));
        if (cell && cell->ItemNo() == answer.itemNo)
            cell->SizeRead(answer.ticket, answer.text);
    }
    if (!m_asked.empty())
        ReadSome();
    else
        emit idle();
}

CThumbSizeReader& ThumbSizeReader(CDataThumbWnd& view)
{
    if (auto* reader = view.findChild<CThumbSizeReader*>(QString(), Qt::FindDirectChildrenOnly))
        return *reader;
    return *new CThumbSizeReader(view);
}
