// The member window's membership activity entry: the membership combos start an activity in the
// activity dialog instead of changing their field, the Membership History page edits one, and
// "Show All" lifts the page's filter. The activity's trigger gives the member the new value.

#include "members/MemberActivityPage.h"
#include "members/MemberPaymentsPage.h"

#include "controls/zbvDBGrid.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "framework/core/GenutilSql.h"
#include "members/MemberActivity.h"
#include "members/core/MemberActivityEntryRules.h"
#include "members/core/MemberFormRules.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/sql/TransactionScope.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"

#include "controls/core/zbvDatasetAssistant.h"

#include <QScopeGuard>
#include <QStyledItemDelegate>

using namespace members;
using namespace members::activityentry_messages;

namespace {

// A null, closed or empty dataset gives false, which lets the handlers below return before they
// read a member value.
bool activityHasRecord(TDataSet *dataSet)
{
    return dataSet && dataSet->Active() && !dataSet->IsEmpty();
}

// Read once for each new row, so an activity and the employer activity that may follow it get a
// key each.
const QString SActivityKeyProcedure =
    QStringLiteral("SELECT NEXT_VALUE FROM GENERATE_MEMBER_ACTIVITY_ID");
// A NULL flag reads as F. A code that is absent from the table returns no row at all, which is why
// the count below is asked first.
const QString SActivityTypeInactive = QStringLiteral(
    "SELECT COALESCE(INACTIVE_RECORD, 'F') FROM ACTIVITY_TYPE WHERE ACTIVITY_CODE = :CODE");
const QString SActivityTypeCount =
    QStringLiteral("SELECT COUNT(*) FROM ACTIVITY_TYPE WHERE ACTIVITY_CODE = :CODE");

bool activityRow(TDataSet *dataSet)
{
    return dataSet && dataSet->Active() && !dataSet->IsEmpty();
}

// A column the dataset lacks is skipped. Columns the activity cannot do without are set through
// FieldByName instead.
void setActivityText(TDataSet *row, const char *name, const QString &value)
{
    if (TField *field = row->FindField(QLatin1String(name)))
        field->SetAsString(value);
}

// Empty as long as there is no application database.
QString currentUser()
{
    return AppDB ? AppDB->GetCurrentUserID() : QString();
}

// Keeps NULL or a missing column apart from a stored empty text: the first gives no value, the
// second an empty string.
std::optional<QString> activityValue(TDataSet *row, const char *name)
{
    TField *field = row->FindField(QLatin1String(name));
    if (!field || field->IsNull())
        return std::nullopt;
    return field->AsString();
}

/// Paints the Membership History cells in the colours of their row.
class ActivityCellDelegate : public QStyledItemDelegate
{
public:
    using ColorsFor = std::function<TCellColors(int Row, const QString &FieldName, bool Selected)>;

    ActivityCellDelegate(TzbvDBGrid *grid, ColorsFor colors)
        : QStyledItemDelegate(grid), m_grid(grid), m_colors(std::move(colors))
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The view column is turned into its field, as the colours depend on the field name and
        // not on the position in the grid.
        TField *field = m_grid->Model() ? m_grid->Model()->fieldAt(index.column()) : nullptr;
        if (!field)
            return;
        TCellColors colors;
        // This runs while Qt paints, and Qt does not support exceptions passing through its event
        // handling. A cell whose colours cannot be found keeps the default ones.
        try {
            colors =
                m_colors(index.row(), field->FieldName(), option->state & QStyle::State_Selected);
        } catch (const Exception &) {
            return;
        }
        // The selected state is cleared as well, because the style would otherwise paint its
        // highlight over the row's background. clNone leaves the cell as Qt prepared it.
        if (colors.Background != clNone) {
            option->backgroundBrush = QBrush(ColorToQColor(colors.Background));
            option->state &= ~QStyle::State_Selected;
        }
        if (colors.Font != clNone) {
            // Both roles are set, since a cell that keeps its selected state draws its text with
            // HighlightedText.
            option->palette.setColor(QPalette::Text, ColorToQColor(colors.Font));
            option->palette.setColor(QPalette::HighlightedText, ColorToQColor(colors.Font));
        }
    }

private:
    TzbvDBGrid *m_grid;
    ColorsFor m_colors;
};

/// The colours of cell FieldName in row Row (0-based) of the activity grid.
TCellColors activityGridCalcCellColors(TzbvDBGrid *grid, int Row, const QString &FieldName,
                                       bool Highlighted, const QString &MemberDivision)
{
    TDataSet *ds = grid->Model() ? grid->Model()->DataSet() : nullptr;
    if (!activityRow(ds))
        return {};
    bool deleted = false;
    QString division;
    // Shared by both branches below. It reads from whichever record the dataset stands on when it
    // is called.
    const auto read = [&] {
        deleted = ds->FieldByName(QStringLiteral("DELETED"))->AsString() == QLatin1String("T");
        division = ds->FieldByName(QStringLiteral("MEMBER_DIVISION_CODE"))->AsString();
    };
    // The current row is read in place. Any other row is visited through WithRecord, which counts
    // from 1 where Row counts from 0: row 4 is record 5. If that record cannot be reached the cell
    // gets the default colours.
    if (Row == grid->Model()->currentRow())
        read();
    else if (!ds->WithRecord(Row + 1, read))
        return {};
    return ActivityCellColors(deleted, division != MemberDivision, FieldName, Highlighted);
}

/// The computed details of the Membership History rows.
void addActivityDetails(TDataSet *activities)
{
    // Name, size and kind are settled before SetDataSet attaches the field. The calculated kind
    // means that its text comes from OnCalcFields and not from a stored column.
    auto *details = new TStringField(activities);
    details->setObjectName(activities->objectName() +
                           QStringLiteral("ACTIVITY_DETAIL_DESCRIPTION"));
    details->SetFieldName(QStringLiteral("ACTIVITY_DETAIL_DESCRIPTION"));
    details->SetSize(ActivityDetailDescriptionSize);
    details->SetFieldKind(fkCalculated);
    details->SetDataSet(activities);
    // No table of detail codes exists: the stored detail or the prior and new values tell it.
    activities->OnCalcFields = [](TDataSet *DataSet) {
        DataSet->FieldByName(QStringLiteral("ACTIVITY_DETAIL_DESCRIPTION"))
            ->SetAsString(ActivityDetailDescription(
                {QString(), activityValue(DataSet, "ACTIVITY_DETAIL"),
                 activityValue(DataSet, "PRIOR_VALUE"), activityValue(DataSet, "NEW_VALUE")}));
    };
}

/// The Membership History grid: its columns and the row colours.
void buildActivityGrid(TzbvDBGrid *grid, std::function<QString()> memberDivision)
{
    grid->SetSelected(ActivityGridColumns());
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The division is passed as a function and asked for at each painted cell, so the colours
    // follow the member now shown rather than the one loaded when the grid was built.
    grid->setItemDelegate(
        new ActivityCellDelegate(grid, [grid, memberDivision = std::move(memberDivision)](
                                           int Row, const QString &FieldName, bool Selected) {
            return activityGridCalcCellColors(grid, Row, FieldName, Selected, memberDivision());
        }));
}

} // namespace

// The form is the QObject parent, so the page is deleted along with it. All member data is reached
// through m_form.
TMemberActivityPage::TMemberActivityPage(TMemberForm *Form) : QObject(Form), m_form(Form) {}

// Wires up controls that exist already. The two buttons are looked up by object name and may be
// absent; ActivityGrid is used without a test and must be set before this call.
void TMemberActivityPage::buildActivityGridControls()
{
    bbActivity = m_form->findChild<TBitBtn *>(QStringLiteral("bbEditActivity"));
    cbShowAllActivities = m_form->findChild<TBitBtn *>(QStringLiteral("cbShowAllActivities"));
    if (bbActivity)
        bbActivity->OnClick = GuardedClick(m_form, this, &TMemberActivityPage::bbActivityClick);
    if (cbShowAllActivities) {
        cbShowAllActivities->setCheckable(true);
        cbShowAllActivities->OnClick = GuardedClick(m_form, this, &TMemberActivityPage::cbShowAllActivitiesClick);
    }
    buildActivityGrid(ActivityGrid, [this] {
        return m_form->memberValue(QStringLiteral("MEMBER_DIVISION_CODE"));
    });
    // A double-click does what the edit button does, and only while that button is visible and
    // enabled, so whatever blocks the button blocks this path too. It needs its own RunGuarded
    // because it bypasses the button's guarded click.
    ActivityGrid->OnDblClick = [this](TObject *Sender) {
        if (bbActivity && bbActivity->isVisible() && bbActivity->isEnabled())
            RunGuarded(m_form, [&] { bbActivityClick(Sender); });
    };
}

void TMemberActivityPage::buildActivityEntry()
{
    addActivityDetails(MemberActivitySDS);
    // These combos need nothing before their activity but the member.
    const std::pair<TMembershipLookupCombo *, QString> plain[] = {
        {m_form->DuesTypeLookupCombo, activityentry_types::SDues},
        {m_form->DuesCheckLookupCombo, activityentry_types::SDues},
        {m_form->PositionLookupCombo, QStringLiteral("WORKING POSITION")},
        {m_form->PensionStatusLookupCombo, QStringLiteral("PENSION")}};
    // Each handler passes its combo straight to EnterNewActivity. RunNewActivity would not serve
    // here, as comboForActivity does not know these kinds. The handler outlives the loop, so combo
    // and kind are captured by value.
    for (const auto &entry : plain) {
        // Plain variables: clang before 16 cannot capture structured bindings in a lambda.
        TMembershipLookupCombo *combo = entry.first;
        const QString kind = entry.second;
        combo->OnActivityRequest = [this, combo, kind] {
            if (activityRow(m_form->MemberSDS))
                EnterNewActivity(kind, combo);
        };
    }
}

// Gives the combo whose list and current value the activity works on. Kinds not named here,
// PENSION for one, give null, and RunNewActivity then does nothing.
TDBLookupComboBox *TMemberActivityPage::comboForActivity(const QString &Kind) const
{
    if (Kind == QLatin1String("MEMBER STATUS"))
        return m_form->MemberStatusLookup;
    if (Kind == QLatin1String("MEMBER TYPE"))
        return m_form->MemberTypeLookupCombo;
    if (Kind == QLatin1String("TRANSFER"))
        return m_form->MemberDivisionLookupCombo;
    if (Kind == activityentry_types::SEmployer)
        return m_form->EmployerLookupCombo;
    return nullptr;
}

// True only when an activity was entered and posted. An unknown kind, no loaded member and a
// cancelled dialog all give false. The tests run from left to right, so EnterNewActivity is not
// reached without a combo and a member.
bool TMemberActivityPage::RunNewActivity(const QString &Kind)
{
    TDBLookupComboBox *combo = comboForActivity(Kind);
    return combo && activityRow(m_form->MemberSDS) && EnterNewActivity(Kind, combo);
}

// Leaves the dataset in insert with a filled but unposted row; the caller has to post or cancel
// it. Used for the entered activity and again for the employer activity that may follow.
void TMemberActivityPage::InitializeMemberActivityRecord(const QString &ActivityType,
                                                         const QString &CurrentValue)
{
    if (!MemberActivitySDS->Active())
        MemberActivitySDS->Open();
    // Fetched before Append, so a failing query leaves no half-filled row behind.
    const int key = Genutil::GetThisGenericSQLReturnValue(SActivityKeyProcedure).toInt();
    MemberActivitySDS->Append();
    TDataSet *row = MemberActivitySDS;
    row->FieldByName(QStringLiteral("MEMBER_ACTIVITY_TABLE_ID"))->SetAsInteger(key);
    setActivityText(row, "ACTIVITY_CODE", ActivityType);
    setActivityText(row, "PRIOR_VALUE", CurrentValue);
    setActivityText(row, "USER_CODE", currentUser());
    row->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->SetAsInteger(m_form->MemberTableID());
    setActivityText(row, "MEMBER_DIVISION_CODE",
                    m_form->memberValue(QStringLiteral("MEMBER_DIVISION_CODE")));
    setActivityText(row, "DELETED", QStringLiteral("F"));
    if (TField *created = row->FindField(QStringLiteral("CREATE_DATE")))
        created->SetAsDateTime(Now());
}

// Runs a new activity from start to finish: save the member, append the row, show the dialog,
// post, refresh. Returns false when the dialog ends with anything but OK; errors pass on to the
// caller.
bool TMemberActivityPage::EnterNewActivity(const QString &ActivityType, TDBLookupComboBox *Combo)
{
    // Pending member changes are saved first, so the prior value read below is taken after the
    // save.
    if (m_form->SaveButton->Enabled())
        m_form->SaveButtonClick(m_form->SaveButton);
    const QString field = Combo->DataField();
    const QString current = m_form->memberValue(field);
    // Read before the list hides the current value, after which the combo shows nothing.
    const QString currentText = Combo->currentText();
    TDataSet *list = Combo->ListSource() ? Combo->ListSource()->DataSet() : nullptr;
    // Applies the position list's filter afresh. It comes before the filter state is noted below,
    // so the list is filtered again when the entry ends.
    if (list && Combo == m_form->PositionLookupCombo) {
        list->SetFiltered(false);
        list->SetFiltered(true);
    }
    InitializeMemberActivityRecord(ActivityType, current);
    // Whatever ends the entry, the row in insert is dropped and the list shows as before.
    const QString previousFilter = list ? list->Filter() : QString();
    const bool previousFiltered = list && list->Filtered();
    // Declared before the dialog's guard and therefore run after it. After a successful post the
    // dataset is no longer editing, so only the list is put back.
    const auto restore = qScopeGuard([&] {
        if (MemberActivitySDS->IsEditing())
            MemberActivitySDS->Cancel();
        if (list) {
            list->SetFiltered(false);
            list->SetFilter(previousFilter);
            list->SetFiltered(previousFiltered);
        }
    });

    auto *dialog = TForm::Create<TMemberActivityForm>(m_form);
    const th::FormGuard guard(dialog);
    // The row is already in insert at this point, which is what makes the dialog hide Delete and
    // the audit rows.
    dialog->SetActivityDataSet(MemberActivitySDS);
    dialog->SetUpNewActivity(ActivityType, Combo);
    // Comes after SetUpNewActivity, which copies the combo's text as the old value. The dialog
    // shares this list, so the filter removes the current value from its choices; the list's own
    // filter text is replaced until the restore above.
    if (list) {
        list->SetFiltered(false);
        list->SetFilter(HideCurrentValueFilter(Combo->KeyField(), current));
        list->SetFiltered(true);
    }
    setActivityText(MemberActivitySDS, "FIELD_NAME", field);
    if (dialog->ShowModal() != mrOk)
        return false;

    TDataSet *row = MemberActivitySDS;
    // Uses the text saved before the filter went on, since by now the member's combo can no longer
    // be relied on to show the old value.
    setActivityText(row, "ACTIVITY_DETAIL",
                    ActivityChangeDetail(currentText, dialog->NewValueLookupCombo->currentText()));
    // Kept in a variable because the employer activity appends a new row, after which the first
    // one is no longer current. Both activities get the same effective date.
    const TDateTime effective = row->FieldByName(QStringLiteral("ACTIVITY_DATE"))->AsDateTime();
    const QString employer = m_form->memberValue(activityentry_types::SEmployerField);
    // Asked before the transaction starts, so no transaction stays open while the user thinks. The
    // message appears only when the rule calls for it.
    const bool clearEmployer = AsksToClearEmployer(ActivityType, current, employer) &&
                               MessageDlg(SClearEmployerQuestion, mtConfirmation, mbYesNo) == mrYes;
    {
        // The check-off activity and the employer activity it brings are written together.
        TransactionScope unit(*TzbvDatasetAssistant::TransactionConnection(MemberActivitySDS));
        try {
            row->Post();
            if (clearEmployer) {
                // Appends a second row to the same dataset, which is possible because the first
                // has just been posted. The employer read earlier becomes its prior value, and no
                // new value is set.
                InitializeMemberActivityRecord(activityentry_types::SEmployer, employer);
                setActivityText(row, "FIELD_NAME", activityentry_types::SEmployerField);
                row->FieldByName(QStringLiteral("ACTIVITY_DATE"))->SetAsDateTime(effective);
                setActivityText(row, "ACTIVITY_DETAIL",
                                EmployerClearedDetail(m_form->EmployerLookupCombo->currentText()));
                row->Post();
            }
            unit.commit();
        } catch (...) {
            // The rows posted so far are gone with the transaction: show the stored ones.
            MemberActivitySDS->Cancel();
            MemberActivitySDS->Close();
            MemberActivitySDS->Open();
            throw;
        }
    }
    // Reloads the form, because the member's value is changed by the activity and not by the
    // combo.
    m_form->RefreshButtonClick(m_form->RefreshButton);
    return true;
}

// Edits the current row of the history grid. An empty grid and a deleted activity are refused
// before the dialog is created.
void TMemberActivityPage::bbActivityClick(TObject *)
{
    if (!activityRow(MemberActivitySDS))
        throw Exception(SNothingToEdit);
    TDataSet *row = MemberActivitySDS;
    if (row->FieldByName(QStringLiteral("DELETED"))->AsString() == QLatin1String("T"))
        throw Exception(SCannotEditDeleted);
    const QString code = row->FieldByName(QStringLiteral("ACTIVITY_CODE"))->AsString();
    const Genutil::TSQLParamValues byCode{{QStringLiteral("CODE"), Variant(code)}};
    // The flag is read only if the type exists; for an unknown code an empty text goes to the rule
    // along with typeFound.
    const bool typeFound = Genutil::GetGenericSQLCount(SActivityTypeCount, byCode) > 0;
    const bool formerSystem = RecordedByFormerSystem(
        typeFound, typeFound ? Genutil::GetThisGenericSQLReturnValue(SActivityTypeInactive, byCode,
                                                                     Genutil::MainDatabaseName)
                             : QString());

    TModalResult result = mrCancel;
    try {
        auto *dialog = TForm::Create<TMemberActivityForm>(m_form);
        const th::FormGuard guard(dialog);
        dialog->SetActivityDataSet(MemberActivitySDS);
        row->Edit();
        dialog->EditActivity();
        if (formerSystem) {
            // Disabling TopPanel locks the code, date and value edits in one step. The notes lie
            // in a panel of their own directly on the form and stay open to change.
            dialog->TopPanel->SetEnabled(false);
            dialog->WarningLabel->SetVisible(true);
        }
        result = dialog->ShowModal();
        // OK leaves the posting to this method. Cancel leaves the row in edit, so it is cancelled
        // here. Delete has already posted the row and returned mrAbort, so the row is out of edit
        // and must not be touched again.
        if (result == mrOk)
            row->Post();
        else if (row->State() == dsEdit)
            row->Cancel();
    } catch (...) {
        // A failed Post can leave the row in edit, and it has to be released before the refresh.
        // The dialog's guard has already ended when this block runs.
        if (row->State() == dsEdit)
            row->Cancel();
        // An error may have left the member's fields changed through the activity.
        m_form->RefreshButtonClick(m_form->RefreshButton);
        throw;
    }
    // A delete changed the member's fields through the activity as much as an edit.
    if (result != mrCancel)
        m_form->RefreshButtonClick(m_form->RefreshButton);
}

void TMemberActivityPage::cbShowAllActivitiesClick(TObject *)
{
    // Checked takes the filter off and unchecked puts it back. The filter text itself is not
    // touched, so the same rows return.
    MemberActivitySDS->SetFiltered(!cbShowAllActivities->isChecked());
}

void TMemberActivityPage::EmployerLookupComboActivity()
{
    if (!activityHasRecord(m_form->MemberSDS))
        return;
    // The warning offers No as its default button, so a hasty Enter starts no activity. Members of
    // other divisions go straight to the dialog.
    if (m_form->memberValue(QStringLiteral("MEMBER_DIVISION_CODE")) == DivisionOffshore &&
        MessageDlg(member_messages::SOffshoreEmployer, mtWarning, mbYesNo, mbNo) != mrYes)
        return;
    RunNewActivity(QStringLiteral("EMPLOYER"));
}

void TMemberActivityPage::MemberDivisionLookupComboActivity()
{
    if (!activityHasRecord(m_form->MemberSDS))
        return;
    // An open balance does not forbid the transfer; it only has to be confirmed, again with No as
    // the default.
    if (m_form->memberPage<TMemberPaymentsPage>()->BalanceDueExists() &&
        MessageDlg(member_messages::SBalancesOnAccount, mtWarning, mbYesNo, mbNo) != mrYes)
        return;
    // Noted before the activity so that the value after the refresh can be compared with it. The
    // review message appears only if the division really changed; a cancelled entry has already
    // returned.
    const QString before = m_form->memberValue(QStringLiteral("MEMBER_DIVISION_CODE"));
    if (!RunNewActivity(QStringLiteral("TRANSFER")))
        return;
    m_form->RefreshButtonClick(m_form->RefreshButton);
    if (m_form->memberValue(QStringLiteral("MEMBER_DIVISION_CODE")) != before)
        ShowMessage(member_messages::STransferReview);
}

void TMemberActivityPage::MemberStatusLookupActivity()
{
    // The label is updated only after a posted activity, since a cancelled one leaves the status
    // as it was.
    if (RunNewActivity(QStringLiteral("MEMBER STATUS")))
        m_form->UpdateStatusLabel();
}

void TMemberActivityPage::MemberTypeLookupComboActivity()
{
    RunNewActivity(QStringLiteral("MEMBER TYPE"));
    // Runs whether or not an activity was entered, and after EnterNewActivity has put its own list
    // back, so the member type look-up ends unfiltered.
    m_form->MemberTypeLookupBDS->SetFiltered(false);
}

void TMemberActivityPage::OtherMembershipComboActivity()
{
    if (activityHasRecord(m_form->MemberSDS))
        RunNewActivity(QString());
}
