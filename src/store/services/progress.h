#pragma once
// Progress of long work. The album store and the item pipeline report through
// these interfaces; the application shell's modeless dialogs implement them and
// keep the window alive by dispatching waiting events in SetPos and CheckCancel.
#include <QString>

// The plain bar dialog and its one-line variant.
class IProgress
{
public:
    virtual ~IProgress() = default;
    virtual void SetRange(int low, int high) = 0;
    // Dispatches waiting events, then moves the bar.
    virtual void SetPos(int pos) = 0;
    // The text line of the one-line variant; the plain dialog ignores it.
    virtual void SetText(const QString& text) = 0;
    // Dispatches waiting events; non-zero once after a press of cancel.
    virtual int CheckCancel() = 0;
    virtual void SetWindowText(const QString& caption) = 0;
};

// A run's cancel as one step of it sees it: the step (an analysis or a
// correction of one picture) asks between its rows and tiles, so a cancel acts
// within a big picture, while the run's bar and line keep counting pictures.
// The dialog answers a press once, so it is kept for the run to see too.
class StepCancel final : public IProgress
{
public:
    explicit StepCancel(IProgress* run)
        : m_run(run)
    {
    }
    void SetRange(int, int) override { }
    void SetPos(int) override { }
    void SetText(const QString&) override { }
    void SetWindowText(const QString&) override { }
    int CheckCancel() override
    {
        if (!m_pressed && m_run && m_run->CheckCancel())
            m_pressed = true;
        return m_pressed ? 1 : 0;
    }
    bool Pressed() const { return m_pressed; }

private:
    IProgress* m_run;
    bool m_pressed = false;
};

// The file-operation dialog without a bar.
class ICopyProgress
{
public:
    virtual ~ICopyProgress() = default;
    // 1 duplicate, 2 rotate, 3 copy, 4 move, 5 export, 6 add to search history.
    virtual void SetOperation(int code) = 0;
    virtual void SetTexts(const QString& first, const QString& second) = 0;
    virtual int CheckCancel() = 0;
};

// The import dialog: a bar, a percentage and a file line.
class IImportProgress
{
public:
    virtual ~IImportProgress() = default;
    virtual void SetRange(int low, int high) = 0;
    virtual void SetFileCount(int index, int total) = 0;
    virtual void SetFileName(const QString& name) = 0;
    virtual void SetImportingText(const QString& qualifier) = 0;
    virtual void SetFileStatusText(const QString& status) = 0;
    virtual void SetPos(int pos) = 0;
    virtual int CheckCancel() = 0;
};

// The refresh dialog of the folder check: a cancel flag and a status line.
class IRefreshProgress
{
public:
    virtual ~IRefreshProgress() = default;
    virtual int CheckCancel() = 0;
    virtual void SetStatusText(const QString& text) = 0;
};
