#pragma once
// The PDF conversion as the data pane's command asks for it: the size question,
// then the conversion window.
#include "browser/launch/featureservices.h"

class CPdfMakerService final : public IPdfMaker
{
public:
    bool IsAvailable() const override { return true; }
    bool AskImageSize(QWidget* parent, const QString& question, PdfImageSize& size) override;
    bool Convert(QWidget* parent, const QStringList& files, const std::vector<qint32>& itemNos,
        const QString& output, const PdfImageSize& size) override;
};
