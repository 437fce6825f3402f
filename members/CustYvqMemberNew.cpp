/*
 * Extends the generic main-entry form into a member window: it finds, shows, saves and deletes
 * members, guards the display of an encrypted government ID, and records changed fields as audit
 * and history rows. The stages depend on order: construction builds the components, FormCreate
 * binds the ID edit and collects the audited datasets, and FormShow hooks those datasets and opens
 * the history tables. During a save, ApplyAllDatasetUpdates prepares the audit and sets
 * FAuditPrepared, the hooks then see each changed record before it is written, and everything is
 * committed together. Searches end in AfterSearch, which refreshes the ID, the photo and the
 * SharePoint documents for the new record. Screens, photos and dues rules are reached through
 * FMediaPart and replaceable service sets, so an absent service yields a message or a skipped
 * step.
 */
#include "members/CustYvqMemberNew.h"

#include "controls/CSPC.h"
#include "controls/core/zbvDatasetAssistant.h"
#include "controls/zbvDBGrid.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/GenutilWidgets.h"
#include "framework/core/GenutilGovId.h"
#include "framework/core/MemberStyleServices.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/zbvDBLookupDlg.h"
#include "members/GetMeAnSSN.h"
#include "members/MemberMediaPart.h"
#include "members/MemberExternalPanels.h"
#include "members/core/MemberDeleteRules.h"
#include "members/core/MemberDuesServices.h"
#include "members/core/SSNUtils.h"
#include "platform/core/PromptService.h"
#include "platform/core/StringList.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/DataSource.h"
#include "platform/sql/TransactionScope.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "shell/FormPrinter.h"
#include "shell/FrameCommands.h"
#include "shell/MAIN.h"

#include <QAction>
#include <QEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>

#include <optional>

using namespace custyvqmembernew_messages;
using framework::memberstyle_messages::SFeatureNotEnabled;
using Genutil::ConvertRealMemberIDToLast4;
using Genutil::ConvertSINToLast3;

namespace {

const QString SDbName = QStringLiteral("Tallyhall32Q");
// The key column is spelled three ways: this one for field lookups and master links, the next for
// binding and the primary key, and the table-qualified one for searches through the dialog.
const QString SMemberTableIdField = QStringLiteral("MEMBER_TABLE_ID");
const QString SMemberKeyField = QStringLiteral("Member_Table_ID");
const QString SMemberSearchKeyField = QStringLiteral("MEMBER.Member_Table_ID");
const QString SEncryptedIdField = QStringLiteral("E_MEMBER_ID");
const QString SMemberIdField = QStringLiteral("MEMBER_ID");
const QString SInactiveField = QStringLiteral("Inactive_Record");
// Matches no member as long as keys are not negative; MemberTableID answers the same -1 when there
// is no current member.
const QString SOpenEmptyLine = QStringLiteral("Where Member_Table_ID = -1");
const QString SScreenPrints = QStringLiteral("Screen Prints");
const QString SDefaultSharePointScope = QStringLiteral("Sites.Read.All offline_access");
const QString SDefaultSharePointMatchField = QStringLiteral("CARD_NUMBER");

const QString SHistoryStructureSQL = QStringLiteral("Select * from Member_History_Structure");
const QString SMemberHistorySQL =
    QStringLiteral("Select * from Member_History\nwhere Member_Table_ID = :Member_Table_ID");
// The second condition leaves out the row with the given key, so that a member is not reported as
// a duplicate of himself.
const QString SSSNCheckSQL = QStringLiteral(
    "Select Last_Name, First_Name, MI, Member_ID from Member\nwhere Member_ID = :Member_ID and "
    "Member_Table_ID <> :Member_Table_ID");
const QString SFormStackSQL =
    QStringLiteral("select * from formstack_data\nwhere member_table_id = :member_table_id");
const QString SOFReportListingSQL = QStringLiteral(
    "select * from report_listing\nwhere application_type = 'ONLINE_FORMS'\norder by report_name");

// Creates a component under the given parent and names it; the object name is what findChild
// searches by, as FormCreate does for the ID edit.
template <class T, class P> T *byName(P *parent, const char *name)
{
    auto *component = new T(parent);
    component->setObjectName(QLatin1String(name));
    return component;
}

// An option the program does not know counts as off. The existence test has to come first because
// the lookup result is dereferenced without a check.
bool optionOn(const QString &name)
{
    return OptionExists(name) && GlobalOptionByName(name)->AsBoolean();
}

// An unknown option and a blank one both give empty text, so callers can only ask whether there is
// something to use.
QString optionText(const QString &name)
{
    return OptionExists(name) ? GlobalOptionByName(name)->AsString().trimmed() : QString();
}

bool isEditing(const TDataSet *dataSet)
{
    return dataSet && dataSet->IsEditing();
}

// Gives empty text for a null dataset, a closed one, a missing column or an empty value, so
// callers can try optional columns without checking first.
QString rowText(TDataSet *dataSet, const QString &name)
{
    TField *field = dataSet && dataSet->Active() ? dataSet->FindField(name) : nullptr;
    return field ? field->AsString() : QString();
}

/// A value as the audit records it: null as empty text, dates as short date text.
QString auditText(TField *field, const Variant &value)
{
    // Tested before the type switch, so that a cleared date is recorded as empty text and is not
    // converted as if it were a date.
    if (value.isNull())
        return QString();
    // The field's type decides, not the variant's. For the date types the time of day is left out
    // of the recorded text.
    switch (field->DataType()) {
    case ftDate:
    case ftDateTime:
    case ftTimeStamp:
        return DateToStr(value.toDateTime());
    default:
        return value.toString();
    }
}

/// A dataset that writes each post at once (no cached changes to apply later).
bool writesAtOnce(TDataSet *dataSet)
{
    // The answer rests on the class alone; a null dataset gives false, since qobject_cast passes
    // null through.
    return qobject_cast<TzbvSQLDataSet *>(dataSet) != nullptr;
}

// The single shared set of services. As a function-local static it is created at first use, so it
// can be filled from another unit's start-up code regardless of initialization order.
TMemberFormBaseServices &baseServices()
{
    static TMemberFormBaseServices services;
    return services;
}

} // namespace

// Replaces the whole set at once. A service left empty in the new set is gone even if it was set
// before, and the matching command then reports that the feature is not enabled.
void SetMemberFormBaseServices(TMemberFormBaseServices Services)
{
    baseServices() = std::move(Services);
}

// The reference is to the shared set itself, so a later SetMemberFormBaseServices changes what it
// shows.
const TMemberFormBaseServices &MemberFormBaseServices()
{
    return baseServices();
}

// ---------------------------------------------------------------- plain rules

namespace custyvqmembernew {

// Classifies a template by its extension, taken from the last dot only when that dot follows the
// last slash or backslash. "forms.v2/summary" has its dot at 5 and its separator at 8, so it has
// no extension and is Invalid, while "a.pdf" has no separator (-1) and gives PdfForm.
TOnlineFormTemplateKind OnlineFormTemplateKind(const QString &FileName)
{
    const qsizetype separator =
        std::max(FileName.lastIndexOf(QLatin1Char('/')), FileName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    // With neither a dot nor a separator both positions are -1, the comparison fails and the
    // extension stays empty.
    const QString extension = dot > separator ? FileName.mid(dot) : QString();
    // Exact on purpose: the templates are registered with lower-case extensions.
    if (extension == QLatin1String(".pdf"))
        return TOnlineFormTemplateKind::PdfForm;
    if (extension == QLatin1String(".rtm"))
        return TOnlineFormTemplateKind::Report;
    return TOnlineFormTemplateKind::Invalid;
}

// Puts a multi-line answer on one grid line: "A\nB" becomes "A B". The date is used only when the
// text is empty and the date is not null; 5 March 2020 then shows as 03/05/2020.
QString OnlineFormDisplayValue(const QString &FieldValue, const Variant &FieldDateValue)
{
    QString text = FieldValue;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The test comes after the line breaks are replaced, so a text holding just a line break has
    // become one space and no longer gives way to the date.
    if (text.isEmpty() && !FieldDateValue.isNull())
        text = FormatDateTime(QStringLiteral("mm/dd/yyyy"), FieldDateValue.toDateTime());
    return text;
}

// Tries the possible column names in order and returns the first value that is not blank, trimmed.
// Columns the dataset lacks read as empty through rowText, so one list serves differing table
// layouts; the order of the list is the priority.
QString MemberEmailAddress(TDataSet *DataSet)
{
    for (const char *name : {"E_MAIL", "EMAIL", "HOME_E_MAIL", "EMAIL_ADDRESS", "E_MAIL_ADDRESS"}) {
        const QString value = rowText(DataSet, QLatin1String(name)).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

// Chooses between the mixed-case and the plain column for each name part separately. With a blank
// FIRST_NAME_MIXED, FIRST_NAME "ANN" and LAST_NAME_MIXED "Lee" the result is "ANN Lee".
QString MemberDisplayName(TDataSet *DataSet)
{
    const auto firstOf = [DataSet](const char *mixed, const char *plain) {
        const QString value = rowText(DataSet, QLatin1String(mixed));
        return value.trimmed().isEmpty() ? rowText(DataSet, QLatin1String(plain)) : value;
    };
    // The final trim removes the joining space when one of the two parts is empty, and gives empty
    // text when both are.
    return (firstOf("FIRST_NAME_MIXED", "FIRST_NAME") + QLatin1Char(' ') +
            firstOf("LAST_NAME_MIXED", "LAST_NAME"))
        .trimmed();
}

// Copies the mail options into name=value settings under the names the mail code uses. The
// password is passed on exactly as stored, under the name EncryptedPassword; it is not decoded
// here.
void EmailSettingsFromOptions(TStringList &Settings)
{
    static const std::pair<const char *, const char *> mapping[] = {
        {"EMailMethod", "MailMethod"},
        {"EMailHost", "MailHost"},
        {"EmailPort", "Port"},
        {"EmailUserName", "UserName"},
        {"EmailPassword", "EncryptedPassword"},
        {"EmailHeloName", "HeloName"},
        {"EMailFrom", "From"},
        {"EmailUseEncryption", "UseEncryption"},
        {"EmailReplyToName", "ReplyToName"},
        {"EmailReplyToEmail", "ReplyToEmail"}};
    for (const auto &[option, setting] : mapping) {
        // An option that is unknown or blank writes nothing, so a value the caller already put
        // into Settings stays in force.
        const QString value = optionText(QLatin1String(option));
        if (!value.isEmpty())
            Settings.SetValues(QLatin1String(setting), value);
    }
}

// Reads each SharePoint option as trimmed text. Only the scope has a fallback; any other setting
// stays empty when its option is missing, and the user of the result has to allow for that.
TSharePointSettings SharePointSettingsFromOptions()
{
    TSharePointSettings settings;
    settings.SiteURL = optionText(QStringLiteral("SharePointSiteURL"));
    settings.TenantID = optionText(QStringLiteral("SharePointTenantID"));
    settings.ClientID = optionText(QStringLiteral("SharePointClientID"));
    settings.RedirectURI = optionText(QStringLiteral("SharePointRedirectURI"));
    settings.Scope = optionText(QStringLiteral("SharePointScope"));
    if (settings.Scope.isEmpty())
        settings.Scope = SDefaultSharePointScope;
    settings.LibraryName = optionText(QStringLiteral("SharePointLibraryName"));
    settings.FilterFieldName = optionText(QStringLiteral("SharePointFilterFieldName"));
    settings.DownloadDirectory = optionText(QStringLiteral("SharePointDownloadDirectory"));
    return settings;
}

} // namespace custyvqmembernew

using namespace custyvqmembernew;

// ---------------------------------------------------------------- construction

TCustomYvqMemberFormNew::TCustomYvqMemberFormNew(QWidget *AOwner)
    : TCustomYvqMainEntryForm(AOwner), AuditedDataSetList(std::make_unique<QList<TDataSet *>>()),
      FMediaPart(new TMemberMediaPart(this))
{
    // Runs after the initializer list has created FMediaPart, which the online-form buttons built
    // here need as the target of their click handlers.
    buildMemberComponents();
}

TCustomYvqMemberFormNew::~TCustomYvqMemberFormNew()
{
    // The edit is looked up by name in FormCreate and may be absent. Its filter is taken off here
    // because child widgets are destroyed later, by the QWidget base, when this class's part of
    // the form is already gone.
    if (TargetSSNEdit)
        TargetSSNEdit->removeEventFilter(this);
}

// Creates the member window's own tabs, datasets, buttons and menus and connects them. No dataset
// is opened here: the statements only get their text, and FormShow opens those whose feature is
// turned on.
void TCustomYvqMemberFormNew::buildMemberComponents()
{
    FormStackSheet = new TcsTabSheet(MainPageControl);
    FormStackSheet->setObjectName(QStringLiteral("FormStackSheet"));
    FormStackSheet->SetCaption(QStringLiteral("Online Forms"));
    // The three sheets start hidden. FormShow reveals this one when the FormStackEnabled option is
    // on; the other two are left to the media part's setup calls.
    FormStackSheet->SetTabVisible(false);
    NotificationsSheet = new TcsTabSheet(MainPageControl);
    NotificationsSheet->setObjectName(QStringLiteral("NotificationsSheet"));
    NotificationsSheet->SetCaption(QStringLiteral("Comms"));
    NotificationsSheet->SetTabVisible(false);
    SharePointTab = new TcsTabSheet(MainPageControl);
    SharePointTab->setObjectName(QStringLiteral("SharePointTab"));
    SharePointTab->SetCaption(QStringLiteral("SharePoint"));
    SharePointTab->SetTabVisible(false);

    FormStackSDS = byName<TzbvSQLDataSet>(this, "FormStackSDS");
    FormStackSDS->SetDatabaseName(SDbName);
    FormStackSDS->SQL().SetText(SFormStackSQL);
    // The master link ties the rows to the current member, supplying the key that the statement's
    // member_table_id parameter asks for.
    FormStackSDS->SetMasterSource(PrimaryDataSource);
    FormStackSDS->SetMasterFields(SMemberTableIdField);
    // The display handler is attached at each opening, because it works with field objects looked
    // up in the dataset just opened, and the date field it captures has to belong to the same set.
    FormStackSDS->AfterOpen = [](TDataSet *DataSet) {
        TField *value = DataSet->FindField(QStringLiteral("FIELD_VALUE"));
        TField *date = DataSet->FindField(QStringLiteral("FIELD_DATE_VALUE"));
        if (!value)
            return;
        // Changes only the text shown, never the stored value. Without a date column an empty
        // variant is passed, and the answer's own text stands alone.
        value->OnGetText = [date](TField *Sender, QString &Text, bool) {
            Text = OnlineFormDisplayValue(Sender->AsString(), date ? date->Value() : Variant());
        };
    };
    FormStackSource = byName<TDataSource>(this, "FormStackSource");
    FormStackSource->SetDataSet(FormStackSDS);
    FormStackGrid = byName<TzbvDBGrid>(FormStackSheet, "FormStackGrid");
    FormStackGrid->SetAlign(alClient);
    FormStackGrid->SetDataSource(FormStackSource);
    OnlineFormsBottomPanel = byName<TPanel>(FormStackSheet, "OnlineFormsBottomPanel");
    OnlineFormsBottomPanel->SetAlign(alBottom);
    OnlineFormsBottomPanel->SetHeight(34);
    OnlineFormsBottomPanel->SetBevelOuter(bvNone);
    // Shown by FormShow only when ShowOnlineFormsReportPanel is on as well as the online forms
    // themselves.
    OnlineFormsBottomPanel->SetVisible(false);
    OnlineFormsReportLabel = byName<TLabel>(OnlineFormsBottomPanel, "OnlineFormsReportLabel");
    OnlineFormsReportLabel->SetCaption(QStringLiteral("Report:"));
    OnlineFormsReportLabel->SetBounds(8, 9, 40, 16);
    OnlineFormsReportCombo = byName<TComboBox>(OnlineFormsBottomPanel, "OnlineFormsReportCombo");
    OnlineFormsReportCombo->SetBounds(52, 5, 260, 23);
    OnlineFormsPrintButton = byName<TBitBtn>(OnlineFormsBottomPanel, "OnlineFormsPrintButton");
    OnlineFormsPrintButton->SetCaption(QStringLiteral("Print"));
    OnlineFormsPrintButton->SetBounds(320, 4, 75, 25);
    OnlineFormsPreviewButton = byName<TBitBtn>(OnlineFormsBottomPanel, "OnlineFormsPreviewButton");
    OnlineFormsPreviewButton->SetCaption(QStringLiteral("Preview"));
    OnlineFormsPreviewButton->SetBounds(400, 4, 75, 25);

    TransButton = byName<TBitBtn>(Panel1, "TransButton");
    TransButton->SetCaption(QStringLiteral("Transaction"));
    TransButton->SetAlign(alTop);
    TransButton->SetHeight(25);
    PrintButton = byName<TBitBtn>(Panel1, "PrintButton");
    PrintButton->SetCaption(QStringLiteral("Print"));
    PrintButton->SetAlign(alTop);
    PrintButton->SetHeight(25);
    PrintButton->SetVisible(false);

    HistoryStructureBDS = byName<TzbvBatchSQLDataset>(this, "HistoryStructureBDS");
    HistoryStructureBDS->SetDatabaseName(SDbName);
    HistoryStructureBDS->SQL().SetText(SHistoryStructureSQL);
    // The same two columns that CreateAutoHistory locates by, to find out whether a field is
    // tracked.
    HistoryStructureBDS->SetIndexFieldNames(QStringLiteral("Table_Name;Field_Name"));
    MemberHistoryBDS = byName<TzbvBatchSQLDataset>(this, "MemberHistoryBDS");
    MemberHistoryBDS->SetDatabaseName(SDbName);
    MemberHistoryBDS->SQL().SetText(SMemberHistorySQL);
    // No key is generated for history rows; CreateAutoHistory fills in the four columns that
    // identify them.
    MemberHistoryBDS->TableList()
        .Add(QStringLiteral("MEMBER_HISTORY"))
        ->SetGeneratorType(gtNoGenerator);
    // These four columns identify a history row. CreateAutoHistory searches by the same four, so a
    // change to one place needs the same change in the other.
    MemberHistoryBDS->SetIndexFieldNames(
        QStringLiteral("Member_Table_ID;Charge_Code;History_Date;Field_Code"));
    MemberHistoryBDS->SetMasterSource(PrimaryDataSource);
    MemberHistoryBDS->SetMasterFields(SMemberTableIdField);
    SSNCheckQuery = byName<TzbvSQLDataSet>(this, "SSNCheckQuery");
    SSNCheckQuery->SetDatabaseName(SDbName);
    SSNCheckQuery->SQL().SetText(SSSNCheckSQL);
    OFReportListingSDS = byName<TzbvSQLDataSet>(this, "OFReportListingSDS");
    OFReportListingSDS->SetDatabaseName(SDbName);
    OFReportListingSDS->SQL().SetText(SOFReportListingSQL);

    // Adds one item to a menu and connects it to a method of this form. GuardedClick wraps the
    // call, as it does for the buttons below.
    const auto item = [this](TPopupMenu *menu, const char *name, const QString &caption,
                             void (TCustomYvqMemberFormNew::*method)(TObject *)) {
        auto *menuItem = new TMenuItem(menu);
        menuItem->SetName(QLatin1String(name));
        menuItem->SetCaption(caption);
        menuItem->OnClick = GuardedClick(this, method);
        menu->Items()->Add(menuItem);
        return menuItem;
    };
    AuditFieldPopupMenu = byName<TPopupMenu>(this, "AuditFieldPopupMenu");
    AuditHistory1 = item(AuditFieldPopupMenu, "AuditHistory1", QStringLiteral("Audit History"),
                         &TCustomYvqMemberFormNew::AuditHistory1Click);
    WhatIsThisField1 =
        item(AuditFieldPopupMenu, "WhatIsThisField1", QStringLiteral("What is this Field?"),
             &TCustomYvqMemberFormNew::WhatIsThisField1Click);
    ShowFullSSN1 = item(AuditFieldPopupMenu, "ShowFullSSN1", QStringLiteral("Show Full SSN"),
                        &TCustomYvqMemberFormNew::ShowFullSSN1Click);
    // Stays hidden unless setupEncryptedSSNEdit finds IDs encrypted and the user authorized to see
    // them in full.
    ShowFullSSN1->SetVisible(false);
    // This menu offers only the field information. Its item shares a handler with the first
    // menu's, and popupControl uses the sender to tell which menu was open.
    WhatIsThisFieldPopupMenu = byName<TPopupMenu>(this, "WhatIsThisFieldPopupMenu");
    WhatIsThisField2 =
        item(WhatIsThisFieldPopupMenu, "WhatIsThisField2", QStringLiteral("What is this Field?"),
             &TCustomYvqMemberFormNew::WhatIsThisField1Click);

    TransButton->OnClick = GuardedClick(this, &TCustomYvqMemberFormNew::TransButtonClick);
    PrintButton->OnClick = GuardedClick(this, &TCustomYvqMemberFormNew::PrintButtonClick);
    // The click runs on the media part, but is guarded with this form as the owner.
    OnlineFormsPrintButton->OnClick =
        GuardedClick(this, FMediaPart, &TMemberMediaPart::OnlineFormsPrintClick);
    OnlineFormsPreviewButton->OnClick =
        GuardedClick(this, FMediaPart, &TMemberMediaPart::OnlineFormsPreviewClick);
}

// ---------------------------------------------------------------- life cycle

bool TCustomYvqMemberFormNew::encryptedSSN() const
{
    // Without a main window IDs count as plain, and the encrypted display and its editing button
    // are not set up.
    return MainForm && MainForm->EncryptedSSN;
}

bool TCustomYvqMemberFormNew::FullSSNAllowed() const
{
    // Asked of the main window at each use and not remembered here, so callers get the current
    // answer; without a main window the full ID is refused.
    return MainForm && MainForm->FullSSNAuthorized();
}

// The main window's shared dialog goes before the form's own. GetMainRecord compares against this
// result to know when a dialog has to be pointed at this window first.
TzbvDBLookupDlg *TCustomYvqMemberFormNew::MemberSearchDialog() const
{
    if (MainForm && MainForm->MemberSearchDlg)
        return MainForm->MemberSearchDlg;
    return MainSearchDlg;
}

// Gives -1 when the dataset is missing or closed, has no key column, or holds a null key. Callers
// pass that value on as "no member", so it must not become a real key.
int TCustomYvqMemberFormNew::MemberTableID() const
{
    TDataSet *dataSet = PrimaryDataset();
    TField *key = dataSet && dataSet->Active() ? dataSet->FindField(SMemberTableIdField) : nullptr;
    return key && !key->IsNull() ? key->AsInteger() : -1;
}

void TCustomYvqMemberFormNew::FormCreate(TObject *Sender)
{
    TCustomYvqMainEntryForm::FormCreate(Sender);
    FullSSNisShowing = false;
    // The edit comes from the concrete form and is found by its object name; renaming SSNEdit
    // there would leave the pointer null.
    TargetSSNEdit = findChild<TDBEdit *>(QStringLiteral("SSNEdit"));
    // With encryption the edit is filled by hand and stays read-only; otherwise it is an ordinary
    // bound edit on MEMBER_ID, and an edit the form has hidden is left as it is.
    if (encryptedSSN()) {
        setupEncryptedSSNEdit();
    } else if (TargetSSNEdit && TargetSSNEdit->Visible()) {
        TargetSSNEdit->SetPopupMenu(nullptr);
        TargetSSNEdit->SetDataSource(PrimaryDataSource);
        TargetSSNEdit->SetDataField(SMemberIdField);
    }
    if (auto *sql = qobject_cast<TzbvCustomSQLDataset *>(PrimaryDataset())) {
        // Searches and the Query/Filter Set start from the statement as the form made it, kept
        // as the loaded one; the condition added here only holds the window empty until then.
        sql->Loaded();
        // Appended as the last line, so the form's own statement has to end where a WHERE clause
        // can follow, without a WHERE or ORDER BY of its own.
        sql->SQL().Add(SOpenEmptyLine);
    }
    // That condition only opens the form empty: searches put theirs in its place.
    MainQueryController->DiscardOldWhereClause = true;
    SetPrimaryKeyField(SMemberKeyField);
    SetDefaultSearchDialog(MemberSearchDialog());
    // Cleared before filling, so that running the setup again does not list a dataset twice, which
    // would hook it twice.
    AuditedDataSetList->clear();
    AddDatasetsToAuditedList();
}

// Turns the ID edit into a display that never writes by itself: read-only, with a button leading
// to EditEncryptedMemberID and an event filter that reveals the full ID on a click. Without the
// edit it reports the problem and leaves the rest of the form working.
void TCustomYvqMemberFormNew::setupEncryptedSSNEdit()
{
    if (!TargetSSNEdit) {
        ShowMessage(SMissingSSNEdit);
        return;
    }
    TargetSSNEdit->SetPopupMenu(AuditFieldPopupMenu);
    auto *button = new QAction(QStringLiteral("..."), TargetSSNEdit);
    button->setObjectName(QStringLiteral("SSNEditButton"));
    // The country is asked for at the time of the click, not when the button is made.
    connect(button, &QAction::triggered, this,
            [this] { RunGuarded(this, [this] { EditEncryptedMemberID(GetIsCanada()); }); });
    TargetSSNEdit->addAction(button, QLineEdit::TrailingPosition);
    // With no data source the edit does not follow the record; UpdateSSNDisplay sets its text. The
    // field name is still given, so code that looks at DataField, such as EnableAuditFieldHistory,
    // treats it as a data control.
    TargetSSNEdit->SetDataSource(nullptr);
    TargetSSNEdit->SetDataField(SEncryptedIdField);
    TargetSSNEdit->SetReadOnly(true);
    TargetSSNEdit->SetVisible(true);
    TargetSSNEdit->installEventFilter(this);
    TDataSet *dataSet = PrimaryDataset();
    TField *encrypted = dataSet ? dataSet->FindField(SEncryptedIdField) : nullptr;
    bool known = encrypted != nullptr;
    // A closed dataset may have no field objects yet, so the column is looked for in the field
    // definitions instead. A failure to read them counts as a missing column and ends in the
    // message, not in an error that stops the form.
    if (!known && dataSet && !dataSet->Active()) {
        try {
            dataSet->InitFieldDefs();
            known = dataSet->FieldDefs().IndexOf(SEncryptedIdField) >= 0;
        } catch (const Exception &) {
            known = false;
        }
    }
    // A missing column is only reported and setup goes on. A field declared as calculated is
    // turned into a data field, because calculated fields are not written to the table and
    // EditEncryptedMemberID stores the ID in this one.
    if (!known)
        ShowMessage(SMissingEncryptedField);
    else if (encrypted && encrypted->FieldKind() == fkCalculated)
        encrypted->SetFieldKind(fkData);
    // The user's saved preference is read only for an authorized user; for others the item stays
    // hidden and its check mark is not taken from the option.
    const bool authorized = FullSSNAllowed();
    ShowFullSSN1->SetVisible(authorized);
    if (authorized)
        ShowFullSSN1->SetChecked(optionOn(QStringLiteral("UserAlwaysWantsFullSSN")));
}

void TCustomYvqMemberFormNew::FormShow(TObject *Sender)
{
    TCustomYvqMainEntryForm::FormShow(Sender);
    const members::MemberDuesServices &dues = members::GetMemberDuesServices();
    // The services are set up before the hooks go in, since the hooks report to them. Both
    // features are optional and independent of each other.
    if (FHiddenAuditEnabled) {
        if (dues.SetupHiddenAudit)
            dues.SetupHiddenAudit();
        hookAuditedDatasets();
    }
    if (FAutoHistoryEnabled)
        SetupAutoHistory();
    FMediaPart->InitializeDocumentPhotos();
    if (optionOn(QStringLiteral("FormStackEnabled"))) {
        // Closed first, so that a repeated show runs the query again instead of keeping the old
        // rows.
        FormStackSDS->Close();
        FormStackSDS->Open();
        FormStackSheet->SetTabVisible(true);
        OnlineFormsBottomPanel->SetVisible(optionOn(QStringLiteral("ShowOnlineFormsReportPanel")));
        OFReportListingSDS->Close();
        OFReportListingSDS->Open();
        QStringList reports;
        for (OFReportListingSDS->First(); !OFReportListingSDS->Eof(); OFReportListingSDS->Next())
            reports << OFReportListingSDS->FieldByName(QStringLiteral("REPORT_NAME"))->AsString();
        OnlineFormsReportCombo->SetItems(reports);
        // No report is preselected; the user has to choose one.
        OnlineFormsReportCombo->SetItemIndex(-1);
    }
    FMediaPart->SetupNotificationsTab();
    FMediaPart->SetupSharePointTab();
    FMediaPart->HookDocumentManagerEmail();
}

void TCustomYvqMemberFormNew::FormActivate()
{
    TCustomYvqMainEntryForm::FormActivate();
    if (!MainForm)
        return;
    // InReconcile is true exactly while the main window's call runs, and the rollback object
    // restores the former value even if that call throws.
    const QScopedValueRollback<bool> reconciling(InReconcile, true);
    MainForm->KeepMemberAndDuesReconciled(this, false, -1, false);
}

bool TCustomYvqMemberFormNew::eventFilter(QObject *Watched, QEvent *Event)
{
    // Only watches the press: the event is still passed to the base class, so the edit keeps its
    // normal reaction, including the popup menu.
    if (Watched == TargetSSNEdit && Event->type() == QEvent::MouseButtonPress) {
        const Qt::MouseButton button = static_cast<QMouseEvent *>(Event)->button();
        RunGuarded(this, [&] { HookedMouseEvent(TargetSSNEdit, button); });
    }
    return TCustomYvqMainEntryForm::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------- hidden audit

void TCustomYvqMemberFormNew::hookAuditedDatasets()
{
    // Attaches the audit at the last moment before data is written, which differs by kind of
    // dataset: BeforePost for those that write each post, the provider's BeforeUpdateRecord for
    // those that cache changes until they are applied.
    for (TDataSet *dataSet : *AuditedDataSetList) {
        if (writesAtOnce(dataSet)) {
            // Its posts write at once: the changed fields are taken before the write.
            TDataSetNotifyEvent previous = dataSet->BeforePost;
            // The earlier handler is captured by value and runs first, so the form's own
            // preparation still happens and the values it sets are audited too.
            dataSet->BeforePost = [this, previous](TDataSet *DataSet) {
                if (previous)
                    previous(DataSet);
                GenericBDSProviderBeforeUpdateRecord(DataSet);
            };
        } else if (auto *sql = qobject_cast<TzbvCustomSQLDataset *>(dataSet)) {
            TBeforeUpdateRecordEvent previous = sql->QueryProvider()->BeforeUpdateRecord;
            // The dataset itself is captured and passed on instead of SourceDS, because its table
            // list supplies the name the changes are recorded under.
            sql->QueryProvider()->BeforeUpdateRecord =
                [this, sql, previous](TObject *Sender, TDataSet *SourceDS,
                                      TCustomClientDataSet *DeltaDS, TUpdateKind UpdateKind,
                                      bool &Applied) {
                    if (previous)
                        previous(Sender, SourceDS, DeltaDS, UpdateKind, Applied);
                    GenericBDSProviderBeforeUpdateRecord(sql, DeltaDS, UpdateKind);
                };
        }
    }
}

// Tells whether an audit has to be prepared, and is not a pure question: it ends open edits in
// cached datasets. It stops at the first change found, so later datasets may still be in edit mode
// afterwards.
bool TCustomYvqMemberFormNew::ChangesMadeSomewhere()
{
    for (TDataSet *dataSet : *AuditedDataSetList) {
        if (!dataSet || !dataSet->Active())
            continue;
        if (writesAtOnce(dataSet)) {
            // Posting it now would write it before the audit is prepared.
            if (isEditing(dataSet))
                return true;
            continue;
        }
        // Ends an open edit by posting it into the cache, so that its changes are included in
        // ChangeCount below; ApplyAllDatasetUpdates notes the pending edit before it gets here.
        dataSet->CheckBrowseMode();
        if (auto *client = qobject_cast<TCustomClientDataSet *>(dataSet);
            client && client->ChangeCount() > 0)
            return true;
    }
    return false;
}

// Passes one change on as text, the new value before the old one. Without an audit service the
// change is dropped silently.
void TCustomYvqMemberFormNew::auditChangedField(const QString &TableName, TField *Field,
                                                const Variant &NewValue, const Variant &OldValue)
{
    const members::MemberDuesServices &dues = members::GetMemberDuesServices();
    if (dues.AuditMeThis)
        dues.AuditMeThis(TableName, Field->FieldName(), false, auditText(Field, NewValue),
                         auditText(Field, OldValue));
}

// The form for datasets that write at once, called just before the post while the row still has
// both its values. Only edits are recorded: a new row is in the insert state and is passed over.
void TCustomYvqMemberFormNew::GenericBDSProviderBeforeUpdateRecord(TDataSet *DataSet)
{
    if (!DataSet || DataSet->State() != dsEdit)
        return;
    auto *sql = qobject_cast<TzbvCustomSQLDataset *>(DataSet);
    if (!sql || sql->TableList().Count() == 0)
        return;
    // The first table in the list names the whole record, both for the audit and for the history.
    const QString table = sql->TableList().Items(0)->TableName();
    const members::MemberDuesServices &dues = members::GetMemberDuesServices();
    // FAuditPrepared is true only inside ApplyAllDatasetUpdates after the audit transaction was
    // prepared, so a post made outside a save leaves no audit rows.
    if (FHiddenAuditEnabled && FAuditPrepared && dues.AuditsTable && dues.AuditsTable(table)) {
        for (int i = 0; i < DataSet->FieldCount(); ++i) {
            TField *field = DataSet->Fields().Fields(i);
            // Calculated and lookup fields are left out; only values stored in the table are
            // audited.
            if (field->FieldKind() != fkData)
                continue;
            const Variant value = field->Value();
            const Variant old = field->OldValue();
            if (value != old)
                auditChangedField(table, field, value, old);
        }
    }
    if (FAutoHistoryEnabled) {
        // CreateAutoHistory reads the table name from this member and does nothing while it is
        // empty, so the name is set for the length of the call and then put back.
        const QScopedValueRollback<QString> historyTable(FHistoryTableName, table);
        CreateAutoHistory(DataSet);
    }
}

// The form for cached datasets, called by the provider for each record it applies. The delta holds
// just the changes, so inserts and deletes are recognized by UpdateKind and skipped.
void TCustomYvqMemberFormNew::GenericBDSProviderBeforeUpdateRecord(TzbvCustomSQLDataset *DataSet,
                                                                   TCustomClientDataSet *DeltaDS,
                                                                   TUpdateKind UpdateKind)
{
    if (UpdateKind != ukModify || !DataSet || !DeltaDS || DataSet->TableList().Count() == 0)
        return;
    const QString table = DataSet->TableList().Items(0)->TableName();
    const members::MemberDuesServices &dues = members::GetMemberDuesServices();
    if (FHiddenAuditEnabled && FAuditPrepared && dues.AuditsTable && dues.AuditsTable(table)) {
        for (int i = 0; i < DeltaDS->FieldCount(); ++i) {
            TField *field = DeltaDS->Fields().Fields(i);
            const Variant value = field->NewValue();
            // In a delta a field that was not changed has an unassigned new value. A null is
            // different: the user cleared the field, and that is recorded with empty text as its
            // new value.
            if (!value.isUnassigned())
                auditChangedField(table, field, value, field->OldValue());
        }
    }
    if (FAutoHistoryEnabled) {
        const QScopedValueRollback<QString> historyTable(FHistoryTableName, table);
        CreateAutoHistory(DeltaDS);
    }
}

// ---------------------------------------------------------------- auto history

void TCustomYvqMemberFormNew::SetupAutoHistory()
{
    // Each table is opened only when closed, so history rows not yet applied survive a second
    // show.
    if (!MemberHistoryBDS->Active())
        MemberHistoryBDS->Open();
    if (!HistoryStructureBDS->Active())
        HistoryStructureBDS->Open();
}

void TCustomYvqMemberFormNew::ResetAutoHistory()
{
    // Drops history rows that were gathered but not yet applied; rows already in the database are
    // not touched.
    if (MemberHistoryBDS->Active())
        MemberHistoryBDS->CancelUpdates();
}

// Writes the new value of each tracked field into the cached history table. Fields are tracked by
// having a row in the structure table, and that row also supplies the codes to store. With the
// history tables closed or no table name set, nothing is recorded.
void TCustomYvqMemberFormNew::CreateAutoHistory(TDataSet *DataSet)
{
    if (!DataSet || FHistoryTableName.isEmpty() || !HistoryStructureBDS->Active() ||
        !MemberHistoryBDS->Active())
        return;
    const int key = MemberTableID();
    // History is kept by working period, not by the day of the change. Without the option a
    // default TDateTime is used, so all such changes share one date.
    const TDateTime period = OptionExists(QStringLiteral("WorkingPeriod"))
                                 ? GlobalOptionByName(QStringLiteral("WorkingPeriod"))->AsDate()
                                 : TDateTime();
    for (int i = 0; i < DataSet->FieldCount(); ++i) {
        TField *field = DataSet->Fields().Fields(i);
        // A row being edited offers its current value, a delta row its new value. Unchanged delta
        // fields are unassigned and are skipped by the next test.
        const Variant value = DataSet->State() == dsEdit ? field->Value() : field->NewValue();
        // The search ignores case, because table and field names may be spelled differently in the
        // structure table and in the dataset.
        if (value.isUnassigned() ||
            !HistoryStructureBDS->Locate(
                QStringLiteral("TABLE_NAME;FIELD_NAME"),
                TVariantArray{Variant(FHistoryTableName), Variant(field->FieldName())},
                loCaseInsensitive))
            continue;
        const Variant chargeCode =
            HistoryStructureBDS->FieldByName(QStringLiteral("CHARGE_CODE"))->Value();
        const Variant fieldCode =
            HistoryStructureBDS->FieldByName(QStringLiteral("FIELD_CODE"))->Value();
        // Keeps one row per member, charge code, period and field. If member 12 has the same field
        // changed twice in one period, the second change finds the first row and overwrites its
        // text; in the next period a new row is added.
        if (MemberHistoryBDS->Locate(
                QStringLiteral("MEMBER_TABLE_ID;CHARGE_CODE;HISTORY_DATE;FIELD_CODE"),
                TVariantArray{Variant(key), chargeCode, Variant(period), fieldCode})) {
            MemberHistoryBDS->Edit();
        } else {
            MemberHistoryBDS->Insert();
            MemberHistoryBDS->FieldByName(SMemberTableIdField)->SetAsInteger(key);
            MemberHistoryBDS->FieldByName(QStringLiteral("CHARGE_CODE"))->SetValue(chargeCode);
            MemberHistoryBDS->FieldByName(QStringLiteral("HISTORY_DATE"))
                ->SetValue(Variant(period));
            MemberHistoryBDS->FieldByName(QStringLiteral("FIELD_CODE"))->SetValue(fieldCode);
        }
        MemberHistoryBDS->FieldByName(QStringLiteral("PARAMETER_STRING"))
            ->SetAsString(auditText(field, value));
        // Goes into the cache only; ApplyAllDatasetUpdates sends it to the database with the rest
        // of the save.
        MemberHistoryBDS->Post();
    }
}

// ---------------------------------------------------------------- saving

void TCustomYvqMemberFormNew::ApplyAllDatasetUpdates()
{
    const members::MemberDuesServices &dues = members::GetMemberDuesServices();
    // The member, its details, its history and its audit rows are one unit of work.
    TSQLConnection *connection = TzbvDatasetAssistant::TransactionConnection(PrimaryDataset());
    // The connection has to be open before a transaction can start on it. If the dataset has no
    // connection, the save runs without a transaction of its own.
    if (connection && !connection->Connected())
        connection->Open();
    std::optional<TransactionScope> transaction;
    if (connection)
        transaction.emplace(*connection);
    TDataSet *master = MainDatasetAssistant->Dataset();
    // Taken before anything is posted, since ChangesMadeSomewhere and the base save both end the
    // edit that this is read from.
    const QList<QPair<QString, Variant>> pendingEdit = PendingEditOf(master);
    bool auditPrepared = false;
    try {
        // The check for changes stands last because it posts open edits; it runs only when
        // auditing is on and can be prepared.
        if (FHiddenAuditEnabled && dues.PrepareAuditTransaction && ChangesMadeSomewhere()) {
            dues.PrepareAuditTransaction(MemberTableID());
            auditPrepared = true;
        }
        // Opens the gate for the audit hooks from here to the end of the block, and closes it
        // again on success or failure.
        const QScopedValueRollback<bool> auditing(FAuditPrepared, auditPrepared);
        BeforeAllDatasetUpdates();
        TCustomYvqMainEntryForm::ApplyAllDatasetUpdates();
        // Has to follow the base save, because the history rows are created by the hooks while the
        // datasets are being written. Done earlier, this would miss the changes of the current
        // save.
        if (FAutoHistoryEnabled && MemberHistoryBDS->Active())
            TzbvDatasetAssistant::DoDatasetAction(MemberHistoryBDS, daApplyUpdates);
        // Audit rows are finished before the commit, so that they are stored or rolled back
        // together with the changes they describe.
        if (auditPrepared) {
            BeforeAuditTransactionCommmitted();
            if (dues.FinishAuditTransaction)
                dues.FinishAuditTransaction();
        }
        if (transaction)
            transaction->commit();
    } catch (...) {
        // The member's edit, noted before its row was posted, goes back once this rolls back.
        if (!pendingEdit.isEmpty())
            RestorePendingEditAfterRollback(master, pendingEdit);
        // The transaction ends here uncommitted, before the gathered audit is reset and before the
        // error leaves the method.
        transaction.reset();
        // Rolled back with the data: the gathered audit rows must not reach the next save.
        if (auditPrepared && dues.ResetHiddenAudit)
            dues.ResetHiddenAudit();
        // Passed on so that callers see the failure; deleteMember relies on it to skip its own
        // commit.
        throw;
    }
}

void TCustomYvqMemberFormNew::SaveButtonClick(TObject *Sender)
{
    // Read before the save, which applies the very updates this asks about. The member key below
    // is read afterwards, so for a new member it is the one in place after saving; if the save
    // throws, no reconciling takes place.
    const bool saving = MainDatasetAssistant->CanApplyUpdates();
    TCustomYvqMainEntryForm::SaveButtonClick(Sender);
    if (MainForm)
        MainForm->KeepMemberAndDuesReconciled(this, saving, MemberTableID(), false);
}

// ---------------------------------------------------------------- finding members

void TCustomYvqMemberFormNew::GetMemberRecord(const QString &TargetID)
{
    GetMainRecord(MemberSearchDialog(), SMemberSearchKeyField, TargetID);
}

// Handles the search action, in any letter case, and leaves other actions to the base class. A
// search needs MEMBER_TABLE_ID in the value list; without a list or with a blank value it shows an
// error and the current record stays.
void TCustomYvqMemberFormNew::GetFormRecord(const QString &Action, TStrings *ValueList)
{
    if (Action.toUpper() != QLatin1String("SEARCH")) {
        TCustomYvqMainEntryForm::GetFormRecord(Action, ValueList);
        return;
    }
    const QString key = ValueList ? ValueList->Values(SMemberTableIdField).trimmed() : QString();
    if (key.isEmpty()) {
        MessageDlg(SMissingSearchField, mtError, {mbOK});
        return;
    }
    GetMemberRecord(key);
}

void TCustomYvqMemberFormNew::GetMainRecord(TzbvDBLookupDlg *SearchDialog, const QString &FieldName,
                                            const QString &Target)
{
    // Where the window shows no Table box, only the search's Set turns the table on: a new
    // search goes back to the record.
    if (QueryCB->Checked() && QueryPanel->isHidden())
        QueryCB->SetChecked(false);
    // The main window's dialog serves every member window: it finds members for this one now.
    if (SearchDialog && SearchDialog == MemberSearchDialog()) {
        // Set again before each search, because another member window may have pointed the shared
        // dialog at its own data since the last one.
        SearchDialog->SetDataSource(PrimaryDataSource);
        SearchDialog->SetDataField(SMemberKeyField);
        SearchDialog->DiscardOldWhereClause = true;
        SearchDialog->OnNewFilterBtnClick = [this](TObject *) {
            // The query mode has to be on before the filter handler runs, as the dialog's new
            // filter leads to a set of rows and not to one record.
            QueryCB->SetChecked(true);
            SetFilterButtonClick(SetFilterButton);
        };
    }
    TCustomYvqMainEntryForm::GetMainRecord(SearchDialog, FieldName, Target);
}

void TCustomYvqMemberFormNew::AfterSearch()
{
    TCustomYvqMainEntryForm::AfterSearch();
    // The refresh is forced because the row has changed: FullSSNisShowing may still be true from
    // the previous member, whose ID would otherwise stay on screen.
    UpdateSSNDisplay(ShowFullSSN1->Checked() && FullSSNAllowed(), true);
    FMediaPart->LoadPhotoID();
    QString matchField = optionText(QStringLiteral("SharePointMatchFieldName"));
    if (matchField.isEmpty())
        matchField = SDefaultSharePointMatchField;
    TDataSet *dataSet = PrimaryDataset();
    const bool hasRecord = dataSet && dataSet->Active() && !dataSet->IsEmpty();
    // With no row an empty match value is passed on, so that the previous member's value is not
    // used again.
    FMediaPart->LoadSharePointDocuments(hasRecord ? rowText(dataSet, matchField) : QString());
}

// ---------------------------------------------------------------- government ID

void TCustomYvqMemberFormNew::UpdateSSNDisplay(bool ShowFull, bool ForceRefresh)
{
    // Does nothing for plain IDs, where the edit is bound to the dataset and shows the value
    // itself.
    if (!encryptedSSN() || !TargetSSNEdit)
        return;
    // A request for the full ID is checked against the authorization here as well, so no caller
    // can show it by passing true. Otherwise the edit gets MEMBER_ID, the shortened form that
    // EditEncryptedMemberID stores.
    if (!(ShowFull && FullSSNAllowed())) {
        TargetSSNEdit->SetText(rowText(PrimaryDataset(), SMemberIdField));
        FullSSNisShowing = false;
        return;
    }
    // Repeated clicks on the same record need no new decoding; a caller that has moved to another
    // record must pass ForceRefresh.
    if (FullSSNisShowing && !ForceRefresh)
        return;
    TargetSSNEdit->SetText(
        SSNHelper.CoderGetSSN(rowText(PrimaryDataset(), SEncryptedIdField).trimmed()));
    FullSSNisShowing = true;
}

void TCustomYvqMemberFormNew::HookedMouseEvent(QWidget *Control, Qt::MouseButton Button)
{
    // Only the left button reveals the ID, which leaves the right one to the popup menu. The full
    // ID then stays until the next forced refresh, such as the one after a search.
    if (Control == TargetSSNEdit && Button == Qt::LeftButton)
        UpdateSSNDisplay(true, false);
}

// Keeps the choice in the user's option, if the program has it, so that the next window starts
// with it; the display follows at once.
void TCustomYvqMemberFormNew::ShowFullSSN1Click(TObject *)
{
    ShowFullSSN1->SetChecked(!ShowFullSSN1->Checked());
    if (OptionExists(QStringLiteral("UserAlwaysWantsFullSSN")))
        GlobalOptionByName(QStringLiteral("UserAlwaysWantsFullSSN"))
            ->SetAsBoolean(ShowFullSSN1->Checked());
    UpdateSSNDisplay(ShowFullSSN1->Checked(), true);
}

void TCustomYvqMemberFormNew::EditEncryptedMemberID(bool IsCanada)
{
    if (!NormalEditingAllowed())
        return;
    // Other pending changes are saved first, so the save further down concerns the new ID alone.
    // The dataset is checked only after that, because saving may have changed its state.
    if (SaveButton->Enabled())
        SaveButton->Click();
    TDataSet *dataSet = PrimaryDataset();
    if (!dataSet || !dataSet->Active() || dataSet->IsEmpty())
        return;
    const bool canadaLast3 = MainForm && MainForm->ShowCanadaLast3SIN;
    QString memberID = SSNHelper.CoderGetSSN(rowText(dataSet, SEncryptedIdField).trimmed());
    // The dialog receives the decoded ID and hands the accepted one back in the same variable; the
    // return value tells whether there is anything to store.
    const bool changed = GetMeAValidMemberID(
        memberID, optionOn(QStringLiteral("AllowDuplicateMemberID")), encryptedSSN(), canadaLast3,
        optionText(QStringLiteral("MemberIDMask")), IsCanada, SDbName);
    if (changed) {
        if (!isEditing(dataSet))
            dataSet->Edit();
        // The encoded full ID and the shortened one are set in the same edit and must stay in
        // step: the first is decoded for authorized users, the second is what everyone else sees.
        dataSet->FieldByName(SEncryptedIdField)->SetAsString(SSNHelper.CoderSetSSN(memberID));
        // The last three digits are kept only for a Canadian ID with the main window's setting on;
        // in the other cases the last-four conversion is used, which is also told the country.
        dataSet->FieldByName(SMemberIdField)
            ->SetAsString(IsCanada && canadaLast3 ? ConvertSINToLast3(memberID, QLatin1Char('0'))
                                                  : ConvertRealMemberIDToLast4(memberID, IsCanada));
        // Called while the row is still in edit mode, so an override can set further fields that
        // go out with the same post.
        BeforePostEncryptedMemberID(memberID);
        dataSet->Post();
        if (SaveButton->Enabled())
            SaveButton->Click();
    }
    // Also runs when nothing was changed, which brings the display back to what the menu's check
    // mark asks for.
    UpdateSSNDisplay(ShowFullSSN1->Checked(), true);
}

// ---------------------------------------------------------------- popups

QWidget *TCustomYvqMemberFormNew::popupControl(TObject *Sender) const
{
    // The menu remembers the control it was opened on. The result is null when that is not a
    // widget, so callers compare it or pass it on without dereferencing it.
    TPopupMenu *menu = Sender == WhatIsThisField2 ? WhatIsThisFieldPopupMenu : AuditFieldPopupMenu;
    return qobject_cast<QWidget *>(menu->PopupComponent());
}

void TCustomYvqMemberFormNew::WhatIsThisField1Click(TObject *Sender)
{
    // The encrypted ID edit has no data source and shows a shortened value, so it gets its own
    // explanation instead of the general field information.
    if (encryptedSSN() && TargetSSNEdit && popupControl(Sender) == TargetSSNEdit) {
        ShowMessage(SPartialSSNFieldInfo);
        return;
    }
    FrameCommandServices()->ShowFieldInformation();
}

void TCustomYvqMemberFormNew::AuditHistory1Click(TObject *Sender)
{
    const TMemberFormBaseServices &services = MemberFormBaseServices();
    QWidget *control = popupControl(Sender);
    // The encrypted ID has a separate history service, which is told whether the user may see full
    // IDs; other controls go to the field history.
    if (encryptedSSN() && TargetSSNEdit && control == TargetSSNEdit) {
        if (!services.ShowAuthorizedIDHistory) {
            ShowMessage(SFeatureNotEnabled);
            return;
        }
        services.ShowAuthorizedIDHistory(MemberTableID(), FullSSNAllowed(), SDbName);
        return;
    }
    if (!services.ShowFieldHistory) {
        ShowMessage(SFeatureNotEnabled);
        return;
    }
    services.ShowFieldHistory(control, SDbName);
}

// Gives the audit menu to every control below the container that is bound to a field, nested ones
// included. Call it after the data fields are set, because unbound controls are passed over.
void TCustomYvqMemberFormNew::EnableAuditFieldHistory(QWidget *Container)
{
    if (!Container)
        return;
    for (QWidget *control : Container->findChildren<QWidget *>()) {
        if (control->property("DataField").toString().isEmpty())
            continue;
        // Tested first because setProperty with an undeclared name would merely add a dynamic
        // property to the widget, without attaching a menu.
        if (control->metaObject()->indexOfProperty("PopupMenu") >= 0)
            control->setProperty("PopupMenu", QVariant::fromValue<QObject *>(AuditFieldPopupMenu));
    }
}

// ---------------------------------------------------------------- buttons

void TCustomYvqMemberFormNew::DeleteButtonClick(TObject *Sender)
{
    TDataSet *dataSet = PrimaryDataset();
    TField *inactive = dataSet ? dataSet->FindField(SInactiveField) : nullptr;
    // Only the text "T" means inactive; a missing column, a null or any other text counts as
    // active.
    const bool isInactive = inactive && inactive->AsString() == QLatin1String("T");
    const TMemberFormBaseServices &services = MemberFormBaseServices();
    // Stays at this value when no delete dialog is installed, so the user is told that the feature
    // is not enabled and then that the delete was canceled.
    TDeleteOption choice = doNothing;
    if (services.ShowMemberDeleteDialog)
        choice = services.ShowMemberDeleteDialog(MemberTableID(), isInactive);
    else
        ShowMessage(SFeatureNotEnabled);
    switch (choice) {
    case doNothing:
        ShowMessage(SDeleteCanceled);
        break;
    case doDelete:
        deleteMember(Sender);
        ShowMessage(SRecordDeleted);
        break;
    case doInactive:
        if (!inactive) {
            ShowMessage(SInactiveNotAvailable);
            break;
        }
        if (!isEditing(dataSet))
            dataSet->Edit();
        // The mark is left in the open edit; this method does not post it, so it is stored with
        // the next save and can still be canceled until then.
        inactive->SetAsString(QStringLiteral("T"));
        ShowMessage(SRecordInactive);
        break;
    }
    UpdateButtonState();
}

void TCustomYvqMemberFormNew::deleteMember(TObject *Sender)
{
    TDataSet *master = MainDatasetAssistant->Dataset();
    TSQLConnection *connection = TzbvDatasetAssistant::TransactionConnection(master);
    // Without a master dataset or a connection there is nothing to hold a transaction on, so the
    // base class's delete is used.
    if (!master || !connection) {
        TCustomYvqMainEntryForm::DeleteButtonClick(Sender);
        return;
    }
    {
        // The flag and the transaction live in this inner block, so both have ended before the
        // window searches again or is made inactive.
        const QScopedValueRollback<bool> deleting(IsDeleting, true);
        TransactionScope transaction(*connection);
        // The member's sub-rows go first and are written at once: deleting the member cascades
        // to them, and a cached delete of a row already gone would fail the whole delete.
        TzbvActiveDatasetList &details = MainDatasetAssistant->DetailDatasets();
        for (int i = 0; i < details.Count(); ++i) {
            TzbvActiveDatasetListItem *item = details[i];
            // Details that do not list a delete among their actions are left alone.
            if (!item->Dataset() || !item->DatasetActions().Contains(daDelete))
                continue;
            TzbvDatasetAssistant::DoDatasetAction(item->Dataset(), daDelete, true);
            TzbvDatasetAssistant::DoDatasetAction(item->Dataset(), daApplyUpdates);
        }
        // Has to come before the master row is deleted, since MemberTableID reads the key from the
        // current row.
        members::DeleteMemberDependents(*connection, MemberTableID(),
                                        {members::memberdelete_messages::SSpecialTransactionCode});
        TzbvDatasetAssistant::DoDatasetAction(master, daDelete);
        // Opens a transaction scope of its own inside this one. An error thrown there skips the
        // commit below, so the sub-rows deleted above are not committed either.
        ApplyAllDatasetUpdates();
        transaction.commit();
    }
    // In record mode a search for "NONE" leaves the deleted member. In table mode the window stays
    // active while rows remain, and it becomes inactive once the table is closed or empty.
    if (!TableMode())
        GetMainRecord(DefaultSearchDialog(), PrimaryKeyField(), QStringLiteral("NONE"));
    else if (PrimaryDataset() && PrimaryDataset()->Active() && !PrimaryDataset()->IsEmpty())
        return;
    SetFormInactive();
}

void TCustomYvqMemberFormNew::InsertButtonClick(TObject *Sender)
{
    // Set before the base class starts the insert, so code that runs during the insert can already
    // see it.
    IsInserting = true;
    TCustomYvqMainEntryForm::InsertButtonClick(Sender);
}

void TCustomYvqMemberFormNew::LabelButtonClick(TObject *Sender)
{
    if (!MainForm || !PrimaryDataset()) {
        TCustomYvqMainEntryForm::LabelButtonClick(Sender);
        return;
    }
    MainForm->RunIndLabel(PrimaryDataset(), true, false, false,
                          optionText(QStringLiteral("MemberLabelReport")));
}

void TCustomYvqMemberFormNew::TransButtonClick(TObject *)
{
    // The generic quick transaction runs through the dues activity window, which this program
    // does not have; the member form replaces this handler.
    if (FTransBtnAntiRecursion)
        return;
    const QScopedValueRollback<bool> guard(FTransBtnAntiRecursion, true);
    ShowMessage(SFeatureNotEnabled);
}

void TCustomYvqMemberFormNew::PrintButtonClick(TObject *)
{
    // Printing goes ahead only when the printer assigned to screen prints could be selected;
    // otherwise nothing is printed. Only the active tab is printed.
    if (!FrameCommandServices()->SetCurrentPrinter(SScreenPrints))
        return;
    VeryGoodButSlowFormPrinter(MainPageControl->ActivePage(), false);
}

QString TCustomYvqMemberFormNew::GetMemberEmailAddress()
{
    return MemberEmailAddress(PrimaryDataset());
}

QString TCustomYvqMemberFormNew::GetMemberDisplayName()
{
    return MemberDisplayName(PrimaryDataset());
}

// ---------------------------------------------------------------- defaults

bool TCustomYvqMemberFormNew::GetIsCanada()
{
    // The answer decides how EditEncryptedMemberID checks and shortens an ID; an override returns
    // true for Canadian members.
    return false;
}
void TCustomYvqMemberFormNew::BeforePostEncryptedMemberID(const QString &) {}
bool TCustomYvqMemberFormNew::NormalEditingAllowed()
{
    return true;
}
// While the list is empty no dataset is hooked and ChangesMadeSomewhere answers false, so no audit
// is prepared. A form that wants auditing adds its datasets here.
void TCustomYvqMemberFormNew::AddDatasetsToAuditedList() {}
// Runs inside the save's transaction, after the audit is prepared and before the base class
// writes, so changes made here are saved and audited too.
void TCustomYvqMemberFormNew::BeforeAllDatasetUpdates() {}
// Called only when an audit was prepared, after the data is written and before the audit is
// finished; an error thrown here still rolls the save back.
void TCustomYvqMemberFormNew::BeforeAuditTransactionCommmitted() {}
