// The member window's credentials: licence rows written through their own statements, the
// endorsement dialog, the prerequisites of a credential attachment, the list of attached
// credential documents and the eligibility checks over what the window has loaded.

#include "members/MemberCredentialsPage.h"
#include "members/MemberDispatchPage.h"
#include "members/MemberDocumentsPage.h"
#include "members/MemberNotesPage.h"
#include "members/MemberPaymentsPage.h"
#include "members/MemberProPage.h"

#include "controls/zbvDBGrid.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "members/EndorsementsEntryDialog.h"
#include "members/MemberWindowServices.h"
#include "members/SailingDocumentEntryDialog.h"
#include "members/core/DispatchServices.h"
#include "members/core/MemberFormRules.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/Menus.h"

#include <QFileInfo>

using namespace members;
using namespace members::credential_messages;

namespace {

// A column the query lacks reads as empty text instead of raising, so a caller cannot tell it from
// an empty value. setText below has no such tolerance.
QString text(TDataSet *dataSet, const char *name)
{
    TField *field = dataSet->FindField(QLatin1String(name));
    return field ? field->AsString() : QString();
}

// A missing column and a null value both give an invalid QDate, which stands for "no date" in the
// snapshot and the document list.
QDate date(TDataSet *dataSet, const char *name)
{
    TField *field = dataSet->FindField(QLatin1String(name));
    return field && !field->IsNull() ? field->AsDateTime().toDate() : QDate();
}

// The tests run left to right: null pointer, closed, empty. A closed dataset is thus never asked
// whether it is empty.
bool hasRows(TDataSet *dataSet)
{
    return dataSet && dataSet->Active() && !dataSet->IsEmpty();
}

/// Shows `message` as an error box and reports false.
bool unmet(const QString &message)
{
    // The false result lets the Check methods end in "condition || unmet(message)", which shows
    // the box only when the condition fails.
    MessageDlg(message, mtError, mbOK);
    return false;
}

// The column has to exist, and the dataset has to be in a state that accepts changes, as in the
// BeforePost handlers or after Edit or Append.
void setText(TDataSet *dataSet, const char *name, const QString &value)
{
    dataSet->FieldByName(QLatin1String(name))->SetAsString(value);
}

/// Walks every row of an open dataset and puts the cursor back.
template <class Visit> void eachRow(TDataSet *dataSet, Visit visit)
{
    if (!hasRows(dataSet))
        return;
    // The walk moves the dataset's own cursor, the one a grid on it shows. With three rows and the
    // cursor on 2, the visitor sees 1, 2 and 3 and the cursor then goes back to 2. The visitor
    // itself must not move it.
    const int current = dataSet->RecNo();
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
        visit(dataSet);
    if (current > 0)
        dataSet->SetRecNo(current);
}

} // namespace

TMemberCredentialsPage::TMemberCredentialsPage(TMemberForm *Form) : QObject(Form), m_form(Form) {}

// Attaches the handlers, menu, rating combo and sailing document buttons to controls and datasets
// that must exist by then. Call it once: chain keeps the handler it finds, so a second call would
// run each of these handlers twice.
void TMemberCredentialsPage::wireCredentialHandlers()
{
    // Binds a member function to this page, giving the plain callable that the dataset events
    // expect.
    auto event = [this](void (TMemberCredentialsPage::*method)(TDataSet *)) {
        return [this, method](TDataSet *DataSet) { (this->*method)(DataSet); };
    };
    // The handlers the datasets already have run first.
    auto chain = [](TDataSetNotifyEvent &slot, TDataSetNotifyEvent next) {
        // The old handler is copied into the new closure before the slot is overwritten. An
        // exception from it keeps the next handler from running, so an earlier handler can still
        // veto a post or delete.
        slot = [previous = slot, next = std::move(next)](TDataSet *DataSet) {
            if (previous)
                previous(DataSet);
            next(DataSet);
        };
    };
    // The licence rows are edited on the form; the dataset still writes none of its tables
    // itself (they are all ignored), the handlers below write MEMBER_LICENSE.
    MemberLicenseSDS->SetReadOnly(false);
    chain(MemberLicenseSDS->AfterEdit, event(&TMemberCredentialsPage::MemberLicenseSDSAfterEdit));
    chain(MemberLicenseSDS->BeforePost, event(&TMemberCredentialsPage::MemberLicenseSDSBeforePost));
    chain(MemberLicenseSDS->AfterPost, event(&TMemberCredentialsPage::MemberLicenseSDSAfterPost));
    // The refusal to delete is chained like the others, so handlers already on the event run
    // before it raises.
    chain(MemberEndorsementSDS->BeforeDelete,
          event(&TMemberCredentialsPage::MemberEndorsementSDSBeforeDelete));
    chain(MemberEndorsementSDS->BeforePost,
          event(&TMemberCredentialsPage::MemberEndorsementSDSBeforePost));
    // A row started in the grid opens the dialog instead; the insert itself is cancelled.
    chain(MemberEndorsementSDS->BeforeInsert, [this](TDataSet *) {
        EditEndorsements();
        // Abort raises the silent exception that stops the insert. Without it the grid would go on
        // to a blank row of its own after the dialog had already done the work.
        Abort();
    });
    MembEndorsementGrid->OnDblClick = [this](TObject *) {
        RunGuarded(m_form, [this] { EditEndorsements(); });
    };
    // The range is one span of character codes, so the punctuation between digits and letters,
    // such as the colon (58), passes too. Control keys such as Enter (13) and Escape (27) fall
    // below 48 and stay with the grid.
    MembEndorsementGrid->OnKeyPress = [this](TObject *, QChar &Key) {
        // Letters and digits (codes 48 to 122) open the dialog and start its search.
        if (Key.unicode() < 48 || Key.unicode() > 122)
            return;
        // Copied before Key is cleared. The cleared Key tells the grid that the press is used up;
        // the copy starts the search in the dialog.
        const QChar first = Key;
        Key = QChar();
        RunGuarded(m_form, [this, first] { EditEndorsements(first); });
    };

    auto *licenseMenu = new TPopupMenu(m_form);
    licenseMenu->setObjectName(QStringLiteral("EmailDocPopup"));
    auto *deleteLicense = new TMenuItem(licenseMenu);
    deleteLicense->SetName(QStringLiteral("DeleteLicense1"));
    deleteLicense->SetCaption(QStringLiteral("Delete License"));
    licenseMenu->Items()->Add(deleteLicense);
    deleteLicense->OnClick = [this](TObject *Sender) {
        RunGuarded(m_form, [this, Sender] { DeleteLicenseClick(Sender); });
    };
    MemberLicensesGrid->SetPopupMenu(licenseMenu);

    // The rating is chosen from the ratings of the row's licence type, beside the licence grid.
    RatingLookupCombo = new TDBLookupComboBox(m_form->gbLicense);
    RatingLookupCombo->setObjectName(QStringLiteral("RatingLookupCombo"));
    // The combo lists the ratings dataset and is not tied to the licence row.
    // RatingLookupComboDropDown narrows the list and RatingLookupComboCloseUp writes the choice
    // back.
    RatingLookupCombo->SetListSource(m_form->sourceFor(LicenseRatingCodeBDS));
    RatingLookupCombo->SetKeyField(QStringLiteral("RATING_CODE"));
    RatingLookupCombo->SetListField(QStringLiteral("RATING_DESCRIPTION"));
    // The combo runs from 8 to 168 (8 + 160) and the scan edit starts at 172, which leaves a gap
    // of 4 on the same line. Change the two together.
    RatingLookupCombo->SetBounds(8, 92, 160, 20);
    m_form->ScanLicenseEdit->SetBounds(172, 92, 166, 20);
    RatingLookupCombo->OnDropDown = [this](TObject *Sender) {
        RunGuarded(m_form, [this, Sender] { RatingLookupComboDropDown(Sender); });
    };
    RatingLookupCombo->OnCloseUp = [this](TObject *Sender) {
        RunGuarded(m_form, [this, Sender] { RatingLookupComboCloseUp(Sender); });
    };

    // The sailing documents follow the member and are written at once on every post.
    SailingDocumentsSDS->SQL().SetText(
        QStringLiteral("select sd.*, sdc.SORT_CODE, sdc.YEARS_VALID_FOR, "
                       "sdc.SAILING_DOC_DESCRIPTION from sailing_documents sd left outer join "
                       "SAILING_DOC_CODE sdc on sd.sailing_doc_code = sdc.sailing_doc_code where "
                       "sd.member_table_id = :MEMBER_TABLE_ID"));
    // The query joins two tables. Posts go to SAILING_DOCUMENTS only; the code table supplies
    // display columns and is marked as ignored, so an edit here cannot alter it.
    SailingDocumentsSDS->TableList().Add(QStringLiteral("SAILING_DOCUMENTS"));
    SailingDocumentsSDS->TableList().Add(QStringLiteral("SAILING_DOC_CODE"))->SetIgnoreTable(true);
    // The master link supplies :MEMBER_TABLE_ID from the member record, so the rows change along
    // with the member.
    SailingDocumentsSDS->SetMasterSource(m_form->PrimaryDataSource);
    SailingDocumentsSDS->SetMasterFields(QStringLiteral("MEMBER_TABLE_ID"));
    // Looks a button up by its object name and skips it quietly when the window has none. A
    // renamed button therefore loses its caption and click without an error.
    auto button = [this](const char *name, const char *caption, TNotifyEvent click) {
        if (auto *b = m_form->findChild<TBitBtn *>(QLatin1String(name))) {
            b->SetCaption(QLatin1String(caption));
            // The closure owns the click handler, since the parameter it was moved from ends with
            // this call.
            b->OnClick = [this, click = std::move(click)](TObject *Sender) {
                RunGuarded(m_form, [&] { click(Sender); });
            };
        }
    };
    button("AddSailingDocBtn", "Add Sailing Document",
           [this](TObject *) { EditSailingDocuments(); });
    button("RefreshSailingDocBtn", "Refresh Sailing Documents",
           [this](TObject *Sender) { RefreshLicenseDocumentsButtonClick(Sender); });
    button("EmailSailingDocBtn", "Email Sailing Documents",
           [this](TObject *Sender) { EmailSailingDocsButtonClick(Sender); });
    if (auto *remove = m_form->findChild<TBitBtn *>(QStringLiteral("RemoveSailingDocBtn")))
        remove->SetCaption(QStringLiteral("Remove Sailing Document"));
}

// ---------------------------------------------------------------------------------------------
// Licences

void TMemberCredentialsPage::MemberLicenseSDSAfterEdit(TDataSet *DataSet)
{
    // Fills in the staff code only when the row has none; MemberLicenseSDSBeforePost later sets it
    // in any case.
    if (text(DataSet, "USER_CODE").isEmpty())
        setText(DataSet, "USER_CODE", MainStaffCode());
}

// Stamps the row and works out whether it is a first entry. MemberLicenseSDSAfterPost depends on
// that flag, so the two handlers work as a pair.
void TMemberCredentialsPage::MemberLicenseSDSBeforePost(TDataSet *DataSet)
{
    DataSet->FieldByName(QStringLiteral("DATE_ENTERED"))->SetAsDateTime(Now());
    setText(DataSet, "USER_CODE", MainStaffCode());
    // An empty LICENSE_TYPE marks a row for which the member holds no licence yet. The flag has to
    // be taken before the next statement fills the column, or each row would look like an existing
    // licence.
    FInsertingLicense = text(DataSet, "LICENSE_TYPE").isEmpty();
    if (FInsertingLicense)
        setText(DataSet, "LICENSE_TYPE", text(DataSet, "LICENSE_TYPE_CODE"));
    // For information only: the post goes on with a blank date.
    if (DataSet->FieldByName(QStringLiteral("EXPIRATION_DATE"))->IsNull())
        MessageDlg(SExpirationBlank, mtInformation, mbOK);
}

// Writes the licence itself, because the dataset ignores its tables and its own post stores
// nothing. The values are read back from the row just posted.
void TMemberCredentialsPage::MemberLicenseSDSAfterPost(TDataSet *DataSet)
{
    TMemberLicenseValues values;
    values.MemberTableID = m_form->MemberTableID();
    values.LicenseType = text(DataSet, "LICENSE_TYPE_CODE");
    values.RatingCode = text(DataSet, "RATING_CODE");
    values.LicenseID = text(DataSet, "LICENSE_ID");
    values.ExpirationDate = date(DataSet, "EXPIRATION_DATE");
    values.UserCode = text(DataSet, "USER_CODE");
    values.DocumentPath = text(DataSet, "DOCUMENT_PATH");
    values.LicenseDetails = text(DataSet, "LICENSE_DETAILS");
    values.DateEntered =
        DataSet->FieldByName(QStringLiteral("DATE_ENTERED"))->AsDateTime().toDateTime();
    // The flag set before the post tells the writer whether this licence is new for the member.
    WriteMemberLicense(values, FInsertingLicense);
    // Reset for the next row. Should the write raise, the flag stays set, but the next BeforePost
    // works it out afresh.
    FInsertingLicense = false;
}

void TMemberCredentialsPage::RatingLookupComboDropDown(TObject *)
{
    if (!hasRows(MemberLicenseSDS))
        return;
    const QString type = text(MemberLicenseSDS, "LICENSE_TYPE_CODE");
    // The list is already filtered for this licence type, so a second drop-down on the same type
    // costs nothing.
    if (type == m_form->FCurrentLicenseFilter)
        return;
    if (!LicenseRatingCodeBDS->Active())
        LicenseRatingCodeBDS->Open();
    // The type goes through FilterQuoted because it becomes part of a filter expression.
    LicenseRatingCodeBDS->SetFilter(QStringLiteral("LICENSE_TYPE = ") + FilterQuoted(type));
    LicenseRatingCodeBDS->SetFiltered(true);
    // Remembered only after the filter is on. The value describes the state of
    // LicenseRatingCodeBDS, so code that changes that filter has to keep it in step.
    m_form->FCurrentLicenseFilter = type;
    // Puts the list on the row's present rating, so it opens there rather than at the top.
    LicenseRatingCodeBDS->Locate(QStringLiteral("RATING_CODE"),
                                 Variant(text(MemberLicenseSDS, "RATING_CODE")));
}

void TMemberCredentialsPage::RatingLookupComboCloseUp(TObject *)
{
    const Variant chosen = RatingLookupCombo->KeyValue();
    // Locate does more than test: it moves the ratings dataset to the chosen row, from which the
    // code and the description are read below. It must stay last, after the null and empty tests.
    if (chosen.isNull() || !hasRows(MemberLicenseSDS) ||
        !LicenseRatingCodeBDS->Locate(QStringLiteral("RATING_CODE"), chosen))
        return;
    // A row already being edited or inserted is left in that state. Otherwise Edit starts one,
    // which also runs MemberLicenseSDSAfterEdit.
    if (MemberLicenseSDS->State() != dsEdit && MemberLicenseSDS->State() != dsInsert)
        MemberLicenseSDS->Edit();
    // Code and description are set together, so the row shows the new rating's text without a
    // reload. The row is not posted here.
    setText(MemberLicenseSDS, "RATING_CODE", text(LicenseRatingCodeBDS, "RATING_CODE"));
    setText(MemberLicenseSDS, "RATING_DESCRIPTION",
            text(LicenseRatingCodeBDS, "RATING_DESCRIPTION"));
}

void TMemberCredentialsPage::DeleteLicenseClick(TObject *)
{
    DeleteOffshoreLicense();
}

void TMemberCredentialsPage::DeleteOffshoreLicense()
{
    // A row with an empty LICENSE_TYPE has no stored licence, so there is nothing to ask about or
    // delete.
    if (!hasRows(MemberLicenseSDS) || text(MemberLicenseSDS, "LICENSE_TYPE").isEmpty())
        return;
    const QString question =
        SDeleteLicense.arg(text(MemberLicenseSDS, "RATING_CODE"), m_form->GetFullName());
    if (MessageDlg(question, mtWarning, mbYesNo) != mrYes)
        return;
    // Only the licence of this row's type goes, not the member's other licences.
    DeleteMemberLicense(m_form->MemberTableID(), text(MemberLicenseSDS, "LICENSE_TYPE"));
    // The delete went past the dataset, which has to be closed and reopened to show it. The row
    // number is taken first because closing loses the position.
    const int row = MemberLicenseSDS->RecNo();
    MemberLicenseSDS->Close();
    MemberLicenseSDS->Open();
    if (row > 0)
        MemberLicenseSDS->SetRecNo(row);
}

// ---------------------------------------------------------------------------------------------
// Endorsements

void TMemberCredentialsPage::EditEndorsements(QChar FirstKey)
{
    // A half-finished edit in the grid is posted first; the close and reopen at the end would
    // otherwise drop it.
    if (MemberEndorsementSDS->IsEditing())
        MemberEndorsementSDS->Post();
    auto *dialog = TForm::Create<TEndorsementEntryDlg>(m_form);
    const th::FormGuard guard(dialog);
    // Loading the choices also decides whether the dialog is worth showing: with none, the
    // exception leaves before it opens.
    if (dialog->LoadChoices(m_form->MemberTableID()) == 0)
        throw Exception(SNoEndorsementCodes);
    if (!FirstKey.isNull())
        dialog->GridKeyPress(FirstKey);
    // The result is not looked at: the ticks are applied however the dialog was closed.
    dialog->ShowModal();
    // If the dialog was destroyed while it was open, its ticks can no longer be read.
    if (!guard)
        return;
    ApplyEndorsementChanges(m_form->MemberTableID(), dialog->Ticks(), MainStaffCode(),
                            Now().toDateTime());
    // The changes were written outside this dataset, so it is reopened to read them.
    MemberEndorsementSDS->Close();
    MemberEndorsementSDS->Open();
}

// Raising in BeforeDelete stops the delete, so a row cannot be removed from the grid. Endorsements
// are changed through EditEndorsements.
void TMemberCredentialsPage::MemberEndorsementSDSBeforeDelete(TDataSet *)
{
    throw Exception(SEndorsementDeleteRefused);
}

// Runs for edits made directly in the dataset. Changes from the dialog get their user and time as
// arguments of ApplyEndorsementChanges.
void TMemberCredentialsPage::MemberEndorsementSDSBeforePost(TDataSet *DataSet)
{
    DataSet->FieldByName(QStringLiteral("LAST_EDIT_DATE"))->SetAsDateTime(Now());
    setText(DataSet, "LAST_EDIT_USER", MainStaffCode());
}

void TMemberCredentialsPage::MemberEndorsementSDSAfterPost(TDataSet *) {}

// ---------------------------------------------------------------------------------------------
// Attachments and the document list

bool TMemberCredentialsPage::CheckRatingCode()
{
    // Looks at the licence row the cursor is on, so the row to attach to has to be current before
    // the call.
    return !text(MemberLicenseSDS, "RATING_CODE").isEmpty() || unmet(SRatingBeforeScan);
}

bool TMemberCredentialsPage::CheckEndorseCode()
{
    return !text(MemberEndorsementSDS, "ENDORSEMENT_CODE").isEmpty() ||
           unmet(SEndorsementBeforeScan);
}

bool TMemberCredentialsPage::CheckPassport()
{
    // Passport and TWIC belong to the member record itself, so these two checks depend on no grid
    // row.
    return !m_form->memberValue(QStringLiteral("PASSPORT_NUMBER")).isEmpty() ||
           unmet(SPassportBeforeScan);
}

bool TMemberCredentialsPage::CheckTwic()
{
    return !m_form->memberValue(QStringLiteral("TWIC_NUMBER")).isEmpty() || unmet(STwicBeforeScan);
}

// Rebuilds the list of attached documents from what the datasets hold now and hands it to the
// documents page to show. It reads loaded rows and does not reload them.
void TMemberCredentialsPage::PopulateLicenseCDS()
{
    // With the licences closed, the list is left as it was rather than emptied.
    if (!MemberLicenseSDS->Active())
        return;
    // The old entries go together with their Include marks, and indexes taken from the old list no
    // longer fit.
    FLicenseDocuments.clear();
    // The order of the blocks is the order of the list: licences, endorsements, sailing documents,
    // then TWIC and passport. SetLicenseDocumentIncluded addresses entries by that position.
    eachRow(MemberLicenseSDS, [this](TDataSet *row) {
        AddLicenseDocument(FLicenseDocuments, text(row, "LICENSE_TYPE_DESCRIPTION"),
                           date(row, "EXPIRATION_DATE"), text(row, "DOCUMENT_PATH"));
    });
    eachRow(MemberEndorsementSDS, [this](TDataSet *row) {
        AddLicenseDocument(FLicenseDocuments, text(row, "ENDORSEMENT_CODE"),
                           date(row, "EXPIRATION_DATE"), text(row, "DOCUMENT_PATH"));
    });
    eachRow(SailingDocumentsSDS, [this](TDataSet *row) {
        AddLicenseDocument(FLicenseDocuments, text(row, "SAILING_DOC_CODE"),
                           date(row, "EXPIRATION_DATE"), text(row, "DOCUMENT_PATH"));
    });
    // These two documents draw on two records: the expiry date on the member, the path on the
    // union record. Without a union row there is no path, so neither is added.
    if (hasRows(m_form->MemberUnionBDS)) {
        AddLicenseDocument(FLicenseDocuments, QStringLiteral("TWIC"),
                           date(m_form->MemberSDS, "TWIC_EXPIRATION_DATE"),
                           text(m_form->MemberUnionBDS, "TWIC_DOCUMENT_PATH"));
        AddLicenseDocument(FLicenseDocuments, QStringLiteral("PASSPORT"),
                           date(m_form->MemberSDS, "PASSPORT_EXPIRATION_DATE"),
                           text(m_form->MemberUnionBDS, "PASSPORT_DOCUMENT_PATH"));
    }
    m_form->memberPage<TMemberDocumentsPage>()->showLicenseDocuments();
}

// ---------------------------------------------------------------------------------------------
// Eligibility

TCredentialSnapshot TMemberCredentialsPage::CredentialSnapshot()
{
    // Copies what the checks need into plain values, so they run without touching the datasets.
    // Whatever is not loaded stays at its default; nothing is opened here.
    TCredentialSnapshot s;
    s.MemberStatusCode = m_form->memberValue(QStringLiteral("MEMBER_STATUS_CODE"));
    s.MemberTypeCode = m_form->memberValue(QStringLiteral("MEMBER_TYPE_CODE"));
    s.MemberDivisionCode = m_form->memberValue(QStringLiteral("MEMBER_DIVISION_CODE"));
    s.Pensioner = m_form->memberValue(QStringLiteral("PENSIONER"));
    s.DuesCheckOff = m_form->memberValue(QStringLiteral("DUES_CHECK_OFF"));
    s.MerchantMarinerRefNo = m_form->memberValue(QStringLiteral("MERCHANT_MARINER_REFNO"));
    s.PassportNumber = m_form->memberValue(QStringLiteral("PASSPORT_NUMBER"));
    s.PassportExpirationDate = date(m_form->MemberSDS, "PASSPORT_EXPIRATION_DATE");
    s.TwicExpirationDate = date(m_form->MemberSDS, "TWIC_EXPIRATION_DATE");
    s.HomeEmail = m_form->memberValue(QStringLiteral("HOME_E_MAIL"));
    s.NoMail = m_form->memberValue(QStringLiteral("NO_MAIL"));
    if (hasRows(m_form->MemberUnionBDS)) {
        s.TwicDocumentPath = text(m_form->MemberUnionBDS, "TWIC_DOCUMENT_PATH");
        s.PassportDocumentPath = text(m_form->MemberUnionBDS, "PASSPORT_DOCUMENT_PATH");
    }
    // Without a balance row, or without the column, DuesBalance keeps its default.
    if (hasRows(m_form->memberPage<TMemberPaymentsPage>()->DuesChargeStatusBDS))
        if (TField *balance =
                m_form->memberPage<TMemberPaymentsPage>()->DuesChargeStatusBDS->FindField(
                    QStringLiteral("DUES_BALANCE")))
            s.DuesBalance = balance->AsCurrency();
    eachRow(MemberLicenseSDS, [&s](TDataSet *row) {
        s.Licenses.append({text(row, "LICENSE_TYPE"), text(row, "RATING_CODE"),
                           date(row, "EXPIRATION_DATE"), text(row, "DOCUMENT_PATH")});
    });
    eachRow(MemberEndorsementSDS, [&s](TDataSet *row) {
        s.Endorsements.append({text(row, "ENDORSEMENT_CODE"), date(row, "EXPIRATION_DATE")});
    });
    // One reader for both registration lists. It adds an entry per row in dataset order, which
    // ValidateForDispatchOrPro relies on to turn an entry's index back into a row.
    auto registrations = [](TDataSet *dataSet, QVector<TRegistrationEntry> &into) {
        eachRow(dataSet, [&into](TDataSet *row) {
            into.append({text(row, "REGISTRATION_STATUS_CODE"), date(row, "INACTIVE_DATE"),
                         text(row, "BOOK_NAME")});
        });
    };
    registrations(m_form->memberPage<TMemberDispatchPage>()->AppRegSDS, s.Registrations);
    registrations(m_form->memberPage<TMemberProPage>()->PRORegistrationsSDS, s.ProRegistrations);
    return s;
}

// Brings the loaded data up to date, takes a snapshot and runs the full set of checks for a list
// or PRO dispatch. The hooks are the checks' way back to the window.
TEligibilityResult TMemberCredentialsPage::ValidateForDispatchOrPro(bool IsPro)
{
    // Posted before the snapshot, so the checks see the endorsement as it is stored.
    if (MemberEndorsementSDS->IsEditing())
        MemberEndorsementSDS->Post();
    // The balance may have changed since the window loaded it, so it is read again; a closed
    // dataset is left closed.
    if (m_form->memberPage<TMemberPaymentsPage>()->DuesChargeStatusBDS->Active())
        m_form->memberPage<TMemberPaymentsPage>()->DuesChargeStatusBDS->Refresh();
    const TCredentialSnapshot snapshot = CredentialSnapshot();
    TEligibilityHooks hooks;
    // Turns an abort by the user into a plain false. Other exceptions pass through to the caller.
    hooks.ConfirmEmail = [this] {
        try {
            m_form->memberPage<TMemberNotesPage>()->ValidateEmail();
            return true;
        } catch (const EAbort &) {
            return false;
        }
    };
    hooks.ReactivateProRegistration = [this](int row) {
        // Entries count from 0 and records from 1: entry 0 is record 1, entry 2 is record 3. This
        // holds as long as the dataset keeps the order it had when the snapshot was taken.
        m_form->memberPage<TMemberProPage>()->PRORegistrationsSDS->SetRecNo(row + 1);
        m_form->memberPage<TMemberProPage>()->PRORegistrationsSDS->Edit();
        setText(m_form->memberPage<TMemberProPage>()->PRORegistrationsSDS,
                "REGISTRATION_STATUS_CODE", QStringLiteral("A"));
        m_form->memberPage<TMemberProPage>()->PRORegistrationsSDS->Post();
    };
    return TDispatchEligibility(snapshot, Prompts(), Date().toDate(), hooks)
        .ValidateForDispatchOrPro(IsPro);
}

// ---------------------------------------------------------------------------------------------
// Sailing documents

void TMemberCredentialsPage::EditSailingDocuments(QChar FirstKey)
{
    TzbvSQLDataSet *sailing = SailingDocumentsSDS;
    // An open edit is posted first, because Append below starts another row.
    if (sailing->IsEditing())
        sailing->Post();
    if (!sailing->Active())
        sailing->Open();
    // Taken before Append moves the cursor, so the clean-up can return to the row the user was on.
    const int row = sailing->RecNo();
    AddingSailing = true;
    // Runs on every way out: cancel, an exception or a finished post. After a post the row is no
    // longer being edited, so Cancel is skipped; otherwise the appended row is dropped. Reopening
    // also fetches the joined columns of a new row.
    auto finish = qScopeGuard([this, sailing, row] {
        AddingSailing = false;
        if (sailing->IsEditing())
            sailing->Cancel();
        sailing->Close();
        sailing->Open();
        // The row count may differ after the reopen, so the old number is used only if it still
        // exists: row 4 of a list that now has 3 is ignored.
        if (row > 0 && row <= sailing->RecordCount())
            sailing->SetRecNo(row);
        PopulateLicenseCDS();
    });
    auto *dialog = new TSailingDocumentEntryDlg(m_form, m_form);
    m_form->memberPage<TMemberDocumentsPage>()->attachDocumentOptions(dialog);
    const th::FormGuard guard(dialog);
    // Appended before the dialog loads its choices, so that its controls have a new row to fill.
    sailing->Append();
    // The exception leaves through the clean-up above, which cancels the appended row.
    if (dialog->OpenChoices(m_form->MemberTableID()) == 0)
        throw Exception(SNoSailingDocuments);
    if (!FirstKey.isNull())
        dialog->TypeKeyPress(FirstKey);
    // ShowModal is tested first and the guard second, since the dialog can vanish only while it is
    // open. The appended row is again left to the clean-up.
    if (dialog->ShowModal() != mrOk || !guard)
        return;
    // The dialog's controls let go of the row first: a code other than "COURSE" would clear
    // the course name there.
    dialog->SailingDS->SetDataSet(nullptr);
    // A course is kept under its own code, so each course is held once.
    QString code = dialog->ChosenCode();
    // The generic course code is replaced by the course's name: choosing COURSE with the name
    // "Radar" stores "Radar" as SAILING_DOC_CODE. The name is read from the row, so this needs the
    // controls already detached.
    if (code == sailingdocentry_messages::SCourse)
        code = text(sailing, "COURSE_NAME");
    setText(sailing, "SAILING_DOC_CODE", code);
    // The member key is set explicitly on the new row; it is also the column the query selects by.
    sailing->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->SetAsInteger(m_form->MemberTableID());
    setText(sailing, "STAFF_CODE", MainStaffCode());
    sailing->FieldByName(QStringLiteral("CREATE_DATE"))->SetAsDateTime(Now());
    sailing->FieldByName(QStringLiteral("EXPIRATION_DATE"))
        ->SetAsDateTime(TDateTime::fromDate(dialog->ExpiryDate()));
    sailing->Post();
}

void TMemberCredentialsPage::RefreshLicenseDocumentsButtonClick(TObject *)
{
    PopulateLicenseCDS();
}

void TMemberCredentialsPage::SetLicenseDocumentIncluded(int Index, bool Include)
{
    // An index outside the list is ignored, for instance one kept from before PopulateLicenseCDS
    // made the list shorter.
    if (Index >= 0 && Index < FLicenseDocuments.size())
        FLicenseDocuments[Index].Include = Include;
}

void TMemberCredentialsPage::EmailSailingDocsButtonClick(TObject *)
{
    QStringList attachments;
    // Collects the ticked documents. The first one whose file is gone raises with its path, so no
    // mail is created with part of the attachments.
    for (const TLicenseDocument &document : std::as_const(FLicenseDocuments))
        if (document.Include) {
            if (!QFileInfo::exists(document.DocumentPath))
                throw Exception(SCannotLocate + document.DocumentPath);
            attachments << document.DocumentPath;
        }
    // The latest assignment names the rating and the vessel; the list keeps its row.
    QString rating, vessel;
    TzbvSQLDataSet *assignments = m_form->memberPage<TMemberDispatchPage>()->EmploymentHistorySDS;
    // The history may not have been opened yet. It is opened here only if it has a query;
    // otherwise rating and vessel stay empty.
    if (!assignments->Active() && !assignments->SQL().Text().trimmed().isEmpty())
        assignments->Open();
    if (hasRows(assignments)) {
        const int row = assignments->RecNo();
        // The first row counts as the latest assignment, so this depends on the sort order of the
        // history query.
        assignments->First();
        rating = text(assignments, "RATING_CODE");
        vessel = text(assignments, "VESSEL_DESCRIPTION");
        if (row > 0)
            assignments->SetRecNo(row);
    }
    CreateCredentialMail(
        SailingDocumentsMail(m_form->memberValue(QStringLiteral("FIRST_NAME_MIXED")),
                             m_form->memberValue(QStringLiteral("LAST_NAME_MIXED")), rating, vessel,
                             AppDB ? AppDB->GetCurrentUserID() : QString(), attachments));
}

// Puts the member window's checks behind the dispatch service. It takes the present services,
// replaces one entry and stores the set again, so the other entries survive.
void InstallDispatchEligibility()
{
    DispatchServices services = GetDispatchServices();
    services.CheckEligibility = [](QObject *Form, TDispatchCheck Check) {
        // The cast gives null for a null Form as well as for another kind of window, and both are
        // refused.
        auto *member = qobject_cast<TMemberForm *>(Form);
        if (!member)
            throw Exception(dispatch_messages::SFeatureNotEnabled);
        TEligibility out;
        // The two dispatch checks take the full path, which also posts pending edits and refreshes
        // the balance. The checks further down work from a snapshot of the data as loaded.
        if (Check == TDispatchCheck::ListDispatch || Check == TDispatchCheck::ProDispatch) {
            const TEligibilityResult full =
                member->memberPage<TMemberCredentialsPage>()->ValidateForDispatchOrPro(
                    Check == TDispatchCheck::ProDispatch);
            out.LicensedRating = full.LicensedRating;
            out.IsExpired = full.IsExpired;
            out.DuesBalanceOverrideComment = full.DuesBalanceOverrideComment;
            return out;
        }
        const TCredentialSnapshot snapshot =
            member->memberPage<TMemberCredentialsPage>()->CredentialSnapshot();
        TEligibilityHooks hooks;
        // Only the e-mail hook is set on this path; reactivating a PRO registration belongs to the
        // full check.
        hooks.ConfirmEmail = [member] {
            try {
                member->memberPage<TMemberNotesPage>()->ValidateEmail();
                return true;
            } catch (const EAbort &) {
                return false;
            }
        };
        TDispatchEligibility checks(snapshot, Prompts(), Date().toDate(), hooks);
        switch (Check) {
        case TDispatchCheck::Registration:
            // A new list registration runs its own order of the checks.
            checks.ValidateMemberStatus();
            checks.ValidateMemberType();
            checks.ValidatePensioner();
            // Most checks here report through exceptions or prompts; the balance comment and the
            // rating are the results handed back to the caller.
            out.DuesBalanceOverrideComment = checks.ValidateDuesBalance();
            out.LicensedRating = checks.GetValidLicenseRating(false);
            checks.ValidatePassport();
            checks.ValidateSTCW();
            checks.ValidateSTCWMC(false);
            checks.ValidateTWIC(true);
            checks.ValidateEmail();
            checks.ValidateEndorsement(QStringLiteral("DRUG-FREE"), true, true);
            break;
        // A PRO registration needs status, type and balance alone; rating, documents and
        // endorsements are not looked at, so LicensedRating keeps its default.
        case TDispatchCheck::ProRegistration:
            checks.ValidateMemberStatus();
            checks.ValidateMemberType();
            out.DuesBalanceOverrideComment = checks.ValidateDuesBalance();
            break;
        // Only the rating is worked out again; the member's standing is not checked for an edit.
        case TDispatchCheck::EditAssignment:
            out.LicensedRating = checks.GetValidLicenseRating(false);
            break;
        // Any other kind of check passes with a default result.
        default:
            break;
        }
        return out;
    };
    SetDispatchServices(services);
}
