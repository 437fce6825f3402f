/*
 * Shows a filterable, read-only list of grievances, with buttons that open the selected grievance
 * or its main grievant's member record. A change in a filter box reaches FilterChanged, which
 * waits for a short pause on a timer and then runs FilterRecords; that method collects the boxes
 * into a filter, turns it into a WHERE clause with parameters and reads the list again. The
 * Loading flag mutes this chain while code fills the boxes itself. On show the combo lists are
 * filled first, then the saved filter is loaded, then the list is read; on close the filter is
 * stored.
 */
#include "organisation/GrievanceSummary.h"

#include "controls/zbvDBGrid.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/Formutil.h"
#include "framework/NumGen.h"
#include "framework/csPropertySaver.h"
#include "framework/zbvDBLookupDlg.h"
#include "organisation/Griev.h"
#include "organisation/GrievFormParts.h"
#include "platform/core/TDateTime.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QLocale>
#include <QTimer>

using namespace organisation;

namespace {

/// The pause after the last change of a filter before the list is read again.
constexpr int FilterPauseMs = 350;

// Returns the first column of a query as trimmed texts, preceded by an empty item. That item at
// index 0 is what the form selects when a filter is not in use.
QStringList codes(const QString &sql)
{
    QStringList items{QString()};
    fb::Attachment &db = GrievAttachment();
    fb::TransactionOptions o;
    o.readOnly = true;
    fb::Transaction t(db, o);
    for (const fb::Value &v : db.queryColumn(t, sql))
        items << v.toString().trimmed();
    return items;
}

TLabel *caption(QWidget *parent, const QString &text, int left, int top)
{
    auto *label = new TLabel(parent);
    label->SetCaption(text);
    label->SetBounds(left, top + 4, 110, 16);
    return label;
}

// Converts a database value into the Variant a query parameter takes. Null, 16 and 32 bit integers
// and date-times keep their kind; every other type is passed as text.
Variant paramValue(const fb::Value &v)
{
    switch (v.type()) {
    case fb::ValueType::Null:
        return Variant();
    case fb::ValueType::Int32:
    case fb::ValueType::Int16:
        return Variant(v.toInt());
    case fb::ValueType::DateTime:
        return Variant(TDateTime::fromDateTime(v.toDateTime()));
    default:
        return Variant(v.toString());
    }
}

} // namespace

// Tries two-digit month and day first, then the short form, so "03/07/2024" and "3/7/2024" both
// give 7 March 2024. Blank or unreadable text, such as a date still being typed, gives an invalid
// QDate.
QDate GrievSummaryDate(const QString &text)
{
    const QString t = text.trimmed();
    for (const char *format : {"MM/dd/yyyy", "M/d/yyyy"}) {
        const QDate d = QDate::fromString(t, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    return QDate();
}

// Builds the filter boxes, the buttons, the filter saver and the list. Combos and edits are made
// through the two lambdas below, which also tie their change signals to FilterChanged, so a box
// created another way would not refresh the list by itself. The dataset and buttons must exist
// before the closing UpdateButtonStates call.
TCustomGrievanceSummaryForm::TCustomGrievanceSummaryForm(QWidget *AOwner) : TEntryForm(AOwner)
{
    SetCaption(QStringLiteral("Grievance Summary"));
    resize(1100, 700);
    m_filterTimer = new QTimer(this);
    // Single shot: one start leads to one run of FilterRecords, and starting again before it fires
    // begins the pause anew.
    m_filterTimer->setSingleShot(true);
    m_filterTimer->setInterval(FilterPauseMs);
    connect(m_filterTimer, &QTimer::timeout, this,
            [this] { RunGuarded(this, [this] { FilterRecords(); }); });

    FilterPanel = new TPanel(this);
    FilterPanel->setObjectName(QStringLiteral("FilterPanel"));
    FilterPanel->SetAlign(alTop);
    FilterPanel->SetHeight(250);
    FilterPanel->SetBevelOuter(bvNone);
    QWidget *p = FilterPanel;

    const auto combo = [this, p](const char *name, const QString &label, int left, int top) {
        caption(p, label, left, top);
        auto *c = new TComboBox(p);
        c->setObjectName(QLatin1String(name));
        c->SetBounds(left + 112, top, 150, 23);
        // Only listed items can be chosen, so the blank first item is the way to leave a filter
        // out.
        c->SetStyle(csDropDownList);
        connect(c, &QComboBox::currentTextChanged, this, [this] { FilterChanged(); });
        return c;
    };
    // The dates and keywords have longer captions: their edits start further right.
    const auto edit = [this, p](const char *name, const QString &label, int left, int top,
                                int width = 100, int captionWidth = 112) {
        // DeadlineTypeEdit passes an empty label: it shares the row of DeadlineDaysEdit, which
        // ends at 290 + 146 + 40 = 476, and starts at 350 + 146 = 496.
        if (!label.isEmpty())
            caption(p, label, left, top);
        auto *e = new TEdit(p);
        e->setObjectName(QLatin1String(name));
        e->SetBounds(left + captionWidth, top, width, 23);
        connect(e, &QLineEdit::textChanged, this, [this] { FilterChanged(); });
        return e;
    };
    // General.
    StatusCombo = combo("StatusCombo", QStringLiteral("Status"), 8, 8);
    Rep1Combo = combo("Rep1Combo", QStringLiteral("Bus Rep"), 8, 36);
    Rep2Combo = combo("Rep2Combo", QStringLiteral("Rep2"), 8, 64);
    CategoryCombo = combo("CategoryCombo", QStringLiteral("Category"), 8, 92);
    OutcomeCombo = combo("OutcomeCombo", QStringLiteral("Outcome"), 8, 120);
    TypeCombo = combo("TypeCombo", QStringLiteral("Type"), 8, 148);
    CurrentStepEdit = edit("CurrentStepEdit", QStringLiteral("Current Step"), 8, 176, 50);
    GrievantNameEdit = edit("GrievantNameEdit", QStringLiteral("Primary Grievant"), 8, 204, 150);
    // The name is for display; the filter itself works on m_grievantId. Typing is blocked so that
    // the two cannot drift apart.
    GrievantNameEdit->SetReadOnly(true);
    StewardNameEdit = edit("StewardNameEdit", QStringLiteral("Rep"), 330, 204, 110);
    StewardNameEdit->SetReadOnly(true);
    // Dates.
    ViolationFromEdit =
        edit("ViolationFromEdit", QStringLiteral("Violation Date from:"), 290, 8, 100, 146);
    ViolationToEdit =
        edit("ViolationToEdit", QStringLiteral("Violation Date to:"), 290, 36, 100, 146);
    FilingFromEdit = edit("FilingFromEdit", QStringLiteral("Filing Date from:"), 290, 64, 100, 146);
    FilingToEdit = edit("FilingToEdit", QStringLiteral("Filing Date to:"), 290, 92, 100, 146);
    DeadlineDaysEdit = edit("DeadlineDaysEdit", QStringLiteral("Deadline in"), 290, 120, 40, 146);
    DeadlineTypeEdit = edit("DeadlineTypeEdit", QStringLiteral(""), 350, 120, 50, 146);
    HearingDaysEdit = edit("HearingDaysEdit", QStringLiteral("Hearing in"), 290, 148, 40, 146);
    // Contract and location.
    ContractCombo = combo("ContractCombo", QStringLiteral("Contract"), 560, 8);
    ArticleCombo = combo("ArticleCombo", QStringLiteral("Article"), 560, 36);
    SectionCombo = combo("SectionCombo", QStringLiteral("Section"), 560, 64);
    StepCombo = combo("StepCombo", QStringLiteral("Step"), 560, 92);
    EmployerCombo = combo("EmployerCombo", QStringLiteral("Employer"), 560, 120);
    // Keywords.
    KeywordsEdit = edit("KeywordsEdit", QStringLiteral("Search for Keywords:"), 560, 148, 200, 146);
    const auto box = [this, p](const char *name, const QString &text, int left) {
        auto *cb = new TCheckBox(p);
        cb->setObjectName(QLatin1String(name));
        cb->SetCaption(text);
        cb->SetBounds(left, 178, 95, 20);
        connect(cb, &QAbstractButton::toggled, this, [this] { FilterChanged(); });
        return cb;
    };
    InProblemCB = box("InProblemCB", QStringLiteral("in Problem"), 560);
    InViolationCB = box("InViolationCB", QStringLiteral("in Violation"), 660);
    InRemedyCB = box("InRemedyCB", QStringLiteral("in Remedy"), 760);
    InOutcomeCB = box("InOutcomeCB", QStringLiteral("in Outcome"), 860);
    InNotesCB = box("InNotesCB", QStringLiteral("in Notes"), 960);
    // The grievant and steward filters take a member from the member search.
    GrievantSearchDlg = GrievMemberSearch(this, "GrievantSearchDlg",
                                          QStringLiteral("Primary Grievant Name Lookup"));
    StewardSearchDlg =
        GrievMemberSearch(this, "StewardSearchDlg", QStringLiteral("Steward Name Lookup "));
    GrievantButton = GrievButton(p, "GrievantButton", QStringLiteral("..."), 274, 204, 24);
    GrievantClearButton = GrievButton(p, "GrievantClearButton", QStringLiteral("X"), 300, 204, 24);
    StewardButton = GrievButton(p, "StewardButton", QStringLiteral("..."), 556, 204, 24);
    StewardClearButton = GrievButton(p, "StewardClearButton", QStringLiteral("X"), 582, 204, 24);
    // Looks up the display name for a member key in its own read-only transaction. Last name
    // "Doe", first name "Jane" and initial "Q" give "Doe, Jane Q"; without an initial the outer
    // trim removes the trailing blank. An unknown key gives an empty name.
    const auto memberName = [](int key) {
        fb::Attachment &db = GrievAttachment();
        fb::TransactionOptions o;
        o.readOnly = true;
        fb::Transaction t(db, o);
        fb::Statement q(db, t,
                        QStringLiteral("SELECT LAST_NAME, FIRST_NAME, MI FROM MEMBER WHERE "
                                       "MEMBER_TABLE_ID = ?"));
        q.setValues({key});
        fb::ResultSet r = q.openCursor();
        if (!r.fetchNext())
            return QString();
        return (r.asString(0).trimmed() + QStringLiteral(", ") + r.asString(1).trimmed() +
                QLatin1Char(' ') + r.asString(2).trimmed())
            .trimmed();
    };
    GrievantButton->OnClick = [this, memberName](TObject *) {
        RunGuarded(this, [&] {
            if (const int key = ChooseGrievanceMember(GrievantSearchDlg); key > 0)
                SetGrievantFilter(key, memberName(key));
        });
    };
    StewardButton->OnClick = [this, memberName](TObject *) {
        RunGuarded(this, [&] {
            if (const int key = ChooseGrievanceMember(StewardSearchDlg); key > 0)
                SetStewardFilter(key, memberName(key));
        });
    };
    GrievantClearButton->OnClick = [this](TObject *) {
        RunGuarded(this, [this] { SetGrievantFilter(0, QString()); });
    };
    StewardClearButton->OnClick = [this](TObject *) {
        RunGuarded(this, [this] { SetStewardFilter(0, QString()); });
    };
    FilterTypeGroup = new TRadioGroup(p);
    FilterTypeGroup->setObjectName(QStringLiteral("FilterTypeGroup"));
    FilterTypeGroup->SetCaption(QStringLiteral("Filter Type:"));
    FilterTypeGroup->SetItems({QStringLiteral("ALL"), QStringLiteral("ANY")});
    // ALL is preselected. The group is hidden, and CurrentFilter takes ANY into account only while
    // it is visible.
    FilterTypeGroup->SetItemIndex(0);
    FilterTypeGroup->SetVisible(false);

    // Changing the contract or the article narrows what follows it.
    connect(ContractCombo, &QComboBox::currentTextChanged, this, [this] {
        if (Loading)
            return;
        // The three resets would each announce a change; with Loading raised they neither start
        // the timer nor set off the article handler. The contract change itself has already
        // reached FilterChanged, which was connected first in the combo lambda. Only the
        // selections are reset; the lists keep their items.
        const QScopedValueRollback<bool> loading(Loading, true);
        ArticleCombo->SetItemIndex(0);
        SectionCombo->SetItemIndex(0);
        StepCombo->SetItemIndex(0);
    });
    connect(ArticleCombo, &QComboBox::currentTextChanged, this, [this] {
        if (Loading)
            return;
        const QScopedValueRollback<bool> loading(Loading, true);
        SectionCombo->SetItemIndex(0);
    });

    auto *buttons = new TPanel(this);
    buttons->setObjectName(QStringLiteral("ButtonPanel"));
    buttons->SetAlign(alBottom);
    buttons->SetHeight(38);
    buttons->SetBevelOuter(bvNone);
    ShowGrievanceButton =
        GrievButton(buttons, "ShowGrievanceButton", QStringLiteral("Show Grievance"), 8, 6, 120);
    ShowGrievanceButton->SetHint(QStringLiteral("Show Grievance Form for highlighted grievance"));
    ShowMemberButton =
        GrievButton(buttons, "ShowMemberButton", QStringLiteral("Show Member"), 136, 6, 110);
    ShowMemberButton->SetHint(QStringLiteral("Show member form for main grievant"));
    ClearButton = GrievButton(buttons, "ClearButton", QStringLiteral("Clear"), 254, 6, 80);
    ClearButton->SetHint(QStringLiteral("Clear Filtering"));
    GrievanceFormButton =
        GrievButton(buttons, "GrievanceFormButton", QStringLiteral("Grievance Form"), 342, 6, 120);
    GrievanceFormButton->SetHint(QStringLiteral("Show Grievance Form for insert or search"));
    RefreshButton = GrievButton(buttons, "RefreshButton", QStringLiteral("Refresh"), 470, 6, 80);
    RefreshButton->SetHint(QStringLiteral("Refresh grievance data and filter again"));
    CountLabel = new TLabel(buttons);
    CountLabel->setObjectName(QStringLiteral("CountLabel"));
    CountLabel->SetBounds(570, 10, 140, 16);
    LastAssignedLabel = new TLabel(buttons);
    LastAssignedLabel->setObjectName(QStringLiteral("LastAssignedLabel"));
    LastAssignedLabel->SetBounds(720, 10, 240, 16);
    ShowGrievanceButton->OnClick = GuardedClick(this, &TCustomGrievanceSummaryForm::ShowGrievanceClick);
    ShowMemberButton->OnClick = GuardedClick(this, &TCustomGrievanceSummaryForm::ShowMemberClick);
    ClearButton->OnClick = GuardedClick(this, &TCustomGrievanceSummaryForm::ClearButtonClick);
    GrievanceFormButton->OnClick = GuardedClick(this, &TCustomGrievanceSummaryForm::GrievanceFormClick);
    RefreshButton->OnClick = GuardedClick(this, &TCustomGrievanceSummaryForm::RefreshButtonClick);

    SaveFilterCB = new TCheckBox(buttons);
    SaveFilterCB->setObjectName(QStringLiteral("SaveFilterCB"));
    SaveFilterCB->SetCaption(QStringLiteral("Save Filter"));
    SaveFilterCB->SetHint(QStringLiteral("Save filter on close and load filter on open"));
    SaveFilterCB->SetChecked(true);
    SaveFilterCB->SetVisible(false);
    FilterSaver = new TcsPropertySaver(this);
    FilterSaver->setObjectName(QStringLiteral("FilterSaver"));
    // Automatic loading and storing are off, so the values move when LoadFilterValues and
    // SaveFilterValues ask for it, at points where Loading and the filled lists are in order.
    FilterSaver->SetAutoLoad(TcsAutoLoad::alNone);
    FilterSaver->SetAutoStore(TcsAutoSave::asNone);
    // A filter box needs an entry here to be remembered. Entries are written as object name and
    // property, so they must match the setObjectName values above.
    QStringList items;
    for (const char *name :
         {"StatusCombo",      "Rep1Combo",       "Rep2Combo",         "CategoryCombo",
          "OutcomeCombo",     "TypeCombo",       "ContractCombo",     "ArticleCombo",
          "SectionCombo",     "StepCombo",       "EmployerCombo",     "GrievantNameEdit",
          "StewardNameEdit",  "CurrentStepEdit", "ViolationFromEdit", "ViolationToEdit",
          "FilingFromEdit",   "FilingToEdit",    "DeadlineDaysEdit",  "HearingDaysEdit",
          "DeadlineTypeEdit", "KeywordsEdit"})
        items << QLatin1String(name) + QStringLiteral(".Text");
    for (const char *name :
         {"InProblemCB", "InViolationCB", "InRemedyCB", "InOutcomeCB", "InNotesCB", "SaveFilterCB"})
        items << QLatin1String(name) + QStringLiteral(".Checked");
    items << QStringLiteral("TForm.GrievantMTIDSave") << QStringLiteral("TForm.StewardMTIDSave");
    FilterSaver->SetItems(items);

    ListSDS = GrievDataSet(this, "ListSDS", SummarySelectSql() + SummaryOrderSql());
    ListSource = GrievSource(this, "ListSource", ListSDS);
    ListGrid = GrievGrid(
        this, "ListGrid", ListSource,
        {"LAST_NAME\t14\tName", "FIRST_NAME\t10\tFirst", "GRIEVANCE_CODE\t12\tGriev #",
         "FILING_DATE\t10\tFiling Date", "GRIEVANCE_STATUS_CODE\t8\tStatus",
         "STEW_LAST_NAME\t12\tRep Name", "NEXT_DEADLINE\t10\tNext Deadline",
         "NEXT_DEADLINE_TYPE\t6\tDeadline Type", "NEXT_HEARING\t10\tNext Hearing",
         "GRIEVANCE_OUTCOME_CODE\t8\tOutcome Code", "VIOLATION_TIMESTAMP\t10\tViolation Date",
         "GRIEVANCE_VIOLATION_CODE\t8\tViolation Code", "GRIEVANCE_REMEDY_CODE\t8\tRemedy Code",
         "EMPLOYER_NAME\t14\tEmployer", "JOB_CLASS_CODE\t8\tJob Class",
         "CURRENT_STEP\t5\tCurrent Step", "GRIEVANCE_TYPE_CODE\t6\tType"});
    ListGrid->SetReadOnly(true);
    ListGrid->SetHint(
        QStringLiteral("Double-Click to see grievance, Shift Rt-click for grid setup."));
    ListGrid->OnDblClick = GuardedClick(this, &TCustomGrievanceSummaryForm::ShowGrievanceClick);
    UpdateButtonStates();
}

// Stops a pending reading and raises Loading, so that change signals from boxes being torn down
// are ignored by FilterChanged.
TCustomGrievanceSummaryForm::~TCustomGrievanceSummaryForm()
{
    m_filterTimer->stop();
    Loading = true;
}

// Fills the combo lists from the database and keeps the current choices where possible. Loading is
// raised throughout, because replacing items changes the selected text and would start the timer
// and reset article, section and step.
void TCustomGrievanceSummaryForm::OpenLookupDatasets()
{
    const QScopedValueRollback<bool> loading(Loading, true);
    const std::pair<TComboBox *, const char *> lists[] = {
        {StatusCombo, "SELECT GRIEVANCE_STATUS_CODE FROM GRIEVANCE_STATUS_CODE ORDER BY 1"},
        {Rep1Combo, "SELECT REP_CODE FROM BUSINESS_REP ORDER BY 1"},
        {Rep2Combo, "SELECT REP_NAME FROM BUSINESS_REP ORDER BY 1"},
        {CategoryCombo, "SELECT GRIEVANCE_CATEGORY_CODE FROM GRIEV_CAT_CODE ORDER BY 1"},
        {OutcomeCombo, "SELECT GRIEVANCE_OUTCOME_CODE FROM GRIEVANCE_OUTCOME_CODE ORDER BY 1"},
        {TypeCombo, "SELECT GRIEVANCE_TYPE_CODE FROM GRIEVANCE_TYPE ORDER BY 1"},
        {ContractCombo, "SELECT CONTRACT_CODE FROM CONTRACT ORDER BY 1"},
        {ArticleCombo, "SELECT DISTINCT GRIEVANCE_ARTICLE_CODE FROM GRIEV_ARTICLE_CODE ORDER BY 1"},
        {SectionCombo, "SELECT DISTINCT GRIEVANCE_SECTION_CODE FROM GRIEV_SECTION_CODE ORDER BY 1"},
        {StepCombo, "SELECT DISTINCT DESCRIPTION FROM CONTR_GRIEV_STEP_TYPE ORDER BY 1"},
        {EmployerCombo, "SELECT EMPLOYER_CODE FROM EMPLOYER WHERE COALESCE(INACTIVE_RECORD, "
                        "'F') <> 'T' ORDER BY 1"}};
    for (const auto &[list, sql] : lists) {
        // The present text is kept and searched for in the new list. When it has gone, indexOf
        // gives -1 and max turns that into 0, the blank item, so the filter falls away.
        const QString keep = list->Text();
        list->SetItems(codes(QString::fromUtf8(sql)));
        list->SetItemIndex(std::max(0, int(list->Items().indexOf(keep))));
    }
}

// Receives the change signals of the filter boxes. Starting a timer that is already running
// restarts it, so changes at 0 and 200 ms lead to one reading at 550 ms.
void TCustomGrievanceSummaryForm::FilterChanged()
{
    if (Loading || !FAutoFilter)
        return;
    m_filterTimer->start();
}

// Gathers the boxes into the structure BuildSummaryWhere takes. Odd input raises no error here:
// text that is no number gives 0 and text that is no date gives an invalid QDate.
GrievanceSummaryFilter TCustomGrievanceSummaryForm::CurrentFilter() const
{
    GrievanceSummaryFilter f;
    f.Status = StatusCombo->Text();
    f.Rep1 = Rep1Combo->Text();
    f.Rep2 = Rep2Combo->Text();
    f.Category = CategoryCombo->Text();
    f.Outcome = OutcomeCombo->Text();
    f.Type = TypeCombo->Text();
    f.Contract = ContractCombo->Text();
    f.Article = ArticleCombo->Text();
    f.Section = SectionCombo->Text();
    f.StepDescription = StepCombo->Text();
    f.Employer = EmployerCombo->Text();
    f.CurrentStep = CurrentStepEdit->Text().trimmed().toInt();
    f.ViolationFrom = GrievSummaryDate(ViolationFromEdit->Text());
    f.ViolationTo = GrievSummaryDate(ViolationToEdit->Text());
    f.FilingFrom = GrievSummaryDate(FilingFromEdit->Text());
    f.FilingTo = GrievSummaryDate(FilingToEdit->Text());
    f.DeadlineDays = DeadlineDaysEdit->Text().trimmed().toInt();
    f.DeadlineType = DeadlineTypeEdit->Text();
    f.HearingDays = HearingDaysEdit->Text().trimmed().toInt();
    f.Keywords = KeywordsEdit->Text();
    f.InProblem = InProblemCB->Checked();
    f.InViolation = InViolationCB->Checked();
    f.InRemedy = InRemedyCB->Checked();
    f.InOutcome = InOutcomeCB->Checked();
    f.InNotes = InNotesCB->Checked();
    f.GrievantMemberId = m_grievantId;
    f.StewardMemberId = m_stewardId;
    // True only with the group showing and ANY, item 1, selected; while the group is hidden this
    // stays false.
    f.MatchAny = FilterTypeGroup->isVisible() && FilterTypeGroup->ItemIndex() == 1;
    return f;
}

// Reads the list for the current filter. Without FAutoFilter it does nothing unless
// RefreshButtonClick has raised ForceFilter, and while Loading is set it does nothing even then.
void TCustomGrievanceSummaryForm::FilterRecords()
{
    if ((!ForceFilter && !FAutoFilter) || Loading)
        return;
    m_filterTimer->stop();
    const SqlWithParams where = BuildSummaryWhere(CurrentFilter(), Date().toDate());
    ListSDS->Close();
    ListSDS->SQL().SetText(SummarySelectSql() + where.Sql + SummaryOrderSql());
    // Parameters are bound after the text is set, since they belong to the placeholders in it.
    // Value i goes to the parameter that ParamName(i) names, so the order of Params must be kept.
    for (int i = 0; i < int(where.Params.size()); ++i)
        ListSDS->QueryParams()
            .ParamByName(SqlWithParams::ParamName(i))
            .SetValue(paramValue(where.Params[size_t(i)]));
    ListSDS->Open();
    // QLocale applies the digit grouping of the default locale, so 1234 rows read "Count: 1,234"
    // under US English.
    CountLabel->SetCaption(QStringLiteral("Count: ") +
                           QLocale().toString(qlonglong(ListSDS->RecordCount())));
    UpdateButtonStates();
}

// Both buttons act on the current row, so they need an open list with at least one row.
void TCustomGrievanceSummaryForm::UpdateButtonStates()
{
    const bool rows = ListSDS->Active() && !ListSDS->IsEmpty();
    ShowGrievanceButton->SetEnabled(rows);
    ShowMemberButton->SetEnabled(rows);
}

// Sets the key and the shown name together and reads the list at once. Key 0 removes the filter
// and blanks the name whatever is passed. Changing the text can also start the timer, which
// FilterRecords then stops, so the list is not read twice.
void TCustomGrievanceSummaryForm::SetGrievantFilter(int MemberTableId, const QString &Name)
{
    m_grievantId = MemberTableId;
    GrievantNameEdit->SetText(MemberTableId ? Name : QString());
    FilterRecords();
}

void TCustomGrievanceSummaryForm::SetStewardFilter(int MemberTableId, const QString &Name)
{
    m_stewardId = MemberTableId;
    StewardNameEdit->SetText(MemberTableId ? Name : QString());
    FilterRecords();
}

// Empties the filters under Loading, so the many changes cause a single reading. The block ends
// before FilterRecords is called because the flag must be down again by then, or nothing would be
// read.
void TCustomGrievanceSummaryForm::ClearButtonClick(TObject *)
{
    {
        const QScopedValueRollback<bool> loading(Loading, true);
        for (TComboBox *c :
             {StatusCombo, Rep1Combo, Rep2Combo, CategoryCombo, OutcomeCombo, TypeCombo,
              ContractCombo, ArticleCombo, SectionCombo, StepCombo, EmployerCombo})
            c->SetItemIndex(0);
        for (TEdit *e : {GrievantNameEdit, StewardNameEdit, CurrentStepEdit, ViolationFromEdit,
                         ViolationToEdit, FilingFromEdit, FilingToEdit, DeadlineDaysEdit,
                         HearingDaysEdit, DeadlineTypeEdit, KeywordsEdit})
            e->SetText(QString());
        for (TCheckBox *cb : {InProblemCB, InViolationCB, InRemedyCB, InOutcomeCB, InNotesCB})
            cb->SetChecked(false);
        m_grievantId = 0;
        m_stewardId = 0;
    }
    FilterRecords();
}

// Raises ForceFilter for this call, so the list is read even with FAutoFilter off, and then shows
// the last assigned number anew.
void TCustomGrievanceSummaryForm::RefreshButtonClick(TObject *)
{
    const QScopedValueRollback<bool> force(ForceFilter, true);
    FilterRecords();
    ShowLastAssigned();
}

void TCustomGrievanceSummaryForm::ShowLastAssigned()
{
    // A generator that cannot be read leaves the label empty; the list still opens.
    QString last;
    try {
        last = NumGen_GetLast(
            GrievanceOption(QStringLiteral("GrievanceGeneratorCode"), QStringLiteral("G")));
    } catch (const std::exception &) {
        last.clear();
    }
    LastAssignedLabel->SetCaption(QStringLiteral("Last Assigned #: ") + last);
}

// Finds the form by class name, which works once InstallGrievanceForms has registered it. The cast
// gives null if a form of another kind comes back, and then no record is requested.
void TCustomGrievanceSummaryForm::ShowGrievanceClick(TObject *)
{
    if (!ListSDS->Active() || ListSDS->IsEmpty())
        return;
    const QString key = ListSDS->FieldByName(QStringLiteral("GRIEVANCE_TABLE_ID"))->AsString();
    if (auto *form = qobject_cast<TCustomGrievanceForm *>(
            TFormUtility::ShowForm(FindFormType(QStringLiteral("TGrievanceForm")))))
        form->GetGrievanceRecord(key);
}

// The member form is reached by class name and its method by text through invokeMethod, so this
// code needs no header of that form. GetMemberRecord has to be a slot or invokable method taking a
// QString, or the call has no effect. A grievance without a main grievant, or an unregistered
// form, ends the method early.
void TCustomGrievanceSummaryForm::ShowMemberClick(TObject *)
{
    if (!ListSDS->Active() || ListSDS->IsEmpty())
        return;
    const QString key =
        ListSDS->FieldByName(QStringLiteral("MAIN_GRIEVANT_MEMBER_TABLE_ID"))->AsString();
    const TFormType type = FindFormType(QStringLiteral("TMemberForm"));
    if (key.isEmpty() || !type)
        return;
    if (TForm *form = TFormUtility::ShowForm(type))
        QMetaObject::invokeMethod(form, "GetMemberRecord", Q_ARG(QString, key));
}

// Opens the form without using a row of the list, passing a fixed word where a key would stand; it
// therefore works on an empty list too.
void TCustomGrievanceSummaryForm::GrievanceFormClick(TObject *)
{
    if (auto *form = qobject_cast<TCustomGrievanceForm *>(
            TFormUtility::ShowForm(FindFormType(QStringLiteral("TGrievanceForm")))))
        form->GetGrievanceRecord(QStringLiteral("SEARCHANDGO"));
}

void TCustomGrievanceSummaryForm::SaveFilterValues()
{
    FilterSaver->Store();
}

// Loads the saved filter under Loading, so restoring the boxes does not start readings or blank
// article, section and step after the contract is set. The caller runs FilterRecords afterwards.
void TCustomGrievanceSummaryForm::LoadFilterValues()
{
    const QScopedValueRollback<bool> loading(Loading, true);
    FilterSaver->Load();
    // Numbers that read 0 show as empty boxes.
    for (TEdit *e : {CurrentStepEdit, DeadlineDaysEdit, HearingDaysEdit})
        if (e->Text().trimmed() == QLatin1String("0"))
            e->SetText(QString());
}

// The order is needed: the lists must be filled before saved texts can be found in them, and the
// filter must be in place before the list is read. The check box starts ticked, so the filter is
// loaded unless it has been unticked.
void TCustomGrievanceSummaryForm::FormShow(TObject *Sender)
{
    TEntryForm::FormShow(Sender);
    OpenLookupDatasets();
    if (SaveFilterCB->Checked())
        LoadFilterValues();
    FilterRecords();
    ShowLastAssigned();
}

// The base class closes first. The timer is then stopped so that no reading starts on a closed
// window, and the filter is stored whether or not SaveFilterCB is ticked.
void TCustomGrievanceSummaryForm::FormClose(TObject *Sender, TCloseAction &Action)
{
    TEntryForm::FormClose(Sender, Action);
    m_filterTimer->stop();
    SaveFilterValues();
}
