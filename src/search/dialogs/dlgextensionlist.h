#pragma once
// "拡張子の指定": a list of file-name patterns edited by picking kinds of file.
// The caller sets the mode (1 to 3: which kinds are offered) and the list
// ("*.doc, *.rtf"), runs the dialog and after OK takes the list back.
#include "platform/ui/dialogbase.h"
#include "shell/preferences/extensionlistdialog.h"

class QListWidget;
class QPushButton;

class CDlgExtensionList : public CDialogBase
{
    Q_OBJECT
public:
    explicit CDlgExtensionList(QWidget* owner = nullptr);

    int m_nMode = 0;
    QString m_strExtensions;

    bool OnInitDialog() override;
    void OnOK() override;

    QListWidget* Offered() const { return m_offered; }
    QListWidget* Chosen() const { return m_chosen; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* RemoveButton() const { return m_remove; }

    // The rows of a mode: label and patterns.
    struct KindRow {
        const char* label;
        const char* patterns;
    };
    static std::vector<KindRow> Rows(int mode);

private:
    void OnAdd();
    void OnRemove();

    QListWidget* m_offered;
    QListWidget* m_chosen;
    QPushButton* m_add;
    QPushButton* m_remove;
};

// The dialog behind the preferences page's seam.
class CExtensionListService final : public IExtensionListDialog
{
public:
    bool IsAvailable() const override { return true; }
    bool Edit(QWidget* parent, int mode, QString& extensions) override;
};
