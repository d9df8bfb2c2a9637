#pragma once
// What a thumbnail cell's picture section shows: the item's stored thumbnail made
// to fit the display mode's box, or the 32 x 32 icon of the file's type, each with
// an optional mark drawn over it.
#include "shell/controls/fileicon.h"

#include <QImage>
#include <QString>

class QPainter;

// Marks and icons of the cells (their pictures are the program's own).
enum ThumbIconId : int {
    kIconNotPicture = 137, // a thumbnail that stands for an item other than a picture
    kIconEncrypted = 193, // an encrypted item shown by its type icon
    kIconDefaultType = 229, // the type icon of a file whose type has none
};

class CThumbImage
{
public:
    CThumbImage() = default;
    virtual ~CThumbImage();

    // Empties the holder and keeps the picture (already fitted to the box).
    void SetPicture(const QImage& picture);
    // Empties the holder and takes the icon of the file's type, or icon 229.
    void SetTypeIcon(const QString& path);
    void AddOverlayIcon(int iconId) { m_overlay = iconId; }
    int OverlayIcon() const { return m_overlay; }
    void Clear();
    bool HasContent() const { return m_bHasContent; }
    bool IsTypeIcon() const { return m_bTypeIcon; }
    const QImage& Picture() const { return m_picture; }
    // 0 when empty, 32 for a type icon, else the picture's size.
    int GetWidth() const;
    int GetHeight() const;
    // The bytes the picture takes in memory.
    qsizetype Cost() const { return m_picture.sizeInBytes(); }
    // Draws into the rectangle at (x, y) of width x height; background is the
    // colour behind a type icon.
    void Draw(QPainter* painter, int x, int y, int width, int height, const QColor& background) const;

private:
    QImage m_picture;
    CFileIcon m_typeIcon;
    bool m_bTypeIcon = false;
    bool m_bHasContent = false;
    int m_overlay = 0;
};

// Draws one of the cells' marks or icons (137, 193, 229) at 32 x 32.
void DrawThumbIcon(QPainter* painter, int iconId, const QPoint& at);
// Draws favourite mark i (0 to 5) at 13 x 13.
void DrawTagMark(QPainter* painter, int index, const QPoint& at);
