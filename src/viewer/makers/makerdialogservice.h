#pragma once
// The icon, wallpaper and standby-image makers' dialogs lent to the item
// browser, whose commands and cell menu start them.
#include "browser/launch/featureservices.h"

class CMakerDialogService final : public IMakerDialogs
{
public:
    bool IsAvailable() const override { return true; }
    bool StandbyImage(QWidget* parent, int& carrierNo, QString& modelName, int& width, int& height) override;
    bool Icon(QWidget* parent, int& width, int& height) override;
    bool Wallpaper(QWidget* parent, int position, const QString& name, const QString& picturePath) override;
};
