#pragma once
// The file page "ファイル" of the searches: the album searched, a folder of it
// (with or without its sub-folders), a folder colour, and for the text search the
// kind of file. The similar-image and blur sheets use this page too, without the
// kind of file; what it holds after OK is a SimilarSearchSheet's file part.
#include "shell/preferences/kankyopage.h"

#include <QList>

class CIconStatic;
class CDlgSearchPropertySheet;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class CDlgSearchFile : public CKankyoPage
{
    Q_OBJECT
public:
    // withFileKind: the radio group of the kinds of file (the text search only).
    explicit CDlgSearchFile(
        CDlgSearchPropertySheet* sheet, bool withFileKind = true, QWidget* parent = nullptr);

    bool m_bShown = false;
    QList<int> m_albumKinds; // parallel to the album combo
    QList<int> m_albumNos;
    int m_nAlbumKind = 0;
    int m_nAlbumNo = 0;
    int m_nAlbumIndex = -1;
    int m_nColor = 0;
    int m_nFileKind = 0; // 0 all registered files, 1 pictures, 2 videos
    bool m_bSubfolders = true;
    bool m_bColorFilter = false;
    QString m_strFolder; // "/" between parts, empty for the album itself

    void OnInitDialog() override;
    void OnOK() override;

    QComboBox* AlbumCombo() const { return m_albums; }
    QLabel* FolderLabel() const { return m_folder; }
    CIconStatic* Swatch() const { return m_swatch; }

    // The folder picker and the colour dialog, replaceable by tests.
    static QString (*s_pickFolder)(QWidget* owner, int albumKind, int albumNo);
    static int (*s_pickColor)(QWidget* owner);

private:
    void OnAlbumChanged(int index);
    void OnPickFolder();
    void OnPickColor();
    void UpdateColorControls();

    CDlgSearchPropertySheet* m_sheet;
    QComboBox* m_albums;
    QPushButton* m_pickFolder;
    QLabel* m_folder;
    QCheckBox* m_subfolders;
    QCheckBox* m_colorFilter;
    QPushButton* m_pickColor;
    CIconStatic* m_swatch;
    QButtonGroup* m_kinds = nullptr;
};
