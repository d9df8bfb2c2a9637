#pragma once
// The virtual printer's spool files, turned into one uncompressed TIFF file per
// printed page for the import; and the conversion of full-width CP932 characters
// into their half-width forms.
#include <QByteArray>
#include <QString>

// Reads the spool file and writes every page as outputPrefix + page number + ".tif"
// (pages counted from 1; an existing file is replaced). Returns the number of pages
// written; 0 when the file cannot be used (cannot be opened, wrong head) or a page
// head is faulty; -page when the job was aborted in a page head; -1 - page when it
// was aborted inside a page, the file ended inside a page, memory ran out or a page
// file could not be written. Pages finished before a failure stay on disk; the page
// being written when it fails leaves no file.
int ConvertUniToTiff(const QString& spoolPath, const QString& outputPrefix);

// Full-width katakana, digits, Latin letters and the symbols that have a
// single-byte partner become half-width; everything else is copied. The output is
// never longer than the input in CP932 bytes. `out` receives the result and is
// returned.
// On CP932 bytes:
QByteArray& ToHankaku(QByteArray& out, const QByteArray& in);
// On text: the same conversion character by character (characters outside CP932
// pass unchanged). A voiced katakana becomes two characters here (ガ to ｶﾞ).
QString& ToHankaku(QString& out, const QString& in);
