#pragma once
// "レイアウト読込": the saved layouts of the two folders by name, the kind to
// load, and the deletion of a layout file. Ends with IDOK (m_strPath names the
// chosen file, m_nMode its kind), IDCANCEL, or kLayoutLoadNothing when no file
// can be loaded at all.
#include "platform/ui/dialogbase.h"

#include <QStringList>

class QButtonGroup;
class QComboBox;

class CDlgLayoutLoad : public CDialogBase
{
    Q_OBJECT
public:
    static constexpr int kLayoutLoadNothing = 3;
    // folder: the folder "print" (no trailing "/").
    CDlgLayoutLoad(const QString& folder, QWidget* owner = nullptr);
    bool OnInitDialog() override;
    void OnOK() override;
    void OnPhotosAndLayout();
    void OnLayoutOnly();
    void OnDeleteFile();
    QComboBox* Combo() const { return m_combo; }

    // 0 photos and layout, 1 layout only.
    int m_nMode = 0;
    QStringList m_layoutOnly;
    QStringList m_photosAndLayout;
    // The chosen file, set on OK.
    QString m_strPath;

private:
    void SwitchMode(int mode);
    void Fill(const QStringList& names);
    QString PathOf(const QString& name) const;
    QString m_folder;
    QComboBox* m_combo = nullptr;
    QButtonGroup* m_modes = nullptr;
};

// The names (without ".csv") of the loadable layout files of a folder, in the
// order the folder lists them: files whose extension is exactly "csv" and whose
// first field is "行数" or "DBPath".
QStringList ListLayoutFiles(const QString& folder);
