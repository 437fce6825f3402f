#pragma once

// The photo window "Photo": a picture from a file (pmImage) or from an image column of a
// dataset (pmDBImage), which staff may paste, load or clear.

#include "controls/ScaledLibraryForm.h"

class TButton;
class TDBImage;
class TDataSet;
class TDataSource;
class TImage;
class TPanel;
class TzbvDBNavigator;

enum TPhotoMode { pmDBImage, pmImage };

namespace photo_messages {
inline const QString SNoBitmap = QStringLiteral("There is no bitmap on the Clipboard");
inline const QString SLoadCaption = QStringLiteral("Load photo from file");
/// The picture dialog's filter, in the file dialog's form.
inline const QString SLoadFilter = QStringLiteral(
    "All (*.jpg *.jpeg *.bmp *.ico *.emf *.wmf);;JPEG Image File (*.jpg);;JPEG Image File "
    "(*.jpeg);;Bitmaps (*.bmp);;Icons (*.ico);;Enhanced Metafiles (*.emf);;Metafiles (*.wmf)");
} // namespace photo_messages

class TPhotoDisplayForm : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TPhotoDisplayForm(QWidget *AOwner = nullptr);

    TPhotoMode PhotoMode() const { return FPhotoMode; }
    void SetPhotoMode(TPhotoMode Value);
    /// Close the dataset when the window closes.
    bool AutoClose = false;

    TDataSource *PhotoSource;
    TImage *Image1;
    TDBImage *DBImage1;
    TPanel *BottomPanel;
    TzbvDBNavigator *DBNavigator1;
    TButton *PasteButton;
    TButton *LoadButton;
    TButton *ClearButton;
    TButton *CloseButton;

    void PasteButtonClick();
    void LoadButtonClick();
    void ClearButtonClick();

protected:
    void FormShow() override;
    void FormClose(TCloseAction &Action) override;

private:
    TPhotoMode FPhotoMode = pmDBImage;
};

namespace documents {
/// The photo window over a dataset's image column, closing the dataset when it closes.
void ShowPhotoDisplay(TDataSet *DataSet, const QString &FieldName);
} // namespace documents
