#pragma once
// The window shown while the chosen pictures are written as one PDF file: no
// caption and no buttons, only the title of the picture in work. The conversion
// starts once the window is on the screen; Esc ends the window as cancelled.
#include "platform/ui/dialogbase.h"

#include <QStringList>
#include <vector>

class QLabel;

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
    bool m_bStarted = false;
};
