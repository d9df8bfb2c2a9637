#pragma once
// Whether the other applications the launcher list knows by name are installed,
// and where. Each looks where the application records itself in the settings
// (the machine-wide scope stands for the machine's registry keys, the user's
// for the user's); none of them shows anything, and 0 means not found.
#include <QString>

// The maker's OCR program: 7, 6, 5 or 4 for versions from 7.0, 6.0, 5.0, 4.0
// on, 1 for an older one, 0 when not found; *folder gets its folder.
int FindOcrProgram(QString* folder);
// The business-card product: its launcher in the program folder is started to
// record where the product lies; 1 when that is recorded.
int FindCardovel(QString* path);
// 1 for the Pro dispatcher, 2 for the plain one, 0 for neither.
int FindPdfFactory(QString* value);
int FindFinePrint(QString* value);
int FindPhotoshopElements(QString* folder);
int FindDvdPictureShow(QString* folder);
int FindKestova(QString* folder);

// folder + "/" + name, without a doubled separator.
QString JoinFolderAndFile(const QString& folder, const QString& name);

// Whether the office suite started as `program` can show a window: false only
// for a suite whose program folder holds no window plug-in (the suite of the
// headless packages, which opens a document out of sight and ends minutes
// later). A program not recognised as the suite is taken to be able to.
bool OfficeSuiteCanShowWindows(const QString& program);
