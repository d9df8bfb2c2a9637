/*
 * Edits whether imports are sorted by date, four pieces of folder-name text and a start mode.
 * OnInitDialog fills the controls from the public members; OnKillActive trims and checks the texts
 * before the page may be left, and OnOK stores them trimmed.
 */
#include "shell/preferences/dlgkankyoimport.h"

#include "shell/preferences/kankyorules.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CDlgKankyoImport::CDlgKankyoImport(QWidget* parent)
    : CKankyoPage(200, QStringLiteral("取り込み"), parent)
{
    m_date = new QCheckBox(QStringLiteral("日付で振り分けて取り込む"), this);
    SetDlgCtrlID(m_date, 1255);
    const int ids[4]{4000, 1331, 1332, 1333};
    // Sample date parts stand between the edits, so the row reads text, 2004, text, 01, text, 01,
    // text.
    const char* samples[3]{"2004", "01", "01"};
    auto* box = new QGroupBox(QStringLiteral("フォルダ名"), this);
    auto* row = new QHBoxLayout(box);
    for (int i = 0; i < 4; ++i) {
        m_edits[size_t(i)] = new QLineEdit(box);
        SetDlgCtrlID(m_edits[size_t(i)], ids[i]);
        m_edits[size_t(i)]->setMinimumWidth(50);
        row->addWidget(m_edits[size_t(i)], 1);
        if (i < 3)
            row->addWidget(new QLabel(QString::fromLatin1(samples[i]), box));
    }
    m_mode = MakeRadioGroup({{1204, QStringLiteral("カムワーデンを簡単モードで起動させる")},
        {1205, QStringLiteral("カムワーデンを標準モードで起動させる")}});
    auto* mode = new QGroupBox(QStringLiteral("カムワーデン"), this);
    auto* modeLayout = new QVBoxLayout(mode);
    for (QAbstractButton* b : m_mode->buttons())
        modeLayout->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_date);
    layout->addWidget(box);
    layout->addWidget(mode);
    layout->addStretch();
    // The click itself flips m_bDate, which is why OnOK does not read the box. setChecked in
    // OnInitDialog emits no clicked signal, so filling the page leaves the value alone.
    connect(m_date, &QCheckBox::clicked, this, [this] { m_bDate = m_bDate ? 0 : 1; });
}

void CDlgKankyoImport::OnInitDialog()
{
    m_date->setChecked(m_bDate != 0);
    for (size_t i = 0; i < m_edits.size(); ++i)
        m_edits[i]->setText(m_strFormat[i]);
    CheckIndex(m_mode, m_nCamwardenMode);
}

std::array<QString, 4> CDlgKankyoImport::TrimmedTexts() const
{
    std::array<QString, 4> texts;
    for (size_t i = 0; i < m_edits.size(); ++i)
        texts[i] = TrimBlanks(m_edits[i]->text());
    return texts;
}

// The trimmed texts go back into the edits before the check, so the user sees exactly what was
// judged. An empty message means they passed; otherwise the focus goes to the first edit,
// whichever text was refused.
bool CDlgKankyoImport::OnKillActive()
{
    const std::array<QString, 4> texts = TrimmedTexts();
    for (size_t i = 0; i < m_edits.size(); ++i)
        m_edits[i]->setText(texts[i]);
    const QString message = CheckImportFolderTexts(texts);
    if (message.isEmpty())
        return true;
    PageMessage(message);
    m_edits[0]->setFocus();
    return false;
}

void CDlgKankyoImport::OnOK()
{
    m_strFormat = TrimmedTexts();
    m_nCamwardenMode = CheckedIndex(m_mode);
}
