#pragma once
// The export file dialog: a save dialog that also asks for the file format, the
// colour depth, the JPEG compression, a new long side and whether annotations
// are drawn in, with two more buttons: "スキップ" passes over the item, "一括保存"
// applies the choices to every remaining item. It refuses a target it cannot
// use, and never an existing file's name: an export never overwrites.
#include "platform/ui/dialogbase.h"

#include <QFileDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QSlider;

// Control ids of the dialog.
enum : int {
    IDC_EXPORT_FORMAT = 10101,
    IDC_EXPORT_DEPTH = 10102,
    IDC_EXPORT_COMPRESSION = 10103,
    IDC_EXPORT_MULTIPAGE = 10104,
    IDC_EXPORT_FORMAT_LABEL = 10105,
    IDC_EXPORT_DEPTH_LABEL = 10106,
    IDC_EXPORT_COMPRESSION_LABEL = 10107,
    IDC_EXPORT_SKIP = 10108,
    IDC_EXPORT_ANNOTATION = 1258,
    IDC_EXPORT_SAVE_ALL = 1324,
    IDC_EXPORT_SIZE_LABEL = 1368,
    IDC_EXPORT_LONG_SIDE_LABEL = 1370,
    IDC_EXPORT_PIXEL_LABEL = 1371,
    IDC_EXPORT_LOW_LABEL = 1372,
    IDC_EXPORT_HIGH_LABEL = 1373,
    IDC_EXPORT_POSITION_LABEL = 1451,
    IDC_EXPORT_LONG_SIDE = 4000,
};

class CDlgExport2 : public CDialogT<QFileDialog>
{
    Q_OBJECT
public:
    enum { IDD = 10100 };
    static const QString kCaption;

    // fileName: the suggested target, a full path.
    explicit CDlgExport2(const QString& fileName, QWidget* owner = nullptr);
    ~CDlgExport2() override;

    bool OnInitDialog() override;
    // OK: the target path's checks (OnFileNameOK) before the dialog closes.
    void OnOK() override;

    // The name's checks: true accepts it; false keeps the dialog open after the
    // refusal's message.
    bool OnFileNameOK();
    void OnFormatChanged();
    void OnCompressionChanged(int position);
    void OnLongSideChanged();
    void OnSkip();
    void OnSaveAll();
    void UpdateControls();
    void ExchangeControls(bool save);
    void FillFormatList();
    void FillAllFormatList();

    // The text in the name edit and the full path it names.
    QString FileNameText() const;
    QString CurrentPath() const;

    int m_nDepthSel = -1;
    int m_nFormatSel = -1;
    int m_nCompression = -1;
    int m_nLongSide = -1;
    int m_bAnnotation = 0;
    int m_bMultiPage = 0;
    QString m_strPath;
    int m_nResult = 0;
    int m_nMode = 0;
    int m_nFormat = 0;
    int m_nDepth = 0;
    QString m_strDefaultExt;
    int m_bSkipEnabled = 1;
    // After "一括保存": the extension of the chosen format.
    QString m_strBatchExt;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool OnDebugClick(QMouseEvent* event);
    int SelectedCode(QComboBox* combo) const;
    QString FormatExtension(int code) const;
    void ReplaceExtension(const QString& ext);
    bool Refuse(const QString& text);

    QLineEdit* m_nameEdit = nullptr;
    QComboBox* m_format;
    QComboBox* m_depth;
    QSlider* m_compression;
    QLabel* m_position;
    QLabel* m_low;
    QLabel* m_high;
    QLabel* m_compressionLabel;
    QLabel* m_longSideLabel;
    QLineEdit* m_longSide;
    QLabel* m_pixelLabel;
    QCheckBox* m_annotation;
    QCheckBox* m_multiPage;
    bool m_bInCheck = false;
    bool m_bArranged = false;
};
