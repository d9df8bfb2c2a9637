#pragma once
// "プロパティ": what the album knows of one item (file, picture size, format,
// colours, resolution, EXIF data, favourite marks) with its creator, comment
// and shooting date to change. The dialog checks the date and time before it
// ends with OK; its caller fills it and stores what it returns.
#include "platform/ui/dialogbase.h"

#include <QImage>
#include <array>

class CByteLimitedTextEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

class CDlgProperty : public CDialogBase
{
    Q_OBJECT
public:
    enum {
        IDD = 10280,
        IDC_CREATOR = 10282,
        IDC_COMMENT = 10284,
        IDC_YEAR = 10285,
        IDC_MONTH = 10286,
        IDC_DAY = 10287,
        IDC_XRES = 10288,
        IDC_YRES = 10289,
        IDC_EXIF = 10290,
        IDC_HOUR = 10291,
        IDC_IMAGE_SIZE = 10292,
        IDC_FORMAT = 10293,
        IDC_COLORS = 10294,
        IDC_FILE_NAME = 10295,
        IDC_MINUTE = 10296,
        IDC_SECOND = 10297,
        IDC_APPEND_EXIF = 1324,
        IDC_PREVIEW_AREA = 1445,
        IDC_TAG_ICON_FIRST = 1295,
        IDC_TAG_LABEL_FIRST = 1301,
    };
    static constexpr int kCreatorLimit = 50;
    static constexpr int kCommentLimit = 250;

    explicit CDlgProperty(QWidget* owner = nullptr);

    void DoDataExchange(bool saveAndValidate);
    bool OnInitDialog() override;
    void OnOK() override;
    // "Exif情報追加": the EXIF text after the comment, on a line of its own.
    void AppendExifToComment();

    qint32 m_nItemNo = 0;
    QString m_strImageSize;
    QString m_strFormat;
    QString m_strColors;
    QString m_strCreator;
    QString m_strComment;
    QString m_strExif;
    QString m_strFileName;
    QString m_strXResolution;
    QString m_strYResolution;
    QString m_strDay;
    QString m_strMonth;
    QString m_strYear;
    QString m_strHour;
    QString m_strMinute;
    QString m_strSecond;
    std::array<int, 6> m_bFavorite{};
    // The item's picture; null for none (an encrypted item).
    QImage m_Picture;
    bool m_bEncrypted = false;
    // The EXIF data in the colon layout that "Exif情報追加" appends.
    QString m_strExifForComment;

    QWidget* PreviewArea() const { return m_previewArea; }

private:
    QLineEdit* MakeEdit(int id, int maxBytes, bool readOnly);

    QLabel* m_imageSize;
    QLabel* m_format;
    QLabel* m_colors;
    QLineEdit* m_creator;
    CByteLimitedTextEdit* m_comment;
    QPlainTextEdit* m_exif;
    QLineEdit* m_fileName;
    QLineEdit* m_xres;
    QLineEdit* m_yres;
    QLineEdit* m_day;
    QLineEdit* m_month;
    QLineEdit* m_year;
    QLineEdit* m_hour;
    QLineEdit* m_minute;
    QLineEdit* m_second;
    QWidget* m_previewArea;
    std::array<QLabel*, 6> m_tagIcons{};
    std::array<QLabel*, 6> m_tagLabels{};
};
