/*
 * Shows one picture in a window, either a free image or an image column reached through
 * PhotoSource, and lets staff change it. FPhotoMode decides which of the two image controls is
 * visible and which path the handlers take. In column mode a change first puts the dataset into
 * edit mode and then alters the field; posting is left to the navigator or to CheckBrowseMode on
 * closing. ShowPhotoDisplay binds the dataset before showing the window, which frees itself when
 * closed.
 */
#include "documents/PhotoDisplayForm.h"

#include "controls/zbvDBNav.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

using namespace photo_messages;

namespace {

TButton *photoPanelButton(TPanel *panel, const char *name, const QString &caption,
                          const QString &hint)
{
    auto *button = new TButton(panel);
    button->setObjectName(QLatin1String(name));
    button->SetCaption(caption);
    button->SetHint(hint);
    // The left position is provisional: FormShow moves the buttons into place.
    button->SetBounds(0, 10, 75, 25);
    return button;
}

} // namespace

TPhotoDisplayForm::TPhotoDisplayForm(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("PhotoDisplayForm"));
    SetCaption(QStringLiteral("Photo"));
    SetPosition(poMainFormCenter);
    SetUseSpecialScaling(true);
    SetClientWidth(420);
    SetClientHeight(360);
    PhotoSource = new TDataSource(this);
    PhotoSource->setObjectName(QStringLiteral("PhotoSource"));

    BottomPanel = new TPanel(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    BottomPanel->SetCaption(QString());
    BottomPanel->SetHeight(45);
    BottomPanel->SetAlign(alBottom);
    BottomPanel->setMinimumWidth(408);
    Image1 = new TImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->SetAlign(alClient);
    Image1->SetAutoSize(true);
    DBImage1 = new TDBImage(this);
    DBImage1->setObjectName(QStringLiteral("DBImage1"));
    DBImage1->SetAlign(alClient);
    DBImage1->SetDataSource(PhotoSource);

    DBNavigator1 = new TzbvDBNavigator(BottomPanel);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->SetVisible(TzbvButtonSet{nbEdit, nbPost, nbCancel});
    DBNavigator1->SetBounds(6, 10, 90, 25);
    PasteButton =
        photoPanelButton(BottomPanel, "PasteButton", QStringLiteral("&Paste"),
                         QStringLiteral("Paste the image in the clipboard into this field"));
    LoadButton = photoPanelButton(BottomPanel, "LoadButton", QStringLiteral("&Load"),
                                  QStringLiteral("Load an image from a file"));
    ClearButton = photoPanelButton(BottomPanel, "ClearButton", QStringLiteral("Clear"),
                                   QStringLiteral("Clear the image in the field"));
    CloseButton = photoPanelButton(BottomPanel, "CloseButton", QStringLiteral("&Close"), QString());
    CloseButton->SetDefault(true);
    PasteButton->OnClick = [this](TObject *) { PasteButtonClick(); };
    LoadButton->OnClick = [this](TObject *) { LoadButtonClick(); };
    ClearButton->OnClick = [this](TObject *) { ClearButtonClick(); };
    CloseButton->OnClick = [this](TObject *) { Close(); };
    // Comes last because it touches the image controls, the navigator, the buttons and the panel,
    // which must exist by then.
    SetPhotoMode(pmDBImage);
}

void TPhotoDisplayForm::SetPhotoMode(TPhotoMode Value)
{
    FPhotoMode = Value;
    const bool db = Value == pmDBImage;
    Image1->SetVisible(!db);
    DBImage1->SetVisible(db);
    // Qualified because the navigator's own SetVisible takes the set of buttons to show, not a
    // flag.
    DBNavigator1->QWidget::setVisible(db);
    PasteButton->SetVisible(db);
    ClearButton->SetVisible(db);
    // At 408 the buttons still clear the navigator: unscaled, they start at 331, 254, 177 and 100,
    // and the navigator ends at 6 + 90 = 96.
    BottomPanel->setMinimumWidth(db ? 408 : 0);
}

void TPhotoDisplayForm::FormShow()
{
    TScaledLibraryForm::FormShow();
    // The buttons sit at the panel's right edge, two pixels apart.
    int right = BottomPanel->width() - 2;
    // Works from right to left. In a panel 420 wide, Close goes to 343, Clear to 266, Load to 189
    // and Paste to 112. A hidden button is placed but takes no room, so in pmImage mode Load lands
    // at 266, beside Close.
    for (TButton *button : {CloseButton, ClearButton, LoadButton, PasteButton}) {
        button->SetLeft(right - button->Width());
        if (button->Visible())
            right = button->Left() - 2;
    }
}

void TPhotoDisplayForm::PasteButtonClick()
{
    const QImage picture = QGuiApplication::clipboard()->image();
    if (FPhotoMode == pmImage) {
        if (picture.isNull())
            throw Exception(SNoBitmap);
        Image1->SetPicture(QPixmap::fromImage(picture));
        return;
    }
    // Without a bound field there is nothing to write to, and the click is ignored.
    if (!DBImage1->Field())
        return;
    PhotoSource->DataSet()->Edit();
    if (picture.isNull())
        throw Exception(SNoBitmap);
    DBImage1->StorePicture(QPixmap::fromImage(picture));
}

void TPhotoDisplayForm::LoadButtonClick()
{
    // Checked before the file dialog opens, so that nobody picks a file that could not be stored.
    if (FPhotoMode == pmDBImage && !DBImage1->Field())
        return;
    const QString file = Prompts().chooseOpenFile(SLoadCaption, QString(), SLoadFilter);
    if (file.isEmpty())
        return;
    QPixmap picture;
    picture.load(file);
    if (FPhotoMode == pmImage) {
        Image1->SetPicture(picture);
        return;
    }
    PhotoSource->DataSet()->Edit();
    DBImage1->StorePicture(picture);
}

void TPhotoDisplayForm::ClearButtonClick()
{
    if (FPhotoMode != pmDBImage || !DBImage1->Field())
        return;
    PhotoSource->DataSet()->Edit();
    DBImage1->Field()->Clear();
}

void TPhotoDisplayForm::FormClose(TCloseAction &Action)
{
    TScaledLibraryForm::FormClose(Action);
    TDataSet *dataSet = PhotoSource->DataSet();
    if (dataSet && dataSet->Active()) {
        // Settles an edit in progress while the dataset is still open, ahead of the optional
        // Close.
        dataSet->CheckBrowseMode();
        if (AutoClose)
            dataSet->Close();
    }
    // Set after the inherited call so that this choice stands. ShowPhotoDisplay creates the window
    // without an owner, so it must free itself.
    Action = caFree;
}

namespace documents {

// The dataset must live as long as the window, whose FormClose still uses it. One that was already
// open before the call is closed with the window too.
void ShowPhotoDisplay(TDataSet *DataSet, const QString &FieldName)
{
    auto *form = TForm::Create<TPhotoDisplayForm>(nullptr);
    form->AutoClose = true;
    form->PhotoSource->SetDataSet(DataSet);
    form->DBImage1->SetDataField(FieldName);
    try {
        form->DBNavigator1->SetDataSource(form->PhotoSource);
    } catch (const Exception &) {
        // A dataset of another kind: the window works without its navigator.
        form->DBNavigator1->QWidget::setVisible(false);
    }
    if (DataSet && !DataSet->Active())
        DataSet->Open();
    form->Show();
}

} // namespace documents
