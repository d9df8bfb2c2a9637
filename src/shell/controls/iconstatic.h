#pragma once
// A small picture label that shows one image of a list by index: the nine folder
// colours in the folder dialogs.
#include <QPixmap>
#include <QVector>
#include <QWidget>

class CIconStatic : public QWidget
{
    Q_OBJECT
public:
    explicit CIconStatic(QWidget* parent = nullptr);

    // The top-left part of each folder-colour bitmap (":/bitmaps/11001.bmp" to
    // "11009.bmp"), at most as large as the label.
    void LoadFolderColorImages();
    // Images given directly, cut the same way.
    void SetImages(const QVector<QImage>& images);
    int ImageCount() const { return int(m_images.size()); }

    int m_nIndex = 0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVector<QPixmap> m_images;
};
