/*
 * Supplies a print dialog that leaves the work list, reload flag and changes untouched.
 */
#include "browser/launch/printservice.h"

IPrintDialog& IPrintDialog::Substitute()
{
    struct Absent final : IPrintDialog {
        bool IsAvailable() const override { return false; }
        void Run(QWidget*, std::vector<quint32>&, bool&, ItemChanges&) override { }
    };
    static Absent absent;
    return absent;
}
