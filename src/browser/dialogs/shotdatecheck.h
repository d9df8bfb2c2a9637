#pragma once
// The check of a shooting date and time typed into six fields, shared by the
// property dialog and the batch date dialog, and the reading of the fields into
// a date that their callers store.
#include <QString>

class COleDateTime;

// A field's number: leading blanks, an optional sign, then decimal digits up to
// the first other character; an empty text or no digits is 0.
int ReadDateField(const QString& text);

enum ShotDateCheck : int {
    SDC_OK = 0,
    SDC_BAD_DATE = 1, // not a calendar date, or the year outside 100 to 9999
    SDC_BAD_TIME = 2, // not a time of day
};
ShotDateCheck CheckShotDateFields(const QString& year, const QString& month, const QString& day,
    const QString& hour, const QString& minute, const QString& second);

// The messages of the two failures.
inline const QString kInvalidDateText = QStringLiteral("日付が無効です。\n入力し直して下さい。");
inline const QString kInvalidTimeText = QStringLiteral("時間が無効です。\n入力し直して下さい。");

// The date of six fields that passed the check.
COleDateTime ShotDateOf(const QString& year, const QString& month, const QString& day, const QString& hour,
    const QString& minute, const QString& second);
