/*
 * Builds a modal dialog in code and binds its edits to one row of a dataset that the caller
 * supplies. The caller first hands over the dataset, whose state decides whether Delete and the
 * audit rows show, and then picks one of two set-ups, which swap the insert and edit panels in the
 * same place. OK flushes the edits into the row, checks them and leaves the posting to the caller,
 * while Delete posts the row itself. The modal result tells the caller which of these happened, so
 * it is set last. The look-up query is opened once and afterwards narrowed by a filter.
 */
#include "members/MemberActivity.h"

#include "controls/zbvDBGrid.h"
#include "data/core/NoBDE.h"
#include "framework/core/GenutilSql.h"
#include "members/core/NewMemberRules.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace mamsg = ::memberactivity_messages;

namespace memberactivity {

// For DUES this gives (ACTIVITY_CODE = 'DUES') OR (ACTIVITY_CODE = 'CORRECTION'). The code goes
// through QuotedStr, so an apostrophe inside it cannot end the literal early.
QString ActivityFilter(const QString &ActivityCode)
{
    return QStringLiteral("(ACTIVITY_CODE = ") + QuotedStr(ActivityCode) +
           QStringLiteral(") OR (ACTIVITY_CODE = 'CORRECTION')");
}

bool OutsideTypicalRange(TDateTime EffectiveDate, TDateTime Today)
{
    // Times of day are cut from both dates, so the difference is in whole days. Both limits are
    // inclusive: 100 days ahead or 1000 days back passes, 101 ahead or 1001 back counts as
    // outside.
    const double days = EffectiveDate.dateOnly().value() - Today.dateOnly().value();
    return days > DaysAheadAllowed || days < -DaysBackAllowed;
}

QString AuditSummary(const QString &FieldName, const QString &NewValue, TDateTime AuditTime)
{
    // Works on a copy because replace changes the string in place. A row with EMPLOYER_CODE and
    // the value " 12 " reads "EMPLOYER CODE changed to 12 on" and then the date.
    return QString(FieldName).replace(QLatin1Char('_'), QLatin1Char(' ')) +
           QStringLiteral(" changed to ") + NewValue.trimmed() + QStringLiteral(" on ") +
           FormatDateTime(QStringLiteral("m/d/yy"), AuditTime);
}

} // namespace memberactivity

namespace {

// comboChosen compares the list dataset's object name with this text. If the two differ, no
// classification is recorded and no error appears.
const QString SActivityClassificationLookup = QStringLiteral("ClassificationCodeLookupBDS");

// The parent owns the new widget in Qt's manner, so the form's widget pointers need no delete of
// their own.
template <class T> T *activityNamed(QWidget *parent, const char *name)
{
    auto *w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Panels with top alignment stack below each other. Their heights matter beyond layout: the set-up
// methods and FormShow add them up to size TopPanel and the window.
TPanel *activityTopPanel(QWidget *parent, const char *name, int height)
{
    auto *p = activityNamed<TPanel>(parent, name);
    p->SetBevelOuter(bvNone);
    p->SetHeight(height);
    p->SetAlign(alTop);
    return p;
}

TLabel *activityCaption(QWidget *parent, const char *name, const QString &text, int left, int top)
{
    auto *l = activityNamed<TLabel>(parent, name);
    l->SetCaption(text);
    // The caption takes the same top as the edit beside it and is moved down 3 to line up: at top
    // 36 the label spans 39 to 57 and the 23 high edit 36 to 59, so their middles nearly meet.
    l->SetBounds(left, top + 3, 90, 18);
    return l;
}

// Binds a control to a column by name. The activity source has no dataset yet when the constructor
// calls this; the controls get their row once SetActivityDataSet supplies one.
template <class T>
T *activityBound(QWidget *parent, const char *name, TDataSource *source, const char *field,
                 int left, int top, int width)
{
    auto *c = activityNamed<T>(parent, name);
    c->SetDataSource(source);
    c->SetDataField(QString::fromLatin1(field));
    c->SetBounds(left, top, width, 23);
    return c;
}

} // namespace

TMemberActivityForm::TMemberActivityForm(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("MemberActivityForm"));
    SetCaption(mamsg::SCaption);
    // Without title bar icons the user leaves through the buttons, whose modal results the caller
    // tells apart.
    SetBorderIcons({});
    SetPosition(poScreenCenter);
    SetClientWidth(470);

    MemberActivitySource = new TDataSource(this);
    MemberActivitySource->setObjectName(QStringLiteral("MemberActivitySource"));
    ActivityLookupSDS = new TQuery(this);
    ActivityLookupSDS->setObjectName(QStringLiteral("ActivityLookupSDS"));
    ActivityLookupSDS->SetDatabaseName(Genutil::MainDatabaseName);
    ActivityLookupSDS->SQL().SetText(memberactivity_sql::SActivityLookup);
    ActivityLookupSDS->SetIndexFieldNames(QStringLiteral("ACTIVITY_CODE"));
    ActivityLookupSource = new TDataSource(this);
    ActivityLookupSource->setObjectName(QStringLiteral("ActivityLookupSource"));
    ActivityLookupSource->SetDataSet(ActivityLookupSDS);
    ActivityAuditBDS = new TQuery(this);
    ActivityAuditBDS->setObjectName(QStringLiteral("ActivityAuditBDS"));
    ActivityAuditBDS->SetDatabaseName(Genutil::MainDatabaseName);
    ActivityAuditBDS->SQL().SetText(memberactivity_sql::SActivityAudit);
    // openAuditRows takes the first row as the latest change, which holds only while this
    // descending index on AUDIT_TIME is the active one.
    ActivityAuditBDS->IndexDefs().Add(QStringLiteral("LatestFirst"), QStringLiteral("AUDIT_TIME"),
                                      ixDescending);
    ActivityAuditBDS->SetIndexName(QStringLiteral("LatestFirst"));
    ActivityAuditSource = new TDataSource(this);
    ActivityAuditSource->setObjectName(QStringLiteral("ActivityAuditSource"));
    ActivityAuditSource->SetDataSet(ActivityAuditBDS);

    BottomPanel = activityNamed<TPanel>(this, "BottomPanel");
    BottomPanel->SetBevelOuter(bvNone);
    BottomPanel->SetHeight(64);
    BottomPanel->SetAlign(alBottom);
    WarningLabel = activityNamed<TLabel>(BottomPanel, "WarningLabel");
    WarningLabel->SetCaption(mamsg::SFormerSystemWarning);
    WarningLabel->SetBounds(8, 4, 454, 18);
    // Stays hidden unless the caller shows it, as the activity page does for activities of the
    // former system.
    WarningLabel->SetVisible(false);
    DeleteButton = activityNamed<TBitBtn>(BottomPanel, "DeleteButton");
    DeleteButton->SetCaption(QStringLiteral("Delete"));
    DeleteButton->SetBounds(8, 28, 85, 27);
    DeleteButton->OnClick = [this](TObject *Sender) { DeleteButtonClick(Sender); };
    OKButton = activityNamed<TBitBtn>(BottomPanel, "OKButton");
    OKButton->SetKind(bkOK);
    // Must follow SetKind, because the OK kind brings a modal result that would close the dialog
    // before OKButtonClick has checked anything.
    OKButton->SetModalResult(mrNone);
    OKButton->SetDefault(true);
    OKButton->SetBounds(282, 28, 85, 27);
    OKButton->OnClick = [this](TObject *Sender) { OKButtonClick(Sender); };
    CancelButton = activityNamed<TBitBtn>(BottomPanel, "CancelButton");
    // Cancel keeps the result of its kind and has no handler, so it closes without any check.
    // Dropping the row's changes is the caller's part.
    CancelButton->SetKind(bkCancel);
    CancelButton->SetBounds(377, 28, 85, 27);

    TopPanel = activityTopPanel(this, "TopPanel", 140);
    ActivityPanel = activityTopPanel(TopPanel, "ActivityPanel", 64);
    ActivityLabel =
        activityCaption(ActivityPanel, "ActivityLabel", QStringLiteral("Activity:"), 8, 6);
    ActivityCodeLookup = activityBound<TDBLookupComboBox>(
        ActivityPanel, "ActivityCodeLookup", MemberActivitySource, "ACTIVITY_CODE", 100, 6, 360);
    ActivityCodeLookup->SetListSource(ActivityLookupSource);
    ActivityCodeLookup->SetKeyField(QStringLiteral("ACTIVITY_CODE"));
    ActivityCodeLookup->SetListField(QStringLiteral("DESCRIPTION;ACTIVITY_CODE"));
    EffectiveLabel =
        activityCaption(ActivityPanel, "EffectiveLabel", QStringLiteral("Effective:"), 8, 36);
    ActivityDatePicker = activityBound<TDBDateTimePicker>(
        ActivityPanel, "ActivityDatePicker", MemberActivitySource, "ACTIVITY_DATE", 100, 36, 130);

    // InsertPanel and EditPanel take the same place in TopPanel. Each set-up shows one and hides
    // the other, then sets TopPanel's height to match.
    InsertPanel = activityTopPanel(TopPanel, "InsertPanel", 64);
    OldValueLabel =
        activityCaption(InsertPanel, "OldValueLabel", QStringLiteral("Old Value:"), 8, 6);
    BeforeValueDescriptionEdit = activityNamed<TEdit>(InsertPanel, "BeforeValueDescriptionEdit");
    BeforeValueDescriptionEdit->SetReadOnly(true);
    BeforeValueDescriptionEdit->SetBounds(100, 6, 360, 23);
    NewValueLabel =
        activityCaption(InsertPanel, "NewValueLabel", QStringLiteral("New Value:"), 8, 36);
    // Bound to NEW_VALUE but given no list here. SetUpNewActivity lends it the list of the combo
    // the activity started from; without that newValueText falls back to the stored value.
    NewValueLookupCombo = activityBound<TDBLookupComboBox>(
        InsertPanel, "NewValueLookupCombo", MemberActivitySource, "NEW_VALUE", 100, 36, 360);

    EditPanel = activityTopPanel(TopPanel, "EditPanel", 64);
    DataFieldLabel =
        activityCaption(EditPanel, "DataFieldLabel", QStringLiteral("Data Field:"), 8, 6);
    FieldNameEdit = activityBound<TDBEdit>(EditPanel, "FieldNameEdit", MemberActivitySource,
                                           "FIELD_NAME", 100, 6, 360);
    FieldNameEdit->SetReadOnly(true);
    ChangeLabel = activityCaption(EditPanel, "ChangeLabel", QStringLiteral("Change:"), 8, 36);
    ActivityDetailEdit = activityBound<TDBEdit>(
        EditPanel, "ActivityDetailEdit", MemberActivitySource, "ACTIVITY_DETAIL", 100, 36, 360);
    ActivityDetailEdit->SetReadOnly(true);
    EditPanel->SetVisible(false);

    EnteredByPanel = activityTopPanel(TopPanel, "EnteredByPanel", 34);
    EnteredByLabel =
        activityCaption(EnteredByPanel, "EnteredByLabel", QStringLiteral("Entered By:"), 8, 6);
    UserCodeEdit = activityBound<TDBEdit>(EnteredByPanel, "UserCodeEdit", MemberActivitySource,
                                          "USER_CODE", 100, 6, 160);
    UserCodeEdit->SetReadOnly(true);

    NotesPanel = activityTopPanel(this, "NotesPanel", 90);
    NotesLabel = activityCaption(NotesPanel, "NotesLabel", QStringLiteral("Notes:"), 8, 4);
    NotesMemo = activityBound<TDBMemo>(NotesPanel, "NotesMemo", MemberActivitySource, "COMMENT",
                                       100, 4, 360);
    NotesMemo->SetHeight(80);

    // Takes whatever height the other panels leave, so making the window taller enlarges the audit
    // grid.
    AuditPanel = activityNamed<TPanel>(this, "AuditPanel");
    AuditPanel->SetBevelOuter(bvNone);
    AuditPanel->SetAlign(alClient);
    AuditHeaderPanel = activityTopPanel(AuditPanel, "AuditHeaderPanel", 32);
    LastUpdateCaption = activityCaption(AuditHeaderPanel, "LastUpdateCaption",
                                        QStringLiteral("Last Update:"), 8, 4);
    LastUpdateLabel = activityNamed<TLabel>(AuditHeaderPanel, "LastUpdateLabel");
    LastUpdateLabel->SetBounds(100, 7, 270, 18);
    ShowAllButton = activityNamed<TBitBtn>(AuditHeaderPanel, "ShowAllButton");
    ShowAllButton->SetCaption(QStringLiteral("Show All"));
    ShowAllButton->SetBounds(377, 3, 85, 25);
    ShowAllButton->OnClick = [this](TObject *Sender) { ShowAllButtonClick(Sender); };
    AuditGrid = activityNamed<TzbvDBGrid>(AuditPanel, "AuditGrid");
    AuditGrid->SetAlign(alClient);
    AuditGrid->SetReadOnly(true);
    AuditGrid->SetDataSource(ActivityAuditSource);
    // Each entry holds the column's field, width and heading, divided by tabs.
    AuditGrid->SetSelected(
        {QStringLiteral("AUDIT_TIME\t14\tDate"), QStringLiteral("USER_ID\t10\tUser"),
         QStringLiteral("FIELD_NAME\t16\tValue Changed"),
         QStringLiteral("OLD_VALUE\t14\tOld Value"), QStringLiteral("NEW_VALUE\t14\tNew Value")});

    // The activated signal comes from a choice by the user, not from a change made in code, so
    // filling the combos from the row does not touch the classification members. The combo is
    // captured by value because the loop variable is gone when the signal arrives.
    for (TDBLookupComboBox *combo : {ActivityCodeLookup, NewValueLookupCombo})
        connect(combo, QOverload<int>::of(&QComboBox::activated), this,
                [this, combo] { RunGuarded(this, [&] { comboChosen(combo); }); });
}

void TMemberActivityForm::FormCreate()
{
    TScaledLibraryForm::FormCreate();
    ActivityLookupSDS->Open();
}

// Runs after the set-up, since it relies on the TopPanel height chosen there. With the
// constructor's heights a new activity gets 162 + 64 + 90 = 316, and an existing one 32 more for
// the audit header, 348.
void TMemberActivityForm::FormShow()
{
    TScaledLibraryForm::FormShow();
    // The audit grid stays folded away until "Show All".
    SetClientHeight(TopPanel->Height() + BottomPanel->Height() + NotesPanel->Height() +
                    (AuditPanel->Visible() ? AuditHeaderPanel->Height() : 0));
}

// Null until SetActivityDataSet has been given a dataset, so callers test it before use.
TDataSet *TMemberActivityForm::activityRow() const
{
    return MemberActivitySource->DataSet();
}

void TMemberActivityForm::SetActivityDataSet(TDataSet *DataSet)
{
    MemberActivitySource->SetDataSet(DataSet);
    // The state is read once, here, so a new row must already be in insert when the dataset is
    // handed over. Such a row is not stored yet: there is nothing to delete and no audit to read.
    // A null dataset counts as not inserting.
    const bool inserting = DataSet && DataSet->State() == dsInsert;
    DeleteButton->SetVisible(!inserting);
    AuditPanel->SetVisible(!inserting);
    if (!inserting)
        openAuditRows();
}

// Reads the audit rows by the activity's key. Without a row or without the key column it asks for
// key 0.
void TMemberActivityForm::openAuditRows()
{
    TDataSet *row = activityRow();
    TField *key = row ? row->FindField(QStringLiteral("MEMBER_ACTIVITY_TABLE_ID")) : nullptr;
    // Closed first so that Open runs the query again with the new parameter; otherwise the rows of
    // the previous activity could stay.
    ActivityAuditBDS->Close();
    ActivityAuditBDS->ParamByName(QStringLiteral("Transaction_Table_ID"))
        .SetAsInteger(key ? key->AsInteger() : 0);
    ActivityAuditBDS->Open();
    ActivityAuditBDS->First();
    LastUpdateLabel->SetCaption(
        ActivityAuditBDS->IsEmpty()
            ? QString()
            : memberactivity::AuditSummary(
                  ActivityAuditBDS->FieldByName(QStringLiteral("FIELD_NAME"))->AsString(),
                  ActivityAuditBDS->FieldByName(QStringLiteral("NEW_VALUE"))->AsString(),
                  ActivityAuditBDS->FieldByName(QStringLiteral("AUDIT_TIME"))->AsDateTime()));
}

// Narrows the opened look-up by filter alone, so changing the code needs no new query.
void TMemberActivityForm::limitActivityCodes(const QString &ActivityCode)
{
    ActivityLookupSDS->SetFilter(memberactivity::ActivityFilter(ActivityCode));
    ActivityLookupSDS->SetFiltered(true);
}

// Expects the row to be bound already. It leaves the row in insert or edit with the activity code
// set, but does not post it.
void TMemberActivityForm::SetUpNewActivity(const QString &ActivityCode,
                                           TDBLookupComboBox *TargetCombo)
{
    InsertPanel->SetVisible(true);
    EditPanel->SetVisible(false);
    // 64 + 64 + 34 = 162 with the constructor's heights, in place of the 140 TopPanel starts with.
    // FormShow builds the window height on this.
    TopPanel->SetHeight(ActivityPanel->Height() + InsertPanel->Height() + EnteredByPanel->Height());
    if (TargetCombo) {
        // The list is shared, not copied: a filter the caller puts on it afterwards also limits
        // the choices in this dialog.
        NewValueLookupCombo->SetListSource(TargetCombo->ListSource());
        NewValueLookupCombo->SetKeyField(TargetCombo->KeyField());
        NewValueLookupCombo->SetListField(TargetCombo->ListField());
        if (TDataSet *list =
                TargetCombo->ListSource() ? TargetCombo->ListSource()->DataSet() : nullptr) {
            if (!list->Active()) {
                list->Open();
            } else {
                // Off and on again, so a filter set meanwhile applies afresh.
                list->SetFiltered(false);
                list->SetFiltered(true);
            }
            // The caption comes from the list's first column: a display label of "Employer" gives
            // "New Employer".
            if (list->FieldCount() > 0)
                NewValueLabel->SetCaption(QStringLiteral("New ") +
                                          list->Fields().Fields(0)->DisplayLabel());
        }
        // Taken while the target combo can still show its value. A caller that hides the current
        // value from the shared list must do so after this call.
        BeforeValueDescriptionEdit->SetText(TargetCombo->currentText());
    }
    limitActivityCodes(ActivityCode);
    // A row appended by the caller stays in insert; a row that is merely being browsed is put into
    // edit first, so that the code can be written.
    if (TDataSet *row = activityRow()) {
        if (row->State() != dsInsert && row->State() != dsEdit)
            row->Edit();
        row->FieldByName(QStringLiteral("ACTIVITY_CODE"))->SetAsString(ActivityCode);
    }
}

// Only arranges the dialog. It does not put the row into edit; the caller does that, and posts or
// cancels it afterwards.
void TMemberActivityForm::EditActivity()
{
    TDataSet *row = activityRow();
    limitActivityCodes(row ? row->FieldByName(QStringLiteral("ACTIVITY_CODE"))->AsString()
                           : QString());
    InsertPanel->SetVisible(false);
    EditPanel->SetVisible(true);
    TopPanel->SetHeight(ActivityPanel->Height() + EditPanel->Height() + EnteredByPanel->Height());
}

// Records the type and code of a classification picked from its look-up. For any other list, or
// without a key, both members keep what they held.
void TMemberActivityForm::comboChosen(TDBLookupComboBox *Combo)
{
    TDataSet *list = Combo->ListSource() ? Combo->ListSource()->DataSet() : nullptr;
    const Variant key = Combo->KeyValue();
    if (!list || key.isNull() || list->objectName() != SActivityClassificationLookup)
        return;
    // Moves the list to the chosen row, because the two columns read below come from its current
    // record. If the key is not found nothing is recorded.
    if (!list->Locate(Combo->KeyField(), key))
        return;
    NewClassTypeCode = list->FieldByName(QStringLiteral("CLASSIFICATION_TYPE"))->AsString();
    NewClassCode = list->FieldByName(QStringLiteral("CLASSIFICATION_CODE"))->AsString();
}

QString TMemberActivityForm::newValueText() const
{
    // Once a list is attached an empty combo means that no value was chosen, so the stored value
    // is not used in its place.
    if (!NewValueLookupCombo->currentText().isEmpty() || NewValueLookupCombo->ListSource())
        return NewValueLookupCombo->currentText();
    TField *stored =
        activityRow() ? activityRow()->FindField(QStringLiteral("NEW_VALUE")) : nullptr;
    return stored ? stored->AsString() : QString();
}

// Every failed check leaves by an exception or a plain return while the modal result is still
// mrNone, which keeps the dialog open. Posting is left to the caller.
void TMemberActivityForm::OKButtonClick(TObject *)
{
    SetModalResult(mrNone);
    // Through the notes to OK, so the edit that has the focus writes its value.
    NotesMemo->setFocus();
    OKButton->setFocus();
    TDataSet *row = activityRow();
    // Brings what the bound controls hold into the row, so the checks below see the values on
    // screen.
    if (row && row->IsEditing())
        row->UpdateRecord();
    // Refused only when old and new value are both empty. An old value with an empty new one
    // passes, so an activity can clear a value.
    if (BeforeValueDescriptionEdit->Text().isEmpty() && newValueText().isEmpty())
        throw Exception(mamsg::SNoNewValue);
    if (row && row->IsEditing()) {
        if (row->FieldByName(QStringLiteral("ACTIVITY_CODE"))->AsString().isEmpty()) {
            ActivityCodeLookup->setFocus();
            throw Exception(mamsg::SActivityCodeRequired);
        }
        TField *dateField = row->FieldByName(QStringLiteral("ACTIVITY_DATE"));
        // A null date becomes the default date value and is then caught by the same test as a date
        // that is too early.
        const TDateTime date = dateField->IsNull() ? TDateTime() : dateField->AsDateTime();
        // Below day 10 of the date scale is no real date.
        if (date.value() < 10) {
            ActivityDatePicker->setFocus();
            throw Exception(mamsg::SActivityDateRequired);
        }
        // Answering No is no error: the method returns with the result still mrNone and the user
        // can correct the date.
        if (memberactivity::OutsideTypicalRange(date, Date()) &&
            MessageDlg(mamsg::SDateEntered + DateToStr(date) + QLatin1Char('\r') +
                           mamsg::SOutsideRange,
                       mtConfirmation, mbYesNo) != mrYes)
            return;
        // A zero time part means that a day was entered without a time. A date that carries a time
        // is left as it is.
        if (date.timeOnly().value() == 0)
            dateField->SetAsDateTime(newmember::WithTimeWhenNone(date, Now()));
    }
    SetModalResult(mrOk);
}

// The record is kept and only flagged with T. mrAbort comes after Post, so it tells the caller
// that the row is already stored; if Post throws, the dialog stays open.
void TMemberActivityForm::DeleteButtonClick(TObject *)
{
    if (MessageDlg(mamsg::SDeleteQuestion, mtConfirmation, mbYesNo) != mrYes)
        return;
    TDataSet *row = activityRow();
    if (!row)
        return;
    if (row->State() != dsEdit && row->State() != dsInsert)
        row->Edit();
    row->FieldByName(QStringLiteral("DELETED"))->SetAsString(QStringLiteral("T"));
    row->Post();
    SetModalResult(mrAbort);
}

void TMemberActivityForm::ShowAllButtonClick(TObject *)
{
    // The audit panel fills the space left over, so the added height goes to its grid: a window of
    // 348 becomes 598.
    SetClientHeight(ClientHeight() + 250);
}
