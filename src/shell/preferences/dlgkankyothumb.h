#pragma once
// "サムネイル": the documents whose thumbnails are made by printing them.
#include "shell/preferences/kankyopage.h"

class QLineEdit;

class CDlgKankyoThumb : public CKankyoPage
{
    Q_OBJECT
public:
    explicit CDlgKankyoThumb(QWidget* parent = nullptr);

    // The stored form: "*.ext|" patterns.
    QString m_strExtensions;

    void OnInitDialog() override;
    bool OnKillActive() override;
    void OnOK() override;

private:
    QLineEdit* m_edit = nullptr;
    QString m_strChecked;
};
