#pragma once
// The icon maker's save dialog: the icon file's path and whether the item's
// annotations are drawn into the icon. It refuses a target it cannot use, and
// never an existing file's name.
#include "platform/ui/dialogbase.h"

#include <QFileDialog>

class QCheckBox;
class QLineEdit;

enum : int { IDC_EXPORT_ICON_ANNOTATION = 1395 };

class CDlgExportIcon : public CDialogT<QFileDialog>
{
    Q_OBJECT
public:
    enum { IDD = 10602 };
    static const QString kCaption;

    // fileName: the suggested target, a full path.
    explicit CDlgExportIcon(const QString& fileName, QWidget* owner = nullptr);
    ~CDlgExportIcon() override;

    bool OnInitDialog() override;
    void OnOK() override;
    // The name's checks: true accepts it; false keeps the dialog open after the
    // refusal's message.
    bool OnFileNameOK();
    void ExchangeControls(bool save);

    QString FileNameText() const;
    QString CurrentPath() const;

    int m_bAnnotation = 0;
    QString m_strPath;
    QString m_strDefaultExt;

private:
    QLineEdit* m_nameEdit = nullptr;
    QCheckBox* m_annotation;
    bool m_bArranged = false;
};
