#pragma once
// The colour and font choices of the print pages and their dialogs, behind one
// seam so that tests answer them: the colour dialog with its sixteen custom
// colours, and the font dialog (monospaced faces only for the calendar).
#include "platform/seams/seams.h"
#include "print/control/vsprinter.h"

#include <QColor>
#include <QVector>

class QWidget;

class IPrintChooser
{
public:
    static constexpr const char* kSeamName = "IPrintChooser";
    // No dialog: cancelled.
    static IPrintChooser& Substitute();
    virtual ~IPrintChooser() = default;
    // True on OK with the colour (0x00BBGGRR) changed.
    virtual bool ChooseColor(QWidget* parent, quint32& colour, const QVector<QColor>& custom) = 0;
    // True on OK with the font changed; its size in tenths of a point may come back
    // as 0 or less, which the caller refuses.
    virtual bool ChooseFont(QWidget* parent, PrintFont& font, int& tenths, bool monospacedOnly) = 0;
};

// The real dialogs: QColorDialog and QFontDialog.
class CPrintChooser final : public IPrintChooser
{
public:
    bool ChooseColor(QWidget* parent, quint32& colour, const QVector<QColor>& custom) override;
    bool ChooseFont(QWidget* parent, PrintFont& font, int& tenths, bool monospacedOnly) override;
};

// Sixteen custom colours: the given colours at their entries and greys from
// 0x868686 upwards in the others; or, with greysAroundEntries off, greys in
// entries 1 to 15 first and the given colours over them.
QVector<QColor> PrintCustomColors(
    const std::vector<std::pair<int, quint32>>& entries, bool greysAroundEntries = true);

// Runs the font choice until it gives a size above 0 ("フォントサイズが適正で
// ありません。…" in between); false when cancelled. The font takes size and
// effects, the size in whole points.
bool ChoosePrintFont(QWidget* parent, PrintFont& font, bool monospacedOnly = false);
