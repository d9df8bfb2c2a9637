#pragma once
// A tool bar painted with the frame's gradient. The background is painted once
// into a cache the size of the bar and copied on every paint; a resize or a
// colour change marks the cache stale.
#include <QPixmap>
#include <QToolBar>
#include <functional>

class ISkinPainter;

class CSkinToolBar : public QToolBar
{
    Q_OBJECT
public:
    CSkinToolBar(int id, const QString& title, ISkinPainter& painter, QWidget* parent = nullptr);
    int Id() const { return m_id; }
    void MarkBackgroundStale()
    {
        m_bBackStale = true;
        update();
    }
    bool IsBackgroundStale() const { return m_bBackStale; }
    // Extra width of the cache beyond the bar (the application bar's is wider).
    void SetCacheExtraWidth(int extra) { m_extraWidth = extra; }
    // Gives the buttons their pictures when the bar is first shown (at once
    // when it is shown now): most bars stay hidden in a session, and drawing
    // their pictures from the icon theme would cost every start.
    void DrawPicturesWhenShown(std::function<void()> draw);
    bool PicturesDrawn() const { return !m_drawPictures; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Every command button shows its command's text as its tooltip.
    void actionEvent(QActionEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The right button opens no menu on a bar.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    ISkinPainter& Painter() { return m_painter; }

private:
    int m_id;
    ISkinPainter& m_painter;
    bool m_bBackStale = false;
    QPixmap m_bmpBack;
    int m_extraWidth = 0;
    std::function<void()> m_drawPictures;
};
