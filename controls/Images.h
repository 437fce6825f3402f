#pragma once

#include "controls/core/DpiScaling.h"
#include "platform/ui/Forms.h"

class TImageList;
class TLabel;

/// The shared button, toolbar and menu pictures: nine groups of lists at 16, 24, 32, 48 and 64
/// pixels, filled from the picture table (controls/ImageMap.h) and registered in ImageListArray
/// when the form is created. One instance, ImagesForm, is made and owned by the main window and
/// never shown.
class TImagesForm : public TForm
{
    Q_OBJECT

public:
    explicit TImagesForm(QWidget *AOwner = nullptr);
    ~TImagesForm() override;

    /// The group base names, in registration order, with their list types.
    static const QStringList &GroupBaseNames();
    static TzbvImageListType GroupListType(int group);

protected:
    /// Registers every list found by name at (its list type, its size) and sets its Tag to the
    /// list type's ordinal.
    void FormCreate() override;
};

/// The size of the toolbar pictures in the extended image mode for a screen density.
TzbvImageSize ToolbarImageSize(int pixelsPerInch);

extern TImagesForm *ImagesForm;
