#pragma once
// "Exif": which Exif fields the information pane shows, and in which order.
#include "shell/preferences/kankyopage.h"

#include <vector>

class QListWidget;
class QPushButton;

class CDlgKankyoExif : public CKankyoPage
{
    Q_OBJECT
public:
    explicit CDlgKankyoExif(QWidget* parent = nullptr);

    // The shown fields' numbers in display order.
    std::vector<int> m_order;

    void OnInitDialog() override;
    void OnOK() override;

    void OnAddAll();
    void OnAdd();
    void OnRemove();
    void OnRemoveAll();
    void OnUp();
    void OnDown();

private:
    // Refills both lists; the shown list selects `shownRow` (clamped), the other
    // its first entry; then the buttons follow.
    void Refill(int shownRow);
    void SetButtons();
    std::vector<int> Hidden() const;

    std::vector<int> m_work;
    QListWidget* m_hidden = nullptr;
    QListWidget* m_shown = nullptr;
    QPushButton* m_addAll = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_removeAll = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
};
