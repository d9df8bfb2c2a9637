#pragma once
// The automatic update: the signed update information is fetched over HTTPS and
// checked against the built-in key; when a newer version is named and the user
// agrees, the updater is downloaded under a temporary name, kept only when it is
// whole and of the hash the information names, made executable for the user
// alone and started, and the program closes so that the updater can replace it.
#include "shell/update/updateinfo.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class CDlgUpdateProgress;
class CDlgWaitAnimation;
class QUrl;
namespace orrinda::net {
class IHttpSession;
struct HttpGetRequest;
} // namespace orrinda::net

class CAutoUpdater
{
public:
    // The owner is the main window: held off while the dialogs show, and closed
    // when the updater starts.
    CAutoUpdater(QWidget* owner, const QString& userAgent);
    virtual ~CAutoUpdater();
    CAutoUpdater(const CAutoUpdater&) = delete;
    CAutoUpdater& operator=(const CAutoUpdater&) = delete;

    // The information file's address (its signature is the same address with
    // ".sig") and a second one tried when the first cannot be reached; both are
    // lower-cased.
    void SetURLs(const QString& info, const QString& second = QString());
    // true when the user chose to update.
    bool CheckForUpdate(const QString& current);
    virtual bool IsNewer(const QString& current, const QString& latest);
    // true when the updater was started.
    bool RunUpdater();
    bool GetUpdaterPath(QString* path);
    // true when the whole updater of the announced hash lies at path.
    bool Download(const QString& path);

    // The trusted key (32 bytes), the certificates (PEM) trusted for the
    // connections in place of the system's, the time a request may stay silent
    // (and the whole time a fetch of the update information may take), the
    // updater's folder and the folder whose write access the install needs.
    // The defaults are the built-in key, the system's certificates, 30 seconds,
    // the maker's data folder + "/Updater" and the program folder.
    void SetPublicKey(const QByteArray& key) { m_publicKey = key; }
    void SetTrustedCertificates(const QByteArray& pem) { m_trustedPem = pem; }
    void SetTimeout(int ms) { m_timeoutMs = ms; }
    void SetUpdaterFolder(const QString& folder) { m_updaterFolder = folder; }
    void SetInstallFolder(const QString& folder) { m_installFolder = folder; }

    const UpdateInfo& Info() const { return m_info; }

private:
    // Refused: not asked at all, the address not being an https one.
    enum class Fetched { Ok, Unreachable, Refused, Failed, Cancelled };
    // A small file of at most kMaxInfoBytes, read whole within the timeout as a
    // whole; a longer one is Failed as soon as it is longer. The wait notice's
    // cancel ends it.
    static constexpr qint64 kMaxInfoBytes = 64 * 1024;
    Fetched Get(const QString& url, QByteArray* body, CDlgWaitAnimation* wait);
    orrinda::net::HttpGetRequest Request(const QUrl& url) const;
    // The session of the transfers, made at the first; null when the network
    // module cannot be loaded (the user has been told).
    orrinda::net::IHttpSession* Session();
    // One attempt of the download from url; Unreachable when no answer came,
    // Refused when url is no https address.
    Fetched DownloadFrom(const QString& url, const QString& path, CDlgUpdateProgress& progress);
    bool MayInstall() const;

    QPointer<QWidget> m_owner;
    QString m_strUserAgent;
    QString m_strInfoUrl;
    QString m_strSecondInfoUrl;
    UpdateInfo m_info;
    std::unique_ptr<orrinda::net::IHttpSession> m_session;
    QByteArray m_publicKey;
    QByteArray m_trustedPem;
    int m_timeoutMs = 30000;
    QString m_updaterFolder;
    QString m_installFolder;
};

// The texts of the two questions: the menu command's and the first start's.
QString UpdateQuestionText(bool firstStart);
// The address of the update information, from the setting of the update server.
QString UpdateInfoUrl();
// This build's version text.
QString CurrentBuildVersion();
