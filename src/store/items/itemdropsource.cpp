/*
 * Maps a drop effect to a result code and a cursor choice, and that choice to a loaded cursor.
 * GiveFeedback hands the current mode to ChooseFeedback, and CursorFor resolves the DragCursor it
 * returns.
 */
#include "store/items/itemdropsource.h"

CItemDropSource::Feedback CItemDropSource::ChooseFeedback(qint32 mode, quint32 dropEffect)
{
    // A copy off a removable medium shows the system's cursors.
    if (mode == ModeRemovable && (dropEffect & DROPEFFECT_COPY))
        return {DRAGDROP_S_USEDEFAULTCURSORS, DragCursor::SystemDefault};
    // The lowest of the three bits wins: 0x30 gives Effect10. In normal mode 0x11 does too.
    if (dropEffect & 0x10)
        return {S_OK, DragCursor::Effect10};
    if (dropEffect & 0x20)
        return {S_OK, DragCursor::Effect20};
    if (dropEffect & 0x40)
        return {S_OK, DragCursor::Effect40};
    return {DRAGDROP_S_USEDEFAULTCURSORS, DragCursor::SystemDefault};
}

CItemDropSource::Feedback CItemDropSource::GiveFeedback(quint32 dropEffect) const
{
    return ChooseFeedback(m_nMode, dropEffect);
}

const QCursor* CItemDropSource::CursorFor(DragCursor cursor) const
{
    const std::optional<QCursor>* slot = nullptr;
    switch (cursor) {
    case DragCursor::Effect10:
        slot = &m_hCursor10;
        break;
    case DragCursor::Effect20:
        slot = &m_hCursor20;
        break;
    case DragCursor::Effect40:
        slot = &m_hCursor40;
        break;
    case DragCursor::SystemDefault:
        return nullptr;
    }
    // Points into this object's own member, so the pointer must not outlive it.
    return slot->has_value() ? &**slot : nullptr;
}
