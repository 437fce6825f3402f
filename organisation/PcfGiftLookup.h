#pragma once

// "Manage PCF Gifts": the gift catalogue of the contribution fund, the sizes and colours of each
// gift with their stock, and the gifts' pictures (organisation/core/PcfGiftCatalogue.h holds the
// queries and the picture writes).

#include "organisation/core/PcfGiftCatalogue.h"
#include "platform/ui/Forms.h"

#include <QByteArray>
#include <QHash>

class TDataSet;
class TDataSource;
class TMenuItem;
class TPopupMenu;
class TzbvDBGrid;
class TzbvDBNavigator;
class TzbvSQLDataSet;

/// The picture file read and drawn at its own size into a bitmap, as the bitmap's bytes. Raises
/// the loader's error when the file is not a picture it can read.
QByteArray GiftImageBitmap(const QString &FileName);

class TPCFLookupForm : public TForm
{
    Q_OBJECT

public:
    explicit TPCFLookupForm(QWidget *AOwner = nullptr);
    ~TPCFLookupForm() override;

    /// Reopens the gift list and the size and colour list.
    void RefreshLists();
    /// Reopens the sizes and colours of the current gift, keeping the current row.
    void RefreshSizes();
    /// Loads the small or large picture of the current gift from a file the user picks.
    void LoadImage(organisation::GiftImage Which);
    void ClearImage(organisation::GiftImage Which);
    void ShowInactiveGiftsClick(TObject *Sender);
    void ShowInactiveSizesClick(TObject *Sender);

    TzbvSQLDataSet *GiftSDS;
    TDataSource *GiftDS;
    TzbvSQLDataSet *GiftSizeColorSDS;
    TDataSource *GiftSizeColorDS;
    TzbvDBGrid *GiftGrid;
    TzbvDBNavigator *GiftNavigator;
    TzbvDBGrid *GiftSizeColorGrid;
    TzbvDBNavigator *GiftSizeColorNavigator;
    TPopupMenu *GiftPopupMenu;
    TMenuItem *LoadSmallImage1;
    TMenuItem *ClearSmallImage1;
    TMenuItem *LoadLargeImage1;
    TMenuItem *ClearLargeImage1;
    TMenuItem *ShowInactiveGifts1;
    TMenuItem *ShowInactiveSizes1;

protected:
    void FormShow() override;
    void FormClose(TCloseAction &Action) override;

private:
    int currentGift() const;
    void reopenGifts(int GiftTableId);
    /// The amounts left of the current gift's sizes and colours, read with the list.
    QHash<int, int> m_amountsLeft;
};
