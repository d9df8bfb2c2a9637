#pragma once
// The window shown while the chosen pictures are written as one PDF file: no
// caption, the title of the picture in work, a bar of the pictures done and a
// Cancel button. The conversion starts once the window is on the screen; the
// window answers while it runs, and Cancel, Esc or the close box stop it with
// no file written.
#include "platform/ui/dialogbase.h"

#include <QStringList>
#include <functional>
#include <vector>

class QLabel;
class QProgressBar;

class CDlgPdfConvert : public CDialogBase
{
    Q_OBJECT
public:
    enum { IDD = 203 };
    explicit CDlgPdfConvert(QWidget* owner = nullptr);

    bool OnInitDialog() override;
    // Converts, then ends with OK when the file was written or there was nothing
    // to write; a file that could not be written is told and ends it cancelled.
    void OnConvert();
    void ShowProgress(const QString& title);
    // While converting: stops the run (no file is written) and ends the window
    // as cancelled. Before it: ends the window as cancelled.
    void OnCancel() override;
    // Called when the conversion starts (the tests cancel it there).
    std::function<void(CDlgPdfConvert&)> m_onStart;
    // Pictures whose pages were begun, and their count.
    int Done() const { return m_nDone; }

    std::vector<qint32> m_dwItemNos;
    QStringList m_strPaths;
    QString m_strOutPath;
    double m_dScale = 1.0;
    bool m_bAnnotation = true;
    QString m_strProgress;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_progress;
    QProgressBar* m_bar;
    bool m_bStarted = false;
    bool m_bConverting = false;
    bool m_bCancel = false;
    int m_nDone = 0;
};
