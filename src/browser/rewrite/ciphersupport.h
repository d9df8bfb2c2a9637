#pragma once
// What the two in-place cipher runs (the selected items, and a tree folder with
// the folders below it) share: the bar the cipher asks for, and (from the cipher
// operation's files) the write-protection test, the volume named when space
// runs short, putting a parked file back and the kept first version.
#include "browser/operations/cipherfiles.h"
#include "store/services/progress.h"

#include <QString>
#include <QtGlobal>
#include <memory>

class CDlgProgress;
class QWidget;

// The cipher's bar: the dialog shows only once the cipher asks for it (a large
// file, or more than one item), and goes when the file is done.
class CCipherProgress final : public IProgress
{
public:
    explicit CCipherProgress(QWidget* owner);
    ~CCipherProgress() override;
    void SetRange(int low, int high) override;
    void SetPos(int pos) override;
    void SetText(const QString&) override { }
    int CheckCancel() override;
    void SetWindowText(const QString& caption) override;
    void Close();

private:
    CDlgProgress& Dialog();
    QWidget* m_owner;
    std::unique_ptr<CDlgProgress> m_dlg;
};
