#pragma once
// Catches what the program opens through the desktop (web pages, files), so
// that no browser or viewer starts during a test.
#include <QList>
#include <QObject>
#include <QUrl>

namespace testsupport {

class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    UrlCatcher();
    ~UrlCatcher() override;
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url);
};

} // namespace testsupport
