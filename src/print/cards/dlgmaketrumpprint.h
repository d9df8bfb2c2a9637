#pragma once
// The card printing dialog "vorozuza - 印刷": the label paper from the paper
// table, what to print (every face, chosen faces, every back, a number of
// backs), labels of each sheet to leave empty, a fine adjustment in
// millimetres; it counts the pages, sets up the printer, prints, and composes
// the pages that the card print preview shows. It reads the design from the
// design dialog that owns it.
#include "platform/ui/dialogbase.h"
#include "print/cards/cardpaper.h"

#include <QImage>
#include <array>
#include <functional>

class CDlgMakeTrump;
class CDlgProgressStatus;
class CVSPrinter;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;

// Print modes: the ids of their buttons.
enum CardPrintMode : int {
    PM_ALL_BACKS = 1600,
    PM_SOME_BACKS = 1601,
    PM_ALL_FACES = 1602,
    PM_CHOSEN_FACES = 1603
};

class CDlgMakeTrumpPrint : public CDialogBase
{
    Q_OBJECT
public:
    explicit CDlgMakeTrumpPrint(CDlgMakeTrump& owner);
    ~CDlgMakeTrumpPrint() override;

    bool OnInitDialog() override;
    void OnOK() override; // "印刷"

    // The table file (the program folder's "TrPrintPaperInfo.dat").
    static QString PaperTablePath();

    // ---- what the tests and the preview read
    const QList<CardPaperInfo>& Papers() const { return m_papers; }
    int CurrentPaper() const { return m_currentPaper; }
    int PrintMode() const { return m_mode; }
    int CardCount() const { return m_cardCount; }
    int PageCount() const { return m_pageCount; }
    int CurrentPage() const { return m_currentPage; }
    QString PrinterName() const { return m_printerName; }
    CVSPrinter& Control() { return *m_control; }

    // ---- the job: prepared on a control, then composed into it.
    // False when the job cannot go on (no printer, or the paper refused).
    bool PrepareCardJob(CVSPrinter& control, bool ask);
    // False when a picture stopped it or the progress was cancelled; the
    // document is then left open for the caller.
    bool ComposeCardPages(CVSPrinter& control);
    // Printing (true) or composing for the preview (false).
    void SetPrinting(bool on) { m_printing = on; }
    // The number of backs as the count box holds it, kept within 1 to 54.
    int BackCount() const;

    void OnPrinterSetup();
    void OnPreview();

    // How many printers the system offers; the tests answer it.
    std::function<int()> m_printerCount;
    // Called with the preview's progress window once it shows (the tests cancel it).
    std::function<void(CDlgProgressStatus&)> m_onProgress;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const CardPaperInfo* Paper() const;
    void BuildControls();
    void OnPaperChanged();
    void OnModeChanged(int mode);
    void OnCardSelectionChanged();
    void OnLabelClicked(int row, int column);
    void RefreshGrid();
    void UpdateCounts();
    void ShowPage(int page);

    // Face and back drawing.
    bool DrawFace(CVSPrinter& c);
    bool DrawBack(CVSPrinter& c);
    bool PrintCardFacePicture(CVSPrinter& c);
    void PrintSuitMarks(CVSPrinter& c);
    void PrintRankTexts(CVSPrinter& c);
    // 0 prepared, 1 the file did not load and the user goes on without it,
    // 2 the user stops.
    int PrepareCardPicture(const QString& path, int rotation, bool back, CVSPrinter& c, QImage* picture);
    void DrawOutline(CVSPrinter& c, bool adjusted);
    double X0() const;
    double Y0() const;

    CDlgMakeTrump& m_owner;
    QList<CardPaperInfo> m_papers;
    int m_currentPaper = -1;
    int m_mode = PM_ALL_FACES;
    std::array<int, 55> m_cardFlags{};
    int m_lastChosenCard = 0;
    int m_cardCount = 0;
    int m_skipCount = 0;
    // Labels to leave empty, by page (from 1), row and column.
    std::array<std::array<std::array<quint16, kMaxLabelColumns>, kMaxLabelRows>, 110> m_skip{};
    int m_currentPage = 1;
    int m_labelsPerSheet = 0;
    int m_pageCount = 0;
    QString m_printerName;
    int m_colorMode = 2;
    bool m_ready = false;

    // Job values (twips).
    CardPaperInfo m_job;
    double m_sizeW = 0, m_sizeH = 0, m_topM = 0, m_leftM = 0, m_rightM = 0;
    double m_cardW = 0, m_cardH = 0, m_gapW = 0, m_gapH = 0;
    double m_x = 0, m_y = 0;
    int m_adjustDown = 0, m_adjustAcross = 0;
    QString m_fontName;
    bool m_fontItalic = false, m_fontBold = true;
    int m_fontPoints = 20;
    int m_style = 1;
    QString m_backPath;
    std::array<QString, 54> m_pictures;
    bool m_printing = false;
    int m_card = 1;
    int m_lastCard = 54;
    // Picture box and drawn size of the picture prepared last (twips).
    double m_boxW = 0, m_boxH = 0, m_drawnW = 0, m_drawnH = 0;

    // Controls.
    QTreeWidget* m_paperList = nullptr;
    QPlainTextEdit* m_details = nullptr;
    std::array<QRadioButton*, 4> m_modes{};
    QLineEdit* m_count = nullptr;
    QListWidget* m_cardList = nullptr;
    QRadioButton* m_allLabels = nullptr;
    QRadioButton* m_someLabels = nullptr;
    std::array<std::array<QPushButton*, kMaxLabelColumns>, kMaxLabelRows> m_labels{};
    QLineEdit* m_pageText = nullptr;
    QSpinBox* m_down = nullptr;
    QSpinBox* m_across = nullptr;
    QPushButton* m_previewButton = nullptr;
    QPushButton* m_printButton = nullptr;
    CVSPrinter* m_control = nullptr;
};
