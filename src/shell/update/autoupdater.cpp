/*
 * Looks for a newer program version, downloads its updater and starts it. CheckForUpdate fetches
 * the information text and its signature through Get, verifies and parses them into m_info, and
 * asks the user. RunUpdater depends on that m_info: it picks a file path, has Download fetch the
 * file through DownloadFrom, and launches it. Both share one network session, made at first need.
 * Fetched steers the fallback: Unreachable and Refused let the caller try the other address, while
 * Failed and Cancelled end the attempt.
 */
#include "shell/update/autoupdater.h"

#include "platform/net/networkmodule.h"
#include "platform/settings/profile.h"
#include "platform/ui/messagebox.h"
#include "shell/update/dlgupdateprogress.h"
#include "shell/update/dlgwaitanimation.h"
#include "store/files/filefunctions.h"
#include "store/system/userfolders.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>
#include <cstdio>

#ifndef ORRINDA_SPECIAL_BUILD
#define ORRINDA_SPECIAL_BUILD ""
#endif

namespace {

const QString kClosing = QStringLiteral("お急ぎの場合はお手数ですがタヴレンコホームページより手動でアップデー"
                                        "タをダウンロードして適用してください。");

QString NoInfoText()
{
    return QStringLiteral("アップデート情報が取得できませんでした。\n\n") + kClosing;
}

QString ConnectionText()
{
    return QStringLiteral(
               "タヴレンコサーバーに接続できませんでした。しばらく経った後に再度自動アップデートを行って"
               "ください。\n\n")
        + kClosing;
}

// What a source that was never asked (not an https address) is said to be:
// the server may well be there, and only the address can be mended.
QString RefusedText(const QString& what, const QStringList& urls)
{
    // The text passed as what is the subject of the sentence, so it must be a noun phrase; the
    // refused addresses follow, one to a line.
    return what
        + QStringLiteral("の取得先が https のアドレスではないため、接続しませんでした。"
                         "暗号化されていない接続は使用できません。\n")
        + urls.join(u'\n') + QStringLiteral("\n\n") + kClosing;
}

QString ServerErrorText()
{
    return QStringLiteral(
               "サーバ側でエラーが発生しました。しばらく経った後に再度自動アップデートを行ってください。\n\n")
        + kClosing;
}

QString DamagedDownloadText()
{
    return QStringLiteral(
               "ダウンロードしたアップデータが壊れています。\nしばらく経った後に再度自動アップデートを"
               "行ってください。\n\n")
        + kClosing;
}

QString StartFailedText()
{
    return QStringLiteral(
        "アップデータの実行に失敗しました。\nディスク容量に余裕があることを確認し、再度アップデートを"
        "実行してください。");
}

void Say(const QString& text, unsigned type)
{
    ShowMessage(text, QString(), type);
}

bool IsHttps(const QUrl& url)
{
    // QUrl lower-cases the scheme while parsing, so capitals in it do no harm. An address without
    // a host is turned down here, before a connection is tried.
    return url.isValid() && url.scheme() == QStringLiteral("https") && !url.host().isEmpty();
}

} // namespace

using namespace orrinda::net;

QString UpdateQuestionText(bool firstStart)
{
    if (!firstStart)
        return QStringLiteral("インターネットに接続し、アップデート情報を取得します。\n接続には現在のインター"
                              "ネット設定が使用されます。"
                              "\n\n自動アップデートを開始するには[OK]"
                              "ボタンをクリックしてください。\n\n※アップデートの処理には、プログラムのフォル"
                              "ダへの書き込み権限が必要\nです。現在お使いのユーザーに権限があるかどうか"
                              "を確認してください。");
    return QStringLiteral(
        "このたびはOrrindav.2."
        "0をお買い上げいただきまして、まことにあり\nがとうございました。\n\nプログラムを常に最新"
        "の状態でご利用いただくために、これからインターネット\nに接続し、プログラムのアップデート情報を取得し"
        "ます。\n接"
        "続には現在のインターネット設定が使用されます。\n\n\n自動アップデートを開始するには[OK]"
        "ボタンをクリックしてく"
        "ださい（あとで実\n行する場合には「ヘルプ」メニューの「自動アップデート」を選択します）。\n\n\n※アッ"
        "プデート"
        "の処理には、プログラムのフォルダへの書き込み権限が必要\nです。現在お使いのユーザーに権限があるか"
        "どうかを確認してください。");
}

QString UpdateInfoUrl()
{
    QString server = GetProfileString(QStringLiteral("Browser"), QStringLiteral("UpdateServer"),
        QStringLiteral("https://update.orrinda.example"));
    // All trailing slashes go, so a server setting ending in two of them still joins the path
    // below with exactly one.
    while (server.endsWith(u'/'))
        server.chop(1);
    return server + QStringLiteral("/updata/ornd/ornd02_up.txt");
}

QString CurrentBuildVersion()
{
    return QStringLiteral(ORRINDA_SPECIAL_BUILD);
}

CAutoUpdater::CAutoUpdater(QWidget* owner, const QString& userAgent)
    : m_owner(owner)
    , m_strUserAgent(userAgent)
    , m_publicKey(BuiltInUpdateKey())
    , m_installFolder(g_ProgramDir)
{
    // Without a maker folder m_updaterFolder stays empty, and GetUpdaterPath later refuses to give
    // a path.
    QString maker;
    if (GetMakerDataFolder(&maker))
        m_updaterFolder = maker + QStringLiteral("/Updater");
}

CAutoUpdater::~CAutoUpdater() = default;

void CAutoUpdater::SetURLs(const QString& info, const QString& second)
{
    m_strInfoUrl = info.toLower();
    m_strSecondInfoUrl = second.toLower();
}

// Get and DownloadFrom both build their requests here, so the certificates, the timeout and the
// headers are the same for information and updater.
HttpGetRequest CAutoUpdater::Request(const QUrl& url) const
{
    HttpGetRequest request;
    request.url = url.toEncoded();
    request.trustedCertificatesPem = m_trustedPem;
    request.alwaysNetwork = true;
    request.transferTimeoutMs = m_timeoutMs;
    request.headers = {{"Accept", "*/*"}, {"User-Agent", m_strUserAgent.toUtf8()}};
    return request;
}

IHttpSession* CAutoUpdater::Session()
{
    // A failure is not remembered: while m_session is null, each call tries again. Callers must
    // test the result before they use m_session.
    if (!m_session)
        if (INetworkModule* network = LoadNetworkModule())
            m_session = network->NewSession();
    return m_session.get();
}

// Fetches one short text into body, which is written only when the result is Ok. A null wait means
// the user has no way to cancel.
CAutoUpdater::Fetched CAutoUpdater::Get(const QString& url, QByteArray* body, CDlgWaitAnimation* wait)
{
    const QUrl u(url);
    if (!IsHttps(u))
        return Fetched::Refused;
    if (!Session())
        return Fetched::Unreachable;
    // The information and its signature are a few lines: what comes is taken
    // as it comes, and an answer longer than the bound is given up at once
    // rather than held whole in memory.
    HttpGetRequest request = Request(u);
    // One byte more than the bound is let in, which is enough to tell an answer that is too long
    // from one that just fits.
    request.readBufferSize = kMaxInfoBytes + 1;
    QByteArray received;
    bool tooLong = false, timedOut = false, cancelled = false;
    IHttpTransfer* running = nullptr;
    HttpHandlers handlers;
    handlers.data = [&](const QByteArray& bytes) {
        if (tooLong)
            return;
        // Keeps at most one byte beyond the bound. If the bound were 100, with 90 received and 30
        // arriving, 11 would be kept; the 101 bytes then trip the test below.
        received += bytes.left(kMaxInfoBytes + 1 - received.size());
        if (received.size() > kMaxInfoBytes) {
            tooLong = true;
            running->Abort();
        }
    };
    const std::unique_ptr<IHttpTransfer> reply = m_session->Get(request, handlers);
    if (!reply)
        return Fetched::Unreachable;
    // The handler had to be made before the transfer existed, so it reaches the transfer through
    // this pointer.
    running = reply.get();
    // The transfer timeout starts again with every byte; a server that sends
    // one byte at a time is held to the whole time as well.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &deadline, [&] {
        timedOut = true;
        reply->Abort();
    });
    deadline.start(m_timeoutMs);
    QMetaObject::Connection cancel;
    if (wait)
        cancel = QObject::connect(wait, &CDlgWaitAnimation::cancelled, &deadline, [&] {
            // The deadline timer is the context of this connection, so the link cannot outlive the
            // local variables the lambda refers to.
            cancelled = true;
            reply->Abort();
        });
    WaitForTransfer(*reply);
    deadline.stop();
    QObject::disconnect(cancel);
    // Cancelling, an overlong answer and a timeout all abort the transfer, which may then look
    // like a network failure. The flags are therefore asked before the transfer's own state.
    if (cancelled)
        return Fetched::Cancelled;
    if (tooLong || received.size() > kMaxInfoBytes)
        return Fetched::Failed;
    const int status = reply->Status();
    // Status 0 with a failure means that no HTTP answer came, so another server may be tried. An
    // answer such as 404 counts as Failed instead, and the caller stays with that server.
    if (timedOut || (reply->Failed() && status == 0))
        return Fetched::Unreachable;
    if (reply->Failed() || status != 200)
        return Fetched::Failed;
    *body = received;
    return Fetched::Ok;
}

bool CAutoUpdater::CheckForUpdate(const QString& current)
{
    // Without the network module there is nothing to ask; its loading has
    // told the user so.
    if (!Session())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QByteArray text, signature;
    Fetched fetched;
    bool second = false;
    QStringList refused;
    {
        // The dialog lives only in this block, so it is gone before a message box is shown.
        CDlgWaitAnimation wait(QStringLiteral("サーバに接続中です。"), QString(), true, 0, m_owner);
        fetched = Get(m_strInfoUrl, &text, &wait);
        if (fetched == Fetched::Refused)
            refused << m_strInfoUrl;
        // The second server is asked only when the first gave no answer or was refused; an error
        // answer from the first ends the search.
        if ((fetched == Fetched::Unreachable || fetched == Fetched::Refused)
            && !m_strSecondInfoUrl.isEmpty()) {
            second = true;
            fetched = Get(m_strSecondInfoUrl, &text, &wait);
            if (fetched == Fetched::Refused)
                refused << m_strSecondInfoUrl;
        }
        // The signature is taken from the same server as the text it belongs to. Its result
        // replaces that of the text, so from here on Ok means that both arrived.
        if (fetched == Fetched::Ok)
            fetched = Get(
                (second ? m_strSecondInfoUrl : m_strInfoUrl) + QStringLiteral(".sig"), &signature, &wait);
    }
    QApplication::restoreOverrideCursor();
    // The user gave up waiting: nothing more to say.
    if (fetched == Fetched::Cancelled)
        return false;
    // A refused address is named in preference to the general connection message, also when only
    // one of the two was refused and the other could not be reached.
    if ((fetched == Fetched::Unreachable || fetched == Fetched::Refused) && !refused.isEmpty()) {
        Say(RefusedText(QStringLiteral("アップデート情報"), refused), MB_ICONERROR);
        return false;
    }
    if (fetched == Fetched::Unreachable) {
        Say(ConnectionText(), MB_ICONERROR);
        return false;
    }
    UpdateInfo info;
    // The signature is checked before parsing, so no field of an unverified text is read. All
    // three failures give the same message.
    if (fetched != Fetched::Ok || !VerifyUpdateInfo(text, signature, m_publicKey)
        || !ParseUpdateInfo(text, &info)) {
        Say(NoInfoText(), MB_ICONERROR);
        return false;
    }
    // Filled only from verified and parsed information; RunUpdater takes its addresses, version
    // and hash from here.
    m_info = info;
    // The second server lists its own updater first.
    if (second)
        m_info.url1.swap(m_info.url2);
    if (!IsNewer(current, m_info.version)) {
        Say(QStringLiteral("現在のバージョン(%1)は最新版です。アップデータはありません。").arg(current),
            MB_ICONINFORMATION);
        return false;
    }
    // Asked after the version test, so a user without write permission still learns when the
    // program is up to date.
    if (!MayInstall()) {
        Say(QStringLiteral(
                "現在のバージョンは(%1)です。\n最新アップデータは(%2)が公開されています。\nアップデートに"
                "は「管理者権限」を必要とします。\nログオンしなおしてから自動アップデートしてください。")
                .arg(current, m_info.version),
            MB_OK | MB_ICONQUESTION);
        return false;
    }
    return ShowMessage(
               QStringLiteral("現在のバージョンは(%1)です。\n最新アップデータは(%2)が公開されています。アップ"
                              "デートを行いますか？")
                   .arg(current, m_info.version),
               QString(), MB_OKCANCEL | MB_ICONQUESTION)
        == IDOK;
}

bool CAutoUpdater::MayInstall() const
{
    // The updater replaces the program's files: a file made and deleted in the
    // program folder tells whether it may.
    if (m_installFolder.isEmpty())
        return false;
    const QString probe = MakeUniqueFileName(QDir(m_installFolder).filePath(QStringLiteral("tmp.tmp")));
    if (probe.isEmpty())
        return false;
    QFile file(probe);
    // NewOnly makes the open fail if the name has been taken meanwhile, so the removal below can
    // only hit the file made here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    file.close();
    // Deleting has to succeed as well, since replacing files takes both rights.
    return file.remove();
}

bool CAutoUpdater::IsNewer(const QString& current, const QString& latest)
{
    // A version text starting with RC is never offered an update, whatever the server lists.
    if (current.startsWith(QStringLiteral("RC")))
        return false;
    // Equal versions compare as 0 and so are not newer.
    return CompareVersions(current, latest) < 0;
}

bool CAutoUpdater::GetUpdaterPath(QString* path)
{
    // Takes the part after the last slash: a path of /a/b/up.bin gives "up.bin". The name always
    // comes from url1, even if the file is later fetched from url2.
    const QString name = QUrl(m_info.url1).path().section(u'/', -1);
    // The name comes from the server: a plain file name only.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]+$"));
    // The leading dot is tested separately because the pattern allows dots and would let ".."
    // through.
    if (name.isEmpty() || name.startsWith(u'.') || !plain.match(name).hasMatch() || m_updaterFolder.isEmpty())
        return false;
    if (!QDir().mkpath(m_updaterFolder))
        return false;
    QFile::setPermissions(m_updaterFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    *path = QDir(m_updaterFolder).filePath(name);
    return true;
}

// On Failed the user has already been told the reason, or has cancelled and needs none. Refused
// and Unreachable are returned without a message, so that Download can try the other address
// first.
CAutoUpdater::Fetched CAutoUpdater::DownloadFrom(
    const QString& url, const QString& path, CDlgUpdateProgress& progress)
{
    const QUrl u(url);
    if (!IsHttps(u))
        return Fetched::Refused;
    // The temporary file lies in the updater's own folder, so the final rename stays within one
    // file system. Each early return below lets the object delete it.
    QTemporaryFile part(QFileInfo(path).absolutePath() + QStringLiteral("/.updater-XXXXXX"));
    if (!part.open()) {
        Say(QStringLiteral("ファイルを作成できません。\n") + path, MB_ICONERROR);
        return Fetched::Failed;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 length = -1, received = 0;
    bool serverError = false, writeError = false, tooLong = false;
    IHttpTransfer* running = nullptr;
    HttpHandlers handlers;
    handlers.metaData = [&](int status, qint64 announced) {
        // A redirect is followed (or refused) by the session itself.
        if (status >= 300 && status < 400)
            return;
        // An answer without an announced length counts as a server error, because both the
        // progress and the test for completeness need that number.
        length = announced > 0 ? announced : 0;
        if (status != 200 || length <= 0) {
            serverError = true;
            running->Abort();
            return;
        }
        progress.SetText(QStringLiteral("アップデータ(%1)のダウンロード中...").arg(m_info.version));
    };
    handlers.data = [&](const QByteArray& data) {
        if (serverError || tooLong || writeError)
            return;
        received += data.size();
        // Keeps received at or below length, so the percentage cannot pass 100. Since length
        // starts at -1, data that came before the headers would stop here too, ahead of the
        // division.
        if (received > length) {
            tooLong = true;
            running->Abort();
            return;
        }
        if (part.write(data) != data.size()) {
            writeError = true;
            running->Abort();
            return;
        }
        // Hashed as it is written, so the file need not be read a second time.
        hash.addData(data);
        // The product is formed in 64 bits: 30,000,000 of 40,000,000 bytes gives 3,000,000,000,
        // too much for an int, and only the quotient 75 is narrowed.
        progress.SetPos(int(received * 100 / length));
    };
    const std::unique_ptr<IHttpTransfer> reply = Session() ? m_session->Get(Request(u), handlers) : nullptr;
    if (!reply)
        return Fetched::Unreachable;
    running = reply.get();
    const QMetaObject::Connection cancel
        = QObject::connect(&progress, &CDlgUpdateProgress::cancelled, &progress, [&] { reply->Abort(); });
    WaitForTransfer(*reply);
    QObject::disconnect(cancel);
    const int status = reply->Status();
    // Asked first, because cancelling aborts the transfer and would otherwise be reported as a
    // lost connection. The handlers' own flags come next for the same reason.
    if (progress.IsCancelled())
        return Fetched::Failed;
    if (writeError) {
        Say(QStringLiteral("ファイルに書き込めません。\n") + path, MB_ICONERROR);
        return Fetched::Failed;
    }
    if (serverError) {
        Say(ServerErrorText(), MB_ICONERROR);
        return Fetched::Failed;
    }
    if (status == 0 && reply->Failed())
        return Fetched::Unreachable;
    // An answer that ended early is caught by the byte count even if the transfer itself reports
    // no failure.
    if (reply->Failed() || tooLong || received != length) {
        Say(ConnectionText(), MB_ICONERROR);
        return Fetched::Failed;
    }
    progress.SetPos(100);
    // Pushes out buffered bytes, so that a full disk shows here and not after the file has
    // received its final name.
    if (!part.flush()) {
        Say(QStringLiteral("ファイルに書き込めません。\n") + path, MB_ICONERROR);
        return Fetched::Failed;
    }
    // Every byte the server announced came, and they are not the updater the
    // signed information names.
    if (hash.result() != m_info.sha256) {
        Say(DamagedDownloadText(), MB_ICONERROR);
        return Fetched::Failed;
    }
    // Only the whole file of the announced hash takes the updater's name.
    part.close();
    // On POSIX systems std::rename replaces an updater left from an earlier run in one step, where
    // QFile::rename would refuse an existing target.
    if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(path).constData())
        != 0) {
        Say(StartFailedText(), MB_ICONERROR);
        return Fetched::Failed;
    }
    // The temporary name no longer exists, so the object has nothing left to remove.
    part.setAutoRemove(false);
    return Fetched::Ok;
}

bool CAutoUpdater::Download(const QString& path)
{
    CDlgUpdateProgress progress(m_owner);
    progress.SetText(QStringLiteral("サーバ接続中..."));
    progress.show();
    progress.CenterOver(m_owner);
    QStringList refused;
    Fetched result = DownloadFrom(m_info.url1, path, progress);
    if (result == Fetched::Refused)
        refused << m_info.url1;
    // Both addresses are held to the same hash in m_info, so the second must deliver the very same
    // file.
    if ((result == Fetched::Unreachable || result == Fetched::Refused) && !progress.IsCancelled()) {
        result = DownloadFrom(m_info.url2, path, progress);
        if (result == Fetched::Refused)
            refused << m_info.url2;
    }
    if ((result == Fetched::Unreachable || result == Fetched::Refused) && !refused.isEmpty())
        Say(RefusedText(QStringLiteral("アップデータ"), refused), MB_ICONERROR);
    else if (result == Fetched::Unreachable)
        Say(ConnectionText(), MB_ICONERROR);
    return result == Fetched::Ok;
}

// Needs the m_info of a CheckForUpdate that returned true. True here means that the updater runs
// and the owner window has been asked to close.
bool CAutoUpdater::RunUpdater()
{
    QString path;
    if (!GetUpdaterPath(&path) || !Download(path))
        return false;
    Say(AppTitle() + QStringLiteral("を終了して、アップデータを起動します。"), MB_OK);
    // QTemporaryFile creates its file without execute permission, so that has to be added before
    // the start. A detached process goes on running after this program has ended.
    const bool started = QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
        && QProcess::startDetached(path, {}, QFileInfo(path).absolutePath());
    if (!started) {
        // A file that could not be started is removed, and the next attempt downloads it afresh.
        QFile::remove(path);
        Say(StartFailedText(), MB_ICONERROR);
        return false;
    }
    // Queued, so the window closes only after this function has returned to the event loop and not
    // while its callers are still running.
    if (m_owner)
        QMetaObject::invokeMethod(m_owner, &QWidget::close, Qt::QueuedConnection);
    return true;
}
