#pragma once
// Drawing on an imaging control's picture: lines, ellipses and rectangles with
// the pen and fill set here, and text in a font, colour, rectangle, angle and
// alignment. Shapes go into the picture while DrawPersistent is on, else onto
// the control's window over the picture; text always goes into the picture.
// Coordinates are picture pixels.
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>

class CLead;
class CLeadView;
class QFont;
class QPainter;

class CLeadDrawing
{
public:
    CLeadDrawing(CLead& control, CLeadView& view);
    ~CLeadDrawing();
    CLeadDrawing(const CLeadDrawing&) = delete;
    CLeadDrawing& operator=(const CLeadDrawing&) = delete;

    bool DrawPersistent() const { return m_drawPersistent; }
    void SetDrawPersistent(bool on) { m_drawPersistent = on; }
    // Pen and fill styles are the IMG_PEN_* and IMG_FILL_* values.
    quint32 PenColor() const { return m_penColor; }
    void SetPenColor(quint32 c) { m_penColor = c; }
    short PenWidth() const { return m_penWidth; }
    void SetPenWidth(short w) { m_penWidth = w; }
    short PenStyle() const { return m_penStyle; }
    void SetPenStyle(short s) { m_penStyle = s; }
    quint32 FillColor() const { return m_fillColor; }
    void SetFillColor(quint32 c) { m_fillColor = c; }
    short FillStyle() const { return m_fillStyle; }
    void SetFillStyle(short s) { m_fillStyle = s; }
    short DrawLine(float x1, float y1, float x2, float y2);
    short DrawEllipse(float left, float top, float width, float height);
    short DrawRectangle(float left, float top, float width, float height);

    // The font's pixel or point size counts in picture pixels; the angle is in
    // tenths of a degree counter-clockwise about the text rectangle's top left
    // corner; the alignment is one of IMG_TEXT_*.
    QFont TextFont() const;
    void SetTextFont(const QFont& font);
    quint32 TextColor() const { return m_textColor; }
    void SetTextColor(quint32 c) { m_textColor = c; }
    void SetTextRect(float left, float top, float width, float height);
    short TextAngle() const { return m_textAngle; }
    void SetTextAngle(short tenths) { m_textAngle = tenths; }
    short TextAlign() const { return m_textAlign; }
    void SetTextAlign(short align) { m_textAlign = align; }
    // Width and height of the text in the font, in pixels.
    float TextWidth(const QString& text) const;
    float TextHeight(const QString& text) const;
    // Draws the text into the text rectangle, wrapped at its width.
    short DrawText(const QString& text);

private:
    // Draws into the picture with the pen and fill, through the control's painter.
    short paint(const std::function<void(QPainter&)>& draw);
    // Puts a shape on the window: 0 line, 1 ellipse, 2 rectangle.
    short overlay(int kind, const QRectF& rect);

    CLead& m_control;
    CLeadView& m_view;
    bool m_drawPersistent = true;
    quint32 m_penColor = 0;
    short m_penWidth = 1;
    short m_penStyle;
    quint32 m_fillColor = 0xFFFFFF;
    short m_fillStyle;
    std::unique_ptr<QFont> m_textFont;
    quint32 m_textColor = 0;
    QRectF m_textRect;
    short m_textAngle = 0;
    short m_textAlign;
};
