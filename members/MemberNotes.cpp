// The member window's smaller features: the Notes page with its filters and note transfers, the
// classification history, the address change stamped before a save, the postal-code picture,
// the e-mail checks, the registration audit, the web-account test, the mock government ID, the
// additional membership, the report codes page and the new-member entry's pre-filled record.

#include "members/Member.h"

#include "controls/core/zbvDatasetAssistant.h"
#include "controls/core/zbvstrfunc.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvDBNav.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/core/GenutilGovId.h"
#include "framework/core/GenutilSql.h"
#include "framework/core/SearchTerms.h"
#include "framework/zbvDBLookupDlg.h"
#include "members/ClassificationDetail.h"
#include "members/EmailConfirmation.h"
#include "members/MakeMeADuplicateMember.h"
#include "members/MemberWindowServices.h"
#include "members/NewClassification.h"
#include "members/NewMemberEnter.h"
#include "members/RegistrationAuditDetail.h"
#include "members/core/MemberActivityServices.h"
#include "members/core/MemberNotesRules.h"
#include "members/core/SSNUtils.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/sql/TransactionScope.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "shell/MAIN.h"

#include <QEvent>
#include <QScopeGuard>
#include <functional>

using namespace members;
using namespace members::membernotes_messages;

namespace {

// Serves both as column name and as parameter name, so the `:MEMBER_TABLE_ID` placeholders in the
// statements below have to keep this spelling.
const QString SMemberKey = QStringLiteral("MEMBER_TABLE_ID");

const QString SInsertClassification =
    QStringLiteral("INSERT INTO MEMBER_CLASSIFICATION (MEMBER_TABLE_ID, CLASSIFICATION_TYPE, "
                   "CLASSIFICATION_CODE, CLASSIFICATION_DATE, COMMENTS) VALUES (:MEMBER_TABLE_ID, "
                   ":CLASSIFICATION_TYPE, :CLASSIFICATION_CODE, :CLASSIFICATION_DATE, :COMMENTS)");
// CHANGED_BY is filled by the database from its current user, cut to 35 characters. The other
// seven values are parameters that CreateRegAudit binds by name.
const QString SInsertRegAudit = QStringLiteral(
    "INSERT INTO REGISTRATION_AUDIT (REGISTRATION_TABLE_ID, CHANGE_DATE, DESCRIPTION, COMMENT, "
    "CHANGED_BY, FIELD_NAME, PRIOR_VALUE, NEW_VALUE) VALUES (:REGISTRATION_TABLE_ID, "
    ":CHANGE_DATE, :DESCRIPTION, :COMMENT, LEFT(CURRENT_USER, 35), :FIELD_NAME, :PRIOR_VALUE, "
    ":NEW_VALUE)");
const QString SWebUserCount =
    QStringLiteral("select count(*) from web_user w where w.member_table_id = :MEMBER_TABLE_ID");
// A transfer changes only the owner key of the note row; the note keeps its own key, text and
// dates.
const QString STransferNote = QStringLiteral(
    "UPDATE MEMBER_NOTE SET MEMBER_TABLE_ID = :TARGET_MTID WHERE NOTE_TABLE_ID = :NOTE_TABLE_ID");

// Accepts a null pointer, so handlers can use it as their first test before they touch a dataset.
bool hasRecord(TDataSet *dataSet)
{
    return dataSet && dataSet->Active() && !dataSet->IsEmpty();
}

// True for a changed row and for a new one. Unlike hasRecord it needs a dataset that is not null.
bool editing(TDataSet *dataSet)
{
    return dataSet->State() == dsEdit || dataSet->State() == dsInsert;
}

// Reads the value from before the pending change. MadeAddressChanges compares it with the present
// value; a missing field gives an empty string.
QString oldText(TDataSet *dataSet, const char *name)
{
    TField *field = dataSet->FindField(QLatin1String(name));
    return field ? field->OldValue().toString() : QString();
}

/// A text parameter that stays NULL when empty, cut to its column's size.
Variant optionalText(const QString &value, int size)
{
    // With size 50, a text of 60 characters keeps its first 50, and an empty text becomes NULL,
    // not an empty string.
    return value.isEmpty() ? Variant::null() : Variant(value.left(size));
}

/// Runs `follow` after each move or resize of the watched widget.
class NotesRowFollower : public QObject
{
public:
    // The follower is owned by the widget it watches, so callers create it and keep no pointer.
    NotesRowFollower(QWidget *watched, std::function<void()> follow)
        : QObject(watched), m_follow(std::move(follow))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move ||
            event->type() == QEvent::Show)
            m_follow();
        // The event is passed on after the callback, so the watched widget still handles its own
        // move or resize.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_follow;
};

// The popup menu owns the item. The name is set apart from the caption, so a caption can change at
// run time, as the transfer item's does.
TMenuItem *menuItem(TPopupMenu *menu, const char *name, const QString &caption)
{
    auto *item = new TMenuItem(menu);
    item->SetName(QLatin1String(name));
    item->SetCaption(caption);
    menu->Items()->Add(item);
    return item;
}

} // namespace

// Builds menus, labels and the search dataset, and wires handlers to controls that have to exist
// already. Meant to run once per window: a second run would create the menus again and chain the
// popup and scroll handlers onto themselves.
void TMemberForm::buildNotesAndAddress()
{
    // Turns a member function into an event handler that runs inside RunGuarded. The method
    // pointer is captured by value because the handler outlives this call.
    auto guarded = [this](void (TMemberForm::*method)(TObject *)) {
        return
            [this, method](TObject *Sender) { RunGuarded(this, [&] { (this->*method)(Sender); }); };
    };

    // The Notes page.
    NotesFilterLabel = new TLabel(NotesNavigator->parentWidget());
    NotesFilterLabel->setObjectName(QStringLiteral("NotesFilterLabel"));
    NotesFilterLabel->SetAutoSize(false);
    NotesFilterLabel->SetCaption(QStringLiteral("Filter Notes By:"));
    NotesFilterLabel->SetBounds(190, 6, 96, 16);
    // The filter label and combo box follow the navigator; the two filter check boxes share the
    // second row under them, each control as wide as its text needs, so that no caption runs
    // under the next control or off the page whatever the font and the navigator's width.
    auto placeFilterRow = [this] {
        // The row starts 8 pixels right of the navigator. With the navigator's right edge at 240
        // and a label 90 wide, the label goes to 248 and the combo box to 248 + 90 + 8 = 346.
        int x = NotesNavigator->geometry().right() + 8;
        for (QWidget *control :
             {static_cast<QWidget *>(NotesFilterLabel), static_cast<QWidget *>(NotesCombo)}) {
            // The combo box keeps a width larger than its size hint but never gets less than the
            // hint; the label takes exactly its hint.
            const int width = control == NotesCombo
                                  ? std::max(control->width(), control->sizeHint().width())
                                  : control->sizeHint().width();
            control->setGeometry(x, control->y(), width, control->height());
            x += width + 8;
        }
        // The second row starts under the navigator's left edge. Both check boxes take the height
        // position of cbHotPriorityFilter, which keeps them level: from x = 4, a first box 120
        // wide puts the second at 140.
        x = NotesNavigator->x();
        for (QWidget *control : {static_cast<QWidget *>(cbExpiredNotesFilter),
                                 static_cast<QWidget *>(cbHotPriorityFilter)}) {
            const int width = control->sizeHint().width();
            control->setGeometry(x, cbHotPriorityFilter->y(), width, control->height());
            x += width + 16;
        }
    };
    // Two followers are needed, as the row depends on the navigator's own geometry and has to be
    // laid out again when the page is shown or resized. The row moves neither watched widget, so
    // placing it does not trigger itself.
    new NotesRowFollower(NotesNavigator, placeFilterRow);
    new NotesRowFollower(NotesNavigator->parentWidget(), placeFilterRow);
    auto refresh = [this](TObject *) { RunGuarded(this, [this] { RefreshNotesFilter(); }); };
    cbExpiredNotesFilter->OnClick = refresh;
    cbHotPriorityFilter->OnClick = refresh;
    NotesCombo->OnCloseUp = refresh;
    // Fills a new note with its owner and defaults. The member key ties the note to the member
    // shown, and the two flags are texts, so they start as "F" and not as NULL.
    MemberNoteBDS->AfterInsert = [this](TDataSet *DataSet) {
        DataSet->FieldByName(SMemberKey)->SetAsInteger(MemberTableID());
        DataSet->FieldByName(QStringLiteral("PRIORITY"))->SetAsString(QStringLiteral("F"));
        DataSet->FieldByName(QStringLiteral("HOT"))->SetAsString(QStringLiteral("F"));
        DataSet->FieldByName(QStringLiteral("STAFF_CODE"))->SetAsString(MainStaffCode());
        DataSet->FieldByName(QStringLiteral("NOTE_DATE"))->SetAsDateTime(Now());
    };
    NotesPopup = new TPopupMenu(this);
    NotesPopup->setObjectName(QStringLiteral("NotesPopup"));
    TransferNoteToDifferentMember1 =
        menuItem(NotesPopup, "TransferNoteToDifferentMember1", STransferNoteToDifferent);
    TransferNotestoLastTransferredMember1 =
        menuItem(NotesPopup, "TransferNotestoLastTransferredMember1", STransferNoteToLast);
    // Both items share one handler, which tells them apart by the sender: only the second one
    // skips the search.
    for (TMenuItem *item : {TransferNoteToDifferentMember1, TransferNotestoLastTransferredMember1})
        item->OnClick = guarded(&TMemberForm::TransferNotestoLastTransferredMember1Click);
    NotesPopup->OnPopup = guarded(&TMemberForm::NotesPopupPopup);
    NotesGrid->SetPopupMenu(NotesPopup);

    // Classification, address and e-mail on the Basic page.
    ClassificationCustomEdit->OnDblClick = guarded(&TMemberForm::ClassificationCustomEditDblClick);
    ClassificationCustomEdit->SetHint(
        QStringLiteral("Double-click for the classification history"));
    EmailEdit->OnExit = guarded(&TMemberForm::EmailEditExit);
    auto zipMask = [this](TObject *) { UPdateZipPictureMask(false); };
    CountryEdit->OnChange = zipMask;
    FakeDivisionEdit->OnChange = zipMask;
    PostalCodePopup = new TPopupMenu(this);
    PostalCodePopup->setObjectName(QStringLiteral("PostalCodePopup"));
    TempRemoveFormatting1 = menuItem(PostalCodePopup, "TempRemoveFormatting1",
                                     QStringLiteral("Temp Remove Formatting Requirements"));
    // Drops the mask only for the time being: the next change in the country or division field
    // applies it again through `zipMask`.
    TempRemoveFormatting1->OnClick = [this](TObject *) { UPdateZipPictureMask(true); };
    PostalCodeEdit->SetPopupMenu(PostalCodePopup);
    VerifyAddressButton->OnClick = guarded(&TMemberForm::AddressButtonClick);

    // The government ID's field popup.
    GenerateMockSSN1 =
        menuItem(AuditFieldPopupMenu, "GenerateMockSSN1", QStringLiteral("Generate Mock SSN"));
    GenerateMockSSN1->SetVisible(false);
    GenerateMockSSN1->OnClick = guarded(&TMemberForm::GenerateMockSSN1Click);
    // The handler already on the menu is captured before it is replaced, and called first; without
    // this the menu's other items would lose their preparation.
    AuditFieldPopupMenu->OnPopup = [this, previous = AuditFieldPopupMenu->OnPopup](TObject *S) {
        if (previous)
            previous(S);
        // The item shows only while the user is editing and the focus is in the ID field, because
        // the menu is shared with other fields.
        GenerateMockSSN1->SetVisible(FUserInEdit && ActiveControl() == SSNEdit);
    };

    Addadditionalmembership1->OnClick = guarded(&TMemberForm::Addadditionalmembership1Click);
    // The web dues button follows the member's web account.
    MemberSDS->AfterScroll = [this, previous = MemberSDS->AfterScroll](TDataSet *DataSet) {
        // The earlier scroll handler still runs, and runs first, so the button state is worked out
        // after it.
        if (previous)
            previous(DataSet);
        // The record test comes first, so an empty dataset disables the button without a query.
        // Otherwise the web-account query runs on every scroll of the member dataset.
        PayWebDuesBtn->SetEnabled(hasRecord(MemberSDS) && HasWebUserAccount(MemberTableID()));
    };

    // Each entry holds field name, width and caption, parted by tabs: "HOT\t4\tHot" shows field
    // HOT, 4 wide, under the caption Hot. The field names have to match the dataset's columns.
    NotesGrid->SetSelected(
        {QStringLiteral("NOTE_DATE\t20\tDate"), QStringLiteral("NOTE_TYPE_CODE\t12\tNote Type"),
         QStringLiteral("STAFF_CODE\t10\tAuthor"), QStringLiteral("PRIORITY\t6\tPriority"),
         QStringLiteral("HOT\t4\tHot"), QStringLiteral("EXP_DATE\t10\tExpires"),
         QStringLiteral("REFERENCE\t20\tReference")});

    // The Tax & Next of Kin page: one row each, the member key not shown.
    if (auto *taxGrid = findChild<TzbvDBGrid *>(QStringLiteral("W4TaxGrid")))
        taxGrid->SetSelected({QStringLiteral("W4_DATE\t10\tW4 Date"),
                              QStringLiteral("FILING_STATUS\t14\tFiling Status"),
                              QStringLiteral("ALLOWANCES\t8\tAllowances"),
                              QStringLiteral("ADDITIONAL_WITHHOLDING\t12\tAdditional Withholding"),
                              QStringLiteral("EXEMPT\t6\tExempt"),
                              QStringLiteral("STATE_CODE\t5\tState"),
                              QStringLiteral("STATE_FILING_STATUS\t14\tState Filing Status"),
                              QStringLiteral("STATE_ALLOWANCES\t8\tState Allowances"),
                              QStringLiteral("STATE_ADDITIONAL_WITHHOLDING\t12\tState Withholding"),
                              QStringLiteral("STATE_EXEMPT\t6\tState Exempt")});
    // Found by object name, as with the tax grid above; if the grid does not exist, its columns
    // are simply not set.
    if (auto *kinGrid = findChild<TzbvDBGrid *>(QStringLiteral("NextOfKinGrid")))
        kinGrid->SetSelected(
            {QStringLiteral("KIN_NAME\t25\tName"), QStringLiteral("RELATIONSHIP\t12\tRelationship"),
             QStringLiteral("ADDRESS_1\t25\tAddress"), QStringLiteral("ADDRESS_2\t15\tAddress 2"),
             QStringLiteral("CITY\t15\tCity"), QStringLiteral("STATE\t5\tState"),
             QStringLiteral("POSTAL_CODE\t10\tPostal Code"), QStringLiteral("COUNTRY\t10\tCountry"),
             QStringLiteral("PHONE\t14\tPhone"),
             QStringLiteral("ALTERNATE_PHONE\t14\tAlternate Phone"),
             QStringLiteral("E_MAIL\t25\tE-mail")});

    // The licences and endorsements of the Basic page, the courses and the sailing documents.
    MemberLicensesGrid->SetSelected({QStringLiteral("LICENSE_TYPE_DESCRIPTION\t16\tLicense"),
                                     QStringLiteral("RATING_DESCRIPTION\t14\tRating"),
                                     QStringLiteral("LICENSE_ID\t14\tMMC Document No"),
                                     QStringLiteral("EXPIRATION_DATE\t10\tExpiration Date"),
                                     QStringLiteral("DOCUMENT_PATH\t20\tAttachment"),
                                     QStringLiteral("USER_CODE\t10\tLast Update By"),
                                     QStringLiteral("LICENSE_DETAILS\t20\tLicense Details"),
                                     QStringLiteral("DATE_ENTERED\t10\tLast Update On")});
    MembEndorsementGrid->SetSelected({QStringLiteral("ENDORSEMENT_CODE\t14\tEndorsement"),
                                      QStringLiteral("IDENTIFIER\t12\tID Number"),
                                      QStringLiteral("EXPIRATION_DATE\t10\tExpiration Date"),
                                      QStringLiteral("DOCUMENT_PATH\t20\tAttachment"),
                                      QStringLiteral("LAST_EDIT_USER\t10\tLast Update By"),
                                      QStringLiteral("LAST_EDIT_DATE\t10\tLast Update On"),
                                      QStringLiteral("SKILL_DETAILS\t20\tDetails")});
    MemberCourseGrid->SetSelected({QStringLiteral("COURSE_CODE\t10\tCourse"),
                                   QStringLiteral("COURSE_DESCRIPTION\t30\tDescription"),
                                   QStringLiteral("DATE_COMPLETED\t12\tCompleted"),
                                   QStringLiteral("PASS_FAIL\t6\tResult"),
                                   QStringLiteral("LOCATION_CODE\t10\tLocation")});
    SailingDocumentsGrid->SetSelected({QStringLiteral("SAILING_DOC_CODE\t10\tDocument"),
                                       QStringLiteral("SAILING_DOC_DESCRIPTION\t25\tDescription"),
                                       QStringLiteral("IDENTIFIER\t12\tID Number"),
                                       QStringLiteral("COURSE_NAME\t15\tCourse"),
                                       QStringLiteral("CREATION_DATE\t10\tIssued"),
                                       QStringLiteral("EXPIRATION_DATE\t10\tExpiration Date"),
                                       QStringLiteral("DOCUMENT_PATH\t20\tAttachment"),
                                       QStringLiteral("LAST_EDIT_USER\t10\tLast Update By"),
                                       QStringLiteral("LAST_EDIT_DATE\t10\tLast Update On")});

    // The report codes page.
    CodeGridRC->SetSelected({QStringLiteral("CATEGORY_CODE\t14\tReport Code"),
                             QStringLiteral("DESCRIPTION\t40\tDescription")});
    // The lookup editor is reached only from this menu on the report code grid; its handler deals
    // with the case that the editor form is not registered.
    ReportCodesPopup = new TPopupMenu(this);
    ReportCodesPopup->setObjectName(QStringLiteral("ReportCodesPopup"));
    EnterEditLookupValues1 = menuItem(ReportCodesPopup, "EnterEditLookupValues1",
                                      QStringLiteral("Enter/Edit Lookup Values"));
    EnterEditLookupValues1->OnClick = guarded(&TMemberForm::EnterEditLookupValues1Click);
    CodeGridRC->SetPopupMenu(ReportCodesPopup);

    // The registrations' audit trail on the Dispatch page.
    auto *auditBar = new TPanel(RegGrid->parentWidget());
    auditBar->setObjectName(QStringLiteral("RegistrationButtonPanel"));
    auditBar->SetAlign(alBottom);
    auditBar->SetHeight(31);
    auditBar->SetBevelOuter(bvNone);
    bbAudit = new TBitBtn(auditBar);
    bbAudit->setObjectName(QStringLiteral("bbAudit"));
    bbAudit->SetCaption(QStringLiteral("Audit"));
    bbAudit->SetAlign(alLeft);
    bbAudit->SetWidth(88);
    bbAudit->OnClick = guarded(&TMemberForm::bbAuditClick);

    MemberSearchBDS = new TzbvSQLDataSet(this);
    MemberSearchBDS->setObjectName(QStringLiteral("MemberSearchBDS"));
    MemberSearchBDS->SetDatabaseName(Genutil::MainDatabaseName);
    MemberSearchBDS->SQL().SetText(member_sql::SMemberSearch);
    MemberSearchBDS->TableList().Add(QStringLiteral("MEMBER"))->SetIgnoreTable(true);
}

// ---------------------------------------------------------------------------------------------
// Notes

void TMemberForm::RefreshNotesFilter()
{
    // Does nothing while the window is hidden or the notes are closed, so the filter has to be
    // applied again once both are ready.
    if (!isVisible() || !MemberNoteBDS->Active())
        return;
    // Index 0 and -1 (nothing chosen) both mean no restriction by type; from index 1 on, the
    // item's text is the type.
    const QString type = NotesCombo->ItemIndex() > 0 ? NotesCombo->Text() : QString();
    const QString filter = NotesFilter(cbExpiredNotesFilter->Checked(),
                                       cbHotPriorityFilter->Checked(), type, Date().toDate());
    // Keeps the grid from redrawing at each step. The scope guard switches the controls on again
    // even if setting the filter throws.
    MemberNoteBDS->DisableControls();
    const auto enable = qScopeGuard([this] { MemberNoteBDS->EnableControls(); });
    // The old filter is switched off before the text changes, so a half-changed state is not
    // applied. An empty text leaves filtering off, and every note shows.
    MemberNoteBDS->SetFiltered(false);
    MemberNoteBDS->SetFilter(filter);
    MemberNoteBDS->SetFiltered(!filter.isEmpty());
}

void TMemberForm::NotesPopupPopup(TObject *)
{
    const bool note = hasRecord(MemberNoteBDS);
    TransferNoteToDifferentMember1->SetVisible(note);
    // Offered only if this member was the source of the last transfer and the target is still the
    // same. After a transfer from member 10 to 20 it shows on member 10; once FTargetMTID is 30,
    // or another member is open, it is hidden.
    const bool last = note && FTargetMTID != 0 && MemberTableID() == FLastTransferredSourceMTID &&
                      FLastTransferredTargetMTID == FTargetMTID;
    TransferNotestoLastTransferredMember1->SetVisible(last);
    if (last)
        TransferNotestoLastTransferredMember1->SetCaption(STransferNoteTo + FTargetName +
                                                          SDivisionCaption + FTargetDivision);
}

// Runs the shared search dialog with its usual action turned off. The guard restores the former
// action on each way out, an exception included. The result tells only whether the dialog was
// accepted; the caller takes the member from FTargetMTID.
bool TMemberForm::pickTransferTarget()
{
    const TSearchAction previous = MainSearchDlg->SearchAction();
    const auto reset = qScopeGuard([&] { MainSearchDlg->SetSearchAction(previous); });
    MainSearchDlg->SetSearchAction(saDoNothing);
    return MainSearchDlg->Execute();
}

void TMemberForm::TransferNotestoLastTransferredMember1Click(TObject *Sender)
{
    if (!hasRecord(MemberNoteBDS))
        return;
    // The "last transferred" item reuses the target already held; the other item asks for one, and
    // cancelling the search ends the transfer.
    if (Sender != TransferNotestoLastTransferredMember1 && !pickTransferTarget())
        return;
    // Zero means no target is known, so no note can be moved to a member key that does not exist.
    if (FTargetMTID == 0)
        return;
    // Asked before the save below, so answering No leaves pending changes as they were.
    if (MessageDlg(NoteTransferQuestion(GetFullName(),
                                        memberValue(QStringLiteral("MEMBER_DIVISION_CODE")),
                                        FTargetName, FTargetDivision),
                   mtConfirmation, mbYesNo) != mrYes)
        return;
    // The notes are read again below: an unsaved note would be lost, and a new one does not
    // exist in the database yet.
    if (MemberNoteBDS->ChangeCount() > 0 || editing(MemberNoteBDS))
        SaveButtonClick(SaveButton);
    // Read after the save, when a note that was just entered has been stored with its key.
    const int noteKey = MemberNoteBDS->FieldByName(QStringLiteral("NOTE_TABLE_ID"))->AsInteger();
    // Source and target are kept for NotesPopupPopup, which uses them to offer the shortcut for
    // the next note of this member.
    FLastTransferredSourceMTID = MemberNoteBDS->FieldByName(SMemberKey)->AsInteger();
    FLastTransferredTargetMTID = FTargetMTID;
    {
        TSQLConnection *connection = TzbvDatasetAssistant::TransactionConnection(MemberNoteBDS);
        // The update counts only once commit is reached; an exception from the statement leaves
        // the block before that.
        TransactionScope transfer(*connection);
        Genutil::RunThisGenericSQLStatement(STransferNote,
                                            {{QStringLiteral("TARGET_MTID"), Variant(FTargetMTID)},
                                             {QStringLiteral("NOTE_TABLE_ID"), Variant(noteKey)}});
        transfer.commit();
    }
    // The moved note still sits in the loaded rows. Reading again drops it from this member's
    // list, and the filter is then set anew on the reopened dataset.
    MemberNoteBDS->Close();
    MemberNoteBDS->Open();
    RefreshNotesFilter();
    ShowMessage(SNoteTransferComplete);
}

// ---------------------------------------------------------------------------------------------
// Classification

void TMemberForm::ClassificationCustomEditDblClick(TObject *)
{
    if (hasRecord(MemberSDS))
        openClassificationHistory();
}

void TMemberForm::openClassificationHistory()
{
    // The history dialog gets two callbacks and so needs no knowledge of this window. Both capture
    // the window, which stays alive while the dialog runs modally.
    auto *dialog = TForm::Create<TClassificationDetailDlg>(this);
    const th::FormGuard guard(dialog);
    dialog->CreateNewClassification = [this] { return CreateNewClassification(); };
    dialog->ReopenMemberDataset = [this] {
        // Reading the member again would drop its unsaved changes.
        if (SaveButton->Enabled())
            SaveButtonClick(SaveButton);
        // Reopening fetches the member row again, so the window shows what the dialog's work
        // changed in the database.
        MemberSDS->Close();
        MemberSDS->Open();
    };
    dialog->OpenFor(MemberTableID());
    dialog->ShowModal();
}

// Returns true only after the history row is committed and the member read again. Cancelling
// returns false before the member is saved or a row written.
bool TMemberForm::CreateNewClassification()
{
    auto *dialog = TForm::Create<TNewClassificationDlg>(this);
    const th::FormGuard guard(dialog);
    dialog->EffectiveDatePicker->SetDateTime(Now());
    // The present classification is shown and, unless it is empty, taken out of the choices, so
    // the same one cannot be picked as new.
    const QString current = memberValue(QStringLiteral("CLASSIFICATION_CODE"));
    dialog->CurrentClassificationEdit->SetText(current);
    if (!current.isEmpty())
        dialog->ExcludeClassification(current);
    // The guard is tested along with the result, because the dialog's choices are read after this
    // and it has to exist still.
    if (dialog->ShowModal() != mrOk || !guard)
        return false;
    // The member is read again below, which would drop its unsaved changes.
    if (SaveButton->Enabled())
        SaveButtonClick(SaveButton);
    // Outside the member's save: the history row is written at once.
    TransactionScope unit(*TzbvDatasetAssistant::TransactionConnection(MemberSDS));
    // Only the day is stored: the picker starts at the current moment, and toDate drops the time,
    // so 14:30 today is written as today. Comments are cut to 255 characters, or NULL when empty.
    Genutil::RunThisGenericSQLStatement(
        SInsertClassification,
        {{SMemberKey, Variant(MemberTableID())},
         {QStringLiteral("CLASSIFICATION_TYPE"), Variant(dialog->NewClassificationType())},
         {QStringLiteral("CLASSIFICATION_CODE"), Variant(dialog->NewClassificationCode())},
         {QStringLiteral("CLASSIFICATION_DATE"),
          Variant(TDateTime::fromDate(dialog->EffectiveDate().toDate()))},
         {QStringLiteral("COMMENTS"), optionalText(dialog->Comments(), 255)}},
        MemberSDS->DatabaseName());
    // The commit comes before the member is reopened, so the new read takes place after the
    // history row is final.
    unit.commit();
    MemberSDS->Close();
    MemberSDS->Open();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Address, postal code and e-mail

bool TMemberForm::MadeAddressChanges()
{
    // The member row writes when it posts: the comparison runs on the pending edit, and the
    // stamp goes out with it.
    const bool pending = editing(MemberSDS);
    // With no edit open, only a row that is posted but not yet saved, inserted or modified, is
    // worth comparing. An unchanged or deleted row, or none, ends here with false.
    if (!pending && (!hasRecord(MemberSDS) || MemberSDS->UpdateStatus() == usUnmodified ||
                     MemberSDS->UpdateStatus() == usDeleted))
        return false;
    // One builder serves both sides, so the six address fields are lined up in the same order
    // before and after. It takes the reader as a parameter: old values first, present ones second.
    auto fields = [](auto value) {
        return TAddressFields{value("ADDRESS_1_MIXED"), value("ADDRESS_2_MIXED"),
                              value("STATE"),           value("CITY_MIXED"),
                              value("COUNTRY"),         value("POSTAL_CODE")};
    };
    const TAddressFields before =
        fields([this](const char *name) { return oldText(MemberSDS, name); });
    const TAddressFields after =
        fields([this](const char *name) { return memberValue(QLatin1String(name)); });
    // The present BAD_ADDRESS value goes into the rule as well, since the rule also decides
    // whether that flag has to be set.
    const TAddressChange change =
        AddressChange(before, after, memberValue(QStringLiteral("BAD_ADDRESS")));
    if (change.Changed) {
        // A row that was already posted has to be put back into edit before the stamp can be
        // written.
        if (!editing(MemberSDS))
            MemberSDS->Edit();
        // Date() carries no time of day, so two changes on one day leave the same stamp.
        MemberSDS->FieldByName(QStringLiteral("ADDRESS_CHANGE_DATE"))->SetAsDateTime(Date());
        if (change.MarkBadAddress)
            MemberSDS->FieldByName(QStringLiteral("BAD_ADDRESS"))->SetAsString(QStringLiteral("T"));
    }
    // Posts a pending edit even if the address did not change. After this call the dataset is out
    // of edit state, whatever the result.
    if (editing(MemberSDS))
        MemberSDS->Post();
    // Tells only whether the address changed, not whether something was posted.
    return change.Changed;
}

// The mask follows the country text in the edit, which may not be posted yet; ForceNone asks for
// no mask whatever the country.
void TMemberForm::UPdateZipPictureMask(bool ForceNone)
{
    PostalCodeEdit->SetPictureMask(ZipPictureMask(CountryEdit->Text(), ForceNone));
}

void TMemberForm::AddressButtonClick(TObject *Sender)
{
    // The division dataset is opened before the address check runs, and left open afterwards.
    if (!MemberDivisionBDS->Active())
        MemberDivisionBDS->Open();
    VerifyAddressButtonClick(Sender);
    // Refreshes only when the button allows it, the same condition a user's click would meet.
    if (RefreshButton->Enabled())
        RefreshButtonClick(RefreshButton);
}

void TMemberForm::EmailEditExit(TObject *)
{
    // The question appears only during an edit, so leaving the field while just looking at a
    // member never asks.
    if (!editing(MemberSDS) || !EmailQuestioned(EmailEdit->Text()))
        return;
    if (MessageDlg(SEmailFormat, mtError, mbYesNo) == mrYes)
        return;
    // The focus is set first because the throw ends the method. EAbort is the silent exception: it
    // stops the action that followed the exit without a further message.
    EmailEdit->setFocus();
    throw EAbort();
}

void TMemberForm::ValidateEmail()
{
    // Returns at once unless the rule, fed with the home e-mail and the NO_MAIL value, asks for a
    // confirmation.
    if (!EmailConfirmationNeeded(memberValue(QStringLiteral("HOME_E_MAIL")),
                                 memberValue(QStringLiteral("NO_MAIL"))))
        return;
    auto *dialog = TForm::Create<TEmailConfirmationDlg>(this);
    const th::FormGuard guard(dialog);
    dialog->SetMemberDataSource(PrimaryDataSource);
    // Not confirming throws instead of returning a value, so a caller stops its work without
    // having to test a result.
    if (dialog->ShowModal() != mrOk)
        throw EAbort();
    // The dialog is bound to the window's own member data source, so it can leave the member in
    // edit; that edit is posted here.
    if (editing(MemberSDS))
        MemberSDS->Post();
}

// ---------------------------------------------------------------------------------------------
// Registration audit and web account

void TMemberForm::CreateRegAudit(int RegID, const QString &Description, const QString &NewValue,
                                 const QString &OldValue, const QString &FieldName,
                                 const QString &Comment, TDateTime AuditDate)
{
    // Joins the caller's transaction (a registration and its audit are one unit), or commits
    // on its own.
    TransactionScope unit(*TzbvDatasetAssistant::TransactionConnection(MemberSDS));
    // The texts are cut to fixed lengths: a description of 120 characters keeps 100, while a
    // comment and the old and new values keep 50 and the field name 25. Empty ones are written as
    // NULL.
    Genutil::RunThisGenericSQLStatement(
        SInsertRegAudit,
        {{QStringLiteral("REGISTRATION_TABLE_ID"), Variant(RegID)},
         {QStringLiteral("CHANGE_DATE"), Variant(AuditDate)},
         {QStringLiteral("DESCRIPTION"), optionalText(Description, 100)},
         {QStringLiteral("COMMENT"), optionalText(Comment, 50)},
         {QStringLiteral("FIELD_NAME"), optionalText(FieldName, 25)},
         {QStringLiteral("PRIOR_VALUE"), optionalText(OldValue, 50)},
         {QStringLiteral("NEW_VALUE"), optionalText(NewValue, 50)}},
        MemberSDS->DatabaseName());
    unit.commit();
}

void TMemberForm::bbAuditClick(TObject *)
{
    TField *registration = hasRecord(AppRegSDS)
                               ? AppRegSDS->FindField(QStringLiteral("REGISTRATION_TABLE_ID"))
                               : nullptr;
    // No registration row, no key column and an empty key are treated alike: the audit dialog does
    // not open.
    if (!registration || registration->IsNull())
        return;
    auto *dialog = TForm::Create<TRegistrationAuditDetailDlg>(this);
    const th::FormGuard guard(dialog);
    dialog->OpenFor(registration->AsInteger());
    dialog->ShowModal();
}

// Counts the web users tied to the member key and tells whether there is at least one. The query
// object is made on the first call and reused, as the method runs on each scroll; the window owns
// it.
bool TMemberForm::HasWebUserAccount(int MemberTableID)
{
    if (!FWebUserCount) {
        FWebUserCount = new TLiteQuery(this);
        FWebUserCount->SetDatabaseName(MemberSDS->DatabaseName());
        FWebUserCount->SQL().Add(SWebUserCount);
    }
    TLiteQuery &count = *FWebUserCount;
    // Closed before the database name and the parameter change, so the query always runs for the
    // key just passed in.
    count.Close();
    count.SetDatabaseName(MemberSDS->DatabaseName());
    count.ParamByName(SMemberKey).SetValue(Variant(MemberTableID));
    count.Open();
    // Guards against an empty result before the first field is read; a count of 0 gives false, 1
    // or more gives true.
    const bool found = !count.Eof() && count.FieldCount() > 0 && count.Fields()[0]->AsInteger() > 0;
    count.Close();
    return found;
}

// ---------------------------------------------------------------------------------------------
// Government ID, other memberships, report codes

void TMemberForm::GenerateMockSSN1Click(TObject *)
{
    if (!hasRecord(MemberSDS))
        return;
    members::GetMockSSN(PrimaryDataSource);
    // Without encrypted IDs the work ends here; the steps below only turn the ID into its
    // encrypted and masked forms.
    if (!MainWindowEncryptedSSN())
        return;
    // Only the encrypted ID and its masked digits are kept; the plain mock ID is never saved.
    const QString mock = memberValue(QStringLiteral("MEMBER_ID"));
    const bool canada = GetIsCanada();
    // The main window may be absent; then the last-three form is not used.
    const bool canadaLast3 = MainForm && MainForm->ShowCanadaLast3SIN;
    // The ID fields can be written only in edit state, and whether the record is still in it is
    // not taken for granted.
    if (!editing(MemberSDS))
        MemberSDS->Edit();
    MemberSDS->FieldByName(QStringLiteral("E_MEMBER_ID"))->SetAsString(SSNHelper.CoderSetSSN(mock));
    // MEMBER_ID gets only a masked form. The last-three form needs both a Canadian member and the
    // main window's setting; if either is missing, the last-four form is used and told whether the
    // member is Canadian.
    MemberSDS->FieldByName(QStringLiteral("MEMBER_ID"))
        ->SetAsString(canada && canadaLast3 ? Genutil::ConvertSINToLast3(mock, QLatin1Char('0'))
                                            : Genutil::ConvertRealMemberIDToLast4(mock, canada));
    // Gets the plain ID from the local copy, since MEMBER_ID already holds the masked digits, and
    // has to run before the post.
    BeforePostEncryptedMemberID(mock);
    MemberSDS->Post();
    if (SaveButton->Enabled())
        SaveButtonClick(SaveButton);
    // Brings the shown ID in line with the new value, in full or masked as the menu's check mark
    // says.
    UpdateSSNDisplay(ShowFullSSN1->Checked(), true);
}

void TMemberForm::Addadditionalmembership1Click(TObject *)
{
    if (!hasRecord(MemberSDS))
        return;
    // The new record is made from this one, so pending changes are saved before it is copied.
    if (SaveButton->Enabled())
        SaveButtonClick(SaveButton);
    // With encrypted IDs the encrypted column identifies the person, as MEMBER_ID then holds
    // masked digits only.
    const QString id = memberValue(MainWindowEncryptedSSN() ? QStringLiteral("E_MEMBER_ID")
                                                            : QStringLiteral("MEMBER_ID"));
    const int key = AddDuplicateMemberRecord(MemberSDS, id, MemberTableID());
    // A key of 0 means no record was added, and the window stays on the present member; otherwise
    // it moves to the new one.
    if (key != 0)
        GetMemberRecord(QString::number(key));
}

void TMemberForm::EnterEditLookupValues1Click(TObject *)
{
    // The form is looked up by class name, so this window needs no header of it. If it is not
    // registered, the user gets the usual "not enabled" response.
    TFormType type = FindFormType(QStringLiteral("TReportCodeGroupForm"));
    if (!type) {
        FeatureNotEnabledClick(EnterEditLookupValues1);
        return;
    }
    bool created = false;
    TFormUtility::CreateOrShowForm(type, wsNormal, true, created);
}

// ---------------------------------------------------------------------------------------------
// The new-member entry

void TMemberForm::AfterShowNewMemberEnterEvent(TObject *Sender)
{
    // Takes its work from the entry form that raised the event; a sender of another type is
    // ignored.
    auto *entry = qobject_cast<TNewMemberEnterForm *>(Sender);
    if (!entry)
        return;
    TDataSet *record = entry->BlankMemberCDS;
    // The entry's blank record has to be in edit or insert state before fields can be set; an
    // insert already begun is left as it is.
    if (!editing(record))
        record->Edit();
    // Fields the entry's dataset lacks are skipped without an error. An empty search value is
    // still written, as an empty text.
    auto set = [record](const QString &field, const QString &value) {
        if (TField *f = record->FindField(field))
            f->SetAsString(value);
    };
    // The ID edit shows the field the entry keeps the typed ID in (a temporary one when IDs are
    // stored encrypted).
    set(entry->SSNEdit->DataField(), FSearchSIN);
    set(QStringLiteral("LAST_NAME_MIXED"), MakeUpperLower(FSearchLastName, ckName));
    set(QStringLiteral("FIRST_NAME_MIXED"), MakeUpperLower(FSearchFirstName, ckName));
    set(QStringLiteral("MI"), FSearchMI);
    set(QStringLiteral("NAME_SUFFIX_MIXED"), MakeUpperLower(FSearchSuffix, ckPrefixSuffix));
    set(QStringLiteral("HOME_PHONE"), FSearchPhone);
}
