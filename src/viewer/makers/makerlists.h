#pragma once
// The standby-image maker's two lists shipped in the program folder, text lines
// in code page 932: "oqf_carrier.csv" (carrier number, carrier name) and
// "oqf_model.csv" (carrier number, model name, width, height). Further fields
// are ignored. A line holds at most 98 characters before its line break.
#include <QString>
#include <QStringList>
#include <vector>

struct CarrierEntry {
    int number = 0;
    QString name;
};

struct ModelEntry {
    int carrier = 0;
    QString name;
    int width = 0;
    int height = 0;
};

enum class MakerListStatus {
    Loaded,
    CannotOpen, // the file is missing or unreadable
    BadLine, // a line too long: the list is read up to it
};

// The fields of one line: blanks and tabs before a field are skipped; a
// field in double quotes may hold commas, and two double quotes in it stand
// for one; after the closing quote blanks are skipped and a comma ends the
// field, any other character the line; an unquoted field runs to the next
// comma or the end of the line and keeps its trailing blanks.
QStringList SplitMakerListLine(const QString& line);

// The leading decimal digits of a field as a number (0 without any).
int MakerListNumber(const QString& field);

// The lines of the file, without their line breaks (a last line without one
// keeps all its characters). Stops at a line longer than the limit.
MakerListStatus ReadMakerListLines(const QString& path, QStringList* lines);

MakerListStatus ReadCarrierList(const QString& path, std::vector<CarrierEntry>* carriers);
// The models of one carrier.
MakerListStatus ReadModelList(const QString& path, int carrier, std::vector<ModelEntry>* models);
