#pragma once
// The icon that the desktop shows for a file: a document's from the MIME database
// and the icon theme, an application's launcher (".desktop") from its entry.
#include <QIcon>
#include <QString>

class CFileIcon
{
public:
    CFileIcon() = default;
    virtual ~CFileIcon();

    // True when an icon was found for the file.
    bool LoadForFile(const QString& path);
    // One of the program's own icons (":/icons/<id>.png").
    void LoadFromResource(int iconId);
    // Null when none is held.
    QIcon GetIcon() const { return m_icon; }
    void Clear();

private:
    QIcon m_icon;
};
