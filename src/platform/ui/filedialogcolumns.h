#pragma once
// The detail columns of the program's own file dialogs fitted to what they show.
// Qt sizes them for its English texts; the Japanese size and kind texts ("933
// バイト", "JPEG 画像") are wider and would be cut to "9…ト".

class QFileDialog;

// From now on every folder the dialog lists has its size, kind and date columns
// fitted to their contents (the name column keeps the room it has). Nothing for
// a dialog that is not Qt's own, nor a second time for the same dialog.
void FitFileDialogColumns(QFileDialog& dialog);
