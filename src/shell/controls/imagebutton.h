#pragma once
// A button that shows one of two pictures (the "in" picture while hovered or
// pressed, else the "out" one) with a key colour drawn as the background, with a
// flat look, an optional drop-down menu and an optional web address. A transparent
// button draws the parent's background under it from a cached copy, which the
// parent refreshes with CaptureBackground after it painted a new background.
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

class QMenu;

class CImageButton : public QPushButton
{
    Q_OBJECT
public:
    enum ColorIndex {
        BTNST_COLOR_BK_IN,
        BTNST_COLOR_FG_IN,
        BTNST_COLOR_BK_OUT,
        BTNST_COLOR_FG_OUT,
        BTNST_COLOR_BK_FOCUS,
        BTNST_COLOR_FG_FOCUS,
        BTNST_MAX_COLORS
    };

    explicit CImageButton(QWidget* parent = nullptr);

    // Bitmaps of the program's resources (":/bitmaps/<id>.bmp"); outId 0 uses the
    // "in" bitmap for both states. 0; 1 when a bitmap cannot be read; 2 when its
    // mask cannot be made.
    int SetBitmapIds(int inId, QRgb inKey, int outId, QRgb outKey);
    // The same for pictures already in memory (a null "out" uses the "in" one).
    int SetBitmaps(const QImage& in, QRgb inKey, const QImage& out, QRgb outKey);
    void SetDrawBorder(bool border, bool repaint = true);
    void SetFlat(bool flat, bool repaint = true);
    void SetTooltipText(const QString& text, bool activate = true);
    void SetDrawTransparent(bool repaint = true);
    // Copies the part of the parent's freshly painted background under the button.
    // 0; 5 when the button is not transparent or no background is given.
    int CaptureBackground(const QImage* parentBackground);
    void SetCheckMode(bool on);
    void SetColor(ColorIndex index, const QColor& colour, bool repaint = true);
    // A menu shown below the button on a click; the chosen action's data (its
    // command id) is posted through menuCommand.
    void SetMenu(QMenu* menu);
    // Opened by a click when the button has no menu; at most 260 bytes.
    void SetURL(const QString& url);
    void SetBtnCursor(const QCursor& cursor) { setCursor(cursor); }
    // Hover follows the mouse also while the application is not active.
    void SetAlwaysTrack(bool on) { m_alwaysTrack = on; }

    bool IsHovered() const { return m_hover; }

signals:
    void menuCommand(int command);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

    virtual void DrawBackground(QPainter& dc, const QRect& rect);
    virtual void DrawBorder(QPainter& dc, QRect& rect);
    virtual void DrawBitmap(QPainter& dc, const QRect& rect);
    virtual void DrawText(QPainter& dc, const QRect& rect);

private:
    void onClicked();
    bool isPressedLook() const;
    void setHover(bool on);

    QPixmap m_in;
    QPixmap m_out;
    QColor m_colors[BTNST_MAX_COLORS];
    QImage m_background;
    QPointer<QMenu> m_menu;
    QString m_url;
    bool m_flat = true;
    bool m_border = true;
    bool m_transparent = false;
    bool m_hover = false;
    bool m_menuOpen = false;
    bool m_alwaysTrack = false;
};
