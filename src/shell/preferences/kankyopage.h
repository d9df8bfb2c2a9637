#pragma once
// One page of the preferences sheet. A page fills its controls from its value
// members the first time it is shown (OnInitDialog), checks what was typed when
// the user leaves it (OnKillActive: false keeps the user on the page), and reads
// its controls back into the members on OK (OnOK, only for pages that were
// shown: a page never shown keeps its values as they came).
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

class QButtonGroup;
class QComboBox;

class CKankyoPage : public QWidget
{
    Q_OBJECT
public:
    CKankyoPage(int templateId, const QString& caption, QWidget* parent = nullptr);

    int TemplateId() const { return m_nTemplateId; }
    QString Caption() const { return m_strCaption; }

    virtual void OnInitDialog() { }
    virtual bool OnKillActive() { return true; }
    virtual void OnOK() { }

    // The sheet calls OnInitDialog through this, once.
    void EnsureInitialized();
    bool IsInitialized() const { return m_bInitialized; }

    // The control with that id on the page, null when there is none.
    QWidget* GetDlgItem(int id) const;
    template <class Control> Control* GetDlgItem(int id) const
    {
        return qobject_cast<Control*>(GetDlgItem(id));
    }

protected:
    static void SetDlgCtrlID(QWidget* control, int id);
    // Controls made with their ids; radio buttons in a group whose ids are their
    // indices (a check index of -1 clears the group).
    QComboBox* MakeCombo(int id, const QStringList& items);
    QButtonGroup* MakeRadioGroup(const std::vector<std::pair<int, QString>>& buttons);
    static int CheckedIndex(const QButtonGroup* group);
    static void CheckIndex(QButtonGroup* group, int index);
    // A box captioned with the application title.
    static void PageMessage(const QString& text, unsigned style = 0);

private:
    int m_nTemplateId;
    QString m_strCaption;
    bool m_bInitialized = false;
};
