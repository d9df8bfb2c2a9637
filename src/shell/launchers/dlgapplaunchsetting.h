#pragma once
// "起動アプリケーションの設定": the registered launchers and the ready-made ones
// of "AppReg.dat", with adding, updating and deleting entries. OK ("終了") writes
// the registered list; Cancel writes nothing.
#include "platform/ui/dialogbase.h"
#include "shell/launchers/launcherlist.h"

#include <functional>
#include <vector>

class QButtonGroup;
class QLineEdit;
class QListWidget;

class CDlgAppLaunchSetting : public CDialogBase
{
    Q_OBJECT
public:
    explicit CDlgAppLaunchSetting(QWidget* owner = nullptr);

    // Where "AppReg.dat" is read from, the program that may not be registered,
    // and how "参照..." asks for a file (an empty text: nothing chosen).
    QString m_strAppRegPath;
    QString m_strOwnProgram;
    std::function<QString(QWidget* parent)> m_chooseFile;

    bool OnInitDialog() override;
    void OnOK() override;

    const std::vector<LauncherEntry>& Registered() const { return m_registered; }
    const std::vector<LauncherEntry>& Offered() const { return m_offered; }

    void OnAdd();
    void OnUpdate();
    void OnDelete();
    void OnBrowse();

private:
    void FillOffered();
    void OnSelectRegistered(int row);
    void OnSelectOffered(int row);
    void ShowEntry(const LauncherEntry& entry);
    void EnableGroups(bool on);
    int FlagsFromGroups() const;
    void UpdateAddButton();
    // The name and path checks shared by adding and updating; false after a
    // message. `ignoreRow` is the registered row the name may equal.
    bool CheckNameAndPath(QString* path, int ignoreRow, bool checkOwnProgram);
    // A negative entry is found on this machine; *path may be filled.
    bool CheckKnownApplication(int flags, QString* path);
    void Refuse(const QString& text);

    std::vector<LauncherEntry> m_registered;
    std::vector<LauncherEntry> m_offered;
    int m_nFlags = 0;
    int m_nPdfImageAnn = 0;

    QListWidget* m_regList = nullptr;
    QListWidget* m_offerList = nullptr;
    QLineEdit* m_text = nullptr;
    QLineEdit* m_path = nullptr;
    QButtonGroup* m_convert = nullptr;
    QButtonGroup* m_multi = nullptr;
    QWidget* m_convertBox = nullptr;
    QWidget* m_multiBox = nullptr;
};
