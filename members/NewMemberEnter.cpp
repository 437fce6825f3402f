/*
 * Collects a new member's membership data, checks it and writes the member with the opening
 * charges and first activity in one transaction. The controls edit a blank member record, and the
 * chosen division, kept in TargetDivision, decides which types, ports and employers are offered
 * and which controls are visible. Visibility matters beyond looks, because the checks at OK skip
 * hidden controls. OK flushes the focused control, runs this dialog's own checks and then hands
 * over to the base dialog; PostEm does the writing. A failed or declined check leaves by exception
 * before the base is reached.
 */
#include "members/NewMemberEnter.h"

#include "controls/core/zbvDatasetAssistant.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/core/GenutilGovId.h"
#include "framework/core/GenutilSql.h"
#include "framework/core/MemberStyleServices.h"
#include "members/core/MemberActivityServices.h"
#include "members/core/NewMemberRules.h"
#include "members/core/SSNUtils.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/sql/TransactionScope.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace {

const QString nmeDivisionField = QStringLiteral("MEMBER_DIVISION_CODE");
const QString nmeTypeField = QStringLiteral("MEMBER_TYPE_CODE");
const QString nmeStatusField = QStringLiteral("MEMBER_STATUS_CODE");
// Compared with the database role in FormCreate; it decides who sees the address button and who
// may accept a duplicate in the same division.
const QString nmeSuperAdminRole = QStringLiteral("SUPER_ADMIN");

bool nmeEditing(const TDataSet *dataSet)
{
    return dataSet->IsEditing();
}

TLabel *nmeLabel(QWidget *parent, const char *name, const QString &caption, int left, int top)
{
    auto *l = new TLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->SetCaption(caption);
    l->SetBounds(left, top + 3, 110, 20);
    return l;
}

/// The found member's name as the duplicate messages show it: "Last, First MI".
QString nmeMemberName(TDataSet *found)
{
    // Trimmed so that blanks padding a database column do not end up before the comma.
    auto text = [found](const char *name) {
        return found->FieldByName(QString::fromLatin1(name))->AsString().trimmed();
    };
    return text("LAST_NAME") + QStringLiteral(", ") + text("FIRST_NAME") + QLatin1Char(' ') +
           text("MI");
}

} // namespace

TNewMemberEnterForm::TNewMemberEnterForm(QWidget *AOwner) : TCustNewMemberEnterForm(AOwner)
{
    setObjectName(QStringLiteral("NewMemberEnterForm"));
    // The lookups are only prepared here. FormCreate opens them, since some need a parameter, the
    // user or the division, that is not known yet.
    DivisionLookupSDS = lookup("DivisionLookupSDS", newmemberenter_sql::SDivisions);
    MemberTypeLookupSDS = lookup("MemberTypeLookupSDS", newmemberenter_sql::STypes);
    MemberStatusLookupSDS = lookup("MemberStatusLookupSDS", newmemberenter_sql::SStatuses);
    DuesTypeLookupSDS = lookup("DuesTypeLookupSDS", newmemberenter_sql::SDuesTypes);
    PortLookupSDS = lookup("PortLookupSDS", newmemberenter_sql::SPorts);
    LicenseLookupSDS = lookup("LicenseLookupSDS", newmemberenter_sql::SLicenseStatuses);
    EmployerLookupSDS = lookup("EmployerLookupSDS", newmemberenter_sql::SEmployers);
    SchoolLookupSDS = lookup("SchoolLookupSDS", newmemberenter_sql::SSchools);
    PositionLookupSDS = lookup("PositionLookupSDS", newmemberenter_sql::SPositions);
    buildMembershipControls();
}

TNewMemberEnterForm::~TNewMemberEnterForm()
{
    // The combos close their lists while the widget tree goes, after this part of the dialog.
    for (TComboBox *combo : findChildren<TComboBox *>())
        combo->OnCloseUp = nullptr;
}

// Sets up the query without opening it; the dialog owns it.
TQuery *TNewMemberEnterForm::lookup(const char *name, const QString &sql)
{
    auto *q = new TQuery(this);
    q->setObjectName(QString::fromLatin1(name));
    q->SetDatabaseName(Genutil::MainDatabaseName);
    q->SQL().SetText(sql);
    return q;
}

// Ties a combo to two datasets: the list supplies the rows, showing listField, and the chosen
// row's keyField goes into the member record's field. For the port the user sees PORT_DISPLAY
// while PORT_CODE is stored.
TDBLookupComboBox *TNewMemberEnterForm::lookupCombo(const char *name, const char *field,
                                                    TQuery *list, const char *keyField,
                                                    const char *listField, int left, int top,
                                                    int width)
{
    auto *source = new TDataSource(this);
    source->SetDataSet(list);
    auto *combo = new TDBLookupComboBox(IDPanel);
    combo->setObjectName(QString::fromLatin1(name));
    combo->SetBounds(left, top, width, 23);
    combo->SetDataSource(BlankMemberDS);
    combo->SetDataField(QString::fromLatin1(field));
    combo->SetListSource(source);
    combo->SetKeyField(QString::fromLatin1(keyField));
    combo->SetListField(QString::fromLatin1(listField));
    return combo;
}

void TNewMemberEnterForm::buildMembershipControls()
{
    // The right-hand column: labels start at 380, controls at 492, and the wide combos end at 732.
    // Rows are 30 pixels apart, from 98 down to 368.
    const int l = 380, c = 492, w = 240;
    auto edit = [this](const char *name, const char *field, int left, int top, int width) {
        auto *e = new TDBEdit(IDPanel);
        e->setObjectName(QString::fromLatin1(name));
        e->SetBounds(left, top, width, 23);
        e->SetDataSource(BlankMemberDS);
        e->SetDataField(QString::fromLatin1(field));
        return e;
    };
    DivisionLabel = nmeLabel(IDPanel, "DivisionLabel", QStringLiteral("Division"), l, 98);
    MemberDivisionLookupCombo =
        lookupCombo("MemberDivisionLookupCombo", "MEMBER_DIVISION_CODE", DivisionLookupSDS,
                    "MEMBER_DIVISION_CODE", "DIVISION_DESCRIPTION", c, 98, w);
    MemberDivisionLookupCombo->OnCloseUp = [this](TObject *Sender) {
        MemberDivisionLookupComboCloseUp(Sender);
    };
    TypeLabel = nmeLabel(IDPanel, "TypeLabel", QStringLiteral("Member Type"), l, 128);
    MemberTypeLookupCombo =
        lookupCombo("MemberTypeLookupCombo", "MEMBER_TYPE_CODE", MemberTypeLookupSDS,
                    "MEMBER_TYPE_CODE", "DESCRIPTION", c, 128, w);
    MemberTypeLookupCombo->OnCloseUp = [this](TObject *Sender) {
        MemberTypeLookupComboCloseUp(Sender);
    };
    StatusLabel = nmeLabel(IDPanel, "StatusLabel", QStringLiteral("Status"), l, 158);
    MemberStatusLookupCombo =
        lookupCombo("MemberStatusLookupCombo", "MEMBER_STATUS_CODE", MemberStatusLookupSDS,
                    "MEMBER_STATUS_CODE", "DESCRIPTION", c, 158, w);
    MemberStatusLookupCombo->OnCloseUp = [this](TObject *Sender) {
        MemberStatusLookupComboCloseUp(Sender);
    };
    DuesCheckOffLabel =
        nmeLabel(IDPanel, "DuesCheckOffLabel", QStringLiteral("Dues Check-off"), l, 188);
    DuesCheckOffCombo = new TDBComboBox(IDPanel);
    DuesCheckOffCombo->setObjectName(QStringLiteral("DuesCheckOffCombo"));
    DuesCheckOffCombo->SetBounds(c, 188, 80, 23);
    // With a mapped list, the text before the tab is shown and the text after it is stored:
    // choosing "Yes" writes T to DUES_CHECK_OFF.
    DuesCheckOffCombo->SetMapList(true);
    DuesCheckOffCombo->SetItems({QStringLiteral("Yes\tT"), QStringLiteral("No\tF")});
    DuesCheckOffCombo->SetDataSource(BlankMemberDS);
    DuesCheckOffCombo->SetDataField(QStringLiteral("DUES_CHECK_OFF"));
    DuesTypeLabel = nmeLabel(IDPanel, "DuesTypeLabel", QStringLiteral("Dues Exception"), l, 218);
    DuesTypeLookupCombo = lookupCombo("DuesTypeLookupCombo", "DUES_TYPE_CODE", DuesTypeLookupSDS,
                                      "DUES_TYPE_CODE", "DESCRIPTION", c, 218, w);
    PortLabel = nmeLabel(IDPanel, "PortLabel", QStringLiteral("Port"), l, 248);
    PortLookupCombo = lookupCombo("PortLookupCombo", "PORT_CODE", PortLookupSDS, "PORT_CODE",
                                  "PORT_DISPLAY", c, 248, w);
    LicenseLabel = nmeLabel(IDPanel, "LicenseLabel", QStringLiteral("License"), l, 278);
    LicenseLookupCombo = lookupCombo("LicenseLookupCombo", "LICENSE", LicenseLookupSDS,
                                     "LICENSE_STATUS", "LICENSE_STATUS", c, 278, w);
    EmployerLabel = nmeLabel(IDPanel, "EmployerLabel", QStringLiteral("Employer"), l, 308);
    EmployerLookupCombo = lookupCombo("EmployerLookupCombo", "EMPLOYER_CODE", EmployerLookupSDS,
                                      "EMPLOYER_CODE", "EMPLOYER_NAME", c, 308, w);
    // Runs the query again each time the list drops down, so the table check and the current
    // division are applied afresh.
    EmployerLookupCombo->OnDropDown = [this](TObject *) { OpenEmployers(); };
    PositionLabel = nmeLabel(IDPanel, "PositionLabel", QStringLiteral("Position"), l, 338);
    PositionLookupCombo =
        lookupCombo("PositionLookupCombo", "WORKING_AS_POSITION", PositionLookupSDS,
                    "WORKING_POSITION_CODE", "WORKING_POSITION_DESCRIPTION", c, 338, w);
    SchoolLabel = nmeLabel(IDPanel, "SchoolLabel", QStringLiteral("School"), l, 368);
    SchoolLookupCombo = lookupCombo("SchoolLookupCombo", "SCHOOL_CODE", SchoolLookupSDS,
                                    "SCHOOL_CODE", "SCHOOL_DESCRIPTION", c, 368, w);
    // Takes the same row as the school, at 368. The two are never shown together:
    // MemberDivisionLookupComboCloseUp switches between them.
    FVOXLabel = nmeLabel(IDPanel, "FVOXLabel", newmemberenter_messages::SFVOXID, l, 368);
    FVOXEdit = edit("FVOXEdit", "FVOX_MEMBER_ID", c, 368, 120);
    FVOXLabel->Hide();
    FVOXEdit->Hide();

    DuesAmountLabel =
        nmeLabel(IDPanel, "DuesAmountLabel", QStringLiteral("Quarterly Dues"), 8, 278);
    DuesAmountEdit = edit("DuesAmountEdit", "DUES_AMOUNT", 120, 278, 100);
    DuesOwedLabel = nmeLabel(IDPanel, "DuesOwedLabel", QStringLiteral("Dues Owed"), 8, 308);
    DuesOwedEdit = edit("DuesOwedEdit", "DUES_OWED", 120, 308, 100);
    InitFeeLabel = nmeLabel(IDPanel, "InitFeeLabel", newmemberenter_messages::SInitFeeOwed, 8, 338);
    InitFeeOwedEdit = edit("InitFeeOwedEdit", "Init_Fee_Owed", 120, 338, 100);
    EffectiveDateLabel =
        nmeLabel(IDPanel, "EffectiveDateLabel", QStringLiteral("Effective Date"), 8, 368);
    EffectiveDatePicker = new TDateTimePicker(IDPanel);
    EffectiveDatePicker->setObjectName(QStringLiteral("EffectiveDatePicker"));
    EffectiveDatePicker->SetBounds(120, 368, 120, 23);
    PermitExpiryLabel =
        nmeLabel(IDPanel, "PermitExpiryLabel", QStringLiteral("Permit Expires"), 8, 398);
    PermitExpiryPicker = new TDateTimePicker(IDPanel);
    PermitExpiryPicker->setObjectName(QStringLiteral("PermitExpiryPicker"));
    PermitExpiryPicker->SetBounds(120, 398, 120, 23);
    // Shown only for the permit type. Other code reads the picker's visibility as the sign that an
    // expiry date is needed, so hiding or showing it changes the checks as well.
    PermitExpiryLabel->Hide();
    PermitExpiryPicker->Hide();
    SuffixCombo->SetItems(
        {QString(), QStringLiteral("Jr"), QStringLiteral("Sr"), QStringLiteral("III")});
}

// ---------------------------------------------------------------- creation and show

void TNewMemberEnterForm::FormCreate()
{
    TCustNewMemberEnterForm::FormCreate();
    EffectiveDatePicker->SetDateTime(Now());
    // No division is chosen yet, so the filtered lookups below start with an empty division
    // parameter.
    TargetDivision.clear();

    QString user, role;
    {
        TQuery who;
        who.SetDatabaseName(Genutil::MainDatabaseName);
        who.SQL().SetText(newmemberenter_sql::SUserAndRole);
        who.Open();
        user = who.Fields()[0]->AsString().trimmed();
        role = who.Fields()[1]->AsString().trimmed();
    }
    // The connection's own user ID wins when there is one; otherwise the name from the query
    // stands.
    if (auto *main = qobject_cast<TzbvDatabase *>(Session.FindDatabase(Genutil::MainDatabaseName)))
        if (!main->GetCurrentUserID().isEmpty())
            user = main->GetCurrentUserID();
    FSysDBA = user.compare(QStringLiteral("SYSDBA"), Qt::CaseInsensitive) == 0;
    FSuperAdmin = role.compare(nmeSuperAdminRole, Qt::CaseInsensitive) == 0;

    // In capitals, so the user's divisions are found however the name was typed at login. The
    // parameter has to be set before the query opens.
    DivisionLookupSDS->ParamByName(QStringLiteral("THIS_USER")).SetAsString(user.toUpper());
    DivisionLookupSDS->Open();
    MemberStatusLookupSDS->Open();
    DuesTypeLookupSDS->Open();
    LicenseLookupSDS->Open();
    SchoolLookupSDS->Open();
    PositionLookupSDS->Open();
    // Opens the remaining lookups, those for types, ports and employers, which depend on
    // TargetDivision.
    FilterLookupsForDivision();
    SetNoSSNRequirementMode(true);
    // Only SYSDBA or a user with the super admin role gets the address button.
    AddressBitBtn->SetVisible(FSysDBA || FSuperAdmin);
}

void TNewMemberEnterForm::FormShow()
{
    TCustNewMemberEnterForm::FormShow();
    if (FAfterShowEvent)
        FAfterShowEvent(this);
    // Eleven characters is the length of a number written with its two dashes, such as
    // 123-45-6789. An ID already in the record when the dialog appears is checked at once, without
    // waiting for the user to edit it.
    if (RecordText(QStringLiteral("MEMBER_ID")).size() == 11)
        ValidateSSN(SSNEdit->Text());
}

// Does nothing: the argument is ignored.
void TNewMemberEnterForm::SetNewREquestedActivity(const QString &) {}

void TNewMemberEnterForm::FilterLookupsForDivision()
{
    for (TQuery *q : {MemberTypeLookupSDS, PortLookupSDS}) {
        // An open query keeps the rows of its old parameter, so each one is closed, given the new
        // division and opened again.
        q->Close();
        q->ParamByName(QStringLiteral("DIVISION")).SetAsString(TargetDivision);
        q->Open();
    }
    OpenEmployers();
}

void TNewMemberEnterForm::OpenEmployers()
{
    // The employers' table belongs to the organisation records, which may not be set up.
    if (!Genutil::IBTableExists(QStringLiteral("EMPLOYER"))) {
        // Leaves the combo with an empty list instead of failing on a table that does not exist.
        EmployerLookupSDS->Close();
        return;
    }
    // The division column is optional too. Without it the unfiltered query is used, and the
    // parameter is set only for the query that has one.
    const bool byDivision =
        Genutil::IBFieldExists(QStringLiteral("EMPLOYER"), QStringLiteral("DIVISION_CODE"));
    EmployerLookupSDS->Close();
    EmployerLookupSDS->SQL().SetText(byDivision ? newmemberenter_sql::SEmployers
                                                : newmemberenter_sql::SAllEmployers);
    if (byDivision)
        EmployerLookupSDS->ParamByName(QStringLiteral("DIVISION")).SetAsString(TargetDivision);
    EmployerLookupSDS->Open();
}

// ---------------------------------------------------------------- division, type, status

void TNewMemberEnterForm::MemberDivisionLookupComboCloseUp(TObject *)
{
    // Pushes the picked value into the record first; RecordText on the next line would otherwise
    // still read the previous division.
    MemberDivisionLookupCombo->DataLink().UpdateRecord();
    TargetDivision = RecordText(nmeDivisionField);
    FilterLookupsForDivision();
    // For the non-member division the membership controls are hidden, and checks go with them:
    // without SSNEdit neither duplicate check at OK runs, and without the effective date picker
    // that date is not checked.
    const bool member = TargetDivision != newmember::NonMemberDivision;
    for (QWidget *w : std::initializer_list<QWidget *>{SSNEdit,
                                                       SSNLabel,
                                                       MemberTypeLookupCombo,
                                                       TypeLabel,
                                                       EmployerLookupCombo,
                                                       EmployerLabel,
                                                       PortLookupCombo,
                                                       PortLabel,
                                                       DuesCheckOffCombo,
                                                       DuesCheckOffLabel,
                                                       LicenseLookupCombo,
                                                       LicenseLabel,
                                                       PositionLookupCombo,
                                                       PositionLabel,
                                                       DuesTypeLookupCombo,
                                                       DuesTypeLabel,
                                                       DuesOwedEdit,
                                                       DuesOwedLabel,
                                                       InitFeeOwedEdit,
                                                       InitFeeLabel,
                                                       DuesAmountEdit,
                                                       DuesAmountLabel,
                                                       EffectiveDatePicker,
                                                       EffectiveDateLabel})
        w->setVisible(member);
    // The affiliated division records an FVOX ID where the others, the non-member division
    // included, have a school.
    const bool affiliated = TargetDivision == newmember::AffiliatedDivision;
    FVOXEdit->setVisible(affiliated);
    FVOXLabel->setVisible(affiliated);
    SchoolLookupCombo->setVisible(!affiliated);
    SchoolLabel->setVisible(!affiliated);
    if (affiliated) {
        // A field can only be set while the record is being edited. The port is then overwritten
        // with "98", whatever was chosen before.
        if (!nmeEditing(BlankMemberCDS))
            BlankMemberCDS->Edit();
        BlankMemberCDS->FieldByName(QStringLiteral("PORT_CODE"))->SetAsString(QStringLiteral("98"));
    }
    // Comes last, so the control states are worked out from the new division and visibility.
    SetAllWinControlStatus(true);
}

void TNewMemberEnterForm::MemberTypeLookupComboCloseUp(TObject *)
{
    // As with the division, the record must hold the new type before it is compared below.
    MemberTypeLookupCombo->DataLink().UpdateRecord();
    const bool permit = RecordText(nmeTypeField) == newmember::PermitType;
    // The same amount field serves both fees; only its caption changes with the type.
    InitFeeLabel->SetCaption(permit ? newmemberenter_messages::SPermitFeeOwed
                                    : newmemberenter_messages::SInitFeeOwed);
    PermitExpiryLabel->setVisible(permit);
    PermitExpiryPicker->setVisible(permit);
    SetAllWinControlStatus(true);
}

void TNewMemberEnterForm::MemberStatusLookupComboCloseUp(TObject *)
{
    MemberStatusLookupCombo->DataLink().UpdateRecord();
    // A disabled status combo still updates the record, but the other controls are left as they
    // are.
    if (MemberStatusLookupCombo->isEnabled())
        SetAllWinControlStatus(true);
}

// ---------------------------------------------------------------- required fields

bool TNewMemberEnterForm::RequiredData(QWidget *Control)
{
    // The two date pickers are not bound to the record, so they have no field name of their own
    // and are given one here. The rules can then treat them like any other field.
    QString field = BoundFieldName(Control);
    if (Control == EffectiveDatePicker)
        field = newmember::EffectiveDateField;
    else if (Control == PermitExpiryPicker)
        field = newmember::PermitExpiryField;
    // A control without a field, such as a label or a button, is never required.
    if (field.isEmpty())
        return false;
    // The answer depends on the record as it stands, so the same field can be required for one
    // division, status or country and optional for another.
    const newmember::RequiredContext context{
        RecordText(nmeDivisionField), RecordText(nmeStatusField),
        RecordText(QStringLiteral("COUNTRY")), PermitExpiryPicker->Visible()};
    return newmember::EditionFieldRequired(field, context);
}

bool TNewMemberEnterForm::TestCompletedFields()
{
    // The expiry date lives only in its picker, not in the record, so a blank one is caught here
    // before the base tests the rest.
    if (PermitExpiryPicker->Visible() && PermitExpiryPicker->IsBlank()) {
        MessageDlg(custnewmemberenter_messages::SCompleteFields, mtWarning, TMsgDlgButtons(mbOK));
        return false;
    }
    return TCustNewMemberEnterForm::TestCompletedFields();
}

void TNewMemberEnterForm::LocalCheckforValidAddress() {}

// ---------------------------------------------------------------- OK

void TNewMemberEnterForm::ValidateSSNDup()
{
    // Placeholders are kept in capitals, whatever case was typed.
    const QString id = RecordText(IdFieldName()).toUpper();
    // Only IDs containing an X count as placeholders: "xxx-00-0012" is looked up as "XXX-00-0012",
    // while an ID made up of digits and dashes leaves here.
    if (!SSNEdit->Visible() || !id.contains(QLatin1Char('X')))
        return;
    bool taken = false;
    // Encrypted IDs cannot be matched by a plain query, so they go through the SSN helper;
    // otherwise a count of equal IDs is enough.
    if (FEncryptedSSN)
        taken = !SSNHelper.FastFindSSN(id).empty();
    else
        taken = Genutil::GetGenericSQLCount(newmemberenter_sql::SPlaceholderPlain,
                                            {{QStringLiteral("ID"), Variant(id)}}) > 0;
    if (taken)
        throw Exception(newmemberenter_messages::SPlaceholderCollision);
}

void TNewMemberEnterForm::CheckEffectiveDate()
{
    // A hidden picker belongs to a non-member, who needs no effective date.
    if (!EffectiveDatePicker->Visible())
        return;
    if (EffectiveDatePicker->IsBlank()) {
        EffectiveDatePicker->setFocus();
        throw Exception(newmemberenter_messages::SEffectiveDateMissing);
    }
    const TDateTime picked = EffectiveDatePicker->DateTime();
    // A date outside the range is not refused outright: the user sees it, for example as 3/5/2024,
    // and may confirm it. Any other answer raises EAbort, which stops the OK without an error
    // message.
    if (newmember::EffectiveDateOutsideRange(picked, Now()) &&
        MessageDlg(newmemberenter_messages::SEffectiveDateRangeStart +
                       picked.toDate().toString(QStringLiteral("M/d/yyyy")) + QLatin1Char('\n') +
                       newmemberenter_messages::SEffectiveDateRangeEnd,
                   mtConfirmation, mbYesNo) != mrYes)
        throw EAbort();
}

void TNewMemberEnterForm::CheckEmail()
{
    // Brings the typed text into the record, since the check reads the record and not the control.
    EmailEdit->DataLink().UpdateRecord();
    if (newmember::EmailAcceptable(RecordText(QStringLiteral("HOME_E_MAIL"))))
        return;
    EmailEdit->SetColor(clYellow);
    EmailEdit->setFocus();
    throw Exception(newmemberenter_messages::SInvalidEmail);
}

// Looks for a member with the same ID in the same division. What follows depends on the role: a
// super admin may go on after a question, anyone else is refused.
void TNewMemberEnterForm::CheckSameDivisionDuplicate()
{
    const QString id = RecordText(IdFieldName());
    const QString division = RecordText(nmeDivisionField);
    // The affiliated division is exempt, and with a hidden or empty ID there is nothing to
    // compare.
    if (division == newmember::AffiliatedDivision || !SSNEdit->Visible() || id.isEmpty())
        return;
    QString searched = id;
    if (FEncryptedSSN) {
        // Without the service the ID cannot be encrypted. Raising here stops the OK, where a
        // search for the unencrypted ID would miss the stored one and let a duplicate through.
        if (!GovIdService())
            throw Exception(govid_messages::SNoGovIdService);
        searched = GovIdService()->Encrypt(id);
    }
    TQuery found;
    found.SetDatabaseName(Genutil::MainDatabaseName);
    // The query must match the form of the ID prepared above, encrypted or plain; both versions
    // take the same two parameters.
    found.SQL().SetText(FEncryptedSSN ? newmemberenter_sql::SSameDivisionEncrypted
                                      : newmemberenter_sql::SSameDivisionPlain);
    found.ParamByName(QStringLiteral("ID")).SetAsString(searched);
    found.ParamByName(QStringLiteral("DIVISION")).SetAsString(division);
    found.Open();
    if (found.IsEmpty())
        return;
    const QString name = nmeMemberName(&found);
    // Only the role counts here; being SYSDBA alone does not allow the duplicate.
    if (!FSuperAdmin)
        throw Exception(newmemberenter_messages::SSameDivisionRefused + name);
    if (MessageDlg(newmemberenter_messages::SSameDivisionQuestion + name + QLatin1Char('.') +
                       newmemberenter_messages::SContinueQuestion,
                   mtConfirmation, mbYesNo) != mrYes)
        throw EAbort();
}

void TNewMemberEnterForm::OKBitBtnClick(TObject *Sender)
{
    // Set before the checks, so that an exception from any of them leaves the dialog open.
    SetModalResult(mrNone);
    // Each OK starts with the address counted as not verified, so a result from an earlier attempt
    // cannot carry over.
    framework::SetAddressVerifiedThisRun(false);
    // Pressing Enter can trigger OK without moving the focus, and the text being typed would then
    // not have reached the record the checks read. Controls without a data link are skipped.
    if (QWidget *focused = focusWidget())
        if (auto *bound = dynamic_cast<TDataControlSurface *>(focused))
            bound->DataLink().UpdateRecord();
    // Each check either returns or throws, so the base dialog's OK runs only when all four have
    // passed.
    ValidateSSNDup();
    CheckEffectiveDate();
    CheckEmail();
    CheckSameDivisionDuplicate();
    TCustNewMemberEnterForm::OKBitBtnClick(Sender);
}

// ---------------------------------------------------------------- writing the member

void TNewMemberEnterForm::BlankMemberBeforePost(TDataSet *DataSet)
{
    TCustNewMemberEnterForm::BlankMemberBeforePost(DataSet);
    // The type combo is hidden for non-members but may still hold a choice made under an earlier
    // division; clearing it here keeps that choice from being saved.
    if (DataSet->FieldByName(nmeDivisionField)->AsString() == newmember::NonMemberDivision)
        DataSet->FieldByName(nmeTypeField)->Clear();
}

void TNewMemberEnterForm::BeforeTargetWritten(TDataSet *Target)
{
    Target->FieldByName(QStringLiteral("Inactive_Record"))->SetAsString(QStringLiteral("F"));
    Target->FieldByName(QStringLiteral("Pensioner"))->SetAsString(QStringLiteral("F"));
    // FieldByName raises an exception for a missing field, FindField returns null. No_mail is thus
    // optional in the target, while the two fields above must exist.
    if (TField *noMail = Target->FindField(QStringLiteral("No_mail")))
        noMail->SetAsString(QStringLiteral("F"));
}

void TNewMemberEnterForm::PostEm()
{
    TDataSet *target = TargetDataSet();
    // The transaction has to run on the connection the member is written through, so it is taken
    // from the target dataset. Without one, the exception comes before anything is written.
    TSQLConnection *connection =
        target ? TzbvDatasetAssistant::TransactionConnection(target) : nullptr;
    if (!connection)
        throw Exception(QStringLiteral("No member dataset to write the new member to."));
    // The member, its union row, the charges and the first activity are one unit: the charges
    // and the activity refer to the member row, and a failure leaves none of them.
    TransactionScope unit(*connection);
    TCustNewMemberEnterForm::PostEm();
    if (FDatasetAssistant) {
        // Post puts the pending edit into the dataset and ApplyUpdates sends it to the database,
        // so the order matters.
        FDatasetAssistant->Post();
        FDatasetAssistant->ApplyUpdates();
        // A union dataset that is not among the assistant's details is missed by the call above
        // and is applied separately. The Contains test keeps it from being applied twice.
        if (LocalMemberUnionSDS &&
            !FDatasetAssistant->DetailDatasets().Contains(LocalMemberUnionSDS))
            TzbvDatasetAssistant::DoDatasetAction(LocalMemberUnionSDS, daApplyUpdates);
    } else {
        // Without an assistant the caller may not have supplied datasets for the union and work
        // rows, so missing ones are inserted directly.
        WriteOwnCompanionRows();
    }
    WriteChargesAndActivity();
    // Reached only when every step above succeeded; an exception on the way skips it and the unit
    // is not committed.
    unit.commit();
}

void TNewMemberEnterForm::WriteOwnCompanionRows()
{
    // Every member has its union and work row; a caller that writes the member through this
    // dialog's own dataset and gives no dataset for them gets them here.
    const Genutil::TSQLParamValues key{{QStringLiteral("MTID"), Variant(FNewMemberTableID)}};
    // The two datasets are tested separately: a caller may supply one and leave the other to be
    // inserted here.
    if (!LocalMemberUnionSDS)
        Genutil::RunThisGenericSQLStatement(newmemberenter_sql::SInsertUnionRow, key);
    if (!LocalMemberWorkBDS)
        Genutil::RunThisGenericSQLStatement(newmemberenter_sql::SInsertWorkRow, key);
}

void TNewMemberEnterForm::WriteChargesAndActivity()
{
    // Read once, so the charges and the activity are worked out from the same moment.
    const TDateTime now = Now();
    newmember::NewMemberDues dues;
    dues.DuesOwed = BlankMemberCDS->FieldByName(newmember::DuesOwedField)->AsCurrency();
    dues.InitFeeOwed = BlankMemberCDS->FieldByName(newmember::InitFeeOwedField)->AsCurrency();
    dues.MemberType = RecordText(nmeTypeField);
    dues.EffectiveDate = EffectiveDatePicker->DateTime();
    // An expiry date left blank is passed on as a default TDateTime, not as whatever the picker
    // last held.
    dues.PermitExpiry = PermitExpiryPicker->IsBlank() ? TDateTime() : PermitExpiryPicker->Date();
    dues.Now = now;
    const QString division = RecordText(nmeDivisionField);
    // Books each charge for the new member through MakeMeACharge. Mind the argument order:
    // PaidThru comes before PaidFrom.
    auto write = [&](const std::vector<newmember::NewMemberCharge> &charges) {
        for (const newmember::NewMemberCharge &c : charges)
            members::MakeMeACharge(FNewMemberTableID, c.ChargeCode, c.Amount, c.ChargePeriod,
                                   c.ChargeDate, 0, 0, 1, division, c.PaidThru, c.PaidFrom,
                                   QStringLiteral("F"), QString(), 0);
    };
    // The dues are booked first, then the member type activity, and the fees last. All of it
    // happens inside the transaction opened by PostEm.
    write(newmember::DuesCharges(dues));
    // Records the type as a change from blank to the chosen one: the text uses the combo's
    // description, the code goes in separately.
    members::CreateActivity(newmemberenter_messages::SMemberTypeActivity,
                            newmemberenter_messages::SFromBlankTo + MemberTypeLookupCombo->Text(),
                            QString(), dues.MemberType, division, nmeTypeField,
                            newmemberenter_messages::SNewRecord, FNewMemberTableID,
                            newmember::WithTimeWhenNone(dues.EffectiveDate, now));
    write(newmember::FeeCharges(dues));
}

// ---------------------------------------------------------------- address

void TNewMemberEnterForm::AddressBitBtnClick(TObject *Sender)
{
    // Clicking the button need not have moved the typed postal code into the record, which is what
    // the code below reads.
    ZipEdit->DataLink().UpdateRecord();
    // Closes an edit already in progress, so the split below starts from a posted record in a
    // fresh edit.
    if (nmeEditing(BlankMemberCDS))
        BlankMemberCDS->Post();
    BlankMemberCDS->Edit();
    TField *zip = BlankMemberCDS->FieldByName(QStringLiteral("POSTAL_CODE"));
    TField *plus4 = BlankMemberCDS->FieldByName(QStringLiteral("PLUS_4"));
    const QString typed = zip->AsString().trimmed();
    // The base dialog's address step gets the two parts in separate fields. "12345-6789" becomes
    // "12345" and "6789": the second part starts at index 6, which skips the separator at index 5.
    // Five characters or fewer stay as typed.
    if (typed.size() > 5) {
        zip->SetAsString(typed.left(5));
        plus4->SetAsString(typed.mid(6, 4));
    }
    TCustNewMemberEnterForm::AddressBitBtnClick(Sender);
    // The base call may have left the record posted, and the fields below can only be set while
    // editing.
    if (!nmeEditing(BlankMemberCDS))
        BlankMemberCDS->Edit();
    // Joins the parts again, "12345" and "6789" to "12345-6789", and empties PLUS_4, so the next
    // click can split the full code in the same way.
    if (!plus4->AsString().trimmed().isEmpty()) {
        zip->SetAsString(zip->AsString().trimmed() + QLatin1Char('-') +
                         plus4->AsString().trimmed());
        plus4->Clear();
    }
    // Any status other than "31" withdraws the verified mark; with "31" the flag stays as the base
    // call left it.
    if (RecordText(QStringLiteral("ADDRESS_STATUS_CODE")) != QLatin1String("31"))
        framework::SetAddressVerifiedThisRun(false);
    BlankMemberCDS->Post();
}

void RegisterNewMemberEnterForm()
{
    RegisterFormType<TNewMemberEnterForm>(framework::FormInstances::Multiple);
}
