#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <atomic>

namespace testsupport {

QString MakeTempDir(const QString& hint)
{
    static std::atomic<int> counter{0};
    const QString path = TestRoot() + QStringLiteral("/work/%1-%2").arg(hint).arg(++counter);
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

MessageRecorder::MessageRecorder()
{
    m_previous = SetMessageSink([this](const MessageRequest& r) {
        m_messages.push_back(r);
        if (!m_answers.empty()) {
            const int id = m_answers.front();
            m_answers.pop_front();
            return id;
        }
        switch (r.type & MB_TYPEMASK) {
        case MB_YESNO:
        case MB_YESNOCANCEL: return int(IDYES);
        case MB_RETRYCANCEL: return int(IDRETRY);
        default: return int(IDOK);
        }
    });
}

MessageRecorder::~MessageRecorder()
{
    SetMessageSink(std::move(m_previous));
}

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace testsupport
