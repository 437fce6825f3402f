/*
 * Runs a search window over a database query and hands the chosen record back to the caller.
 * Execute builds or reuses the form and waits in FakeShowModal until a result is set or the window
 * is hidden. SearchBtnClick turns the controls' values into terms, and PerformSearch runs them
 * through the dialog's ApplySQLSearch, then goes straight to a single match, shows the grid or
 * reports that nothing was found. A chosen record reaches the caller through fSearchDone. Dialog
 * and form share LocalSearchQuery, the field value list and the ORDER BY settings, and a local
 * dataset keeps the searches as history rows.
 */
#include "framework/zbvDBLookupDlg.h"

#include "controls/DPIUtil.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvDBPeriodSpin.h"
#include "data/core/SQLBuild.h"
#include "data/core/SqlParsingService.h"
#include "data/core/zbvDefaults.h"
#include "data/core/zbvQuery.h"
#include "framework/Formutil.h"
#include "framework/SearchFormReg.h"
#include "framework/core/SearchCount.h"
#include "framework/csPropertySaver.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Spin.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHeaderView>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStyledItemDelegate>

using namespace lookupdlg_messages;
using namespace search_messages;

namespace {

// Field and class names are compared without regard to case, so "Last_Name" and "LAST_NAME" count
// as the same field.
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The field name is read through the Qt property "DataField", so one test serves controls of
// unrelated classes. A control without that property gives an empty text, which callers take as
// "not a search field".
QString dataFieldOf(const QWidget *control)
{
    const QVariant field = control->property("DataField");
    return field.isValid() ? field.toString() : QString();
}

/// The edits whose text is the search value (data edits of any kind, not period edits).
TEdit *searchEdit(QWidget *control)
{
    return qobject_cast<TEdit *>(control);
}

// Marks a control whose handlers hookSearchControls has already wrapped. Without the mark, each
// new show of the form would wrap the wrapper once more.
const char *const hookedProperty = "thSearchHooked";

/// Paints the result rows in the search form's colours (inactive records set apart).
class SearchRowDelegate : public QStyledItemDelegate
{
public:
    explicit SearchRowDelegate(TzbvSearchForm *form) : QStyledItemDelegate(form), m_form(form) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base class fills the option from the model first, so the colours set below have the
        // last word.
        QStyledItemDelegate::initStyleOption(option, index);
        TDataSet *ds = m_form->LocalSearchQuery;
        bool inactive = false;
        // Grid rows count from 0 and records from 1, so row 0 looks at record 1. Only the text "T"
        // marks a record as inactive; when the query has no such field, no row is treated as
        // inactive.
        if (TField *field = ds->FindField(m_form->InactiveRecordField))
            ds->WithRecord(index.row() + 1, [&] { inactive = field->AsString() == u"T"; });
        auto *model = m_form->zbvdbGrid1->Model();
        const bool current = model && model->currentRow() == index.row();
        const TSearchRowColors colors =
            SearchRowColors(current, inactive, m_form->DisableInactiveHighlight,
                            m_form->InactiveBackgroundColor, m_form->InactiveFontColor);
        // clNone leaves the background as it is. Otherwise Highlight gets the same colour, so a
        // selected cell keeps the row's colour instead of the platform's selection colour.
        if (colors.Background != clNone) {
            option->backgroundBrush = QBrush(ColorToQColor(colors.Background));
            option->palette.setColor(QPalette::Highlight, ColorToQColor(colors.Background));
        }
        option->palette.setColor(QPalette::Text, ColorToQColor(colors.Font));
        option->palette.setColor(QPalette::HighlightedText, ColorToQColor(colors.Font));
    }

private:
    TzbvSearchForm *m_form;
};

} // namespace

// ---------------------------------------------------------------- TzbvSQLClauser

TzbvSQLClauser::TzbvSQLClauser(QObject *AOwner) : TzbvSQLSearchComponent(AOwner) {}

QObject *TzbvSQLClauser::DataSetObject() const
{
    return DataSet();
}

void TzbvSQLClauser::SetDataSetObject(QObject *value)
{
    // An object that is not a TDataSet becomes null in the cast, so null is what SetDataSet
    // receives then.
    SetDataSet(qobject_cast<TDataSet *>(value));
}

// The lines are a copy: changing the returned list has no effect on the component until it is
// given back through SetFieldValuesLines.
QStringList TzbvSQLClauser::FieldValuesLines()
{
    QStringList lines;
    for (int i = 0; i < FieldValuesList().Count(); ++i)
        lines << FieldValuesList()[i];
    return lines;
}

void TzbvSQLClauser::SetFieldValuesLines(const QStringList &lines)
{
    SetFieldValuesList(TStringList(lines));
}

// ---------------------------------------------------------------- TzbvDBLookupDlg

TzbvDBLookupDlg::TzbvDBLookupDlg(QObject *AOwner) : TzbvSQLSearchComponent(AOwner)
{
    SetAutoCap(true);
}

TzbvDBLookupDlg::~TzbvDBLookupDlg()
{
    // The form is created without a parent widget, so the dialog has to free it. Deleting null,
    // when no form was made, does nothing.
    delete m_searchForm.data();
}

bool TzbvDBLookupDlg::FieldMatchChoiceOffered() const
{
    // With m_useZBVDefaults set, the application-wide setting replaces the dialog's own flag; the
    // two are not combined.
    if (m_useZBVDefaults)
        return zbvAppDefaults.GetMatchTypeSettings().testFlag(mtsAllowFieldMatchSetting);
    return m_showFieldMatchChoice;
}

bool TzbvDBLookupDlg::DefaultMatchChoiceOffered() const
{
    if (m_useZBVDefaults)
        return zbvAppDefaults.GetMatchTypeSettings().testFlag(mtsAllowDefaultMatchSetting);
    return m_showDefaultMatchChoice;
}

QString TzbvDBLookupDlg::EffectiveSearchFormClassName() const
{
    // A class name given outright wins over the search form type.
    return m_searchFormClassName.isEmpty() ? SearchFormClassNameOf(m_searchFormType)
                                           : m_searchFormClassName;
}

// Keeps the present form as long as the class name is the same, otherwise closes and frees it and
// builds a new one. The factory is looked up before that, so an unregistered class throws while
// the old form is still intact.
TzbvSearchForm *TzbvDBLookupDlg::PrepareSearchForm()
{
    const QString className = EffectiveSearchFormClassName();
    const TSearchFormFactory factory = FindSearchFormClass(className);
    if (!factory)
        throw Exception(className + SNotRegisteredSearchForm + SNotRegisteredHelp +
                        SNotRegisteredTail);
    if (m_searchForm && sameName(m_searchFormClass, className))
        return m_searchForm;
    if (m_searchForm) {
        TzbvSearchForm *old = m_searchForm;
        // Cleared before Close and delete, so code that runs during them finds no half-destroyed
        // form through the dialog.
        m_searchForm = nullptr;
        old->Close();
        delete old;
    }
    // The dialog is not a widget: the form is a top-level window the dialog frees.
    TzbvSearchForm *form = factory(nullptr);
    m_searchForm = form;
    m_searchFormClass = className;
    // The dialog is set before DoCreate because FormCreate asks it for ShowSortFeature. The
    // history comes after creation, as its fields are read from the controls on the form.
    form->SetLookupDlg(this);
    form->DoCreate();
    form->CreateHistoryDataSet();
    form->OnShow = OnShow;
    return form;
}

// Returns true when ShowResult ends as 1, the value set once a record has been handed over. If the
// form is already visible, FakeShowModal returns at once and the answer is false.
bool TzbvDBLookupDlg::Execute()
{
    TzbvSearchForm *form = PrepareSearchForm();
    OrderByAddedByDialog = false;
    form->SetCaption(m_caption);
    // An empty name leaves the query with the database name it already has.
    if (!m_databaseName.isEmpty())
        form->LocalSearchQuery->SetDatabaseName(m_databaseName);
    // Set again at each call, because the saQuery action in fSearchDone points the component at
    // the caller's dataset.
    SetDataSet(form->LocalSearchQuery);
    // Starts as "nothing chosen", so a window that goes away without a decision counts as
    // cancelled.
    form->ShowResult = 2;
    form->FakeShowModal();
    return form->ShowResult == 1;
}

bool TzbvDBLookupDlg::SearchAndGo()
{
    // The flag holds for this one call and is put back even if Execute throws. FormShow asks
    // InSearchAndGo to decide whether the filter panel appears.
    const QScopedValueRollback<bool> searchAndGo(m_searchAndGo, true);
    return Execute();
}

TFieldMatchType TzbvDBLookupDlg::GetMatchType(const QString &FieldName) const
{
    // The leading :: picks the free function; without it, name lookup would stop at this method of
    // the same name.
    return ::GetMatchType(m_lists, FieldName);
}

void TzbvDBLookupDlg::SetMatchType(const QString &FieldName, TFieldMatchType MatchType)
{
    ::SetMatchType(m_lists, FieldName, MatchType);
}

void TzbvDBLookupDlg::ClearMatchType()
{
    // Empties the match types set per field. The lists for exact and containing searches stay as
    // they are.
    m_lists.FieldMatchTypeList.Clear();
}

void TzbvDBLookupDlg::AddExactSearch(const QString &FieldName)
{
    AddFieldFlag(m_lists.ExactSearchFieldList, FieldName);
}

void TzbvDBLookupDlg::RemoveExactSearch(const QString &FieldName)
{
    RemoveFieldFlag(m_lists.ExactSearchFieldList, FieldName);
}

void TzbvDBLookupDlg::AddContainingSearch(const QString &FieldName)
{
    AddFieldFlag(m_lists.ContainingSearchFieldList, FieldName);
}

void TzbvDBLookupDlg::RemoveContainingSearch(const QString &FieldName)
{
    RemoveFieldFlag(m_lists.ContainingSearchFieldList, FieldName);
}

// Hands the chosen record over: OnAfterRecordSelection runs first, then the configured action,
// then OnAfterSearchAction. Without a target dataset the action changes no data, but both events
// still run. The result is false for saQuery and true for the other actions.
bool TzbvDBLookupDlg::fSearchDone(TDataSet *Result)
{
    if (OnAfterRecordSelection)
        OnAfterRecordSelection(this, Result);
    bool done = true;
    TDataSet *target = m_dataSource ? m_dataSource->DataSet() : nullptr;
    // Uses target without a test, so it may be called only where target is known to be set. An
    // empty name, or a field missing on either side, is skipped without an error.
    auto copyField = [&](const QString &name) {
        if (name.isEmpty())
            return;
        TField *source = Result->FindField(name);
        TField *destination = target->FindField(name);
        if (source && destination)
            destination->SetValue(source->Value());
    };
    switch (m_searchAction) {
    case saQuery: {
        // Without its key field the search would filter on nothing and show another record.
        if (m_dataField.isEmpty())
            throw Exception(QStringLiteral("Query needs DataField"));
        TField *key = Result->FindField(m_dataField);
        QString value = key ? key->AsString() : QString();
        // A missing or empty key is sent as "^" instead of an empty text, so the filter line never
        // ends at the equals sign.
        if (value.isEmpty())
            value = QStringLiteral("^");
        // The list still holds the terms of the search, so it is cleared first and the key alone
        // filters. With data field ID and value 42 the single line is "ID=42".
        FieldValuesList().Clear();
        FieldValuesList().Add(m_dataField + QStringLiteral("=") + value);
        if (target) {
            // From here the component searches the caller's dataset. Execute, and SearchBtnClick
            // for a stay-on-top dialog, point it back to the form's query.
            SetDataSet(target);
            ApplySQLSearch();
        }
        done = false;
        break;
    }
    case saEdit:
        if (target) {
            // A dataset already in edit or insert state is left there, and the fields are written
            // into the record being changed.
            if (target->State() == dsBrowse)
                target->Edit();
            copyField(m_dataField);
            copyField(m_displayField);
        }
        break;
    case saInsert:
        if (target) {
            // The copied fields go into a new record that is not posted here; the same holds for
            // the record changed under saEdit.
            target->Insert();
            copyField(m_dataField);
            copyField(m_displayField);
        }
        break;
    case saDoNothing:
        break;
    }
    if (OnAfterSearchAction)
        OnAfterSearchAction(this, Result);
    return done;
}

// ---------------------------------------------------------------- TQuickSearches

TQuickSearch &TQuickSearches::Add()
{
    // The reference points into the list. Fill it in at once, since a further Add can move the
    // items and leave it dangling.
    m_items.append(TQuickSearch());
    return m_items.last();
}

// Compares field names only. One field can be listed with several masks, and then the first entry
// is found; -1 means there is none.
int TQuickSearches::IndexOf(const QString &FieldName) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (sameName(m_items.at(i).FieldName, FieldName))
            return i;
    return -1;
}

// Keeps the order in which the quick searches were added. SearchBtnClick sends this list beside
// the texts of the quick edits, as two separate lists.
QList<TQuickSearchDef> TQuickSearches::Definitions() const
{
    QList<TQuickSearchDef> definitions;
    for (const TQuickSearch &quick : m_items)
        definitions.append({quick.FieldName, quick.FieldMask});
    return definitions;
}

// ---------------------------------------------------------------- TzbvSearchForm: building

TzbvSearchForm::TzbvSearchForm(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("zbvSearchForm"));
    SetCaption(QStringLiteral("zbvSearchForm"));
    SetFormStyle(fsStayOnTop);
    SetPosition(poMainFormCenter);
    SetHelpContext(20810);
    SetClientWidth(660);
    SetClientHeight(469);

    // The query and its data source feed the result grid. They are made before buildLayout, which
    // connects the grid to LocalQueryDataSource.
    LocalSearchQuery = new TzbvQuery(this);
    LocalSearchQuery->setObjectName(QStringLiteral("LocalSearchQuery"));
    LocalSearchQuery->SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    LocalQueryDataSource = new TDataSource(this);
    LocalQueryDataSource->setObjectName(QStringLiteral("LocalQueryDataSource"));
    LocalQueryDataSource->SetDataSet(LocalSearchQuery);
    // Holds the search history: ResetControls appends the row for the search being typed,
    // postHistory posts it when a record is chosen, and the < and > buttons move through the
    // posted rows.
    wwClientDataSet1 = new TClientDataSet(this);
    wwClientDataSet1->setObjectName(QStringLiteral("wwClientDataSet1"));
    LocalSearchDataSource = new TDataSource(this);
    LocalSearchDataSource->setObjectName(QStringLiteral("LocalSearchDataSource"));
    LocalSearchDataSource->SetDataSet(wwClientDataSet1);
    MatchChoicePopupMenu = new TPopupMenu(this);
    MatchChoicePopupMenu->setObjectName(QStringLiteral("MatchChoicePopupMenu"));
    // The menu is shared by the search controls and filled anew for the one it opens on. When
    // there is no control or nothing to offer, EAbort breaks off the popup without an error
    // message.
    MatchChoicePopupMenu->OnPopup = [this](TObject *) {
        auto *control = qobject_cast<QWidget *>(MatchChoicePopupMenu->PopupComponent());
        if (!control || !BuildMatchChoiceMenu(control))
            throw EAbort(QString());
    };
    MainSQLClauser = new TzbvSQLClauser(this);
    MainSQLClauser->setObjectName(QStringLiteral("MainSQLClauser"));
    PropertySaver1 = new TcsPropertySaver(this);
    PropertySaver1->setObjectName(QStringLiteral("PropertySaver1"));
    // Automatic loading and storing are off: FormShow loads by hand, and only when there are items
    // to load.
    PropertySaver1->SetAutoLoad(TcsAutoLoad::alNone);
    PropertySaver1->SetAutoStore(TcsAutoSave::asNone);

    buildLayout();
}

TzbvSearchForm::~TzbvSearchForm()
{
    // The count's threads end before the form they report to.
    m_counter.reset();
}

// Where a control is placed decides whether it takes part: SearchControls looks only inside
// SearchGroupBox and QuickSearchEdits only inside QuickSearchGroupBox. A field control put on
// another panel would not be searched.
void TzbvSearchForm::buildLayout()
{
    auto button = [](QWidget *parent, const char *name, const char *caption, int left, int top) {
        auto *b = new TBitBtn(parent);
        b->setObjectName(QLatin1String(name));
        b->SetCaption(QLatin1String(caption));
        b->SetBounds(left, top, 90, 27);
        return b;
    };
    auto group = [](QWidget *parent, const char *name, const char *caption) {
        auto *g = new TGroupBox(parent);
        g->setObjectName(QLatin1String(name));
        g->SetCaption(QLatin1String(caption));
        return g;
    };
    auto panel = [](QWidget *parent, const char *name, TAlign align) {
        auto *p = new TPanel(parent);
        p->setObjectName(QLatin1String(name));
        p->SetBevelOuter(bvNone);
        p->SetAlign(align);
        return p;
    };

    MessagePanel = panel(this, "MessagePanel", alBottom);
    MessagePanel->SetHeight(36);
    SearchAndButtonPanel = panel(this, "SearchAndButtonPanel", alTop);
    SearchAndButtonPanel->SetHeight(233);

    SearchButtonGroupBox = group(SearchAndButtonPanel, "SearchButtonGroupBox", "Search");
    SearchButtonGroupBox->SetWidth(112);
    SearchButtonGroupBox->SetAlign(alRight);
    SearchBtn = button(SearchButtonGroupBox, "SearchBtn", "&Search", 11, 20);
    SearchBtn->SetDefault(true);
    SearchBtn->OnClick = [this](TObject *Sender) { SearchBtnClick(Sender); };
    ClearSearchBitBtn = button(SearchButtonGroupBox, "ClearSearchBitBtn", "Clea&r", 11, 52);
    ClearSearchBitBtn->OnClick = [this](TObject *Sender) { ClearSearchBitBtnClick(Sender); };
    OKBitBtn = button(SearchButtonGroupBox, "OKBitBtn", "&GoTo", 11, 84);
    // There is no row to go to yet; showGrid enables the button once results are shown.
    OKBitBtn->SetEnabled(false);
    OKBitBtn->OnClick = [this](TObject *Sender) { OKBitBtnClick(Sender); };
    SearchNavigator = panel(SearchButtonGroupBox, "SearchNavigator", alNone);
    SearchNavigator->SetBounds(11, 118, 90, 25);
    SearchNavigator->SetHint(SUsePreviousSearch);
    SearchPriorBtn = new TSpeedButton(SearchNavigator);
    SearchPriorBtn->setObjectName(QStringLiteral("SearchPriorBtn"));
    SearchPriorBtn->SetCaption(QStringLiteral("<"));
    SearchPriorBtn->SetHint(SUsePreviousSearch);
    SearchPriorBtn->SetBounds(0, 0, 45, 25);
    SearchPriorBtn->OnClick = [this](TObject *Sender) { SearchPriorBtnClick(Sender); };
    SearchNextBtn = new TSpeedButton(SearchNavigator);
    SearchNextBtn->setObjectName(QStringLiteral("SearchNextBtn"));
    SearchNextBtn->SetCaption(QStringLiteral(">"));
    SearchNextBtn->SetHint(SUsePreviousSearch);
    SearchNextBtn->SetBounds(45, 0, 45, 25);
    SearchNextBtn->OnClick = [this](TObject *Sender) { SearchNextBtnClick(Sender); };
    // Hidden until FormShow finds at least one posted search in the history.
    SearchNavigator->SetVisible(false);
    auto label = [](QWidget *parent, const char *name, const char *caption, int left) {
        auto *l = new TLabel(parent);
        l->setObjectName(QLatin1String(name));
        l->SetCaption(QLatin1String(caption));
        l->SetBounds(left, 148, 28, 16);
        return l;
    };
    CountLabel = label(SearchButtonGroupBox, "CountLabel", "", 11);
    OfLabel = label(SearchButtonGroupBox, "OfLabel", "of", 42);
    TotCountLabel = label(SearchButtonGroupBox, "TotCountLabel", "", 70);
    StayOpencbx = new TCheckBox(SearchButtonGroupBox);
    StayOpencbx->setObjectName(QStringLiteral("StayOpencbx"));
    StayOpencbx->SetCaption(QStringLiteral("Stay Open"));
    StayOpencbx->SetBounds(11, 172, 90, 20);
    StayOpencbx->SetVisible(false);
    StayOpencbx->OnClick = [this](TObject *Sender) { StayOpencbxClick(Sender); };

    FilterPanel = panel(SearchAndButtonPanel, "FilterPanel", alRight);
    FilterPanel->SetWidth(m_filterPanelWidth);
    FilterGroupBox = group(FilterPanel, "FilterGroupBox", "Query/Filter");
    FilterGroupBox->SetBounds(4, 0, 100, 92);
    NewFilterBtn = button(FilterGroupBox, "NewFilterBtn", "S&et", 5, 20);
    NewFilterBtn->OnClick = [this](TObject *Sender) { NewFilterBtnClick(Sender); };
    OpenFilterBtn = button(FilterGroupBox, "OpenFilterBtn", "Ta&ble", 5, 54);
    OpenFilterBtn->OnClick = [this](TObject *Sender) { OpenFilterBtnClick(Sender); };
    NewRecordGroupBox = group(FilterPanel, "NewRecordGroupBox", "New Record");
    NewRecordGroupBox->SetBounds(4, 100, 100, 60);
    InsertBtn = button(NewRecordGroupBox, "InsertBtn", "&Insert", 5, 22);
    InsertBtn->OnClick = [this](TObject *Sender) { InsertBtnClick(Sender); };

    SearchPanel = panel(SearchAndButtonPanel, "SearchPanel", alClient);
    QuickSearchGroupBox = group(SearchPanel, "QuickSearchGroupBox", "&Quick Search");
    QuickSearchGroupBox->SetHeight(52);
    QuickSearchGroupBox->SetAlign(alBottom);
    QuickSearchGroupBox->SetVisible(false);
    SearchGroupBox = group(SearchPanel, "SearchGroupBox", "Search &Fields");
    SearchGroupBox->SetAlign(alClient);

    BitBtn1 = button(MessagePanel, "BitBtn1", "Ca&ncel", 0, 4);
    BitBtn1->SetAlign(alRight);
    BitBtn1->OnClick = [this](TObject *Sender) { BitBtn1Click(Sender); };
    SearchMessagePanel = panel(MessagePanel, "SearchMessagePanel", alClient);

    zbvdbGrid1 = new TzbvDBGrid(this);
    zbvdbGrid1->setObjectName(QStringLiteral("zbvdbGrid1"));
    zbvdbGrid1->SetAlign(alClient);
    zbvdbGrid1->SetReadOnly(true);
    zbvdbGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    zbvdbGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    zbvdbGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    zbvdbGrid1->SetDataSource(LocalQueryDataSource);
    zbvdbGrid1->SetVisible(false);
    zbvdbGrid1->setItemDelegate(new SearchRowDelegate(this));
    zbvdbGrid1->OnDblClick = [this](TObject *Sender) { OKBitBtnClick(Sender); };
    // Enter picks the current row, just as a double click does. The key is zeroed first so the
    // grid does not act on it as well.
    zbvdbGrid1->OnKeyDown = [this](TObject *Sender, int &Key, TShiftState) {
        if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
            Key = 0;
            OKBitBtnClick(Sender);
        }
    };
    connect(
        zbvdbGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
            if (!m_lookupDlg || !m_lookupDlg->ShowSortFeature())
                return;
            TField *field = zbvdbGrid1->Model() ? zbvdbGrid1->Model()->fieldAt(section) : nullptr;
            if (field) {
                // The name is copied before sorting, because TitleButtonClick closes and reopens
                // the query and the field object may not outlive that.
                const QString name = field->FieldName();
                RunGuarded(this, [&] { TitleButtonClick(name); });
            }
        });
}

// Tag holds the form's scale in percent, and a value of 0 or less counts as 100. With Tag 125 a
// length of 200 becomes 250. The product is formed in 64 bits, so it cannot overflow before the
// division.
int TzbvSearchForm::scaled(int value) const
{
    return RoundDiv(qint64(value) * (Tag() > 0 ? Tag() : 100), 100);
}

// ---------------------------------------------------------------- creation, show, close

void TzbvSearchForm::FormCreate()
{
    TForm::FormCreate();
    // These are starting values. A derived form has to set its own after calling this method, as
    // anything set earlier is overwritten here.
    EncryptedSSN = false;
    SearchPartialSSNAnywhere = false;
    ShowExactRecordCount = false;
    AllowEmptySearch = false;
    NoRecordFoundString = SNoRecordFound;
    MetaphoneExact = true;
    InactiveRecordField = QStringLiteral("Inactive_Record");
    if (m_lookupDlg && m_lookupDlg->ShowSortFeature()) {
        zbvdbGrid1->SetSortButtons(true);
        zbvdbGrid1->SetHint(zbvdbGrid1->Hint() + SSortHint);
    }
}

// Refuses an exact repeat and returns false. The field name is compared without regard to case but
// the mask literally, so one field may appear with two masks. Only the definition is stored; no
// edit is created here.
bool TzbvSearchForm::AddQuickSearch(const QString &FieldName, const QString &FieldMask)
{
    for (int i = 0; i < QuickSearches.Count(); ++i) {
        const TQuickSearch &quick = QuickSearches.Items(i);
        if (sameName(quick.FieldName, FieldName) && quick.FieldMask == FieldMask)
            return false;
    }
    TQuickSearch &quick = QuickSearches.Add();
    quick.FieldName = FieldName;
    quick.FieldMask = FieldMask;
    return true;
}

// Searches nested panels too and includes hidden controls, since the one condition is a non-empty
// data field. The order of this list becomes the order of the fields in the search request.
QList<QWidget *> TzbvSearchForm::SearchControls() const
{
    QList<QWidget *> controls;
    for (QWidget *w : SearchGroupBox->findChildren<QWidget *>())
        if (!dataFieldOf(w).isEmpty())
            controls << w;
    return controls;
}

// Here the class decides instead of the data field: a TEdit without a field counts as well.
QList<QWidget *> TzbvSearchForm::QuickSearchEdits() const
{
    QList<QWidget *> edits;
    for (QWidget *w : QuickSearchGroupBox->findChildren<QWidget *>())
        if (searchEdit(w))
            edits << w;
    return edits;
}

// Collects one history field for each distinct data field of the search controls and quick edits.
// Added fields are strings of 255 characters whatever the column's type, since they hold search
// text. The dataset is closed first because CreateDataSet builds it from the finished definitions.
void TzbvSearchForm::CreateHistoryDataSet()
{
    wwClientDataSet1->Close();
    QStringList fields;
    auto addField = [&](const QString &name) {
        if (name.isEmpty() || fields.contains(name, Qt::CaseInsensitive))
            return;
        fields << name;
        if (wwClientDataSet1->FieldDefs().IndexOf(name) < 0)
            wwClientDataSet1->FieldDefs().Add(name, ftString, 255);
    };
    // Names already defined go into the list first, so addField skips them and their own type and
    // size are kept.
    for (int i = 0; i < wwClientDataSet1->FieldDefs().Count(); ++i)
        fields << wwClientDataSet1->FieldDefs()[i].Name;
    for (QWidget *control : SearchControls())
        addField(dataFieldOf(control));
    for (QWidget *edit : QuickSearchEdits())
        addField(dataFieldOf(edit));
    // With no data fields at all, a single placeholder field keeps the dataset from being created
    // without columns.
    if (wwClientDataSet1->FieldDefs().Count() == 0)
        wwClientDataSet1->FieldDefs().Add(QStringLiteral("QuickSearch"), ftString, 255);
    wwClientDataSet1->CreateDataSet();
}

// Runs at each show, so controls added since the last one are hooked too. It gives a control the
// match menu where its PopupMenu property is still empty, and wraps its enter and exit handlers so
// that existing ones still run.
void TzbvSearchForm::hookSearchControls()
{
    for (QWidget *control : SearchControls()) {
        if (control->property(hookedProperty).toBool())
            continue;
        control->setProperty(hookedProperty, true);
        if (control->property("PopupMenu").isValid() &&
            !control->property("PopupMenu").value<QObject *>())
            control->setProperty("PopupMenu", QVariant::fromValue<QObject *>(MatchChoicePopupMenu));
        auto *surface = dynamic_cast<TControlSurface *>(control);
        // A control that is no TControlSurface has no OnEnter to wrap; it keeps the menu set above
        // and nothing more.
        if (!surface)
            continue;
        QPointer<QWidget> guard(control);
        auto *mask = qobject_cast<TMaskEdit *>(control);
        // Must be read before OnEnter is replaced below. The hint is refreshed on entry when the
        // control had no handler of its own or is a mask edit; with another control, the existing
        // handler is left in charge of the hint.
        const bool plainEnter = !surface->OnEnter;
        TNotifyEvent previousEnter = surface->OnEnter;
        TNotifyEvent previousExit = surface->OnExit;
        surface->OnEnter = [this, guard, mask, plainEnter, previousEnter](TObject *Sender) {
            if (mask)
                mask->SetUsePictureMask(true);
            if (guard && (plainEnter || mask))
                UpdateControlHint(guard);
            if (previousEnter)
                previousEnter(Sender);
        };
        // The picture mask applies only while the control has the focus: on at enter, off at exit.
        // It is off before the earlier exit handler runs, so that handler sees the control without
        // its mask.
        if (mask)
            surface->OnExit = [mask, previousExit](TObject *Sender) {
                mask->SetUsePictureMask(false);
                if (previousExit)
                    previousExit(Sender);
            };
    }
}

void TzbvSearchForm::FormShow()
{
    TForm::FormShow();
    // A Tag of 0 means the form has not been set up yet, and afterwards Tag is the scale in
    // percent. Without this test a reused form would be scaled again at each show.
    if (Tag() == 0) {
        // The entry forms' density set-up: zoom only where modal forms may be zoomed.
        UpdateDPIVariables();
        SetTag(100);
        // The glyph size follows screen density and zoom together: 96 DPI with a zoom of 125
        // percent gives 120, set against the base of 96.
        SetAllButtonGlyphs(this, RoundDiv(qint64(ActualWindowsDPI) * AdditionalZoomPercent, 100),
                           96);
        if (AdditionalScalingOKForModal())
            ScaleFormAdditional(this);
    }
    if (PropertySaver1->Items().size() > 0)
        PropertySaver1->Load();
    hookSearchControls();

    const int defaultWidth = scaled(m_designedWidth);
    const int filterWidth = scaled(m_filterPanelWidth);
    SetWidth(defaultWidth);
    // A half-typed search left from the last show is dropped here; ResetControls below then
    // appends a fresh row.
    if (wwClientDataSet1->Active()) {
        if (wwClientDataSet1->State() != dsBrowse)
            wwClientDataSet1->Cancel();
        wwClientDataSet1->Last();
    }
    OKBitBtn->SetEnabled(false);
    SearchBtn->SetDefault(true);
    setMessage(QString());
    ResetControls();
    // Asked after ResetControls, yet the new row does not count, because RecordCount covers posted
    // rows (updateCounters adds the typed one itself). The navigator therefore stays hidden until
    // a search has been posted.
    const bool hasHistory = wwClientDataSet1->Active() && wwClientDataSet1->RecordCount() > 0;
    SearchNavigator->SetVisible(hasHistory);
    CountLabel->SetVisible(hasHistory);
    OfLabel->SetVisible(hasHistory);
    TotCountLabel->SetVisible(hasHistory);
    // Makes the first press of < or > jump to the latest search again.
    m_historyVisited = false;

    for (QWidget *control : SearchControls())
        if (TEdit *edit = searchEdit(control))
            edit->SetCharCase(ecUpperCase);
    for (QWidget *edit : QuickSearchEdits())
        searchEdit(edit)->SetCharCase(ecUpperCase);

    const bool newFilter = m_lookupDlg && m_lookupDlg->OnNewFilterBtnClick;
    const bool openFilter = m_lookupDlg && m_lookupDlg->OnOpenFilterBtnClick;
    NewFilterBtn->SetVisible(newFilter);
    OpenFilterBtn->SetVisible(openFilter);
    FilterGroupBox->SetVisible(newFilter || openFilter);
    StayOpencbx->SetVisible(m_lookupDlg && m_lookupDlg->ShowStyleChoice());
    // Setting the check mark from code could otherwise run StayOpencbxClick, which changes the
    // dialog type and ShowResult.
    StayOpencbx->blockSignals(true);
    StayOpencbx->SetChecked(m_lookupDlg && m_lookupDlg->DialogType() == dtStayOnTop);
    StayOpencbx->blockSignals(false);
    // The filter panel shows only under SearchAndGo. Otherwise the form gives up the panel's
    // width: a default of 760 with a panel of 110 leaves 650. The width is changed only if it is
    // exactly the expected one, so a size that was limited or set differently stays.
    if (m_lookupDlg && m_lookupDlg->InSearchAndGo()) {
        FilterPanel->SetWidth(filterWidth);
        FilterPanel->SetVisible(true);
        if (Width() == defaultWidth - filterWidth)
            SetWidth(defaultWidth);
    } else {
        FilterPanel->SetWidth(1);
        FilterPanel->SetVisible(false);
        if (Width() == defaultWidth)
            SetWidth(defaultWidth - filterWidth);
    }
    // Comes last, so the handler finds the form fully set up and its changes are not overwritten.
    if (OnShow)
        OnShow(m_lookupDlg.data(), this);
}

void TzbvSearchForm::FormClose(TCloseAction &Action)
{
    TForm::FormClose(Action);
    // The focus goes back to the control that started the search, ready for the next show.
    if (FirstSearchControl && FirstSearchControl->isEnabled())
        FirstSearchControl->setFocus();
    // FakeShowModal waits as long as the result is mrNone, so a close without a decision still
    // needs some other value.
    if (ModalResult() == mrNone)
        SetModalResult(mrIgnore);
    // The form is hidden, not freed, because the dialog keeps it and uses it again.
    Action = caHide;
}

void TzbvSearchForm::closeEvent(QCloseEvent *event)
{
    // The system menu's Close acts as Cancel.
    if (m_inFakeModal && ModalResult() == mrNone) {
        // Set before the base class handles the event, otherwise FormClose would find mrNone and
        // report mrIgnore. A result already set by a button is left alone by the test above.
        ShowResult = 2;
        SetModalResult(mrCancel);
    }
    TForm::closeEvent(event);
}

void TzbvSearchForm::hideEvent(QHideEvent *event)
{
    // Nobody is left to read the figure, so a count still running is dropped.
    cancelCount();
    TForm::hideEvent(event);
    if (FirstSearchControl && FirstSearchControl->isEnabled() && isAncestorOf(FirstSearchControl))
        SetActiveControl(FirstSearchControl);
    // Hiding the form ends the wait even when no result was set; the loop in FakeShowModal then
    // sees that the form is no longer visible.
    if (m_fakeModalLoop)
        m_fakeModalLoop->quit();
}

// Behaves like a modal call by disabling the other top-level windows and running an event loop of
// its own. Unlike a real modal window, the form may stay on screen after the call returns, which a
// stay-on-top dialog relies on.
void TzbvSearchForm::FakeShowModal()
{
    if (isVisible())
        return;
    // A widget that still holds the mouse would go on receiving its events although its window is
    // about to be disabled.
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    QPointer<QWidget> previous = QApplication::activeWindow();
    // Remembers exactly the windows disabled here, so one that was already disabled, for instance
    // by an outer modal form, stays so. The pointers are guarded because a window can be destroyed
    // while the loop runs.
    QList<QPointer<QWidget>> disabled;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible() && window->isEnabled()) {
            window->setEnabled(false);
            disabled << window;
        }
    // Runs on each way out, exceptions included; otherwise the rest of the application would stay
    // disabled. Windows are enabled before the previous one is activated, since a disabled window
    // cannot take input.
    const auto restore = qScopeGuard([&] {
        m_inFakeModal = false;
        for (const QPointer<QWidget> &window : std::as_const(disabled))
            if (window)
                window->setEnabled(true);
        if (previous)
            previous->activateWindow();
    });
    // A result left over from the last show would end the wait before it began, so it is cleared
    // before Show.
    SetModalResult(mrNone);
    m_inFakeModal = true;
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    Show();
    // The control that has the focus after opening is where FormClose and hideEvent return to,
    // until a search picks another.
    FirstSearchControl = ActiveControl();
    raise();
    const QStringList commandLine =
        FormUtility ? FormUtility->CommandLine : QCoreApplication::arguments().mid(1);
    const bool selfTest = commandLine.contains(QStringLiteral("selftest"), Qt::CaseInsensitive);
    // In a self-test the event drives the form instead of a user. If it leaves no result, the form
    // cancels itself rather than wait for input.
    if (selfTest) {
        FireEvent(this, OnSelfTest, this);
        if (ModalResult() == mrNone)
            BitBtn1Click(this);
    }
    // Tested again after each inner loop, because the loop can be told to quit without a result
    // having been set. An application that is shutting down counts as a cancel.
    while (ModalResult() == mrNone && isVisible()) {
        if (Application->Terminated()) {
            BitBtn1Click(this);
            break;
        }
        QEventLoop loop;
        // Lets endModal and hideEvent stop the loop. It is cleared right after exec because the
        // loop object lives on the stack for this one pass.
        m_fakeModalLoop = &loop;
        loop.exec(QEventLoop::DialogExec);
        m_fakeModalLoop = nullptr;
    }
    if (ModalResult() == mrNone)
        ShowResult = 2;
}

// Setting the result alone would not wake FakeShowModal, which sits in its event loop, so the loop
// is told to quit too. The window itself is not closed here.
void TzbvSearchForm::endModal(TModalResult result)
{
    SetModalResult(result);
    if (m_fakeModalLoop)
        m_fakeModalLoop->quit();
}

// ---------------------------------------------------------------- control information

bool TzbvSearchForm::GetControlInfo(QWidget *Control, TSearchFieldInfo &Info) const
{
    // Info is reset first so nothing remains from an earlier control. A control without a data
    // field gives false and an otherwise blank Info.
    Info = TSearchFieldInfo();
    Info.FieldName = dataFieldOf(Control);
    if (Info.FieldName.isEmpty())
        return false;
    // Starts from the dialog's match type for the field, or from "beginning" when there is no
    // dialog. The branches below replace it where the kind of control allows exact matches only.
    const TFieldMatchType dialogType =
        m_lookupDlg ? m_lookupDlg->GetMatchType(Info.FieldName) : fmtBeginning;
    Info.MatchType = dialogType;
    const QString dateFormat = QStringLiteral("mm/dd/yyyy");
    // The first cast that fits decides. The general tests for QSpinBox and TEdit come last, so a
    // more special control built on one of them would still get its own branch.
    if (auto *period = qobject_cast<TzbvDBPeriodSpin *>(Control)) {
        const TDateTime date = period->PeriodDate();
        if (double(date) > 1.0)
            Info.SearchValue = FormatDateTime(dateFormat, date);
        Info.MatchType = fmtExact;
        Info.UserCanChange = false;
    } else if (auto *lookup = qobject_cast<TDBLookupComboBox *>(Control)) {
        // The search uses the key, not the text shown. An empty text means no value, even if the
        // control still holds a key.
        if (!lookup->currentText().isEmpty())
            Info.SearchValue = lookup->KeyValue().toString();
        // With a fixed list the value can only be one of its entries, so the match is exact and
        // the user may not change it. An editable list keeps the dialog's match type.
        if (!lookup->isEditable()) {
            Info.MatchType = fmtExact;
            Info.UserCanChange = false;
        }
    } else if (auto *combo = qobject_cast<TDBComboBox *>(Control)) {
        if (!combo->currentText().isEmpty())
            Info.SearchValue = combo->CurrentValue();
        if (!combo->isEditable()) {
            Info.MatchType = fmtExact;
            Info.UserCanChange = false;
        }
    } else if (auto *picker = qobject_cast<TDateTimePicker *>(Control)) {
        if (double(picker->Date()) != 0.0)
            Info.SearchValue = FormatDateTime(dateFormat, picker->Date());
        Info.MatchType = fmtExact;
        Info.UserCanChange = false;
    } else if (auto *spin = qobject_cast<QSpinBox *>(Control)) {
        // Unlike the date and list controls, there is no test for empty here: the text is taken as
        // it stands.
        Info.SearchValue = spin->text();
        Info.MatchType = fmtExact;
        Info.UserCanChange = false;
    } else if (TEdit *edit = searchEdit(Control)) {
        Info.SearchValue = edit->Text();
    }
    // Applied after the branches, so these rules can override what the control's kind has set.
    ApplyFixedFieldRules(Info, SearchPartialSSNAnywhere);
    return true;
}

// ---------------------------------------------------------------- searching

void TzbvSearchForm::AdjustOrderBy(bool MultiFieldSearch)
{
    if (!m_lookupDlg)
        return;
    // The name and the flag travel together: the flag tells PerformSearch that the name was added
    // for one search and must be removed afterwards.
    TSearchOrderBy orderBy{m_lookupDlg->OrderByFieldName(), m_lookupDlg->OrderByAddedByDialog};
    ::AdjustOrderBy(orderBy, MultiFieldSearch);
    m_lookupDlg->SetOrderByFieldName(orderBy.FieldName);
    m_lookupDlg->OrderByAddedByDialog = orderBy.AddedByDialog;
}

QString TzbvSearchForm::GetEncryptedSSNValue(const QString &)
{
    // The plain form has no encrypted form of the number and answers with an empty text. The
    // search asks for it through request.Ids.EncryptedValue.
    return QString();
}

// Gathers the dialog's settings and the controls' values into one request, lets BuildSearchTerms
// work out the terms, and passes them to PerformSearch.
void TzbvSearchForm::SearchBtnClick(TObject *)
{
    if (!m_lookupDlg)
        return;
    TzbvDBLookupDlg *dlg = m_lookupDlg;
    // A stay-on-top form searches again without a new Execute, and fSearchDone may have pointed
    // the dialog at the caller's dataset in the meantime.
    if (dlg->DialogType() == dtStayOnTop)
        dlg->SetDataSet(LocalSearchQuery);
    // Every search starts from the query's own SELECT; a query first opened by a search would
    // otherwise take that search's text as its starting point.
    if (LocalSearchQuery->OriginalSQL.Count() == 0)
        LocalSearchQuery->SaveOriginalSQL();
    SoundSearchUsed = false;
    FirstSearchControl = nullptr;
    dlg->FieldValuesList().Clear();

    TSearchRequest request;
    request.Ids.EncryptedSSN = EncryptedSSN;
    request.Ids.SearchPartialSSNAnywhere = SearchPartialSSNAnywhere;
    request.Ids.EncryptedValue = [this](const QString &value) {
        return GetEncryptedSSNValue(value);
    };
    request.NameDataField = NameDataField;
    request.MetaphoneDataField = MetaphoneDataField;
    request.MetaphoneManual = MetaphoneManual;
    request.MetaphoneAuto = MetaphoneAuto;
    request.MetaphoneExact = MetaphoneExact;
    request.AllowEmptySearch = AllowEmptySearch;
    request.ExtraFieldValues = dlg->ExtraFieldValues();
    request.OrderBy = {dlg->OrderByFieldName(), dlg->OrderByAddedByDialog};
    // The method AdjustOrderBy works on the dialog's properties, so the order is written there,
    // adjusted, and read back into the caller's variable.
    request.AdjustOrderBy = [this, dlg](TSearchOrderBy &orderBy, bool multiField) {
        dlg->SetOrderByFieldName(orderBy.FieldName);
        dlg->OrderByAddedByDialog = orderBy.AddedByDialog;
        AdjustOrderBy(multiField);
        orderBy = {dlg->OrderByFieldName(), dlg->OrderByAddedByDialog};
    };

    QWidget *firstQuick = nullptr;
    // Quick searches count only while their group is visible and at least one is defined. Empty
    // texts are added too, so the texts stay in step with the edits.
    if (QuickSearchGroupBox->Visible() && QuickSearches.Count() > 0) {
        request.QuickSearches = QuickSearches.Definitions();
        for (QWidget *edit : QuickSearchEdits()) {
            const QString text = searchEdit(edit)->Text();
            request.QuickTexts << text;
            if (!text.isEmpty() && !firstQuick)
                firstQuick = edit;
        }
    }
    QWidget *firstField = nullptr;
    for (QWidget *control : SearchControls()) {
        TSearchFieldInfo info;
        GetControlInfo(control, info);
        request.Fields << info;
        // The value of a hidden control still takes part in the search, but such a control cannot
        // take the focus and is passed over here.
        if (!firstField && !info.SearchValue.isEmpty() && !control->isHidden())
            firstField = control;
    }

    TSearchTerms terms = BuildSearchTerms(request);
    // The control that supplied the search gets the focus back later, so the choice follows the
    // group the terms came from.
    FirstSearchControl = terms.FromQuickSearch ? firstQuick : firstField;
    dlg->SetOrderByFieldName(terms.OrderBy.FieldName);
    dlg->OrderByAddedByDialog = terms.OrderBy.AddedByDialog;
    PerformSearch(std::move(terms));
}

// Needs m_lookupDlg to be set, which SearchBtnClick has checked. The terms are taken by value
// because the second pass rewrites them. One match is selected at once and several open the grid;
// no match leads to the sound search if allowed, otherwise to a message.
void TzbvSearchForm::PerformSearch(TSearchTerms Terms)
{
    TzbvDBLookupDlg *dlg = m_lookupDlg;
    // The count of an earlier search must not tell its figure for this one.
    cancelCount();
    // Without terms no query runs. The form goes back to its empty look, and the message of an
    // earlier search is removed.
    if (Terms.Terms.isEmpty() && !AllowEmptySearch) {
        setMessage(QString());
        shrinkToSearchPanels();
        OKBitBtn->SetEnabled(false);
        SearchBtn->SetDefault(true);
        return;
    }
    // An ORDER BY the dialog added for this search is taken out on each way out, also after an
    // exception. Otherwise the next search would take it for the caller's own setting.
    const auto clearAddedOrderBy = qScopeGuard([dlg] {
        if (dlg && dlg->OrderByAddedByDialog) {
            dlg->SetOrderByFieldName(QString());
            dlg->OrderByAddedByDialog = false;
        }
    });
    try {
        bool secondPassDone = false;
        SoundSearchUsed = Terms.SoundSearch;
        // The search writes its own ORDER BY: a sort chosen by title click is gone.
        CurrentSortFieldName.clear();
        CurrentSortOrder = 0;
        showSortIndicator();
        // Runs at most twice. The second pass happens when the typed terms find nothing,
        // MetaphoneAuto is on and SubstituteMetaphone could replace a term. It sets
        // SoundSearchUsed, and that branch always returns.
        for (;;) {
            dlg->SetFieldValuesList(TStringList(Terms.Terms));
            // A search whose rows are all counted (a sound search, or exact counts) is counted
            // by the server beside the page (countResults); a RecordCount asked of it on this
            // thread reads the rows instead of having the server run the search again here.
            LocalSearchQuery->setProperty("LegacyRecordCount",
                                          ShowExactRecordCount || SoundSearchUsed);
            dlg->ApplySQLSearch();
            LastResultCount = countResults();
            // A sound search never jumps to its record: even a single match is shown in the grid
            // for the user to confirm.
            if (SoundSearchUsed) {
                // The number known so far is provisional, so the message leaves it out until
                // countArrived supplies the figure.
                if (CountPending())
                    showGrid(SSoundSearchInUse);
                else if (LastResultCount > 0)
                    showGrid(SearchResultMessage(LastResultCount, ShowExactRecordCount, true));
                else
                    setMessage(NoRecordFoundString);
                return;
            }
            if (LastResultCount == 1) {
                selectRecord();
                return;
            }
            if (LastResultCount > 1) {
                // Until the full count arrives, all that is known is that there are several.
                showGrid(SearchResultMessage(LastResultCount,
                                             ShowExactRecordCount && !CountPending(), false));
                return;
            }
            if (!secondPassDone && MetaphoneAuto &&
                SubstituteMetaphone(Terms, MetaphoneDataField, MetaphoneExact)) {
                secondPassDone = true;
                SoundSearchUsed = true;
                continue;
            }
            shrinkToSearchPanels();
            OKBitBtn->SetEnabled(false);
            setMessage(NoRecordFoundString);
            return;
        }
    } catch (...) {
        // Closing ends the wait in FakeShowModal before the error travels on, so no window stays
        // behind it.
        closeAndHide();
        throw;
    }
}

// The answer may be provisional: while CountPending is true it is just the number of rows read so
// far, and countArrived corrects LastResultCount later. A filtered query is counted here, because
// the statement sent to the server does not carry the local filter.
int TzbvSearchForm::countResults()
{
    TzbvQuery *ds = LocalSearchQuery;
    if (!ds->Active())
        return 0;
    // A sound search says how many it found, so it counts them all like an exact count; the
    // other searches only need to tell none, one and several apart.
    const bool exact = ShowExactRecordCount || SoundSearchUsed;
    // Reading every row of a long result to count it would keep the user from its first page:
    // the server counts it on a connection of its own while the page is shown. The rows read
    // with the opening are then at least two (a packet holds more), so one match still goes
    // straight to its record.
    if (exact && !ds->Filtered() && ds->HasMoreRows() && ds->LocalRecordCount() > 1 && startCount())
        return ds->LocalRecordCount();
    return walkCount();
}

int TzbvSearchForm::walkCount()
{
    TDataSet *ds = LocalSearchQuery;
    if (!ds->Active())
        return 0;
    const bool exact = ShowExactRecordCount || SoundSearchUsed;
    // Without exact counting the walk stops at 3, so 0, 1 and 2 are true figures and 3 means three
    // or more. A result of 500 rows gives 3, or 500 when exact.
    int count = 0;
    // The grid follows once the count is done, not on every row counted.
    const th::DisableControlsScope controls(ds);
    for (ds->First(); !ds->Eof() && (exact || count < 3); ds->Next())
        ++count;
    // After the walk the cursor stands behind the last row it read. selectRecord hands over the
    // current record, so it has to be put back on the first.
    ds->First();
    return count;
}

// Returns false when there is no open connection to work from, and countResults then walks the
// rows itself.
bool TzbvSearchForm::startCount()
{
    TDatabase *database = LocalSearchQuery->Database();
    if (!database || !database->Connected())
        return false;
    // The counter is made at first use and kept. Its signals are connected only here, since
    // connecting at each start would report a count several times.
    if (!m_counter) {
        m_counter = std::make_unique<framework::TSearchCounter>();
        connect(m_counter.get(), &framework::TSearchCounter::counted, this,
                [this](int count) { countArrived(count); });
        // A statement the server cannot count is counted here, as before.
        connect(m_counter.get(), &framework::TSearchCounter::failed, this, [this] {
            // When the failure arrives, the user may have cleared or closed the results; the rows
            // are then not counted at all.
            RunGuarded(this, [this] {
                if (LocalSearchQuery->Active() && ResultsShown())
                    countArrived(walkCount());
            });
        });
    }
    m_counter->start(*database, LocalSearchQuery->Text(), LocalSearchQuery->Params());
    return true;
}

// Called before a new search, on clearing and on hiding, so a late figure cannot replace the
// message now shown.
void TzbvSearchForm::cancelCount()
{
    if (m_counter)
        m_counter->cancel();
}

bool TzbvSearchForm::CountPending() const
{
    return m_counter && m_counter->busy();
}

void TzbvSearchForm::WaitForCount()
{
    if (m_counter)
        m_counter->waitForAll();
}

// Corrects the provisional count and its message; the grid and the current row stay as they are.
void TzbvSearchForm::countArrived(int count)
{
    LastResultCount = count;
    setMessage(count > 0 ? SearchResultMessage(count, ShowExactRecordCount, SoundSearchUsed)
                         : NoRecordFoundString);
}

// Goes straight to the single match. ShowResult becomes 1 only after fSearchDone has returned, so
// an exception from it leaves the call as not chosen, and PerformSearch closes the form.
void TzbvSearchForm::selectRecord()
{
    TzbvDBLookupDlg *dlg = m_lookupDlg;
    dlg->fSearchDone(LocalSearchQuery);
    postHistory();
    ShowResult = 1;
    // A stay-on-top form keeps its window with the record in the grid, while endModal lets Execute
    // return to the caller.
    if (dlg->DialogType() == dtStayOnTop) {
        showGrid(QString());
        endModal(mrOk);
        return;
    }
    endModal(mrOk);
    closeAndHide();
}

void TzbvSearchForm::OKBitBtnClick(TObject *)
{
    // A double click or Enter in the grid also comes here, so the state of the GoTo button alone
    // does not guarantee a record.
    if (!m_lookupDlg || !LocalSearchQuery->Active() || LocalSearchQuery->IsEmpty())
        return;
    m_lookupDlg->fSearchDone(LocalSearchQuery);
    postHistory();
    ShowResult = 1;
    endModal(mrOk);
    // In both cases the form is not closed here: it is cleared for the next search, and a new
    // history row is begun.
    if (m_lookupDlg->DialogType() == dtStayOnTop || ResetControlsAfterSelection) {
        ResetControls();
        return;
    }
    LocalSearchQuery->Close();
    closeAndHide();
}

void TzbvSearchForm::BitBtn1Click(TObject *)
{
    // The result is set before closing, so FormClose finds mrCancel and does not replace it with
    // mrIgnore.
    ShowResult = 2;
    endModal(mrCancel);
    closeAndHide();
}

// Close passes through FormClose, which supplies a result if none is set. Hide then takes the
// window away whatever Close did, and hideEvent ends the wait.
void TzbvSearchForm::closeAndHide()
{
    Close();
    Hide();
}

// Posts the typed search as a history row. When the user has gone back to an earlier search
// without changing it, nothing is being edited and no row is added.
void TzbvSearchForm::postHistory()
{
    if (wwClientDataSet1->Active() &&
        (wwClientDataSet1->IsEditing()))
        wwClientDataSet1->Post();
    updateCounters();
}

// Instead of copying one record, runs the terms still held by the dialog against the caller's
// dataset, which then holds the matches itself. That needs a data source with a dataset, otherwise
// it throws.
void TzbvSearchForm::MultipleMemberSearchDone()
{
    TzbvDBLookupDlg *dlg = m_lookupDlg;
    TDataSet *target = dlg && dlg->DataSource() ? dlg->DataSource()->DataSet() : nullptr;
    if (!target)
        throw Exception(SMultipleSearchNeedsDataSource);
    dlg->SetDataSet(target);
    dlg->ApplySQLSearch();
}

// ---------------------------------------------------------------- showing results

void TzbvSearchForm::setMessage(const QString &text)
{
    SearchMessagePanel->SetCaption(text);
}

QString TzbvSearchForm::MessageText() const
{
    return SearchMessagePanel->Caption();
}

bool TzbvSearchForm::ResultsShown() const
{
    // isHidden tells whether the grid itself was hidden. isVisible would also be false while the
    // whole form is off screen.
    return !zbvdbGrid1->isHidden();
}

void TzbvSearchForm::shrinkToSearchPanels()
{
    zbvdbGrid1->SetVisible(false);
    SetClientHeight(SearchAndButtonPanel->Height() + MessagePanel->Height());
}

void TzbvSearchForm::showGrid(const QString &message)
{
    setMessage(message);
    zbvdbGrid1->SetVisible(true);
    // At a scale of 100 with the panels as built this is 200 + 233 + 36 = 469. Without the grid,
    // shrinkToSearchPanels leaves 269.
    SetClientHeight(scaled(200) + SearchAndButtonPanel->Height() + MessagePanel->Height());
    LocalSearchQuery->First();
    // The grid cannot take the focus while the form is off screen, so this asks for real
    // visibility.
    if (zbvdbGrid1->isVisible())
        zbvdbGrid1->setFocus();
    OKBitBtn->SetEnabled(true);
    // While the grid is open, Enter should pick a row, so it no longer starts a search.
    // ResetControls and shrinking after a failed search switch it back.
    SearchBtn->SetDefault(false);
}

void TzbvSearchForm::ResetControls()
{
    if (wwClientDataSet1->Active()) {
        // A half-typed row is cancelled before the new one is appended; left pending, it could be
        // posted into the history by the Append.
        if (wwClientDataSet1->IsEditing())
            wwClientDataSet1->Cancel();
        wwClientDataSet1->Append();
    }
    shrinkToSearchPanels();
    OKBitBtn->SetEnabled(false);
    SearchBtn->SetDefault(true);
    updateCounters();
}

void TzbvSearchForm::updateCounters()
{
    if (!wwClientDataSet1->Active())
        return;
    // The search being typed is a row of the history as well: "7 of 7", never "7 of 6".
    const bool typing = wwClientDataSet1->State() == dsInsert;
    const int total = wwClientDataSet1->RecordCount() + (typing ? 1 : 0);
    // With six posted rows, standing on the third shows 3 and 6; while a new search is being typed
    // both labels show 7.
    const int position = typing ? total : wwClientDataSet1->RecNo();
    CountLabel->SetCaption(QString::number(position));
    TotCountLabel->SetCaption(QString::number(total));
}

// ---------------------------------------------------------------- the other buttons

void TzbvSearchForm::ClearSearchBitBtnClick(TObject *)
{
    // Cancelled first, so a late count cannot write its figure over the cleared message.
    cancelCount();
    setMessage(QString());
    ResetControls();
}

void TzbvSearchForm::SearchPriorBtnClick(TObject *)
{
    if (!wwClientDataSet1->Active() || wwClientDataSet1->RecordCount() == 0)
        return;
    // Moving away could post the row being typed, so it is dropped first; unsent text is lost.
    if (wwClientDataSet1->State() != dsBrowse)
        wwClientDataSet1->Cancel();
    // The first use jumps to the latest search.
    if (!m_historyVisited)
        wwClientDataSet1->Last();
    else
        wwClientDataSet1->Prior();
    m_historyVisited = true;
    updateCounters();
}

void TzbvSearchForm::SearchNextBtnClick(TObject *)
{
    if (!wwClientDataSet1->Active() || wwClientDataSet1->RecordCount() == 0)
        return;
    // From a fresh search this button, too, first shows the latest one, dropping whatever was
    // being typed.
    if (!m_historyVisited || wwClientDataSet1->State() != dsBrowse) {
        if (wwClientDataSet1->State() != dsBrowse)
            wwClientDataSet1->Cancel();
        wwClientDataSet1->Last();
        m_historyVisited = true;
        updateCounters();
        return;
    }
    wwClientDataSet1->Next();
    // Going past the last search opens an empty row for a new one: with three posted rows, Next on
    // the third shows 4 of 4.
    if (wwClientDataSet1->Eof())
        wwClientDataSet1->Append();
    updateCounters();
}

void TzbvSearchForm::InsertBtnClick(TObject *Sender)
{
    TzbvDBLookupDlg *dlg = m_lookupDlg;
    // A handler takes over the whole insertion. The form is closed before it runs, so a window
    // opened by the handler is not covered by it.
    if (dlg && dlg->OnInsertBtnClick) {
        closeAndHide();
        dlg->OnInsertBtnClick(Sender);
        return;
    }
    TDataSet *target = dlg && dlg->DataSource() ? dlg->DataSource()->DataSet() : nullptr;
    if (!target)
        throw Exception(SInsertNeedsEvent);
    // Without a handler the new record is begun in the caller's dataset, and the form stays open.
    target->Open();
    target->Insert();
}

void TzbvSearchForm::NewFilterBtnClick(TObject *Sender)
{
    closeAndHide();
    // Lets the closing take effect on screen before the handler starts. Events can run other code,
    // so the dialog is tested only after them.
    QCoreApplication::processEvents();
    if (m_lookupDlg && m_lookupDlg->OnNewFilterBtnClick)
        m_lookupDlg->OnNewFilterBtnClick(Sender);
}

void TzbvSearchForm::OpenFilterBtnClick(TObject *Sender)
{
    closeAndHide();
    if (m_lookupDlg && m_lookupDlg->OnOpenFilterBtnClick)
        m_lookupDlg->OnOpenFilterBtnClick(Sender);
}

void TzbvSearchForm::StayOpencbxClick(TObject *)
{
    if (!m_lookupDlg)
        return;
    const bool stay = StayOpencbx->Checked();
    // Takes effect at once: selectRecord and OKBitBtnClick read the dialog type when a record is
    // chosen.
    m_lookupDlg->SetDialogType(stay ? dtStayOnTop : dtModal);
    ShowResult = stay ? 2 : 1;
}

// ---------------------------------------------------------------- sorting and match choices

void TzbvSearchForm::showSortIndicator()
{
    // Finds the column by field name, as sections carry no sort state of their own. With an empty
    // or unknown name section stays -1 and the indicator is switched off. CurrentSortOrder is 0
    // for none, 1 for ascending and 2 for descending.
    QHeaderView *header = zbvdbGrid1->horizontalHeader();
    int section = -1;
    if (auto *model = zbvdbGrid1->Model())
        for (int column = 0; column < model->columnCount(); ++column)
            if (TField *field = model->fieldAt(column);
                field && sameName(field->FieldName(), CurrentSortFieldName))
                section = column;
    header->setSortIndicatorShown(section >= 0 && CurrentSortOrder != 0);
    header->setSortIndicator(section,
                             CurrentSortOrder == 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TzbvSearchForm::TitleButtonClick(const QString &FieldName)
{
    TzbvQuery *query = LocalSearchQuery;
    if (!query->FindField(FieldName))
        return;
    // A copy of the statement in use, needed to bring the result back if the sorted one cannot be
    // opened.
    const TStringList oldSql(query->SQL());
    // Another column's click starts from ascending; the same column's toggles.
    const int order = sameName(CurrentSortFieldName, FieldName) && CurrentSortOrder == 1 ? 2 : 1;
    try {
        TSqlParsingService parser(false);
        parser.PrepareBuilder(query->SQL().Text());
        // The old ORDER BY is removed first, so the clicked column replaces the earlier sort
        // instead of being added to it.
        parser.ClearOrderBy();
        parser.AlterSortfield(GetQualifiedFieldName(FieldName, query),
                              order == 1 ? orderAscending : orderDescending);
        query->Close();
        query->SQL().SetText(parser.FixSql());
        query->Open();
    } catch (const EAbort &) {
        // An abort is passed on as it is and not reported as a field that cannot be sorted.
        throw;
    } catch (const std::exception &) {
        // Goes back to the statement that worked. The sort name and order have not been changed
        // yet, so the indicator still fits the rows shown.
        query->Close();
        query->SQL().Assign(oldSql);
        query->Open();
        ShowMessage(SFieldDoesNotSort);
        return;
    }
    // Recorded only after the query has opened, so a failed sort leaves no trace in the next
    // click's toggling.
    CurrentSortFieldName = FieldName;
    CurrentSortOrder = order;
    showSortIndicator();
}

void TzbvSearchForm::UpdateControlHint(QWidget *Control)
{
    const QString field = dataFieldOf(Control);
    // MEMBER_ID keeps the hint it has; no match type is written into it.
    if (field.isEmpty() || sameName(field, QStringLiteral("MEMBER_ID")))
        return;
    TSearchFieldInfo info;
    GetControlInfo(Control, info);
    const QString hint = Control->property("Hint").toString();
    Control->setProperty("Hint", MatchTypeHint(hint, field, info.MatchType));
}

// Offers up to two parts: the dialog's default match type and the type for this control's field.
// False means neither is allowed, and the OnPopup handler then stops the menu.
bool TzbvSearchForm::BuildMatchChoiceMenu(QWidget *Control)
{
    TzbvDBLookupDlg *dlg = m_lookupDlg;
    if (!dlg)
        return false;
    const bool defaultPart = dlg->DefaultMatchChoiceOffered();
    const bool fieldPart = dlg->FieldMatchChoiceOffered() && !dataFieldOf(Control).isEmpty();
    if (!defaultPart && !fieldPart)
        return false;
    TMenuItem *root = MatchChoicePopupMenu->Items();
    // The menu is shared, so the entries made for the last control are removed before new ones are
    // added.
    root->Clear();
    // The entries outlive this call, and the control may be gone when one is clicked. The pointer
    // is null then, and chooseMatchType does nothing.
    QPointer<QWidget> guard(Control);
    auto item = [&](const QString &caption, bool checked, bool enabled,
                    std::function<void()> chosen) {
        auto *menuItem = new TMenuItem(MatchChoicePopupMenu);
        menuItem->SetCaption(caption);
        menuItem->SetChecked(checked);
        menuItem->SetEnabled(enabled);
        if (chosen)
            menuItem->OnClick = [chosen](TObject *) { chosen(); };
        root->Add(menuItem);
    };
    if (defaultPart) {
        // Counts through the enum, so the values from dmtBeginning to dmtStarting must stay
        // consecutive and each needs a description.
        for (int value = dmtBeginning; value <= dmtStarting; ++value)
            item(DefaultMatchTypeDescription(TDefaultMatchType(value)),
                 dlg->DefaultMatchType() == value, true,
                 [this, guard, value] { chooseMatchType(guard, false, value); });
    }
    if (fieldPart) {
        TSearchFieldInfo info;
        GetControlInfo(Control, info);
        // A disabled entry without an action serves as the heading of the field part. Where the
        // user may not change the type, the choices below are greyed but the one in force is still
        // ticked.
        item(MatchChoiceTitle(info.FieldName, info.UserCanChange), false, false, {});
        for (int value :
             {int(fmtBeginning), int(fmtExact), int(fmtContaining), int(fmtLike), int(fmtStarting)})
            item(MatchTypeDescription(TFieldMatchType(value)), info.MatchType == value,
                 info.UserCanChange, [this, guard, value] { chooseMatchType(guard, true, value); });
    }
    return true;
}

void TzbvSearchForm::chooseMatchType(QWidget *Control, bool FieldPart, int Value)
{
    if (!m_lookupDlg || !Control)
        return;
    // The choice is stored in the dialog, not in the control, so it holds for later searches with
    // this form. The hint is refreshed afterwards because it names the type in force.
    if (FieldPart)
        m_lookupDlg->SetMatchType(dataFieldOf(Control), TFieldMatchType(Value));
    else
        m_lookupDlg->SetDefaultMatchType(TDefaultMatchType(Value));
    UpdateControlHint(Control);
}
