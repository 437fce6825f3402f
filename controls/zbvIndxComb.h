#pragma once

// A drop-down list of a dataset's fields, each marked fast (an index names it) or slow.

#include "platform/dataset/DataSource.h"
#include "platform/ui/StdCtrls.h"

#include <QPixmap>
#include <QPointer>

/// Lists the bound dataset's fields on the first drop-down, with a fast or slow mark drawn
/// beside each. The marks are drawn in code (a green and a grey disc) since the program has no
/// pictures for them. Raises the messages of zbvIndexComboFields.h at the drop-down.
class TzbvIndexCombo : public TComboBox
{
    Q_OBJECT
    Q_PROPERTY(QObject *DataSource READ DataSourceObject WRITE SetDataSourceObject)
    Q_PROPERTY(bool ShowOnlyFast READ ShowOnlyFast WRITE SetShowOnlyFast)
    Q_PROPERTY(bool SelectedFast READ SelectedFast)

public:
    /// Item data role holding an item's mark (a TIndexMark).
    static constexpr int MarkRole = Qt::UserRole + 7;
    enum TIndexMark { imNone, imSlow, imFast };

    explicit TzbvIndexCombo(QWidget *parent = nullptr);

    TDataSource *DataSource() const { return fDataSource; }
    /// Stores the source and refills the list at the next drop-down.
    virtual void SetDataSource(TDataSource *value);
    QObject *DataSourceObject() const { return fDataSource; }
    void SetDataSourceObject(QObject *value) { SetDataSource(qobject_cast<TDataSource *>(value)); }
    bool ShowOnlyFast() const { return fShowOnlyFast; }
    void SetShowOnlyFast(bool value) { fShowOnlyFast = value; }
    /// True when the list has items and the item with the current text is marked fast.
    bool SelectedFast() const;
    /// The mark of item `index` (imNone outside the list).
    TIndexMark ItemMark(int index) const;
    bool AlreadySet() const { return fAlreadySet; }

    /// Fills the list from the dataset's fields, then runs AfterInit.
    virtual bool InitCombo();
    /// Fills on demand, then opens the list at least 200 (scaled) pixels wide.
    void DropDown();
    void showPopup() override;

    const QPixmap &SlowBitmap() const { return fSlowBitmap; }
    const QPixmap &FastBitmap() const { return fFastBitmap; }

protected:
    virtual void AfterInit() {}

private:
    QPointer<TDataSource> fDataSource;
    bool fShowOnlyFast = false;
    bool fAlreadySet = false;
    QPixmap fSlowBitmap;
    QPixmap fFastBitmap;
};
