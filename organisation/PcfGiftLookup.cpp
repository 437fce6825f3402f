/*
 * Shows a list of gifts with the current gift's sizes and colours beneath it, and lets the user
 * edit both, change a gift's pictures and bring inactive rows into view. The constructor builds
 * the datasets, grids and menu but opens nothing; FormShow opens the lists. A move in the gift
 * list then runs RefreshSizes, which fills m_amountsLeft and reopens the size query for that gift.
 * The calculated amount column reads that hash, so it must be filled before the open. Pictures
 * bypass the gift dataset: GiftImageStore writes them, and the list is reopened.
 */
#include "organisation/PcfGiftLookup.h"

#include "controls/zbvDBGrid.h"
#include "controls/zbvDBNav.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "framework/core/CustomForm.h"
#include "framework/core/GenutilSql.h"
#include "organisation/StewardConnection.h"
#include "organisation/StewardGridTicks.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QScopeGuard>

using organisation::GiftImage;

namespace {

TzbvSQLDataSet *giftDataSet(QObject *owner, const char *name, const QString &sql, const char *table)
{
    auto *ds = new TzbvSQLDataSet(owner);
    ds->setObjectName(QLatin1String(name));
    ds->SetDatabaseName(framework::MainDatabaseName);
    ds->SQL().SetText(sql);
    ds->TableList().Add(QLatin1String(table));
    return ds;
}

TzbvDBNavigator *giftNavigator(QWidget *parent, const char *name, TDataSource *source)
{
    auto *navigator = new TzbvDBNavigator(parent);
    navigator->setObjectName(QLatin1String(name));
    navigator->SetDataSource(source);
    navigator->SetVisible({nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbPost, nbCancel, nbDelete});
    navigator->SetConfirmDelete(true);
    navigator->SetBounds(8, 4, 240, 26);
    return navigator;
}

TPanel *giftBar(QWidget *parent, const char *name)
{
    auto *bar = new TPanel(parent);
    bar->setObjectName(QLatin1String(name));
    bar->SetAlign(alTop);
    bar->SetHeight(32);
    bar->SetBevelOuter(bvNone);
    return bar;
}

// Sets the query's flag parameter and nothing more. An open dataset keeps its rows until it is
// closed and opened again, which the menu handlers do through the Refresh methods.
void setShowInactive(TzbvSQLDataSet *ds, bool show)
{
    ds->QueryParams()
        .ParamByName(QStringLiteral("SHOW_INACTIVE"))
        .SetAsString(show ? QStringLiteral("T") : QStringLiteral("F"));
}

// The dialog's filter as Qt reads it: patterns apart by blanks, not semicolons.
QString giftImageFilter()
{
    return QString(organisation::gift_messages::SImageFilter).replace(u';', u' ');
}

} // namespace

QByteArray GiftImageBitmap(const QString &FileName)
{
    QImageReader reader(FileName);
    const QImage picture = reader.read();
    if (picture.isNull())
        throw Exception(reader.errorString() + QStringLiteral(": ") + FileName);
    // The canvas takes the picture's own size: 300 by 200 stays 300 by 200. RGB32 holds no
    // transparency and a new QImage has undefined pixels, so the white fill comes before the
    // drawing and see-through parts come out white.
    QImage bitmap(picture.size(), QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the image before save
        // reads it.
        QPainter painter(&bitmap);
        painter.drawImage(0, 0, picture);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    bitmap.save(&buffer, "BMP");
    return bytes;
}

TPCFLookupForm::TPCFLookupForm(QWidget *AOwner) : TForm(AOwner)
{
    SetCaption(QStringLiteral("Manage PCF Gifts"));
    SetFormStyle(fsMDIChild);
    SetClientWidth(860);
    SetClientHeight(560);

    GiftSDS = giftDataSet(this, "GiftSDS", organisation::SGiftListSQL, "PCF_GIFT");
    GiftSDS->SetIndexFieldNames(QStringLiteral("GIFT_NAME"));
    setShowInactive(GiftSDS, false);
    // The key is taken when the row is begun, not when it is posted, so currentGift can already
    // return it for a new gift.
    GiftSDS->OnNewRecord = [](TDataSet *DataSet) {
        DataSet->FieldByName(QStringLiteral("PCF_GIFT_TABLE_ID"))
            ->SetAsInteger(Genutil::GetNextGeneratedValue(QStringLiteral("PCF_GIFT_GEN")));
        DataSet->FieldByName(QStringLiteral("INACTIVE_GIFT"))->SetAsString(QStringLiteral("F"));
    };
    GiftDS = new TDataSource(this);
    GiftDS->setObjectName(QStringLiteral("GiftDS"));
    GiftDS->SetDataSet(GiftSDS);

    GiftSizeColorSDS = giftDataSet(this, "GiftSizeColorSDS", organisation::SGiftSizeColorSQL,
                                   "PCF_GIFT_SIZE_COLOR");
    setShowInactive(GiftSizeColorSDS, false);
    auto *amountLeft = new TIntegerField(GiftSizeColorSDS);
    amountLeft->setObjectName(QStringLiteral("GiftSizeColorSDSCALC_AMOUNT"));
    amountLeft->SetFieldName(QStringLiteral("CALC_AMOUNT"));
    amountLeft->SetFieldKind(fkCalculated);
    amountLeft->SetDataSet(GiftSizeColorSDS);
    GiftSizeColorSDS->OnCalcFields = [this](TDataSet *DataSet) {
        const int key =
            DataSet->FieldByName(QStringLiteral("PCF_GIFT_SIZE_COLOR_TABLE_ID"))->AsInteger();
        TField *left = DataSet->FieldByName(QStringLiteral("CALC_AMOUNT"));
        // A size missing from the hash shows a blank, not 0. With 7 mapped to 12 in m_amountsLeft,
        // row 7 shows 12, while row 8, without an entry, is cleared.
        if (m_amountsLeft.contains(key))
            left->SetAsInteger(m_amountsLeft.value(key));
        else
            left->Clear();
    };
    GiftSizeColorSDS->OnNewRecord = [this](TDataSet *DataSet) {
        DataSet->FieldByName(QStringLiteral("PCF_GIFT_SIZE_COLOR_TABLE_ID"))
            ->SetAsInteger(
                Genutil::GetNextGeneratedValue(QStringLiteral("PCF_GIFT_SIZE_COLOR_GEN")));
        // Ties the new size to the gift under the cursor, the same key by which RefreshSizes asks
        // for the list.
        DataSet->FieldByName(QStringLiteral("PCF_GIFT_TABLE_ID"))->SetAsInteger(currentGift());
        DataSet->FieldByName(QStringLiteral("MINIMUM_AMOUNT"))->SetAsString(QStringLiteral("0"));
        DataSet->FieldByName(QStringLiteral("INACTIVE_RECORD"))->SetAsString(QStringLiteral("F"));
    };
    GiftSizeColorDS = new TDataSource(this);
    GiftSizeColorDS->setObjectName(QStringLiteral("GiftSizeColorDS"));
    GiftSizeColorDS->SetDataSet(GiftSizeColorSDS);

    auto *gifts = new TPanel(this);
    gifts->setObjectName(QStringLiteral("GiftPanel"));
    gifts->SetAlign(alTop);
    gifts->SetHeight(260);
    gifts->SetBevelOuter(bvNone);
    GiftNavigator = giftNavigator(giftBar(gifts, "GiftBar"), "GiftNavigator", GiftDS);
    GiftGrid = new TzbvDBGrid(gifts);
    GiftGrid->setObjectName(QStringLiteral("GiftGrid"));
    GiftGrid->SetAlign(alClient);
    GiftGrid->SetDataSource(GiftDS);
    GiftGrid->SetSelected({QStringLiteral("GIFT_NAME\t24\tGift"),
                           QStringLiteral("GIFT_DESCRIPTION\t40\tDescription"),
                           QStringLiteral("INACTIVE_GIFT\t8\tInactive"),
                           QStringLiteral("SMALL_IMAGE\t18\tSmall Image"),
                           QStringLiteral("LARGE_IMAGE\t18\tLarge Image")});
    new StewardGridTicks(GiftGrid, {QStringLiteral("INACTIVE_GIFT")});

    GiftSizeColorNavigator =
        giftNavigator(giftBar(this, "SizeColorBar"), "GiftSizeColorNavigator", GiftSizeColorDS);
    GiftSizeColorGrid = new TzbvDBGrid(this);
    GiftSizeColorGrid->setObjectName(QStringLiteral("GiftSizeColorGrid"));
    GiftSizeColorGrid->SetAlign(alClient);
    GiftSizeColorGrid->SetDataSource(GiftSizeColorDS);
    GiftSizeColorGrid->SetSelected(
        {QStringLiteral("CALC_AMOUNT\t9\tAmt Left"), QStringLiteral("PCF_GIFT_SIZE\t14\tSize"),
         QStringLiteral("PCF_GIFT_COLOR\t14\tColor"), QStringLiteral("MINIMUM_AMOUNT\t10\tAmount"),
         QStringLiteral("INVENTORY_QUANTITY\t12\tInventory Qty"),
         QStringLiteral("INVENTORY_DATE\t14\tInventory Date"),
         QStringLiteral("INACTIVE_RECORD\t8\tInactive")});
    new StewardGridTicks(GiftSizeColorGrid, {QStringLiteral("INACTIVE_RECORD")});

    GiftPopupMenu = new TPopupMenu(this);
    GiftPopupMenu->setObjectName(QStringLiteral("GiftPopupMenu"));
    auto item = [this](const char *caption, const char *name, TNotifyEvent click) {
        TMenuItem *menuItem =
            NewItem(this, QLatin1String(caption), QLatin1String(name), std::move(click));
        GiftPopupMenu->Items()->Add(menuItem);
        return menuItem;
    };
    LoadSmallImage1 = item("Load Small Image From Disk", "LoadSmallImage1",
                           [this](TObject *) { LoadImage(GiftImage::Small); });
    ClearSmallImage1 = item("Clear Small Image", "ClearSmallImage1",
                            [this](TObject *) { ClearImage(GiftImage::Small); });
    LoadLargeImage1 = item("Load Large Image From Disk", "LoadLargeImage1",
                           [this](TObject *) { LoadImage(GiftImage::Large); });
    ClearLargeImage1 = item("Clear Large Image", "ClearLargeImage1",
                            [this](TObject *) { ClearImage(GiftImage::Large); });
    ShowInactiveGifts1 = item("Show Inactive Gifts", "ShowInactiveGifts1",
                              [this](TObject *S) { ShowInactiveGiftsClick(S); });
    ShowInactiveSizes1 = item("Show Inactive Colors/Sizes", "ShowInactiveSizes1",
                              [this](TObject *S) { ShowInactiveSizesClick(S); });
    GiftGrid->SetPopupMenu(GiftPopupMenu);
    GiftSizeColorGrid->SetPopupMenu(GiftPopupMenu);

    GiftSDS->AfterScroll = [this](TDataSet *) { RefreshSizes(); };
    // Pictures change through the menu, not by typing in the grid. The fields are looked up in
    // AfterOpen, so the setting is renewed when the list is reopened.
    GiftSDS->AfterOpen = [](TDataSet *DataSet) {
        for (const char *name : {"SMALL_IMAGE", "LARGE_IMAGE"})
            DataSet->FieldByName(QLatin1String(name))->SetReadOnly(true);
    };
    GiftSizeColorSDS->AfterOpen = [](TDataSet *DataSet) {
        DataSet->FieldByName(QStringLiteral("CALC_AMOUNT"))->SetReadOnly(true);
        DataSet->FieldByName(QStringLiteral("MINIMUM_AMOUNT"))
            ->SetDisplayFormat(QStringLiteral("$0.00"));
    };
    // The amount left counts against the stored row: recounted once the row is written.
    GiftSizeColorSDS->AfterPost = [this](TDataSet *) { RefreshSizes(); };
}

TPCFLookupForm::~TPCFLookupForm()
{
    // Handlers that capture the form are dropped before its members go. The datasets are owned by
    // the form and outlive m_amountsLeft during destruction, so a late calculation would otherwise
    // read a hash that is gone.
    GiftSDS->AfterScroll = {};
    GiftSDS->OnNewRecord = {};
    GiftSizeColorSDS->AfterPost = {};
    GiftSizeColorSDS->OnCalcFields = {};
    GiftSizeColorSDS->OnNewRecord = {};
}

void TPCFLookupForm::FormShow()
{
    TForm::FormShow();
    RefreshLists();
}

void TPCFLookupForm::FormClose(TCloseAction &Action)
{
    // A row still being typed is written when the window closes, the size row first. If Post
    // raises, caFree is not set and the exception goes on to the caller.
    for (TzbvSQLDataSet *ds : {GiftSizeColorSDS, GiftSDS})
        if (ds->IsEditing())
            ds->Post();
    Action = caFree;
}

int TPCFLookupForm::currentGift() const
{
    // 0 stands for no current gift: the list is closed or has no rows. LoadImage and ClearImage
    // then return, and reopenGifts skips its Locate.
    if (!GiftSDS->Active() || GiftSDS->IsEmpty())
        return 0;
    return GiftSDS->FieldByName(QStringLiteral("PCF_GIFT_TABLE_ID"))->AsInteger();
}

void TPCFLookupForm::reopenGifts(int GiftTableId)
{
    GiftSDS->DisableControls();
    // The guard turns the controls back on even when Open raises; without it the grid would stay
    // frozen.
    const auto enable = qScopeGuard([this] { GiftSDS->EnableControls(); });
    GiftSDS->Close();
    GiftSDS->Open();
    // Reopening loses the cursor's place, so the gift is looked up again by key. One that the
    // inactive filter now hides cannot be found again.
    if (GiftTableId)
        GiftSDS->Locate(QStringLiteral("PCF_GIFT_TABLE_ID"), Variant(GiftTableId));
}

void TPCFLookupForm::RefreshLists()
{
    // currentGift is read before reopenGifts closes the list, otherwise the key would be lost. The
    // size list is then refreshed outright, without relying on AfterScroll.
    reopenGifts(currentGift());
    RefreshSizes();
}

void TPCFLookupForm::RefreshSizes()
{
    // A size row under edit is left alone, since closing the dataset beneath it would take the
    // typed values away. AfterPost calls this method again once the row is written.
    if (GiftSizeColorSDS->IsEditing())
        return;
    int current = 0;
    if (GiftSizeColorSDS->Active() && !GiftSizeColorSDS->IsEmpty())
        current = GiftSizeColorSDS->FieldByName(QStringLiteral("PCF_GIFT_SIZE_COLOR_TABLE_ID"))
                      ->AsInteger();
    GiftSizeColorSDS->DisableControls();
    const auto enable = qScopeGuard([this] { GiftSizeColorSDS->EnableControls(); });
    GiftSizeColorSDS->Close();
    // The amounts must be in place before Open, because OnCalcFields looks them up as rows are
    // read. The gift parameter is likewise set while the dataset is closed.
    m_amountsLeft =
        organisation::GiftAmountsLeft(organisation::StewardUpdateAttachment(), currentGift());
    GiftSizeColorSDS->QueryParams()
        .ParamByName(QStringLiteral("PCF_GIFT_TABLE_ID"))
        .SetAsInteger(currentGift());
    GiftSizeColorSDS->Open();
    if (current)
        GiftSizeColorSDS->Locate(QStringLiteral("PCF_GIFT_SIZE_COLOR_TABLE_ID"), Variant(current));
}

void TPCFLookupForm::LoadImage(GiftImage Which)
{
    const int gift = currentGift();
    if (!gift)
        return;
    const QString file = Prompts().chooseOpenFile(QString(), QString(), giftImageFilter());
    if (file.isEmpty())
        return;
    // The file is read before anything is written: an unreadable picture raises here, with the
    // gift row and the stored picture unchanged.
    const QByteArray bitmap = GiftImageBitmap(file);
    // The picture is stored outside GiftSDS, and reopenGifts closes that dataset, so pending edits
    // are posted first. The reopening then fetches the new picture.
    if (GiftSDS->IsEditing())
        GiftSDS->Post();
    organisation::GiftImageStore(organisation::StewardUpdateAttachment())
        .Store(gift, Which, bitmap, file);
    reopenGifts(gift);
}

void TPCFLookupForm::ClearImage(GiftImage Which)
{
    const int gift = currentGift();
    if (!gift)
        return;
    if (GiftSDS->IsEditing())
        GiftSDS->Post();
    organisation::GiftImageStore(organisation::StewardUpdateAttachment()).Clear(gift, Which);
    reopenGifts(gift);
}

void TPCFLookupForm::ShowInactiveGiftsClick(TObject *)
{
    // The mark is flipped first and then read back as the parameter, so the menu and the query
    // agree.
    ShowInactiveGifts1->SetChecked(!ShowInactiveGifts1->Checked());
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    setShowInactive(GiftSDS, ShowInactiveGifts1->Checked());
    RefreshLists();
}

void TPCFLookupForm::ShowInactiveSizesClick(TObject *)
{
    ShowInactiveSizes1->SetChecked(!ShowInactiveSizes1->Checked());
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    setShowInactive(GiftSizeColorSDS, ShowInactiveSizes1->Checked());
    // While a size row is under edit this call returns without reopening; once the row is posted,
    // AfterPost calls again and the new flag takes effect.
    RefreshSizes();
}
