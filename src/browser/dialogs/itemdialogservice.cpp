/*
 * Runs the property and comment dialogs on behalf of the store. Each call copies the data into a
 * dialog on the stack, runs it, and copies back only what the user may edit, and only after IDOK.
 * On any other result the caller's data stays as it was.
 */
#include "browser/dialogs/itemdialogservice.h"

#include "browser/dialogs/dlgeditcomment.h"
#include "browser/dialogs/dlgproperty.h"
#include "store/desktop/desktopmanager.h"
#include "store/exif/exiftext.h"

int CItemDialogService::DoModal(PropertyDialogData& data)
{
    CDlgProperty dlg;
    dlg.m_nItemNo = data.ItemNo;
    dlg.m_strImageSize = data.ImageSize;
    dlg.m_strFormat = data.ImageFormat;
    dlg.m_strColors = data.ColorDepth;
    dlg.m_strCreator = data.Creator;
    dlg.m_strComment = data.Comment;
    dlg.m_strExif = data.ExifText;
    dlg.m_strFileName = data.FileName;
    dlg.m_strXResolution = data.XResolution;
    dlg.m_strYResolution = data.YResolution;
    dlg.m_strDay = data.Day;
    dlg.m_strMonth = data.Month;
    dlg.m_strYear = data.Year;
    dlg.m_strHour = data.Hour;
    dlg.m_strMinute = data.Minute;
    dlg.m_strSecond = data.Second;
    // The favourite marks go in for display only and are not copied back below.
    dlg.m_bFavorite = data.Favorites;
    dlg.m_Picture = data.Thumbnail;
    // The EXIF data in the layout a comment takes, from the item's side file.
    ItemData item;
    item.ItemNo = data.ItemNo;
    // The album is asked only for a positive item number. If there is no such item, the text for
    // the comment stays empty and the dialog opens all the same.
    if (data.ItemNo > 0 && g_DesktopManager.m_db.GetItem(item))
        (void)FormatExifText(
            g_DesktopManager, 0, 0, item, dlg.m_strExifForComment, true); // empty without one
    if (dlg.DoModal() != IDOK)
        return IDCANCEL;
    // Only creator, comment and the six date fields return. The dialog has checked the date by
    // now, but the texts come back as typed.
    data.Creator = dlg.m_strCreator;
    data.Comment = dlg.m_strComment;
    data.Day = dlg.m_strDay;
    data.Month = dlg.m_strMonth;
    data.Year = dlg.m_strYear;
    data.Hour = dlg.m_strHour;
    data.Minute = dlg.m_strMinute;
    data.Second = dlg.m_strSecond;
    return IDOK;
}

// Title and preview only accompany the comment, which alone is returned.
int CItemDialogService::DoModal(CommentDialogData& data)
{
    CDlgEditComment dlg;
    dlg.m_nItemNo = data.ItemNo;
    dlg.m_strComment = data.Comment;
    dlg.m_strTitle = data.Title;
    dlg.m_Picture = data.Preview;
    if (dlg.DoModal() != IDOK)
        return IDCANCEL;
    data.Comment = dlg.m_strComment;
    return IDOK;
}
