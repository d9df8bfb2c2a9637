#pragma once
// The drag source of item drags out of the data pane: it chooses the cursor shown
// for the drop effect that the program's drop targets report. The choice is a
// pure function of the mode and the effect, so it is known without a drag.
#include <QCursor>
#include <optional>

// Drop effects: the system's copy, move and link bits, and the program's own bits
// 0x10, 0x20 and 0x40 with which its drop targets ask for their cursors.
enum : quint32 {
    DROPEFFECT_NONE = 0,
    DROPEFFECT_COPY = 1,
    DROPEFFECT_MOVE = 2,
    DROPEFFECT_LINK = 4,
};

using HRESULT = qint32;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;

class CItemDropSource
{
public:
    // 0 normal; 1 the dragged items belong to a removable medium's album.
    enum Mode { ModeNormal = 0, ModeRemovable = 1 };

    // Which cursor shows: the system's default ones, or the program's cursor of
    // one effect bit.
    enum class DragCursor { SystemDefault, Effect10, Effect20, Effect40 };

    struct Feedback {
        HRESULT result;
        DragCursor cursor;
    };

    // The owner loads the cursors and sets the mode before each drag.
    std::optional<QCursor> m_hCursor20;
    std::optional<QCursor> m_hCursor10;
    std::optional<QCursor> m_hCursor40;
    qint32 m_nMode = ModeNormal;

    static Feedback ChooseFeedback(qint32 mode, quint32 dropEffect);

    // The choice for the current mode, and the cursor to show: null for the
    // system's default cursors (or a program cursor that was not loaded).
    Feedback GiveFeedback(quint32 dropEffect) const;
    const QCursor* CursorFor(DragCursor cursor) const;
};
