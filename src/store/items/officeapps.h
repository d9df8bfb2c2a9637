#pragma once
// Three small services behind item commands: whether mail can be handed to the
// desktop's mail program, where the office suite's program lies (so pictures can
// be handed to it), and editing one displayed item's comment.
//
// Mail goes through "xdg-email"; the word processor and the spreadsheet are
// LibreOffice Writer and Calc, both started through "soffice". The detection
// only looks for the program files; it never runs anything.
#include <QString>
#include <QStringList>

// Application kinds of FindOfficeAppExecutable.
enum OfficeAppKind : int {
    OFFICE_WORD = 1, // the word processor (LibreOffice Writer)
    OFFICE_EXCEL = 2, // the spreadsheet (LibreOffice Calc)
    OFFICE_JXW = 3, // a word processor this system has no counterpart of
};

// true when "xdg-email" is an executable on PATH. Otherwise false after a
// message that names what is missing: the hand-over program when there is
// none (MailHandOverMissingMessage), the right to run it when it is there but
// may not be run.
bool CheckMapiAvailable();
// What the user is told when "xdg-email" is not there.
QString MailHandOverMissingMessage();

// The full path of the office program for the kind, or "": "soffice" on PATH,
// else the first of the usual install locations that is an executable file.
// The third kind and any other give "".
QString FindOfficeAppExecutable(int kind);
QString FindWordExecutable();
QString FindExcelExecutable();
QString FindJxwExecutable();

// Opens the comment dialog for the item at the index of g_ItemArray (a stack:
// its shown page) and stores the confirmed comment. 2 when a changed comment was
// stored; 0 otherwise: nothing confirmed, the same text, an item outside an album
// folder, or a failure, which has been shown ("ファイルのパスが確認できません。"
// for a folder that cannot be resolved, "コメントを保存できませんでした。" with the
// database's text when the album refused the change, which then is not shown
// as saved).
int EditItemComment(int index);

// Tests: the install locations looked at after PATH (an empty list looks at
// none); SetOfficeInstallLocationsForTests(defaults) restores them.
void SetOfficeInstallLocationsForTests(const QStringList& locations);
QStringList DefaultOfficeInstallLocations();
