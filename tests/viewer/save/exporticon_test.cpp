// The icon maker's end: the picture exported through the icon file dialog as a
// decodable icon of the chosen size, the folder remembered, the annotations
// drawn in when ticked, and a folder that refuses the file told about.
#include "output/export/dlgexporticon.h"
#include "platform/settings/profile.h"
#include "store/records/annotationline.h"
#include "store/records/siderows.h"
#include "viewer/viewerfixture.h"

#include <QCheckBox>
#include <QImageReader>
#include <QLineEdit>
#include <QTest>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace viewertest;

namespace {

// A folder that refuses new entries: for root (who may write anywhere) an
// immutable folder, for anyone else one without write permission.
class LockedFolder
{
public:
    explicit LockedFolder(const QString& dir)
        : m_dir(dir)
    {
        m_ok = ::geteuid() == 0 ? setImmutable(true) : ::chmod(QFile::encodeName(dir).constData(), 0555) == 0;
    }
    ~LockedFolder()
    {
        if (::geteuid() == 0)
            setImmutable(false);
        else
            ::chmod(QFile::encodeName(m_dir).constData(), 0755);
    }
    bool ok() const { return m_ok; }

private:
    bool setImmutable(bool on)
    {
        const int fd = ::open(QFile::encodeName(m_dir).constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        bool done = false;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0)
            ::close(fd);
        return done;
    }
    QString m_dir;
    bool m_ok = false;
};

class ExportIconTest : public ViewerAlbumTest
{
protected:
    void SetUp() override
    {
        ViewerAlbumTest::SetUp();
        if (HasFatalFailure())
            return;
        CViewerWnd::s_strIconExportDir.clear();
        MainFrame().Settings().MakeIconSizeW = 32;
        MainFrame().Settings().MakeIconSizeH = 32;
        m_item = importPng(QStringLiteral("badge.png"), 64, 64, qRgb(0, 0, 255));
        // A red fill over the left half, stored with the item.
        AnnotationData a;
        a.Kind = AnnRedact;
        a.Right = 32;
        a.Bottom = 64;
        a.Color = 0x0000FF;
        QString line;
        ASSERT_TRUE(FormatAnnotationText(a, line));
        ItemAnnotations rows;
        rows.ItemNo = m_item.ItemNo;
        rows.Lines << line;
        ASSERT_TRUE(db().AddAnnotations(rows));
        m_out = testsupport::MakeTempDir(QStringLiteral("icons"));
    }

    // Runs the export; the dialog gets the name typed (a full path or a name
    // in its folder) and the box set, then OK. What the dialog opened with
    // comes back.
    struct Shown {
        QString directory;
        QString name;
        bool box = false;
    };
    Shown exportAs(const QString& typed, bool annotations)
    {
        Shown shown;
        CViewerWnd& v = viewer(3);
        EXPECT_TRUE(open(v, m_item));
        testsupport::WhenModal("CDlgExportIcon", [&](QWidget* w) {
            auto* dlg = static_cast<CDlgExportIcon*>(w);
            shown.directory = dlg->directory().absolutePath();
            auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            shown.name = edit->text();
            auto* box = dlg->findChild<QCheckBox*>(QString::number(IDC_EXPORT_ICON_ANNOTATION));
            ASSERT_NE(box, nullptr);
            shown.box = box->isChecked();
            box->setChecked(annotations);
            edit->setText(typed);
            dlg->accept();
            QTimer::singleShot(0, w, [dlg] {
                if (dlg->isVisible())
                    dlg->EndDialog(IDCANCEL);
            });
        });
        v.ExportIcon();
        return shown;
    }

    ItemData m_item;
    QString m_out;
};

TEST_F(ExportIconTest, WritesADecodableIconAndRemembersTheFolder)
{
    const Shown first = exportAs(m_out + QStringLiteral("/plain"), false);
    EXPECT_EQ(first.name, QStringLiteral("badge.ico"));
    EXPECT_TRUE(first.box); // AddAnnotationExport starts at 1
    EXPECT_EQ(m_messages.count(), 0u) << qPrintable(m_messages.lastText());
    const QString path = m_out + QStringLiteral("/plain.ico");
    ASSERT_TRUE(QFileInfo::exists(path));
    QImageReader reader(path);
    const QImage icon = reader.read();
    ASSERT_FALSE(icon.isNull()) << qPrintable(reader.errorString());
    EXPECT_EQ(icon.size(), QSize(32, 32));
    EXPECT_GT(qBlue(icon.pixel(4, 16)), 200);
    EXPECT_LT(qRed(icon.pixel(4, 16)), 60);
    EXPECT_EQ(GetProfileInt(QStringLiteral("Browser"), QStringLiteral("AddAnnotationExport"), 1), 0);

    // The next export opens in that folder, its box as left; the annotations
    // are drawn in now.
    const Shown second = exportAs(QStringLiteral("marked.ico"), true);
    EXPECT_EQ(QDir(second.directory), QDir(m_out));
    EXPECT_FALSE(second.box);
    QImage marked;
    ASSERT_TRUE(marked.load(m_out + QStringLiteral("/marked.ico")));
    EXPECT_GT(qRed(marked.pixel(4, 16)), 200);
    EXPECT_LT(qBlue(marked.pixel(4, 16)), 60);
    EXPECT_GT(qBlue(marked.pixel(28, 16)), 200);
}

TEST_F(ExportIconTest, AFolderThatRefusesTheFileIsTold)
{
    LockedFolder locked(m_out);
    if (!locked.ok())
        GTEST_SKIP() << "the folder cannot be locked here";
    exportAs(m_out + QStringLiteral("/refused.ico"), false);
    ASSERT_EQ(m_messages.count(), 1u);
    EXPECT_EQ(m_messages.lastText(), QStringLiteral("画像の保存を行うことができませんでした。"));
    EXPECT_EQ(m_messages.lastCaption(), QStringLiteral("アイコンメーカー"));
    EXPECT_TRUE(QDir(m_out).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// The dialog's own checks: an existing name is refused, a name without an
// extension gets ".ico".
TEST_F(ExportIconTest, DialogRefusesAnExistingNameAndAddsTheExtension)
{
    ASSERT_TRUE(testsupport::WriteBytes(m_out + QStringLiteral("/taken.ico"), "x"));
    CDlgExportIcon dlg(m_out + QStringLiteral("/badge.ico"));
    dlg.m_bAnnotation = 1;
    testsupport::WhenModal("CDlgExportIcon", [&](QWidget*) {
        auto* edit = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        edit->setText(QStringLiteral("taken.ico"));
        dlg.accept();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(m_messages.lastText(),
            QStringLiteral("入力されたファイル名はすでに存在します。\n入力し直して下さい。"));
        EXPECT_EQ(m_messages.lastCaption(), QStringLiteral("アイコンメーカー"));
        edit->setText(QStringLiteral("fresh"));
        dlg.accept();
    });
    ASSERT_EQ(dlg.DoModal(), int(IDOK));
    EXPECT_EQ(dlg.m_strPath, m_out + QStringLiteral("/fresh.ico"));
    EXPECT_EQ(dlg.m_bAnnotation, 1);
}

} // namespace
