/*
 * Presents the colour and font choices of printing and turns their answers into print settings.
 * ChoosePrintFont goes through the IPrintChooser seam, so either the Qt dialogs or a substitute
 * that cancels can answer it. The caller's colour or font is written only after an accepted
 * dialog, so a cancel leaves it as it was. The font size travels apart from the font, in tenths of
 * a point, and is checked and stored by ChoosePrintFont alone.
 */
#include "print/pages/printchooser.h"

#include "platform/imaging/colorref.h"
#include "platform/ui/messagebox.h"
#include "shell/controls/colordialogcustomize.h"

#include <QFontDialog>
#include <algorithm>

IPrintChooser& IPrintChooser::Substitute()
{
    struct None final : IPrintChooser {
        bool ChooseColor(QWidget*, quint32&, const QVector<QColor>&) override { return false; }
        bool ChooseFont(QWidget*, PrintFont&, int&, bool) override { return false; }
    };
    static None none;
    return none;
}

QVector<QColor> PrintCustomColors(
    const std::vector<std::pair<int, quint32>>& entries, bool greysAroundEntries)
{
    QVector<QColor> colours(16, QColor(Qt::white));
    quint32 grey = 0x868686;
    for (int i = greysAroundEntries ? 0 : 1; i < 16; ++i) {
        const bool named
            = std::any_of(entries.begin(), entries.end(), [i](const auto& e) { return e.first == i; });
        if (greysAroundEntries && named)
            continue;
        // Fifteen greys fit, 0x868686 to 0xF6F6F6; the next step gives 0xFEFEFE, so a sixteenth
        // free entry stays white.
        if (grey < 0xFEFEFE) {
            colours[i] = ColorOfRef(grey);
            grey += 0x080808;
        }
    }
    // Given colours go in last and so win over greys; of two with the same index the later one
    // stays, and an index outside 0 to 15 is ignored.
    for (const auto& [index, colour] : entries)
        if (index >= 0 && index < 16)
            colours[index] = ColorOfRef(colour);
    return colours;
}

bool CPrintChooser::ChooseColor(QWidget* parent, quint32& colour, const QVector<QColor>& custom)
{
    CColorDialogCustomize::SetCustomColors(custom);
    CColorDialogCustomize dialog(ColorOfRef(colour), parent);
    dialog.SetColorToSelect(ColorOfRef(colour));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    colour = RefOfColor(dialog.selectedColor());
    return true;
}

bool CPrintChooser::ChooseFont(QWidget* parent, PrintFont& font, int& tenths, bool monospacedOnly)
{
    QFont initial(font.name);
    initial.setPointSizeF(font.size);
    initial.setWeight(QFont::Weight(std::clamp(font.weight, 1, 1000)));
    initial.setItalic(font.italic);
    initial.setUnderline(font.underline);
    initial.setStrikeOut(font.strikethrough);
    QFontDialog dialog(initial, parent);
    if (monospacedOnly)
        dialog.setOption(QFontDialog::MonospacedFonts, true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QFont chosen = dialog.selectedFont();
    font.name = chosen.family();
    font.weight = chosen.weight();
    font.italic = chosen.italic();
    font.underline = chosen.underline();
    font.strikethrough = chosen.strikeOut();
    // pointSizeF is -1 for a font sized in pixels, which gives -10 here and makes ChoosePrintFont
    // ask again.
    tenths = int(chosen.pointSizeF() * 10);
    return true;
}

bool ChoosePrintFont(QWidget* parent, PrintFont& font, bool monospacedOnly)
{
    for (;;) {
        // A fresh copy each round drops a refused choice, so the dialog opens again on the
        // caller's font.
        PrintFont chosen = font;
        int tenths = int(font.size * 10);
        if (!Seam<IPrintChooser>().ChooseFont(parent, chosen, tenths, monospacedOnly))
            return false;
        if (tenths <= 0) {
            ShowMessage(
                QStringLiteral("フォントサイズが適正でありません。適正なフォントサイズを指定してください。"));
            continue;
        }
        // Integer division cuts the fraction: 105 tenths become 10 points.
        chosen.size = tenths / 10;
        font = chosen;
        return true;
    }
}
