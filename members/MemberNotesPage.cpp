// The member window's smaller features: the Notes page with its filters and note transfers, the
// classification history, the address change stamped before a save, the postal-code picture,
// the e-mail checks, the registration audit, the web-account test, the mock government ID, the
// additional membership, the report codes page and the new-member entry's pre-filled record.

#include "members/MemberNotesPage.h"
#include "members/MemberCredentialsPage.h"
#include "members/MemberDispatchPage.h"
#include "members/MemberLettersPage.h"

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

// Serves as both the column name and the SQL parameter name, so the statements below, the field
// lookups and the parameter lists must keep the same spelling.
const QString SMemberKey = QStringLiteral("MEMBER_TABLE_ID");

// The history row is bound by name: CreateNewClassification must supply a value for each of these
// five parameters.
const QString SInsertClassification =
    QStringLiteral("INSERT INTO MEMBER_CLASSIFICATION (MEMBER_TABLE_ID, CLASSIFICATION_TYPE, "
                   "CLASSIFICATION_CODE, CLASSIFICATION_DATE, COMMENTS) VALUES (:MEMBER_TABLE_ID, "
                   ":CLASSIFICATION_TYPE, :CLASSIFICATION_CODE, :CLASSIFICATION_DATE, :COMMENTS)");
// CHANGED_BY has no parameter: the database fills it with the first 35 characters of its own
// CURRENT_USER, so a caller of CreateRegAudit cannot name someone else.
const QString SInsertRegAudit = QStringLiteral(
    "INSERT INTO REGISTRATION_AUDIT (REGISTRATION_TABLE_ID, CHANGE_DATE, DESCRIPTION, COMMENT, "
    "CHANGED_BY, FIELD_NAME, PRIOR_VALUE, NEW_VALUE) VALUES (:REGISTRATION_TABLE_ID, "
    ":CHANGE_DATE, :DESCRIPTION, :COMMENT, LEFT(CURRENT_USER, 35), :FIELD_NAME, :PRIOR_VALUE, "
    ":NEW_VALUE)");
const QString SWebUserCount =
    QStringLiteral("select count(*) from web_user w where w.member_table_id = :MEMBER_TABLE_ID");
// Moves the note rather than copying it: just the owner key changes, so the note keeps its own key
// and disappears from the source member.
const QString STransferNote = QStringLiteral(
    "UPDATE MEMBER_NOTE SET MEMBER_TABLE_ID = :TARGET_MTID WHERE NOTE_TABLE_ID = :NOTE_TABLE_ID");

// Accepts a null or closed dataset and answers false for both. The order of the tests matters,
// because IsEmpty() is asked only of a dataset that exists and is open.
bool hasRecord(TDataSet *dataSet)
{
    return dataSet && dataSet->Active() && !dataSet->IsEmpty();
}

// Unlike hasRecord, this needs a dataset that exists; there is no null test.
bool editing(TDataSet *dataSet)
{
    return dataSet->IsEditing();
}

// Reads the value a field had before the edit. A field missing from the dataset gives an empty
// string, so a comparison against it sees a blank rather than failing.
QString oldText(TDataSet *dataSet, const char *name)
{
    TField *field = dataSet->FindField(QLatin1String(name));
    return field ? field->OldValue().toString() : QString();
}

/// A text parameter that stays NULL when empty, cut to its column's size.
Variant optionalText(const QString &value, int size)
{
    // With size 50, a text of 60 characters keeps its first 50, and an empty one is written as
    // NULL, not as a zero-length string.
    return value.isEmpty() ? Variant::null() : Variant(value.left(size));
}

/// Runs `follow` after each move or resize of the watched widget.
class NotesRowFollower : public QObject
{
public:
    // The watched widget becomes the QObject parent, so the filter is deleted with it and callers
    // need not keep the pointer.
    NotesRowFollower(QWidget *watched, std::function<void()> follow)
        : QObject(watched), m_follow(std::move(follow))
    {
        watched->installEventFilter(this);
    }

protected:
    // The event is only observed: the base class result is returned, so the watched widget still
    // handles it normally.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Show is included as well, so the row is laid out when the widget first appears, even if
        // no move or resize follows.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move ||
            event->type() == QEvent::Show)
            m_follow();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_follow;
};

// Gives the item the menu as owner and appends it, so the order of calls is the order in the
// popup. The item is returned so the caller can set its handler and visibility.
TMenuItem *menuItem(TPopupMenu *menu, const char *name, const QString &caption)
{
    auto *item = new TMenuItem(menu);
    item->SetName(QLatin1String(name));
    item->SetCaption(caption);
    menu->Items()->Add(item);
    return item;
}

} // namespace

// The form is the QObject parent, so it deletes this page, and m_form stays valid for the page's
// handlers.
TMemberNotesPage::TMemberNotesPage(TMemberForm *Form) : QObject(Form), m_form(Form) {}

// Needs the window's controls, datasets and the credentials, dispatch and letters pages to exist
// already, since all are dereferenced here. It is meant to run once per form: a second run would
// create the menus and buttons again and wrap the chained OnPopup and AfterScroll handlers a
// second time.
void TMemberNotesPage::buildNotesAndAddress()
{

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
        // QRect::right() is x + width - 1. A navigator at x 10 with width 170 ends at 179, so the
        // label starts at 187; a label 90 wide then puts the combo box at 187 + 90 + 8 = 285.
        int x = NotesNavigator->geometry().right() + 8;
        for (QWidget *control :
             {static_cast<QWidget *>(NotesFilterLabel), static_cast<QWidget *>(NotesCombo)}) {
            // The combo box never becomes narrower than it already is, while the label takes
            // exactly its text's width.
            const int width = control == NotesCombo
                                  ? std::max(control->width(), control->sizeHint().width())
                                  : control->sizeHint().width();
            control->setGeometry(x, control->y(), width, control->height());
            x += width + 8;
        }
        // The second row starts again at the navigator's left edge. Both check boxes take the y of
        // cbHotPriorityFilter, which keeps them level even if they were placed at different
        // heights.
        x = NotesNavigator->x();
        for (QWidget *control : {static_cast<QWidget *>(cbExpiredNotesFilter),
                                 static_cast<QWidget *>(cbHotPriorityFilter)}) {
            const int width = control->sizeHint().width();
            control->setGeometry(x, cbHotPriorityFilter->y(), width, control->height());
            x += width + 16;
        }
    };
    // Two widgets are watched because the navigator may stay put while the page around it is
    // resized or shown. The layout sets the geometry of neither, so it does not trigger itself.
    new NotesRowFollower(NotesNavigator, placeFilterRow);
    new NotesRowFollower(NotesNavigator->parentWidget(), placeFilterRow);
    // One handler serves both check boxes and the combo box, because RefreshNotesFilter reads all
    // three controls each time instead of relying on which one was clicked.
    auto refresh = [this](TObject *) { RunGuarded(m_form, [this] { RefreshNotesFilter(); }); };
    cbExpiredNotesFilter->OnClick = refresh;
    cbHotPriorityFilter->OnClick = refresh;
    // Filtering waits until the list closes, so browsing through the entries does not filter the
    // grid again at each step.
    NotesCombo->OnCloseUp = refresh;
    // Fills in a new note before the user sees it. MEMBER_TABLE_ID ties it to the member on
    // display, and both flags start as "F" rather than NULL. NOTE_DATE takes the time of day too,
    // since it comes from Now().
    m_form->MemberNoteBDS->AfterInsert = [this](TDataSet *DataSet) {
        DataSet->FieldByName(SMemberKey)->SetAsInteger(m_form->MemberTableID());
        DataSet->FieldByName(QStringLiteral("PRIORITY"))->SetAsString(QStringLiteral("F"));
        DataSet->FieldByName(QStringLiteral("HOT"))->SetAsString(QStringLiteral("F"));
        DataSet->FieldByName(QStringLiteral("STAFF_CODE"))->SetAsString(MainStaffCode());
        DataSet->FieldByName(QStringLiteral("NOTE_DATE"))->SetAsDateTime(Now());
    };
    NotesPopup = new TPopupMenu(m_form);
    NotesPopup->setObjectName(QStringLiteral("NotesPopup"));
    TransferNoteToDifferentMember1 =
        menuItem(NotesPopup, "TransferNoteToDifferentMember1", STransferNoteToDifferent);
    TransferNotestoLastTransferredMember1 =
        menuItem(NotesPopup, "TransferNotestoLastTransferredMember1", STransferNoteToLast);
    // Both items share one handler, which tells them apart by Sender; only the first one opens the
    // search.
    for (TMenuItem *item : {TransferNoteToDifferentMember1, TransferNotestoLastTransferredMember1})
        item->OnClick = GuardedClick(m_form, this, &TMemberNotesPage::TransferNotestoLastTransferredMember1Click);
    // Visibility and caption are worked out at each opening, because the current note and the last
    // transfer may have changed since the previous one.
    NotesPopup->OnPopup = GuardedClick(m_form, this, &TMemberNotesPage::NotesPopupPopup);
    NotesGrid->SetPopupMenu(NotesPopup);

    // Classification, address and e-mail on the Basic page.
    m_form->ClassificationCustomEdit->OnDblClick =
        GuardedClick(m_form, this, &TMemberNotesPage::ClassificationCustomEditDblClick);
    m_form->ClassificationCustomEdit->SetHint(
        QStringLiteral("Double-click for the classification history"));
    m_form->EmailEdit->OnExit = GuardedClick(m_form, this, &TMemberNotesPage::EmailEditExit);
    // Passing false asks for the country's normal mask, so a change of country or division also
    // ends a temporary removal made from the popup below.
    auto zipMask = [this](TObject *) { UPdateZipPictureMask(false); };
    m_form->CountryEdit->OnChange = zipMask;
    m_form->FakeDivisionEdit->OnChange = zipMask;
    PostalCodePopup = new TPopupMenu(m_form);
    PostalCodePopup->setObjectName(QStringLiteral("PostalCodePopup"));
    TempRemoveFormatting1 = menuItem(PostalCodePopup, "TempRemoveFormatting1",
                                     QStringLiteral("Temp Remove Formatting Requirements"));
    // Nothing is stored about the removal: it lasts until the mask is next computed with false.
    TempRemoveFormatting1->OnClick = [this](TObject *) { UPdateZipPictureMask(true); };
    m_form->PostalCodeEdit->SetPopupMenu(PostalCodePopup);
    m_form->VerifyAddressButton->OnClick = GuardedClick(m_form, this, &TMemberNotesPage::AddressButtonClick);

    // The government ID's field popup.
    GenerateMockSSN1 = menuItem(m_form->AuditFieldPopupMenu, "GenerateMockSSN1",
                                QStringLiteral("Generate Mock SSN"));
    // Hidden from the start; the OnPopup handler below decides at each opening whether it is
    // shown.
    GenerateMockSSN1->SetVisible(false);
    GenerateMockSSN1->OnClick = GuardedClick(m_form, this, &TMemberNotesPage::GenerateMockSSN1Click);
    // The capture copies the menu's existing handler before the assignment replaces it, so that
    // handler keeps running first. Assigning without the chain would silently drop its work.
    m_form->AuditFieldPopupMenu->OnPopup =
        [this, previous = m_form->AuditFieldPopupMenu->OnPopup](TObject *S) {
            if (previous)
                previous(S);
            // The menu is opened from other fields too, so the item needs both edit mode and the
            // focus in the government ID field.
            GenerateMockSSN1->SetVisible(m_form->FUserInEdit &&
                                         m_form->ActiveControl() == m_form->SSNEdit);
        };

    m_form->Addadditionalmembership1->OnClick =
        GuardedClick(m_form, this, &TMemberNotesPage::Addadditionalmembership1Click);
    // The web dues button follows the member's web account.
    m_form->MemberSDS->AfterScroll = [this, previous =
                                                m_form->MemberSDS->AfterScroll](TDataSet *DataSet) {
        // The earlier AfterScroll handler runs first, and is skipped if none was set. Code that
        // assigns AfterScroll later must chain in the same way, or the button stops following the
        // member.
        if (previous)
            previous(DataSet);
        // With no member record the && stops before the query, so an empty dataset disables the
        // button without a database call. Otherwise each scroll costs one count query.
        m_form->PayWebDuesBtn->SetEnabled(hasRecord(m_form->MemberSDS) &&
                                          HasWebUserAccount(m_form->MemberTableID()));
    };

    // Each entry holds the field name, the display width and the column heading, separated by
    // tabs: NOTE_DATE is 20 wide under the heading "Date". The field name must match the dataset's
    // column.
    NotesGrid->SetSelected(
        {QStringLiteral("NOTE_DATE\t20\tDate"), QStringLiteral("NOTE_TYPE_CODE\t12\tNote Type"),
         QStringLiteral("STAFF_CODE\t10\tAuthor"), QStringLiteral("PRIORITY\t6\tPriority"),
         QStringLiteral("HOT\t4\tHot"), QStringLiteral("EXP_DATE\t10\tExpires"),
         QStringLiteral("REFERENCE\t20\tReference")});

    // The licences and endorsements of the Basic page, the courses and the sailing documents.
    m_form->memberPage<TMemberCredentialsPage>()->MemberLicensesGrid->SetSelected(
        {QStringLiteral("LICENSE_TYPE_DESCRIPTION\t16\tLicense"),
         QStringLiteral("RATING_DESCRIPTION\t14\tRating"),
         QStringLiteral("LICENSE_ID\t14\tMMC Document No"),
         QStringLiteral("EXPIRATION_DATE\t10\tExpiration Date"),
         QStringLiteral("DOCUMENT_PATH\t20\tAttachment"),
         QStringLiteral("USER_CODE\t10\tLast Update By"),
         QStringLiteral("LICENSE_DETAILS\t20\tLicense Details"),
         QStringLiteral("DATE_ENTERED\t10\tLast Update On")});
    m_form->memberPage<TMemberCredentialsPage>()->MembEndorsementGrid->SetSelected(
        {QStringLiteral("ENDORSEMENT_CODE\t14\tEndorsement"),
         QStringLiteral("IDENTIFIER\t12\tID Number"),
         QStringLiteral("EXPIRATION_DATE\t10\tExpiration Date"),
         QStringLiteral("DOCUMENT_PATH\t20\tAttachment"),
         QStringLiteral("LAST_EDIT_USER\t10\tLast Update By"),
         QStringLiteral("LAST_EDIT_DATE\t10\tLast Update On"),
         QStringLiteral("SKILL_DETAILS\t20\tDetails")});
    m_form->memberPage<TMemberDispatchPage>()->MemberCourseGrid->SetSelected(
        {QStringLiteral("COURSE_CODE\t10\tCourse"),
         QStringLiteral("COURSE_DESCRIPTION\t30\tDescription"),
         QStringLiteral("DATE_COMPLETED\t12\tCompleted"), QStringLiteral("PASS_FAIL\t6\tResult"),
         QStringLiteral("LOCATION_CODE\t10\tLocation")});
    m_form->memberPage<TMemberCredentialsPage>()->SailingDocumentsGrid->SetSelected(
        {QStringLiteral("SAILING_DOC_CODE\t10\tDocument"),
         QStringLiteral("SAILING_DOC_DESCRIPTION\t25\tDescription"),
         QStringLiteral("IDENTIFIER\t12\tID Number"), QStringLiteral("COURSE_NAME\t15\tCourse"),
         QStringLiteral("CREATION_DATE\t10\tIssued"),
         QStringLiteral("EXPIRATION_DATE\t10\tExpiration Date"),
         QStringLiteral("DOCUMENT_PATH\t20\tAttachment"),
         QStringLiteral("LAST_EDIT_USER\t10\tLast Update By"),
         QStringLiteral("LAST_EDIT_DATE\t10\tLast Update On")});

    // The report codes page.
    m_form->memberPage<TMemberLettersPage>()->CodeGridRC->SetSelected(
        {QStringLiteral("CATEGORY_CODE\t14\tReport Code"),
         QStringLiteral("DESCRIPTION\t40\tDescription")});
    ReportCodesPopup = new TPopupMenu(m_form);
    ReportCodesPopup->setObjectName(QStringLiteral("ReportCodesPopup"));
    EnterEditLookupValues1 = menuItem(ReportCodesPopup, "EnterEditLookupValues1",
                                      QStringLiteral("Enter/Edit Lookup Values"));
    EnterEditLookupValues1->OnClick = GuardedClick(m_form, this, &TMemberNotesPage::EnterEditLookupValues1Click);
    m_form->memberPage<TMemberLettersPage>()->CodeGridRC->SetPopupMenu(ReportCodesPopup);

    // The registrations' audit trail on the Dispatch page.
    auto *auditBar = new TPanel(m_form->memberPage<TMemberDispatchPage>()->RegGrid->parentWidget());
    // The panel shares the registration grid's parent, so its bottom alignment takes a 31-pixel
    // strip from the same area as the grid.
    auditBar->setObjectName(QStringLiteral("RegistrationButtonPanel"));
    auditBar->SetAlign(alBottom);
    auditBar->SetHeight(31);
    auditBar->SetBevelOuter(bvNone);
    bbAudit = new TBitBtn(auditBar);
    bbAudit->setObjectName(QStringLiteral("bbAudit"));
    bbAudit->SetCaption(QStringLiteral("Audit"));
    bbAudit->SetAlign(alLeft);
    bbAudit->SetWidth(88);
    bbAudit->OnClick = GuardedClick(m_form, this, &TMemberNotesPage::bbAuditClick);

    // Only prepared here: it gets its database and SQL but is not opened.
    m_form->MemberSearchBDS = new TzbvSQLDataSet(m_form);
    m_form->MemberSearchBDS->setObjectName(QStringLiteral("MemberSearchBDS"));
    m_form->MemberSearchBDS->SetDatabaseName(Genutil::MainDatabaseName);
    m_form->MemberSearchBDS->SQL().SetText(member_sql::SMemberSearch);
    m_form->MemberSearchBDS->TableList().Add(QStringLiteral("MEMBER"))->SetIgnoreTable(true);
}

// ---------------------------------------------------------------------------------------------
// Notes

void TMemberNotesPage::RefreshNotesFilter()
{
    // Returning early leaves the old filter in place, so a filter chosen while the notes are
    // closed takes effect only at a later call.
    if (!m_form->isVisible() || !m_form->MemberNoteBDS->Active())
        return;
    // Index 0 and -1, the first entry and no selection, both mean no restriction by type; the text
    // counts from index 1 on.
    const QString type = NotesCombo->ItemIndex() > 0 ? NotesCombo->Text() : QString();
    // Today's date is passed in, so expiry is judged as of this call. A window left open past
    // midnight keeps yesterday's result until the next refresh.
    const QString filter = NotesFilter(cbExpiredNotesFilter->Checked(),
                                       cbHotPriorityFilter->Checked(), type, Date().toDate());
    m_form->MemberNoteBDS->DisableControls();
    // Enables the controls again on every way out, including an exception from setting the filter;
    // otherwise the grid would stay frozen.
    const auto enable = qScopeGuard([this] { m_form->MemberNoteBDS->EnableControls(); });
    // Filtering is switched off while the text changes, then on again only for a non-empty filter.
    // With nothing chosen the dataset ends up unfiltered.
    m_form->MemberNoteBDS->SetFiltered(false);
    m_form->MemberNoteBDS->SetFilter(filter);
    m_form->MemberNoteBDS->SetFiltered(!filter.isEmpty());
}

// Decides what the popup offers for the current note. With no note, both transfer items are
// hidden.
void TMemberNotesPage::NotesPopupPopup(TObject *)
{
    const bool note = hasRecord(m_form->MemberNoteBDS);
    TransferNoteToDifferentMember1->SetVisible(note);
    // The repeat item needs the displayed member to be the last source and the current target to
    // be the last one used. After a move from member 10 to 20 it shows on member 10, but not on
    // 11, and no longer on 10 once another target, say 30, has been picked.
    const bool last = note && m_form->FTargetMTID != 0 &&
                      m_form->MemberTableID() == m_form->FLastTransferredSourceMTID &&
                      m_form->FLastTransferredTargetMTID == m_form->FTargetMTID;
    TransferNotestoLastTransferredMember1->SetVisible(last);
    // The caption is rebuilt each time because it names the target, which changes between
    // transfers.
    if (last)
        TransferNotestoLastTransferredMember1->SetCaption(
            STransferNoteTo + m_form->FTargetName + SDivisionCaption + m_form->FTargetDivision);
}

// Returns only whether the dialog was accepted. The chosen member is read by the caller from
// FTargetMTID, FTargetName and FTargetDivision on the form.
bool TMemberNotesPage::pickTransferTarget()
{
    // The search dialog is shared with the rest of the window, so its action is remembered and put
    // back on every exit, even if Execute throws. Without that, later searches would keep running
    // with saDoNothing.
    const TSearchAction previous = m_form->MainSearchDlg->SearchAction();
    const auto reset = qScopeGuard([&] { m_form->MainSearchDlg->SetSearchAction(previous); });
    m_form->MainSearchDlg->SetSearchAction(saDoNothing);
    return m_form->MainSearchDlg->Execute();
}

// Handles both transfer items: find the target, ask, save pending notes, move the row, then read
// the notes again. Until the question is answered with Yes, no note has been saved or moved.
void TMemberNotesPage::TransferNotestoLastTransferredMember1Click(TObject *Sender)
{
    if (!hasRecord(m_form->MemberNoteBDS))
        return;
    // Any sender but the repeat item goes through the search. The repeat item skips it and uses
    // the target still held by the form.
    if (Sender != TransferNotestoLastTransferredMember1 && !pickTransferTarget())
        return;
    // Zero means no target is set. Checked on both paths, it keeps a note from being moved to
    // member key 0.
    if (m_form->FTargetMTID == 0)
        return;
    if (MessageDlg(NoteTransferQuestion(m_form->GetFullName(),
                                        m_form->memberValue(QStringLiteral("MEMBER_DIVISION_CODE")),
                                        m_form->FTargetName, m_form->FTargetDivision),
                   mtConfirmation, mbYesNo) != mrYes)
        return;
    // The notes are read again below: an unsaved note would be lost, and a new one does not
    // exist in the database yet.
    if (m_form->MemberNoteBDS->ChangeCount() > 0 || editing(m_form->MemberNoteBDS))
        m_form->SaveButtonClick(m_form->SaveButton);
    // Read after the save above, not before, so the key is taken from the row as it stands once a
    // new note has been written.
    const int noteKey =
        m_form->MemberNoteBDS->FieldByName(QStringLiteral("NOTE_TABLE_ID"))->AsInteger();
    // The source has to be taken now: after the notes are reopened the moved row is gone and the
    // current row is a different one. NotesPopupPopup compares these two values to offer the
    // repeat item.
    m_form->FLastTransferredSourceMTID =
        m_form->MemberNoteBDS->FieldByName(SMemberKey)->AsInteger();
    m_form->FLastTransferredTargetMTID = m_form->FTargetMTID;
    {
        TSQLConnection *connection =
            TzbvDatasetAssistant::TransactionConnection(m_form->MemberNoteBDS);
        // The inner block ends the transaction scope before the notes are reopened. commit() is
        // reached only if the UPDATE did not throw.
        TransactionScope transfer(*connection);
        Genutil::RunThisGenericSQLStatement(
            STransferNote, {{QStringLiteral("TARGET_MTID"), Variant(m_form->FTargetMTID)},
                            {QStringLiteral("NOTE_TABLE_ID"), Variant(noteKey)}});
        transfer.commit();
    }
    // Reopening reads the list from the database, so the moved note leaves the grid.
    m_form->MemberNoteBDS->Close();
    m_form->MemberNoteBDS->Open();
    // Applies the choices in the filter controls to the freshly opened dataset, so the grid does
    // not show notes the user had filtered out.
    RefreshNotesFilter();
    ShowMessage(SNoteTransferComplete);
}

// ---------------------------------------------------------------------------------------------
// Classification

void TMemberNotesPage::ClassificationCustomEditDblClick(TObject *)
{
    if (hasRecord(m_form->MemberSDS))
        openClassificationHistory();
}

// Opens the history for the displayed member and hands the dialog two callbacks, so it can add a
// classification or reload the member without knowing this page. Both are set before OpenFor, so
// they are in place as soon as the dialog has data.
void TMemberNotesPage::openClassificationHistory()
{
    auto *dialog = TForm::Create<TClassificationDetailDlg>(m_form);
    const th::FormGuard guard(dialog);
    dialog->CreateNewClassification = [this] { return CreateNewClassification(); };
    dialog->ReopenMemberDataset = [this] {
        // Reading the member again would drop its unsaved changes.
        if (m_form->SaveButton->Enabled())
            m_form->SaveButtonClick(m_form->SaveButton);
        m_form->MemberSDS->Close();
        m_form->MemberSDS->Open();
    };
    dialog->OpenFor(m_form->MemberTableID());
    dialog->ShowModal();
}

// Returns true only after the history row is committed and the member reloaded; a cancelled dialog
// returns false and changes nothing.
bool TMemberNotesPage::CreateNewClassification()
{
    auto *dialog = TForm::Create<TNewClassificationDlg>(m_form);
    const th::FormGuard guard(dialog);
    dialog->EffectiveDatePicker->SetDateTime(Now());
    const QString current = m_form->memberValue(QStringLiteral("CLASSIFICATION_CODE"));
    dialog->CurrentClassificationEdit->SetText(current);
    // The member's present classification is excluded from the choices. A member without one has
    // nothing to exclude.
    if (!current.isEmpty())
        dialog->ExcludeClassification(current);
    // The guard is tested after the modal loop because the dialog's values are read further down;
    // if the dialog is gone by then, the method stops here.
    if (dialog->ShowModal() != mrOk || !guard)
        return false;
    // The member is read again below, which would drop its unsaved changes.
    if (m_form->SaveButton->Enabled())
        m_form->SaveButtonClick(m_form->SaveButton);
    // Outside the member's save: the history row is written at once.
    TransactionScope unit(*TzbvDatasetAssistant::TransactionConnection(m_form->MemberSDS));
    // The effective date goes through toDate(), which drops the time: a picker left at today 14:30
    // stores just today's date. Comments are cut at 255 characters, and empty ones become NULL.
    Genutil::RunThisGenericSQLStatement(
        SInsertClassification,
        {{SMemberKey, Variant(m_form->MemberTableID())},
         {QStringLiteral("CLASSIFICATION_TYPE"), Variant(dialog->NewClassificationType())},
         {QStringLiteral("CLASSIFICATION_CODE"), Variant(dialog->NewClassificationCode())},
         {QStringLiteral("CLASSIFICATION_DATE"),
          Variant(TDateTime::fromDate(dialog->EffectiveDate().toDate()))},
         {QStringLiteral("COMMENTS"), optionalText(dialog->Comments(), 255)}},
        m_form->MemberSDS->DatabaseName());
    // Committed before the member is read again, so the reload below sees the finished insert.
    unit.commit();
    m_form->MemberSDS->Close();
    m_form->MemberSDS->Open();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Address, postal code and e-mail

bool TMemberNotesPage::MadeAddressChanges()
{
    // The member row writes when it posts: the comparison runs on the pending edit, and the
    // stamp goes out with it.
    const bool pending = editing(m_form->MemberSDS);
    // Without an open edit there is still something to compare if the row was already posted but
    // not yet saved, which its update status shows. No record, an unmodified row or a deleted one
    // ends here with false.
    if (!pending &&
        (!hasRecord(m_form->MemberSDS) || m_form->MemberSDS->UpdateStatus() == usUnmodified ||
         m_form->MemberSDS->UpdateStatus() == usDeleted))
        return false;
    // Builds both sides through one lambda, so the old and new values land in the same members of
    // TAddressFields. An added address field has to go in here once, in the struct's order.
    auto fields = [](auto value) {
        return TAddressFields{value("ADDRESS_1_MIXED"), value("ADDRESS_2_MIXED"),
                              value("STATE"),           value("CITY_MIXED"),
                              value("COUNTRY"),         value("POSTAL_CODE")};
    };
    const TAddressFields before =
        fields([this](const char *name) { return oldText(m_form->MemberSDS, name); });
    const TAddressFields after =
        fields([this](const char *name) { return m_form->memberValue(QLatin1String(name)); });
    // BAD_ADDRESS is passed in its current state, and the rule answers two things: whether the
    // address changed and whether the flag must be set.
    const TAddressChange change =
        AddressChange(before, after, m_form->memberValue(QStringLiteral("BAD_ADDRESS")));
    if (change.Changed) {
        // A row posted earlier is no longer in edit mode, so it is reopened before the stamp is
        // written.
        if (!editing(m_form->MemberSDS))
            m_form->MemberSDS->Edit();
        // Date() is used rather than Now(), so the stamp carries no time of day.
        m_form->MemberSDS->FieldByName(QStringLiteral("ADDRESS_CHANGE_DATE"))
            ->SetAsDateTime(Date());
        if (change.MarkBadAddress)
            m_form->MemberSDS->FieldByName(QStringLiteral("BAD_ADDRESS"))
                ->SetAsString(QStringLiteral("T"));
    }
    // Posts any open edit, even when the address is the same. If only the phone number was
    // changed, nothing is stamped and false is returned, yet the edit is still posted.
    if (editing(m_form->MemberSDS))
        m_form->MemberSDS->Post();
    return change.Changed;
}

// The mask follows the text in the country field, not the saved record, so it is right while the
// user is still typing.
void TMemberNotesPage::UPdateZipPictureMask(bool ForceNone)
{
    m_form->PostalCodeEdit->SetPictureMask(ZipPictureMask(m_form->CountryEdit->Text(), ForceNone));
}

// Wraps the form's own verification: the division dataset is opened first if needed, and
// afterwards the window is refreshed if its Refresh button is enabled.
void TMemberNotesPage::AddressButtonClick(TObject *Sender)
{
    if (!m_form->MemberDivisionBDS->Active())
        m_form->MemberDivisionBDS->Open();
    m_form->VerifyAddressButtonClick(Sender);
    if (m_form->RefreshButton->Enabled())
        m_form->RefreshButtonClick(m_form->RefreshButton);
}

// Questions the address only while the member is being edited, so tabbing through a record that is
// just being viewed raises no message.
void TMemberNotesPage::EmailEditExit(TObject *)
{
    if (!editing(m_form->MemberSDS) || !EmailQuestioned(m_form->EmailEdit->Text()))
        return;
    // Yes accepts the address as typed. Any other answer sends the user back to the field.
    if (MessageDlg(SEmailFormat, mtError, mbYesNo) == mrYes)
        return;
    // Focus is set before the throw, since nothing after it runs. EAbort is the silent exception:
    // it stops the action in progress without an error message.
    m_form->EmailEdit->setFocus();
    throw EAbort();
}

// Asks for confirmation when the home e-mail and the NO_MAIL flag call for it, and otherwise
// returns at once. Refusal is signalled by EAbort rather than a return value, so a caller that
// lets it through stops as well.
void TMemberNotesPage::ValidateEmail()
{
    if (!EmailConfirmationNeeded(m_form->memberValue(QStringLiteral("HOME_E_MAIL")),
                                 m_form->memberValue(QStringLiteral("NO_MAIL"))))
        return;
    auto *dialog = TForm::Create<TEmailConfirmationDlg>(m_form);
    const th::FormGuard guard(dialog);
    // The dialog gets the window's own data source and so works on the current member row, not on
    // a copy; that is why an edit may be open when it closes.
    dialog->SetMemberDataSource(m_form->PrimaryDataSource);
    if (dialog->ShowModal() != mrOk)
        throw EAbort();
    if (editing(m_form->MemberSDS))
        m_form->MemberSDS->Post();
}

// ---------------------------------------------------------------------------------------------
// Registration audit and web account

void TMemberNotesPage::CreateRegAudit(int RegID, const QString &Description,
                                      const QString &NewValue, const QString &OldValue,
                                      const QString &FieldName, const QString &Comment,
                                      TDateTime AuditDate)
{
    // Joins the caller's transaction (a registration and its audit are one unit), or commits
    // on its own.
    TransactionScope unit(*TzbvDatasetAssistant::TransactionConnection(m_form->MemberSDS));
    // Each text is cut to its own limit, so a prior value of 70 characters is stored as its first
    // 50 instead of exceeding the limit. Empty texts are stored as NULL, which also marks an audit
    // entry without a field name or old value.
    Genutil::RunThisGenericSQLStatement(
        SInsertRegAudit,
        {{QStringLiteral("REGISTRATION_TABLE_ID"), Variant(RegID)},
         {QStringLiteral("CHANGE_DATE"), Variant(AuditDate)},
         {QStringLiteral("DESCRIPTION"), optionalText(Description, 100)},
         {QStringLiteral("COMMENT"), optionalText(Comment, 50)},
         {QStringLiteral("FIELD_NAME"), optionalText(FieldName, 25)},
         {QStringLiteral("PRIOR_VALUE"), optionalText(OldValue, 50)},
         {QStringLiteral("NEW_VALUE"), optionalText(NewValue, 50)}},
        m_form->MemberSDS->DatabaseName());
    unit.commit();
}

// Does nothing unless a registration is current. The null pointer covers both an empty dataset and
// a missing key column, and the IsNull test covers a row that has no key yet.
void TMemberNotesPage::bbAuditClick(TObject *)
{
    TField *registration = hasRecord(m_form->memberPage<TMemberDispatchPage>()->AppRegSDS)
                               ? m_form->memberPage<TMemberDispatchPage>()->AppRegSDS->FindField(
                                     QStringLiteral("REGISTRATION_TABLE_ID"))
                               : nullptr;
    if (!registration || registration->IsNull())
        return;
    auto *dialog = TForm::Create<TRegistrationAuditDetailDlg>(m_form);
    const th::FormGuard guard(dialog);
    dialog->OpenFor(registration->AsInteger());
    dialog->ShowModal();
}

// Uses one query object for the life of the form, because this runs at each scroll of the member
// dataset. A caller may pass any member key, not just the displayed one.
bool TMemberNotesPage::HasWebUserAccount(int MemberTableID)
{
    // Created at first use and owned by the form. The SQL is added only here; adding it on each
    // call would append the statement again.
    if (!m_form->FWebUserCount) {
        m_form->FWebUserCount = new TLiteQuery(m_form);
        m_form->FWebUserCount->SetDatabaseName(m_form->MemberSDS->DatabaseName());
        m_form->FWebUserCount->SQL().Add(SWebUserCount);
    }
    TLiteQuery &count = *m_form->FWebUserCount;
    count.Close();
    // Set again on each call, so the query follows the member dataset if that is pointed at
    // another database.
    count.SetDatabaseName(m_form->MemberSDS->DatabaseName());
    count.ParamByName(SMemberKey).SetValue(Variant(MemberTableID));
    count.Open();
    // A count returns one row even when nothing matches, so the value decides: 0 gives false, 1 or
    // more gives true. The earlier tests keep Fields()[0] from being read when there is no row or
    // column.
    const bool found = !count.Eof() && count.FieldCount() > 0 && count.Fields()[0]->AsInteger() > 0;
    count.Close();
    return found;
}

// ---------------------------------------------------------------------------------------------
// Government ID, other memberships, report codes

void TMemberNotesPage::GenerateMockSSN1Click(TObject *)
{
    if (!hasRecord(m_form->MemberSDS))
        return;
    // The mock ID is generated through the form's data source and read back from MEMBER_ID further
    // down. When IDs are not stored encrypted the work ends here, and the user saves as usual.
    members::GetMockSSN(m_form->PrimaryDataSource);
    if (!MainWindowEncryptedSSN())
        return;
    // Only the encrypted ID and its masked digits are kept; the plain mock ID is never saved.
    const QString mock = m_form->memberValue(QStringLiteral("MEMBER_ID"));
    // Both settings are read before the row is changed. The three-digit form needs a Canadian
    // member and the option on the main window; if there is no main window, the option counts as
    // off.
    const bool canada = m_form->GetIsCanada();
    const bool canadaLast3 = MainForm && MainForm->ShowCanadaLast3SIN;
    if (!editing(m_form->MemberSDS))
        m_form->MemberSDS->Edit();
    // Works from the copy in mock, because the next statement overwrites MEMBER_ID with the masked
    // digits.
    m_form->MemberSDS->FieldByName(QStringLiteral("E_MEMBER_ID"))
        ->SetAsString(SSNHelper.CoderSetSSN(mock));
    m_form->MemberSDS->FieldByName(QStringLiteral("MEMBER_ID"))
        ->SetAsString(canada && canadaLast3 ? Genutil::ConvertSINToLast3(mock, QLatin1Char('0'))
                                            : Genutil::ConvertRealMemberIDToLast4(mock, canada));
    // Takes the full ID as an argument because MEMBER_ID already holds the masked form, and it has
    // to run before Post.
    m_form->BeforePostEncryptedMemberID(mock);
    m_form->MemberSDS->Post();
    if (m_form->SaveButton->Enabled())
        m_form->SaveButtonClick(m_form->SaveButton);
    // The display is updated last, after the save, following the state of the "show full" menu
    // item.
    m_form->UpdateSSNDisplay(m_form->ShowFullSSN1->Checked(), true);
}

// Saves the member first, so the additional record is based on stored data rather than on an
// unfinished edit.
void TMemberNotesPage::Addadditionalmembership1Click(TObject *)
{
    if (!hasRecord(m_form->MemberSDS))
        return;
    if (m_form->SaveButton->Enabled())
        m_form->SaveButtonClick(m_form->SaveButton);
    // The field that holds the complete ID depends on the storage mode: with encryption on,
    // MEMBER_ID has only masked digits, so the encrypted field is passed instead.
    const QString id = m_form->memberValue(MainWindowEncryptedSSN() ? QStringLiteral("E_MEMBER_ID")
                                                                    : QStringLiteral("MEMBER_ID"));
    // The result is the new member's key, and the window moves to it. Zero means no record was
    // added, and the present member stays on display.
    const int key = AddDuplicateMemberRecord(m_form->MemberSDS, id, m_form->MemberTableID());
    if (key != 0)
        m_form->GetMemberRecord(QString::number(key));
}

void TMemberNotesPage::EnterEditLookupValues1Click(TObject *)
{
    // The form is looked up by its class name at run time, so this page does not depend on it
    // being built in. When it is not registered, the user gets the standard message for a feature
    // that is not enabled.
    TFormType type = FindFormType(QStringLiteral("TReportCodeGroupForm"));
    if (!type) {
        m_form->FeatureNotEnabledClick(EnterEditLookupValues1);
        return;
    }
    bool created = false;
    TFormUtility::CreateOrShowForm(type, wsNormal, true, created);
}

// ---------------------------------------------------------------------------------------------
// The new-member entry

void TMemberNotesPage::AfterShowNewMemberEnterEvent(TObject *Sender)
{
    // The handler receives a plain TObject; a sender of another type gives a null pointer and is
    // ignored.
    auto *entry = qobject_cast<TNewMemberEnterForm *>(Sender);
    if (!entry)
        return;
    TDataSet *record = entry->BlankMemberCDS;
    // Values can be set only in edit mode, so the blank record is put into it unless the entry
    // form has already done so.
    if (!editing(record))
        record->Edit();
    // A field the record lacks is skipped without an error. An empty search value is still
    // written, so it replaces whatever the blank record held. Names and suffix go through
    // MakeUpperLower first, while the ID, middle initial and phone are passed on exactly as they
    // were searched for.
    auto set = [record](const QString &field, const QString &value) {
        if (TField *f = record->FindField(field))
            f->SetAsString(value);
    };
    // The ID edit shows the field the entry keeps the typed ID in (a temporary one when IDs are
    // stored encrypted).
    set(entry->SSNEdit->DataField(), m_form->FSearchSIN);
    set(QStringLiteral("LAST_NAME_MIXED"), MakeUpperLower(m_form->FSearchLastName, ckName));
    set(QStringLiteral("FIRST_NAME_MIXED"), MakeUpperLower(m_form->FSearchFirstName, ckName));
    set(QStringLiteral("MI"), m_form->FSearchMI);
    set(QStringLiteral("NAME_SUFFIX_MIXED"), MakeUpperLower(m_form->FSearchSuffix, ckPrefixSuffix));
    set(QStringLiteral("HOME_PHONE"), m_form->FSearchPhone);
}
