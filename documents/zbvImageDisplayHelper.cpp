/*
 * Ties a picture file to the current record of a dataset. Activation chains handlers onto the
 * display button and the dataset, so each scroll reloads the picture into the image control in
 * automatic mode, or updates the button in manual mode. A click on that button opens the photo
 * window with the same picture. The file name comes from the data field, may be altered by
 * OnCalcFileName, and is then looked up in Folder. The button and the data source must be assigned
 * before activation, because the handlers are hooked once.
 */
#include "documents/zbvImageDisplayHelper.h"

#include "documents/PhotoDisplayForm.h"
#include "documents/core/ImageFiles.h"
#include "framework/GenutilWidgets.h"
#include "platform/core/Exception.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

using namespace image_helper_messages;

TzbvCustomImageDisplayHelper::TzbvCustomImageDisplayHelper(QObject *AOwner) : TComponent(AOwner) {}

TzbvCustomImageDisplayHelper::~TzbvCustomImageDisplayHelper()
{
    // The hooked handlers capture this helper, so the prior ones must be back in place before it
    // goes away.
    Unhook();
}

void TzbvCustomImageDisplayHelper::SetDisplayMode(TzbvDisplayMode Value)
{
    FDisplayMode = Value;
    // Runs the activation again with the unchanged flag, so that the new mode shows at once on an
    // active helper.
    SetActive(FActive);
}

void TzbvCustomImageDisplayHelper::SetActive(bool Value)
{
    FActive = Value;
    OnActivate();
}

QString TzbvCustomImageDisplayHelper::Word() const
{
    return Caption.isEmpty() ? QStringLiteral("Image") : Caption;
}

TDataSet *TzbvCustomImageDisplayHelper::DataSet() const
{
    return FDataSource ? FDataSource->DataSet() : nullptr;
}

void TzbvCustomImageDisplayHelper::OnActivate()
{
    // A second hooking would store the helper's own handler as the prior one, which would then
    // call itself without end.
    if (!FActive || FHooked)
        return;
    FHooked = true;
    // Each chained handler runs the one that was there before.
    if (FDisplayButton) {
        FHookedButton = FDisplayButton;
        FPriorClick = FDisplayButton->OnClick;
        FDisplayButton->OnClick = [this](TObject *Sender) {
            if (FPriorClick)
                FPriorClick(Sender);
            ShowModalImage();
        };
    }
    if (TDataSet *dataSet = DataSet()) {
        FHookedDataSet = dataSet;
        FPriorAfterScroll = dataSet->AfterScroll;
        dataSet->AfterScroll = [this](TDataSet *Sender) {
            if (FPriorAfterScroll)
                FPriorAfterScroll(Sender);
            SetupImage();
            SetupDisplayButton();
            if (InternalAfterScroll)
                InternalAfterScroll(Sender);
        };
        FPriorAfterOpen = dataSet->AfterOpen;
        dataSet->AfterOpen = [this](TDataSet *Sender) {
            if (FPriorAfterOpen)
                FPriorAfterOpen(Sender);
        };
    }
}

void TzbvCustomImageDisplayHelper::Unhook()
{
    if (!FHooked)
        return;
    // The tracked pointers turn null when the button or dataset is destroyed first, and restoring
    // is then skipped.
    if (FHookedButton)
        FHookedButton->OnClick = FPriorClick;
    if (FHookedDataSet) {
        FHookedDataSet->AfterScroll = FPriorAfterScroll;
        FHookedDataSet->AfterOpen = FPriorAfterOpen;
    }
    FHooked = false;
}

TzbvImageDisplayHelper::TzbvImageDisplayHelper(QObject *AOwner)
    : TzbvCustomImageDisplayHelper(AOwner)
{
}

void TzbvImageDisplayHelper::OnActivate()
{
    // The base hooks the handlers first; the checks below then raise an exception for the first
    // setting that is missing.
    TzbvCustomImageDisplayHelper::OnActivate();
    if (!Active())
        return;
    if (!DataSource())
        throw Exception(SNoDataSource);
    TDataSet *dataSet = DataSet();
    if (!dataSet)
        throw Exception(SNoDataSet);
    if (DataField.isEmpty())
        throw Exception(SNoDataField);
    if (!dataSet->FindField(DataField))
        throw Exception(SNotAField);
    if (DisplayMode() == dmManual) {
        if (FImage)
            FImage->SetVisible(false);
        SetupDisplayButton();
        return;
    }
    if (!FImage)
        throw Exception(SNeedsImage);
    FImage->SetVisible(true);
    FImage->SetStretch(Stretch);
    // Zero means that the image control keeps the size it already has.
    if (Height != 0)
        FImage->SetHeight(Height);
    if (Width != 0)
        FImage->SetWidth(Width);
    FImage->SetAutoSize(AutoSize);
    SetupImage();
    if (DisplayButton())
        DisplayButton()->SetVisible(false);
}

QString TzbvImageDisplayHelper::GetFullFilename() const
{
    TDataSet *dataSet = DataSet();
    if (!dataSet || !dataSet->Active() || DataField.isEmpty())
        return QString();
    TField *field = dataSet->FindField(DataField);
    if (!field)
        return QString();
    // The host's handler gets the field's text by reference and may replace it before the file is
    // searched for.
    QString name = field->AsString();
    if (OnCalcFileName)
        OnCalcFileName(name);
    return documents::FindImageFile(Folder, name, DefaultExtension);
}

void TzbvImageDisplayHelper::LoadPicture()
{
    const QString file = GetFullFilename();
    // Cleared first, so a record without a file cannot keep showing the previous record's picture.
    Picture = QPixmap();
    if (!file.isEmpty() && !Picture.load(file))
        Picture = QPixmap();
}

void TzbvImageDisplayHelper::SetupDisplayButton()
{
    TButton *button = DisplayButton();
    if (DisplayMode() != dmManual || !button || !DataSet())
        return;
    button->SetVisible(true);
    bool enabled = true;
    QString caption = QStringLiteral("Show ") + Word();
    // With AutoDisplay the file is really loaded to learn whether there is a picture. With the
    // caption "Photo" and AdjustCaption on, the button reads "Show Photo", or "No Photo" and is
    // disabled. Without AutoDisplay it stays enabled, unchecked.
    if (AutoDisplay) {
        LoadPicture();
        if (Picture.width() == 0 && Picture.height() == 0) {
            caption = QStringLiteral("No ") + Word();
            enabled = false;
        }
    }
    if (AdjustCaption)
        button->SetCaption(caption);
    button->SetEnabled(enabled);
}

void TzbvImageDisplayHelper::SetupImage()
{
    if (DisplayMode() != dmAuto || !FImage)
        return;
    LoadPicture();
    FImage->SetPicture(Picture);
}

void TzbvImageDisplayHelper::ShowModalImage()
{
    LoadPicture();
    auto *form = TForm::Create<TPhotoDisplayForm>(nullptr);
    const th::FormGuard guard(form);
    form->SetPhotoMode(pmImage);
    form->SetCaption(Word());
    form->SetPosition(FormPosition);
    form->Image1->SetStretch(Stretch);
    form->Image1->SetPicture(Picture);
    form->Image1->SetCenter(Center);
    const int panelHeight = form->BottomPanel->Height();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    if (AutoSize || (Height == 0 && Width == 0)) {
        form->Image1->SetAutoSize(false);
        form->SetClientWidth(screen.width());
        form->SetClientHeight(screen.height());
        // The picture may use the whole screen less the bottom panel: 1920 by 1040 with a panel of
        // 40 leaves 1920 by 1000.
        const QSize room(form->ClientWidth(), form->ClientHeight() - panelHeight);
        AdjustImageToFitBitmap(room.width(), room.height(), form->Image1);
        const QSize fitted = form->Image1->size();
        // The window shrinks only if the picture leaves room in both directions. One fitted to 800
        // by 600 over a panel of 40 gives a client area of 800 by 640; otherwise the window keeps
        // the screen's size.
        if (fitted.height() + panelHeight < form->ClientHeight() &&
            fitted.width() < form->ClientWidth()) {
            form->SetClientHeight(fitted.height() + panelHeight);
            form->SetClientWidth(fitted.width());
            form->Image1->SetBounds(0, 0, fitted.width(), fitted.height());
            // The position is computed here, so the FormPosition set above must no longer apply.
            // On a 1920 wide screen, a window 800 wide starts at 560.
            form->SetPosition(poDesigned);
            form->move(qMax(0, int(std::lround((screen.width() - form->width()) / 2.0))),
                       qMax(0, int(std::lround((screen.height() - form->height()) / 2.0))));
        }
    } else {
        // Height and Width describe the picture area, so the panel is added to the height: 300
        // with a panel of 40 asks for 340, capped at the screen.
        form->SetClientHeight(qMin(Height + panelHeight, screen.height()));
        form->SetClientWidth(qMin(Width, screen.width()));
    }
    form->ShowModal();
}
