#pragma once
// The output subsystem's web-page archiver as the import uses it. Until the real
// writer is registered, a substitute writes the page alone as a one-part MHT file.
#include "platform/seams/seams.h"

#include <QString>
#include <QStringList>

class IMhtWriter
{
public:
    static constexpr const char* kSeamName = "IMhtWriter";
    static IMhtWriter& Substitute();
    virtual ~IMhtWriter() = default;
    // Writes one MHT file at the target from the HTML file and the files it links;
    // `taken` receives the linked documents taken in. Returns true when written.
    virtual bool Html2Mht(
        const QString& htmlPath, const QString& mhtPath, const QString& workDir, QStringList& taken)
        = 0;
    // The pages the last write left out, being beyond the archiver's limits on
    // pages or on the depth of pages drawn in by pages; each stays a link.
    virtual QStringList LeftOut() const { return {}; }
};

inline IMhtWriter& MhtWriter()
{
    return Seam<IMhtWriter>();
}
