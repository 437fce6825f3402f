/*
 * Ties the data module's shared services to the main connection, which is found by object name
 * among the form's children. FormCreate has to run before generator numbers are drawn, because it
 * hooks the connection and gives the generator query its database name. Hidden-audit calls go on
 * to one shared audit form with the type, code and period kept in the members here, and the set-up
 * refreshes that period from an option. The menu helpers work as a pair through the items' tags:
 * one marks, the other shows what is unmarked.
 */
#include "dues/data/CustData.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvGenerators.h"
#include "data/zbvDatabase.h"
#include "dues/data/DataModuleRules.h"
#include "dues/data/KeySources.h"
#include "dues/data/yvqAudit.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Menus.h"

#include <QFileInfo>
#include <QRegularExpression>

using namespace custdata_messages;

namespace {

const QString WorkingPeriodOption = QStringLiteral("WorkingPeriod");

const QString SRoleParam = QStringLiteral("RoleName");
const QString SAdminRole = QStringLiteral("RDB$ADMIN");

// Starting text of GenIDQuery only: GenerateNextTableID puts its own statement in before it opens
// the query.
const QString SGenIDDesignSQL =
    QStringLiteral("SELECT GEN_ID (GEN_MEMBER_OFFICE_TABLE_ID , 1) FROM RDB$DATABASE");

// Only children are tested, so the item passed in is not tagged itself. The walk goes on below
// visible and invisible children alike and so reaches a hidden entry inside a visible submenu.
void markInvisible(TMenuItem *item)
{
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem *child = item->Items(i);
        if (!child->Visible())
            child->SetTag(1);
        markInvisible(child);
    }
}

// A child that markInvisible tagged keeps its visibility, yet the walk still goes below it and
// shows its own children when their tag is not 1.
void showUnmarked(TMenuItem *item)
{
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem *child = item->Items(i);
        if (child->Tag() != 1)
            child->SetVisible(true);
        showUnmarked(child);
    }
}

} // namespace

TCustDataForm::TCustDataForm(QWidget *AOwner) : TForm(AOwner)
{
    GenIDQuery = new TLiteQuery(this);
    GenIDQuery->setObjectName(QStringLiteral("GenIDQuery"));
    // Generator names are checked before they reach the text; the text holds no literal.
    GenIDQuery->SetCheckQuoteProblem(false);
    GenIDQuery->SQL().SetText(SGenIDDesignSQL);
}

TCustDataForm::~TCustDataForm() = default;

void TCustDataForm::FormCreate()
{
    TForm::FormCreate();
    if (TzbvDatabase *database = FindMainDatabase()) {
        database->BeforeConnect = [this](TObject *Sender) { BeforeDatabaseConnect(Sender); };
        database->SetQuickConnectCheck(true);
        GenIDQuery->SetDatabaseName(database->DatabaseName());
        const QString program = QFileInfo(Environment().programFile()).fileName();
        // The test uses the file name without its folder, in any letter case, so test_dues.exe
        // counts. An alias MAIN becomes TEST_MAIN; an alias that already contains the prefix is
        // kept, so a second run does not prefix it twice.
        if (program.startsWith(STestPrefix, Qt::CaseInsensitive)) {
            // An open connection is closed before the alias changes, so that the next login opens
            // the test alias instead of going on with the earlier one.
            if (database->Connected()) {
                database->Close();
                MessageDlg(STestLoginAgain, mtInformation, TMsgDlgButtons(mbOK));
            }
            if (!database->AliasName().contains(STestPrefix, Qt::CaseInsensitive))
                database->SetAliasName(STestPrefix + database->AliasName());
        }
    }
    if (!TallyhallAuditForm)
        TallyhallAuditForm = TForm::Create<TTallyhallAuditForm>(this);
}

TzbvDatabase *TCustDataForm::FindMainDatabase() const
{
    return findChild<TzbvDatabase *>(QStringLiteral("DatabaseYvq"));
}

void TCustDataForm::BeforeDatabaseConnect(TObject *Sender)
{
    auto *database = qobject_cast<TDatabase *>(Sender);
    if (!database)
        return;
    database->Params().SetValues(QStringLiteral("Trim Char"), QStringLiteral("True"));
    // The driver's presets ask for the administrator role; every user would work as an
    // administrator with it. The attachment takes the role the login settles, never that one.
    TStringList &params = database->Params();
    // Compared without surrounding blanks and in any letter case, so " rdb$admin " is cleared too;
    // another role name is left as it stands.
    if (params.Values(SRoleParam).trimmed().compare(SAdminRole, Qt::CaseInsensitive) == 0)
        params.SetValues(SRoleParam, QString());
}

// ---------------------------------------------------------------------------------------------
// Working batch

TDateTime TCustDataForm::GetAuditBatchPeriod()
{
    // Without the options component the period stays as it was set.
    return OptionExists(WorkingPeriodOption) ? GlobalOptionByName(WorkingPeriodOption)->AsDate()
                                             : FBatchPeriod;
}

void TCustDataForm::SetLastBatchID(int ThisID)
{
    // Without the options component there is nowhere to keep it.
    if (OptionExists(LastBatchIDOption))
        GlobalOptionByName(LastBatchIDOption)->SetAsInteger(ThisID);
}

int TCustDataForm::GetLastBatchID()
{
    return OptionExists(LastBatchIDOption) ? GlobalOptionByName(LastBatchIDOption)->AsInteger() : 0;
}

// ---------------------------------------------------------------------------------------------
// Hidden audit: the entry points pass on to the audit writer.

QString TCustDataForm::auditUserID() const
{
    TzbvDatabase *database = FindMainDatabase();
    return database ? database->GetCurrentUserID() : QString();
}

void TCustDataForm::PrepareAuditTransaction(int TargetMemberTableID)
{
    // The set-up call is virtual: in a derived module the override fills in the batch type and
    // activity code before they are passed on below. When the audit form already exists, type,
    // code and period are used as they stand.
    if (!TallyhallAuditForm)
        SetupHiddenAudit();
    TallyhallAuditForm->YvqPrepareAuditTransaction(FHiddenAuditActivityCode, FHiddenAuditBatchType,
                                                   auditUserID(), TargetMemberTableID,
                                                   FBatchPeriod);
}

int TCustDataForm::GetHiddenAuditBatchID()
{
    if (!TallyhallAuditForm)
        SetupHiddenAudit();
    return TallyhallAuditForm->YvqGetHiddenAuditBatchID(FHiddenAuditBatchType, auditUserID(), false,
                                                        QString(), FBatchPeriod);
}

void TCustDataForm::ResetHiddenAudit()
{
    // The qualified call bypasses overrides, so a reset sets up the audit form and renews the
    // period but leaves the batch type and activity code unchanged.
    TCustDataForm::SetupHiddenAudit();
}

void TCustDataForm::SetupHiddenAudit()
{
    if (!TallyhallAuditForm)
        TallyhallAuditForm = TForm::Create<TTallyhallAuditForm>(this);
    TallyhallAuditForm->YvqSetupHiddenAudit(true);
    // Without the option GetAuditBatchPeriod returns FBatchPeriod itself, and this assignment
    // changes nothing.
    FBatchPeriod = GetAuditBatchPeriod();
}

void TCustDataForm::FinishAuditTransaction()
{
    if (TallyhallAuditForm)
        TallyhallAuditForm->YvqFinishAuditTransaction();
}

void TCustDataForm::AuditMeThis(const QString &TN, const QString &FN, const QString &OV,
                                const QString &NV, bool Force)
{
    if (TallyhallAuditForm)
        TallyhallAuditForm->YvqAuditMeThis(TN, FN, OV, NV, Force);
}

QString TCustDataForm::GetAuditHistory(const QString &TargetCode, int TargetID)
{
    return TallyhallAuditForm ? TallyhallAuditForm->YvqGetAuditHistory(TargetCode, TargetID)
                              : QString();
}

void TCustDataForm::SetHiddenAuditActivityCode(const QString &NewCode)
{
    FHiddenAuditActivityCode = NewCode;
}

// ---------------------------------------------------------------------------------------------
// Utilities

int TCustDataForm::GenerateNextTableID(const QString &GeneratorName, int Increment)
{
    // The name is part of the statement text: only a plain generator name gets there.
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    // Trimmed and upper-cased before the test, so " gen_x " passes as GEN_X, while "1ABC" or "A B"
    // raises. The message quotes the name as the caller gave it.
    const QString name = GeneratorName.trimmed().toUpper();
    if (!plain.match(name).hasMatch())
        throw Exception(generator_messages::SInvalidName.arg(GeneratorName));
    GenIDQuery->Close();
    // Other names for one key's series lead to the sequence that numbers it.
    GenIDQuery->SQL().SetText(QStringLiteral("SELECT GEN_ID(") +
                              dues::CanonicalGeneratorName(name) + QLatin1Char(',') +
                              QString::number(Increment) + QStringLiteral(") FROM RDB$DATABASE"));
    GenIDQuery->Open();
    // Closes the query on the empty return and on an exception as well; the value below is
    // converted before the guard runs.
    const th::ScopeGuard close([this] { GenIDQuery->Close(); });
    if (GenIDQuery->IsEmpty())
        return 0;
    // GEN_ID steps first and returns the result: a generator at 41 gives 42 for an increment of 1,
    // and an increment of 0 reads the value without moving it.
    return int(GenIDQuery->Fields()[0]->AsLargeInt());
}

QString TCustDataForm::databaseString()
{
    TzbvDatabase *database = FindMainDatabase();
    if (!database)
        throw Exception(SDatabaseYvqNotFound);
    return database->Params().Values(QStringLiteral("database"));
}

QString TCustDataForm::GetTallyhallDatabase()
{
    return dues::DatabaseFileOf(databaseString());
}

QString TCustDataForm::GetTallyhallServer()
{
    return dues::ServerNameOf(databaseString());
}

void TCustDataForm::InitializeMenu(TMainMenu *Menu)
{
    // Run this before code hides items for a time: an item hidden by then would be tagged too, and
    // SetMenuItemsVisible would not bring it back.
    if (Menu)
        for (int i = 0; i < Menu->Items()->Count(); ++i)
            markInvisible(Menu->Items()->Items(i));
}

void TCustDataForm::SetMenuItemsVisible(TMainMenu *Menu)
{
    if (Menu)
        for (int i = 0; i < Menu->Items()->Count(); ++i)
            showUnmarked(Menu->Items()->Items(i));
}

void TCustDataForm::InitializeToolbar(TToolBar *Toolbar)
{
    if (!Toolbar)
        return;
    for (int i = 0; i < Toolbar->ButtonCount(); ++i) {
        TToolButton *button = Toolbar->Buttons(i);
        if (!button->Visible())
            button->SetTag(1);
    }
}
