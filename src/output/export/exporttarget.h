#pragma once
// The checks the export dialogs make of a target path before they accept it:
// a full path in an existing folder, not directly on a disc's root, a valid
// file name, and no existing file (an export never overwrites).
#include <QString>

// The refusal's message, "" when the path may be written.
QString ExportTargetRefusal(const QString& path);
