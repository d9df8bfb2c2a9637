#pragma once
// The folder commands of the album tree over a real album in the real main
// frame: "Photos" holding "Trip/Day1", "Trip/Day2" and "trip", item rows with
// their files, and the menus described as text.
#include "albumtree/model/desktoptreeedit.h"
#include "albumtree/model/treelabeledit.h"
#include "albumtree/treeviewtest.h"
#include "store/db/dbdatabase.h"

#include <QAction>
#include <QFile>
#include <QMenu>

class TreeCommandsTest : public TreeViewTest
{
protected:
    void SetUp() override
    {
        TreeViewTest::SetUp();
        m_root = testsupport::MakeTempDir(QStringLiteral("cmds"));
        m_album = m_root + QStringLiteral("/Photos");
        for (const char* sub : {"Trip/Day1", "Trip/Day2", "trip"})
            QDir().mkpath(m_album + u'/' + QString::fromUtf8(sub));
        m_albumNo = addLocalAlbum(m_album);
        buildFromProfile();
    }

    static CdbDatabase& db() { return g_DesktopManager.m_db; }

    // Selects the folder below the album ("" the album), which opens the album,
    // and shows the folder's children.
    void select(const QString& sub)
    {
        ASSERT_EQ(m_tree->SelectFolderByPath(sub.isEmpty() ? m_album : m_album + u'/' + sub), 0)
            << qPrintable(sub);
        ASSERT_TRUE(db().IsOpen());
        m_tree->ExpandNode(m_tree->currentItem());
    }
    // The node of a path below the album node ("" the album node); null when none.
    QTreeWidgetItem* node(const QString& sub) const
    {
        QTreeWidgetItem* at = top(0)->child(0);
        if (sub.isEmpty())
            return at;
        for (const QString& part : sub.split(u'/')) {
            at = child(at, part);
            if (!at)
                return nullptr;
        }
        return at;
    }
    // The folder row of a path in the current album; FolderNo -1 when none.
    static FolderData row(const QString& path)
    {
        FolderData f;
        f.Path = path;
        if (!db().GetFolderByPath(f))
            f.FolderNo = -1;
        return f;
    }
    // A picture row in the folder with its file on disk.
    qint32 addItem(const QString& sub, const QString& title, const QString& ext, const QDate& date)
    {
        ItemData item;
        item.FolderNo = row(sub).FolderNo;
        item.Title = title;
        item.Ext = ext;
        item.ItemType = IT_PICTURE;
        item.ItemDateTime = COleDateTime(date.year(), date.month(), date.day(), 10, 0, 0);
        EXPECT_GE(item.FolderNo, 0) << qPrintable(sub);
        EXPECT_TRUE(db().AddItem(item)) << qPrintable(db().m_strError);
        const QString dir = sub.isEmpty() ? m_album : m_album + u'/' + sub;
        EXPECT_TRUE(testsupport::WriteBytes(dir + u'/' + title + u'.' + ext, title.toUtf8()));
        return item.ItemNo;
    }
    static ItemData item(qint32 itemNo)
    {
        ItemData it;
        it.ItemNo = itemNo;
        EXPECT_TRUE(db().GetItem(it)) << qPrintable(db().m_strError);
        return it;
    }
    // The menu as text: "id text" per entry, "-" before a greyed one.
    static QString describe(const QMenu* menu)
    {
        if (!menu)
            return QStringLiteral("(none)");
        QStringList out;
        for (const QAction* a : menu->actions())
            if (!a->isSeparator())
                out << (a->isEnabled() ? QString() : QStringLiteral("-"))
                        + QStringLiteral("%1 %2").arg(a->data().toInt()).arg(a->text());
        return out.join(QStringLiteral("; "));
    }
    CDesktopTreeEdit* edit() const { return m_tree->LabelEdit().EditControl(); }
    // A key in the field; the field commits its text from the event loop.
    void key(Qt::Key k)
    {
        QTest::keyClick(edit(), k);
        QApplication::processEvents();
    }

    QString m_root;
    QString m_album;
    int m_albumNo = 0;
};
