#include "shell/progress/repairprogresswindow.h"

#include "shell/progress/dlgprogress.h"

namespace {

// A repair of a small album ends before anyone could read a window.
constexpr int kShowAfterMs = 400;

} // namespace

std::unique_ptr<IProgress> CRepairProgressWindow::Open(const QString& caption)
{
    auto dialog = std::make_unique<CDlgProgress>(caption);
    dialog->CreateAfter(nullptr, kShowAfterMs);
    return dialog;
}
