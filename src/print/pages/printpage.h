#pragma once
// What the four setting pages of the print dialog share: their dialog, a lookup
// of their own controls by id, and the layout reset confirmation.
#include <QString>
#include <QWidget>

class CDlgPrint;
struct MainFrameSettings;

class CPrintPage : public QWidget
{
    Q_OBJECT
public:
    CPrintPage(CDlgPrint& dialog, QWidget* parent);
    // Rewrites the page from the settings.
    virtual void UpdateControls() = 0;

    // The page's control with that id.
    QWidget* Item(int id) const;
    template <class Control> Control* Item(int id) const { return qobject_cast<Control*>(Item(id)); }

protected:
    // While the manual layout holds edits, asks whether to drop them (Yes/No with
    // the caption); Yes clears the flag. True when the change may go on.
    bool ConfirmLayoutReset(const QString& caption);
    MainFrameSettings& S() const;
    template <class W> W* Make(int id, QWidget* parent = nullptr)
    {
        auto* w = new W(parent ? parent : this);
        w->setObjectName(QString::number(id));
        return w;
    }

    CDlgPrint& m_dlg;
};
