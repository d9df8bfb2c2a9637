#pragma once
#include <QString>

// The caption of a progress dialog: the given one, or "作業中です。" when none is.
inline QString ProgressCaption(const QString& caption)
{
    return caption.isEmpty() ? QStringLiteral("作業中です。") : caption;
}
