#pragma once
// "表示": how titles, dates and captions are shown, the movie size, the preview's
// limits and the hidden per-folder item limit.
#include "shell/preferences/kankyopage.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class CDlgKankyoShow : public CKankyoPage
{
    Q_OBJECT
public:
    explicit CDlgKankyoShow(QWidget* parent = nullptr);

    int m_nExtMode = 0;
    int m_nDateTimeMode = 0;
    // Tenths of a point.
    int m_nFontSize = 100;
    int m_nFolderMax = 2000;
    int m_bExpand = 0;
    int m_nMovieSize = 0;
    int m_bSImageSizeLimit = 0;
    int m_bEffect = 0;
    int m_bAutoReg = 0;

    void OnInitDialog() override;
    bool OnKillActive() override;
    void OnOK() override;

    // Whether the folder-limit field has been uncovered.
    bool IsFolderLimitShown() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void ShowFolderLimit();

    QButtonGroup* m_ext = nullptr;
    QButtonGroup* m_dateTime = nullptr;
    QLineEdit* m_font = nullptr;
    QLineEdit* m_folderMax = nullptr;
    QLabel* m_folderMaxLabel = nullptr;
    QCheckBox* m_expand = nullptr;
    QComboBox* m_movie = nullptr;
    QCheckBox* m_limit = nullptr;
    QCheckBox* m_effect = nullptr;
    QCheckBox* m_autoReg = nullptr;
};
