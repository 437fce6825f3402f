#include "dues/data/CustData.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvGenerators.h"
#include "data/zbvDatabase.h"
#include "dues/data/DataModuleRules.h"
#include "dues/data/KeySources.h"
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

const QString SRoleParam = QStringLiteral("RoleName");
const QString SAdminRole = QStringLiteral("RDB$ADMIN");

const QString SGenIDDesignSQL =
    QStringLiteral("SELECT GEN_ID (GEN_MEMBER_OFFICE_TABLE_ID , 1) FROM RDB$DATABASE");

void markInvisible(TMenuItem *item)
{
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem *child = item->Items(i);
        if (!child->Visible())
            child->SetTag(1);
        markInvisible(child);
    }
}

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
        if (program.startsWith(STestPrefix, Qt::CaseInsensitive)) {
            if (database->Connected()) {
                database->Close();
                MessageDlg(STestLoginAgain, mtInformation, TMsgDlgButtons(mbOK));
            }
            if (!database->AliasName().contains(STestPrefix, Qt::CaseInsensitive))
                database->SetAliasName(STestPrefix + database->AliasName());
        }
    }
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
    if (params.Values(SRoleParam).trimmed().compare(SAdminRole, Qt::CaseInsensitive) == 0)
        params.SetValues(SRoleParam, QString());
}

// ---------------------------------------------------------------------------------------------
// Working batch

TDateTime TCustDataForm::GetAuditBatchPeriod()
{
    return FBatchPeriod;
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
// Hidden audit: the audit writer fills these in.

void TCustDataForm::PrepareAuditTransaction(int) {}

int TCustDataForm::GetHiddenAuditBatchID()
{
    return 0;
}

void TCustDataForm::ResetHiddenAudit() {}
void TCustDataForm::SetupHiddenAudit() {}
void TCustDataForm::FinishAuditTransaction() {}
void TCustDataForm::AuditMeThis(const QString &, const QString &, bool, const QString &,
                                const QString &)
{
}

// ---------------------------------------------------------------------------------------------
// Utilities

int TCustDataForm::GenerateNextTableID(const QString &GeneratorName, int Increment)
{
    // The name is part of the statement text: only a plain generator name gets there.
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    const QString name = GeneratorName.trimmed().toUpper();
    if (!plain.match(name).hasMatch())
        throw Exception(generator_messages::SInvalidName.arg(GeneratorName));
    GenIDQuery->Close();
    // Other names for one key's series lead to the sequence that numbers it.
    GenIDQuery->SQL().SetText(QStringLiteral("SELECT GEN_ID(") +
                              dues::CanonicalGeneratorName(name) + QLatin1Char(',') +
                              QString::number(Increment) + QStringLiteral(") FROM RDB$DATABASE"));
    GenIDQuery->Open();
    const th::ScopeGuard close([this] { GenIDQuery->Close(); });
    if (GenIDQuery->IsEmpty())
        return 0;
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
