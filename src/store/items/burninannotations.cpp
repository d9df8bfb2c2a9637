#include "store/items/burninannotations.h"

#include "platform/imaging/annotationdraw.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/annotationline.h"
#include "store/records/siderows.h"

void BurnInAnnotations(CLead* image, qint32 itemNo, float scale)
{
    if (!image)
        return;
    ItemAnnotations annotations;
    annotations.ItemNo = itemNo;
    // An album that cannot give the rows leaves the picture as it is.
    if (!g_DesktopManager.m_db.GetAnnotations(annotations))
        return;
    for (const QString& line : annotations.Lines) {
        AnnotationData annotation;
        if (ParseAnnotationText(line, annotation))
            DrawAnnotations(image, annotation, scale);
    }
}
