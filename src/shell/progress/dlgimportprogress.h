#pragma once
// The import dialog: a line naming the file being imported (with its number among
// all when there are several), a bar and its percent.
#include "shell/progress/progressbarpart.h"
#include "shell/progress/progressdialogbase.h"
#include "store/services/progress.h"

class QLabel;

class CDlgImportProgress : public CProgressDialogBase, public IImportProgress
{
    Q_OBJECT
public:
    CDlgImportProgress();

    void SetRange(int low, int high) override { m_part.SetRange(low, high); }
    // Sets the two public fields below.
    void SetFileCount(int index, int total) override
    {
        m_nFileIndex = index;
        m_nFileTotal = total;
    }
    // "<count line><name> をインポート中です。"; the name is kept for the others.
    void SetFileName(const QString& name) override;
    // "<count line><name><suffix> をインポート中です。"
    void SetImportingText(const QString& suffix) override;
    // "<count line><name><status>"
    void SetFileStatusText(const QString& status) override;
    void SetPos(int pos) override;
    int CheckCancel() override { return TakeCancel() ? 1 : 0; }

    QString Text() const;
    QString PercentText() const { return m_part.PercentText(); }
    const CProgressBarPart& Part() const { return m_part; }

    int m_nFileIndex = 0;
    int m_nFileTotal = 0;

private:
    QString CountLine() const;

    QLabel* m_text;
    QLabel* m_percent;
    CProgressBarPart m_part;
    QString m_fileName;
};
