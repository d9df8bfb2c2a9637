#pragma once
// Puts a gallery just written onto a disc: the staging folder is emptied, the
// top page goes in as "album.html" with the gallery folder under its own name
// beside it, and the disc-writing dialog offers what is staged to the user's
// writing program. This system has no disc writing of its own, so the staged
// files always go through that dialog.
#include <QString>
#include <QStringList>

class QWidget;

// Stages the gallery of the top page into the stage folder (emptied first). The
// staged entries as the dialog lists them: files, and folders whose name holds
// ".files". false when the stage cannot be listed afterwards.
bool StageGalleryForCd(const QString& topPage, const QString& stage, QStringList* staged);

// The whole output: staging into the staging layer's folder and the dialog (with
// the writing program, when one is set). The method 0 (the system's own disc
// writing) ends after staging.
void OutputGalleryToCd(const QString& topPage, int method, const QString& program);
