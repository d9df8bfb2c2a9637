#pragma once
// "お気に入りに登録": the six favourite marks of the selected items. Each box
// starts in the state the caller gives (0 no item carries the mark, 1 all, 2
// some); only a box that starts indeterminate can be indeterminate again, the
// others toggle between two states.
#include "platform/ui/dialogbase.h"

#include <array>

class QCheckBox;

class CDlgFavoriteRegist : public CDialogBase
{
    Q_OBJECT
public:
    enum { IDD = 361, IDC_CHECK_FIRST = 1204, IDC_ICON_FIRST = 1295 };

    explicit CDlgFavoriteRegist(QWidget* owner = nullptr);

    void DoDataExchange(bool saveAndValidate);
    bool OnInitDialog() override;
    void OnOK() override;

    QCheckBox* CheckBox(int tag) const { return m_checks[size_t(tag)]; }

    // In and out: 0 unchecked, 1 checked, 2 indeterminate.
    std::array<int, 6> m_nState{};

private:
    std::array<QCheckBox*, 6> m_checks{};
};
