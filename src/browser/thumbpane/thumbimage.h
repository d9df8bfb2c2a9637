#pragma once
// What a thumbnail cell's picture section shows: the item's stored thumbnail made
// to fit the display mode's box, or the 32 x 32 icon of the file's type, each with
// an optional mark drawn over it.
#include "shell/controls/fileicon.h"
#include "shell/controls/thumbicons.h"

#include <QImage>
#include <QString>

class QPainter;

// Marks and icons of the cells.
inline constexpr int kIconNotPicture = kThumbIconNotPicture;
inline constexpr int kIconEncrypted = kThumbIconEncrypted;
inline constexpr int kIconDefaultType = kThumbIconDefaultType;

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
