#pragma once
// The text pane beside the picture in view mode: creator, comment, shooting date
// and time and the EXIF text of the shown item in nine read-only fields under
// painted labels, with the Edit menu's commands on the focused field.
#include "store/records/records.h"

#include <QWidget>

class CContextMenuEdit;
class CNumEdit;
class QPlainTextEdit;
class QTextEdit;

class CViewerInfoWnd : public QWidget
{
    Q_OBJECT
public:
    explicit CViewerInfoWnd(QWidget* parent = nullptr);

    // Fills the nine fields from the record and the EXIF text, all marked as not
    // changed by the user.
    void Fill(const ItemData& item, const QString& exifText);
    bool HasEditFocus() const;
    void OnEditCommand(int command);
    struct CommandState {
        bool handled = false; // false: the command's state is left as it is
        bool enabled = false;
    };
    CommandState OnUpdateEditCommand(int command) const;

    CContextMenuEdit* CreatorField() const { return m_creator; }
    QPlainTextEdit* CommentField() const { return m_comment; }
    CNumEdit* DateField(int index) const { return m_date[index]; } // year ... second
    // The EXIF text as shown: each tag's label in a column of its own and its
    // value beside it, wrapped within the pane.
    QTextEdit* ExifField() const { return m_exif; }
    // Every field that the user changed since the last Fill.
    bool AnyModified() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* FocusedField() const;
    void SetExifText(const QString& text);

    CContextMenuEdit* m_creator;
    QPlainTextEdit* m_comment;
    CNumEdit* m_date[6];
    QTextEdit* m_exif;
    int m_nLabelWidth = 0; // L
    int m_nLineHeight = 0; // H
    int m_nDigitWidth = 0; // D
};
