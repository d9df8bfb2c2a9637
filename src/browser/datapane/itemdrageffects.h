#pragma once
// Qt carries only copy, move and link with a drag. The drop effects the data
// pane offers the program's own targets (the system's copy 1 and the
// program's 16 move, 32 place, 64 stack, as a decimal number) travel as data
// of this type beside the items; other programs see a copy.
#include <QString>

inline const QString kItemDropEffectsMimeType = QStringLiteral("application/x-orrinda-drop-effects");
