#pragma once

// The look-up dialog that feature forms place to find a record, and the search form it opens:
// the user fills search fields or quick-search boxes, the form turns them into search terms for
// the SQL search component, counts the results, takes a single match at once or lists several,
// and on selection the dialog re-queries, edits or inserts into the calling form's dataset.

#include "controls/core/zbvSearchCommon.h"
#include "framework/core/SearchTerms.h"
#include "platform/core/Colors.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Forms.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

class QEventLoop;
class TBitBtn;
class TCheckBox;
class TClientDataSet;
class TGroupBox;
class TLabel;
class TPanel;
class TPopupMenu;
class TSpeedButton;
class TcsPropertySaver;
class TzbvDBGrid;
class TzbvQuery;
class TzbvSearchForm;
namespace framework {
class TSearchCounter;
}

/// Messages of this unit, byte for byte.
namespace lookupdlg_messages {
inline const QString SNotRegisteredSearchForm =
    QStringLiteral(" is not a registered search form. ");
inline const QString SNotRegisteredHelp = QStringLiteral(
    "Make sure the Unit SearchFormReg is in the uses clause of your app and the form");
inline const QString SNotRegisteredTail =
    QStringLiteral(" you have referred to is in the SearchFormReg");
inline const QString SInsertNeedsEvent = QStringLiteral("Insert needs event or Datasource");
inline const QString SMultipleSearchNeedsDataSource = QStringLiteral(
    "Programmer error: cannot use this button without Datasource and dataset properties");
inline const QString SFieldDoesNotSort = QStringLiteral("This field does not allow sorting.");
inline const QString SSortHint =
    QStringLiteral(" Click on title button to sort. Click again to reverse the sort.");
inline const QString SUsePreviousSearch = QStringLiteral("Use a previous search");
} // namespace lookupdlg_messages

enum TSearchAction { saQuery, saEdit, saInsert, saDoNothing };
enum TDialogType { dtModal, dtStayOnTop };

class TzbvDBLookupDlg;
/// (dialog, result dataset)
using TLookupDataSetEvent = std::function<void(TzbvDBLookupDlg *Dialog, TDataSet *DataSet)>;
/// (sender, search form)
using TSearchFormShowEvent = std::function<void(TObject *Sender, TzbvSearchForm *SearchForm)>;

/// The SQL search component with its dataset and term list published, for direct key look-ups.
class TzbvSQLClauser : public TzbvSQLSearchComponent
{
    Q_OBJECT
    Q_PROPERTY(QObject *DataSet READ DataSetObject WRITE SetDataSetObject)
    Q_PROPERTY(QStringList FieldValuesList READ FieldValuesLines WRITE SetFieldValuesLines)

public:
    explicit TzbvSQLClauser(QObject *AOwner = nullptr);

    QObject *DataSetObject() const;
    void SetDataSetObject(QObject *value);
    QStringList FieldValuesLines();
    void SetFieldValuesLines(const QStringList &lines);
};

/// The non-visual look-up dialog: opens the registered search form of its class, and applies
/// the chosen record to the calling form's data source (`SearchAction`). The search form is
/// created on the first Execute, kept while its class stays the same and freed with the dialog.
class TzbvDBLookupDlg : public TzbvSQLSearchComponent
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString DataBaseName READ DataBaseName WRITE SetDataBaseName)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(QString DisplayField READ DisplayField WRITE SetDisplayField)
    Q_PROPERTY(QString SearchFormClassName READ SearchFormClassName WRITE SetSearchFormClassName)
    Q_PROPERTY(bool ShowStyleChoice READ ShowStyleChoice WRITE SetShowStyleChoice)
    Q_PROPERTY(bool ShowFieldMatchChoice READ ShowFieldMatchChoice WRITE SetShowFieldMatchChoice)
    Q_PROPERTY(
        bool ShowDefaultMatchChoice READ ShowDefaultMatchChoice WRITE SetShowDefaultMatchChoice)
    Q_PROPERTY(bool ShowSortFeature READ ShowSortFeature WRITE SetShowSortFeature)
    Q_PROPERTY(bool UseZBVDefaults READ UseZBVDefaults WRITE SetUseZBVDefaults)
    Q_PROPERTY(QObject *DataSource READ DataSourceObject WRITE SetDataSourceObject)
    Q_PROPERTY(int SearchFormType READ SearchFormTypeValue WRITE SetSearchFormTypeValue)
    Q_PROPERTY(int SearchAction READ SearchActionValue WRITE SetSearchActionValue)
    Q_PROPERTY(int DialogType READ DialogTypeValue WRITE SetDialogTypeValue)
    Q_PROPERTY(int DefaultMatchType READ DefaultMatchTypeValue WRITE SetDefaultMatchTypeValue)

public:
    explicit TzbvDBLookupDlg(QObject *AOwner = nullptr);
    ~TzbvDBLookupDlg() override;

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &v) { m_caption = v; }
    QString DataBaseName() const { return m_databaseName; }
    void SetDataBaseName(const QString &v) { m_databaseName = v; }
    TDataSource *DataSource() const { return m_dataSource; }
    void SetDataSource(TDataSource *v) { m_dataSource = v; }
    QString DataField() const { return m_dataField; }
    void SetDataField(const QString &v) { m_dataField = v; }
    QString DisplayField() const { return m_displayField; }
    void SetDisplayField(const QString &v) { m_displayField = v; }
    TSearchFormType SearchFormType() const { return m_searchFormType; }
    void SetSearchFormType(TSearchFormType v) { m_searchFormType = v; }
    QString SearchFormClassName() const { return m_searchFormClassName; }
    void SetSearchFormClassName(const QString &v) { m_searchFormClassName = v; }
    TSearchAction SearchAction() const { return m_searchAction; }
    void SetSearchAction(TSearchAction v) { m_searchAction = v; }
    TDialogType DialogType() const { return m_dialogType; }
    void SetDialogType(TDialogType v) { m_dialogType = v; }
    TDefaultMatchType DefaultMatchType() const { return m_lists.DefaultMatchType; }
    void SetDefaultMatchType(TDefaultMatchType v) { m_lists.DefaultMatchType = v; }
    TStringList &FieldMatchTypeList() { return m_lists.FieldMatchTypeList; }
    TStringList &ExactSearchFieldList() { return m_lists.ExactSearchFieldList; }
    TStringList &ContainingSearchFieldList() { return m_lists.ContainingSearchFieldList; }
    TStringList &ExtraFieldValues() { return m_extraFieldValues; }
    bool ShowStyleChoice() const { return m_showStyleChoice; }
    void SetShowStyleChoice(bool v) { m_showStyleChoice = v; }
    bool ShowFieldMatchChoice() const { return m_showFieldMatchChoice; }
    void SetShowFieldMatchChoice(bool v) { m_showFieldMatchChoice = v; }
    bool ShowDefaultMatchChoice() const { return m_showDefaultMatchChoice; }
    void SetShowDefaultMatchChoice(bool v) { m_showDefaultMatchChoice = v; }
    bool ShowSortFeature() const { return m_showSortFeature; }
    void SetShowSortFeature(bool v) { m_showSortFeature = v; }
    bool UseZBVDefaults() const { return m_useZBVDefaults; }
    void SetUseZBVDefaults(bool v) { m_useZBVDefaults = v; }
    // The data source and the enumerations as ordinals, for reading and writing by name.
    QObject *DataSourceObject() const { return m_dataSource; }
    void SetDataSourceObject(QObject *v) { m_dataSource = qobject_cast<TDataSource *>(v); }
    int SearchFormTypeValue() const { return m_searchFormType; }
    void SetSearchFormTypeValue(int v) { m_searchFormType = TSearchFormType(v); }
    int SearchActionValue() const { return m_searchAction; }
    void SetSearchActionValue(int v) { m_searchAction = TSearchAction(v); }
    int DialogTypeValue() const { return m_dialogType; }
    void SetDialogTypeValue(int v) { m_dialogType = TDialogType(v); }
    int DefaultMatchTypeValue() const { return m_lists.DefaultMatchType; }
    void SetDefaultMatchTypeValue(int v) { m_lists.DefaultMatchType = TDefaultMatchType(v); }
    /// Whether the match-choice menu offers per-field and default types: from the application
    /// defaults' match-type settings with UseZBVDefaults, else the two properties.
    bool FieldMatchChoiceOffered() const;
    bool DefaultMatchChoiceOffered() const;

    /// Fired with the result dataset before the selection is applied, and after it.
    TLookupDataSetEvent OnAfterRecordSelection;
    TLookupDataSetEvent OnAfterSearchAction;
    TNotifyEvent OnNewFilterBtnClick;
    TNotifyEvent OnOpenFilterBtnClick;
    TNotifyEvent OnInsertBtnClick;
    TSearchFormShowEvent OnShow;

    TzbvSearchForm *SearchForm() const { return m_searchForm; }
    /// Runs the search form modally; true when a record was chosen. Raises for a class that is
    /// not registered.
    bool Execute();
    /// Execute with the "Query/Filter" group shown.
    bool SearchAndGo();
    /// True while SearchAndGo runs.
    bool InSearchAndGo() const { return m_searchAndGo; }
    /// The search form of the class in use: the kept one when of that class, else a new one owned
    /// by the dialog (with its history dataset and the dialog's OnShow). Raises for a class that
    /// is not registered.
    TzbvSearchForm *PrepareSearchForm();
    /// The class name in use: SearchFormClassName, or the one of SearchFormType.
    QString EffectiveSearchFormClassName() const;

    TFieldMatchType GetMatchType(const QString &FieldName) const;
    void SetMatchType(const QString &FieldName, TFieldMatchType MatchType);
    void ClearMatchType();
    void AddExactSearch(const QString &FieldName);
    void RemoveExactSearch(const QString &FieldName);
    void AddContainingSearch(const QString &FieldName);
    void RemoveContainingSearch(const QString &FieldName);
    const TMatchTypeLists &MatchTypeLists() const { return m_lists; }

    /// The ORDER BY field was set by the dialog for this search, not by the caller.
    bool OrderByAddedByDialog = false;

    /// Applies the record chosen in `Result` as SearchAction says; false for saQuery (the calling
    /// form now shows the record), true otherwise.
    bool fSearchDone(TDataSet *Result);

private:
    QString m_caption;
    QString m_databaseName;
    QPointer<TDataSource> m_dataSource;
    QString m_dataField;
    QString m_displayField;
    TSearchFormType m_searchFormType = sfMember;
    QString m_searchFormClassName;
    TSearchAction m_searchAction = saQuery;
    TDialogType m_dialogType = dtModal;
    TMatchTypeLists m_lists;
    TStringList m_extraFieldValues;
    bool m_showStyleChoice = false;
    bool m_showFieldMatchChoice = true;
    bool m_showDefaultMatchChoice = false;
    bool m_showSortFeature = false;
    bool m_useZBVDefaults = true;
    bool m_searchAndGo = false;
    QPointer<TzbvSearchForm> m_searchForm;
    QString m_searchFormClass;
};

/// One quick search: a field and the picture mask a typed text must fit (empty: any text).
class TQuickSearch
{
public:
    QString FieldName;
    QString FieldMask;
};

/// The quick searches of a search form, in the order they are tried.
class TQuickSearches
{
public:
    int Count() const { return int(m_items.size()); }
    TQuickSearch &Items(int index) { return m_items[index]; }
    const TQuickSearch &Items(int index) const { return m_items[index]; }
    TQuickSearch &Add();
    void Clear() { m_items.clear(); }
    /// The first quick search on `FieldName` (ignoring case), or -1.
    int IndexOf(const QString &FieldName) const;
    QList<TQuickSearchDef> Definitions() const;

private:
    QList<TQuickSearch> m_items;
};

/// The search form: search fields (descendants place data-aware controls, bound to the history
/// dataset through LocalSearchDataSource, in SearchGroupBox), quick-search boxes, the result grid
/// on LocalSearchQuery, and the buttons. Created by the look-up dialog through the registry of
/// search form classes.
class TzbvSearchForm : public TForm
{
    Q_OBJECT
    Q_PROPERTY(bool ResetControlsAfterSelection MEMBER ResetControlsAfterSelection)
    Q_PROPERTY(bool DisableInactiveHighlight MEMBER DisableInactiveHighlight)
    Q_PROPERTY(bool EncryptedSSN MEMBER EncryptedSSN)
    Q_PROPERTY(bool SearchPartialSSNAnywhere MEMBER SearchPartialSSNAnywhere)
    Q_PROPERTY(int InactiveBackgroundColor MEMBER InactiveBackgroundColor)
    Q_PROPERTY(int InactiveFontColor MEMBER InactiveFontColor)
    Q_PROPERTY(bool ShowExactRecordCount MEMBER ShowExactRecordCount)

public:
    explicit TzbvSearchForm(QWidget *AOwner = nullptr);
    ~TzbvSearchForm() override;

    // ---- Components, named as the form's definition names them.
    TzbvDBGrid *zbvdbGrid1;
    TDataSource *LocalQueryDataSource;
    TzbvQuery *LocalSearchQuery;
    TPanel *SearchAndButtonPanel;
    TGroupBox *SearchButtonGroupBox;
    TBitBtn *SearchBtn;
    TBitBtn *ClearSearchBitBtn;
    TBitBtn *OKBitBtn;
    TPanel *SearchNavigator;
    TSpeedButton *SearchPriorBtn;
    TSpeedButton *SearchNextBtn;
    TLabel *CountLabel;
    TLabel *OfLabel;
    TLabel *TotCountLabel;
    TCheckBox *StayOpencbx;
    TPanel *FilterPanel;
    TGroupBox *FilterGroupBox;
    TBitBtn *NewFilterBtn;
    TBitBtn *OpenFilterBtn;
    TGroupBox *NewRecordGroupBox;
    TBitBtn *InsertBtn;
    TPanel *SearchPanel;
    TGroupBox *SearchGroupBox;
    TGroupBox *QuickSearchGroupBox;
    TPanel *MessagePanel;
    TBitBtn *BitBtn1;
    TPanel *SearchMessagePanel;
    TClientDataSet *wwClientDataSet1;
    TDataSource *LocalSearchDataSource;
    TPopupMenu *MatchChoicePopupMenu;
    TzbvSQLClauser *MainSQLClauser;
    TcsPropertySaver *PropertySaver1;

    // ---- Published state.
    TQuickSearches QuickSearches;
    TSearchFormShowEvent OnShow;
    bool ResetControlsAfterSelection = false;
    bool DisableInactiveHighlight = false;
    bool EncryptedSSN = false;
    bool SearchPartialSSNAnywhere = false;
    TColor InactiveBackgroundColor = clNone;
    TColor InactiveFontColor = clNone;
    TNotifyEvent OnSelfTest;
    bool ShowExactRecordCount = false;
    TzbvDBLookupDlg *LookupDlg() const { return m_lookupDlg; }
    void SetLookupDlg(TzbvDBLookupDlg *dialog) { m_lookupDlg = dialog; }

    // ---- State used by descendants.
    bool AllowEmptySearch = false;
    QString NoRecordFoundString;
    bool MetaphoneManual = false;
    bool MetaphoneAuto = false;
    bool MetaphoneExact = true;
    QString NameDataField;
    QString MetaphoneDataField;
    QPointer<QWidget> FirstSearchControl;
    /// 1 chosen, 2 cancelled.
    int ShowResult = 2;
    /// The query's field holding 'T' for inactive records.
    QString InactiveRecordField = QStringLiteral("Inactive_Record");
    QString CurrentSortFieldName;
    /// 0 none, 1 ascending, 2 descending.
    int CurrentSortOrder = 0;
    /// The last search ran as a sound-alike search (manual or the automatic second pass).
    bool SoundSearchUsed = false;
    /// Results counted by the last search (stops at 3 unless ShowExactRecordCount). While the
    /// full count of a long result still runs (CountPending), the rows read so far.
    int LastResultCount = 0;
    /// The full count of the last search runs beside the shown page; its figure follows.
    bool CountPending() const;
    /// Waits for the count under way, and shows it (tests, benchmarks).
    void WaitForCount();

    /// Adds a quick search; false when the same one is already there.
    bool AddQuickSearch(const QString &FieldName, const QString &FieldMask);
    /// Applies the current terms to the dialog's own dataset (for descendants' buttons that take
    /// every record found). Raises without a data source and dataset.
    void MultipleMemberSearchDone();

    /// The form's own modal loop: shows the form (other windows disabled) and returns once a
    /// modal result is set. Returns at once when the form is visible already.
    void FakeShowModal();
    /// Builds the in-memory search history over the search controls' fields (fields already
    /// defined by a descendant are kept) and opens it.
    void CreateHistoryDataSet();

    /// What a search control holds; false when it has no field.
    bool GetControlInfo(QWidget *Control, TSearchFieldInfo &Info) const;
    /// The search controls of SearchGroupBox (widgets with a data field), in order.
    QList<QWidget *> SearchControls() const;
    /// The quick-search edits of QuickSearchGroupBox, in order.
    QList<QWidget *> QuickSearchEdits() const;
    /// Whether the grid with results is shown.
    bool ResultsShown() const;
    /// The text of the message panel.
    QString MessageText() const;

    // ---- Handlers; descendants that override one call the inherited one.
    virtual void SearchBtnClick(TObject *Sender);
    virtual void OKBitBtnClick(TObject *Sender);
    virtual void BitBtn1Click(TObject *Sender);
    virtual void ClearSearchBitBtnClick(TObject *Sender);
    virtual void InsertBtnClick(TObject *Sender);
    void NewFilterBtnClick(TObject *Sender);
    void OpenFilterBtnClick(TObject *Sender);
    virtual void StayOpencbxClick(TObject *Sender);
    void SearchPriorBtnClick(TObject *Sender);
    void SearchNextBtnClick(TObject *Sender);
    /// A title click on the result grid (only with the dialog's ShowSortFeature).
    void TitleButtonClick(const QString &FieldName);
    /// Fills the match-choice menu for `Control`; false when nothing is offered.
    bool BuildMatchChoiceMenu(QWidget *Control);
    /// The control's hint after its field's match type changed (MEMBER_ID keeps its own).
    void UpdateControlHint(QWidget *Control);
    /// Appends an empty history record and shrinks the form to the search panels.
    void ResetControls();

protected:
    /// Sort field bookkeeping after the terms: with several terms, a sort field the dialog added
    /// is dropped unless it is LAST_NAME.
    virtual void AdjustOrderBy(bool MultiFieldSearch);
    /// The encrypted form of a typed government ID; empty here.
    virtual QString GetEncryptedSSNValue(const QString &Value);

    void FormCreate() override;
    void FormShow() override;
    void FormClose(TCloseAction &Action) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    /// Runs the terms in the dialog's list and shows the outcome.
    void PerformSearch(TSearchTerms Terms);

private:
    void buildLayout();
    int scaled(int value) const;
    void setMessage(const QString &text);
    void shrinkToSearchPanels();
    void showGrid(const QString &message);
    int countResults();
    int walkCount();
    bool startCount();
    void cancelCount();
    void countArrived(int count);
    void selectRecord();
    void closeAndHide();
    void endModal(TModalResult result);
    void updateCounters();
    void hookSearchControls();
    void postHistory();
    void chooseMatchType(QWidget *Control, bool FieldPart, int Value);
    void showSortIndicator();

    QPointer<TzbvDBLookupDlg> m_lookupDlg;
    QPointer<QEventLoop> m_fakeModalLoop;
    bool m_inFakeModal = false;
    bool m_historyVisited = false;
    int m_designedWidth = 691;
    int m_filterPanelWidth = 108;
    /// Made at the first count that runs beside the page.
    std::unique_ptr<framework::TSearchCounter> m_counter;
};
