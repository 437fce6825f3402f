#pragma once

// The base of the small editors of one detail or code record opened from a list. It can carry a
// "Query" group that binds the record to a stored query file or to custom SQL text.

#include "framework/Entry.h"
#include "framework/core/EntryServices.h"

#include <memory>

class TBitBtn;
class TDBEdit;
class TDBMemo;
class TDBText;
class TDataSource;
class TField;
class TGroupBox;
class TLabel;
class TOpenDialog;
class TPanel;
class TRadioGroup;
class TcsPageControl;
class TcsTabSheet;

/// The detail entry form. Descendants bind `DetailEditSource` and the two texts of the top panel;
/// those that use the query group make `QueryGroup` visible and bind `QueryFileEdit` and
/// `CustomQueryMemo` to their query-file and query-text fields.
class TDetailEntryForm : public TEntryForm
{
    Q_OBJECT
    Q_PROPERTY(QString QueryDirectory READ GetQuerydirectory WRITE SetQuerydirectory)

public:
    explicit TDetailEntryForm(QWidget *AOwner = nullptr);
    ~TDetailEntryForm() override;

    /// The query folder; ends with a separator when not empty.
    QString GetQuerydirectory() const { return FQueryDirectory; }
    void SetQuerydirectory(const QString &Value);
    /// The input name itself when the stored query file name has a folder, else the query folder
    /// plus the input name.
    QString GetFullQueryFileName(const QString &InputName) const;
    /// The query builder of the query tool (nullptr when the program has none).
    framework::IEntryQueryBuilder *QueryBuilder() const { return m_queryBuilder.get(); }

    /// Chooses the source from the record (custom when it has query text) and applies it.
    virtual void UpdateQueryControls();

    void BitBtn1Click(TObject *Sender);
    void BitBtn2Click(TObject *Sender);
    void QuerySourceGroupClick(TObject *Sender);
    void BrowseQueryButtonClick(TObject *Sender);
    void NewQueryButtonClick(TObject *Sender);
    void EditQueryButtonClick(TObject *Sender);
    void CustomQueryMemoDblClick(TObject *Sender);
    /// The close questions of the query group; the user's Cancel raises the silent abort.
    void TestClose();

    TPanel *TopPanel;
    TDBText *DBText1;
    TDBText *DBText2;
    TBitBtn *BitBtn1;
    TBitBtn *BitBtn2;
    TcsPageControl *PageControl1;
    TcsTabSheet *BasicSheet;
    TGroupBox *QueryGroup;
    TRadioGroup *QuerySourceGroup;
    TLabel *QueryFileLabel;
    TDBEdit *QueryFileEdit;
    TBitBtn *BrowseQueryButton;
    TBitBtn *NewQueryButton;
    TBitBtn *EditQueryButton;
    TLabel *CustomQueryLabel;
    TDBMemo *CustomQueryMemo;
    TDataSource *DetailEditSource;
    TOpenDialog *QueryOpenDialog;

protected:
    void FormShow(TObject *Sender) override;
    void FormClose(TObject *Sender, TCloseAction &Action) override;

private:
    bool queryGroupBound() const;
    QString storedQueryFileName() const;
    void editDetail();
    void storeField(TField *Field, const QString &Value);
    framework::IEntryQueryBuilder &requireQueryBuilder();

    QString FQueryDirectory;
    std::unique_ptr<framework::IEntryQueryBuilder> m_queryBuilder;
};
