#pragma once

// The code layer of the central data module: the hidden-audit entry points, the working batch
// option, numbering from named generators and the parts of the main connection's database
// string. The concrete module (TDataForm, unit Data) adds the connection and its services.

#include "platform/core/TDateTime.h"
#include "platform/ui/Forms.h"

#include <QString>

class TLiteQuery;
class TMainMenu;
class TToolBar;
class TzbvDatabase;

/// Messages of the code layer, byte for byte.
namespace custdata_messages {
inline const QString SDatabaseYvqNotFound = QStringLiteral("DatabaseYvq not found");
inline const QString STestLoginAgain =
    QStringLiteral("For this test application, you must log in again.");
/// Program files whose name begins with this work on the test alias.
inline const QString STestPrefix = QStringLiteral("TEST_");
} // namespace custdata_messages

/// The option that keeps the user's working batch.
inline const QString LastBatchIDOption = QStringLiteral("LastBatchID");

/// A non-visual form; never shown. Made by the form utility, which runs FormCreate.
class TCustDataForm : public TForm
{
    Q_OBJECT

public:
    explicit TCustDataForm(QWidget *AOwner = nullptr);
    ~TCustDataForm() override;

    /// The period of the hidden-audit batch.
    TDateTime FBatchPeriod;
    QString FHiddenAuditBatchType;
    QString FHiddenAuditActivityCode;
    /// Runs the generator statements of GenerateNextTableID.
    TLiteQuery *GenIDQuery;

    // ---- virtual operations, in slot order
    /// The period the hidden audit writes into.
    virtual TDateTime GetAuditBatchPeriod();
    /// Stores the working batch in the option "LastBatchID".
    virtual void SetLastBatchID(int ThisID);
    /// The option "LastBatchID" (0 when it is not set).
    virtual int GetLastBatchID();
    /// Finds or starts the hidden-audit transaction of the member (in the caller's database
    /// transaction when one is open).
    virtual void PrepareAuditTransaction(int TargetMemberTableID);
    /// The user's hidden-audit batch of the period, made when missing.
    virtual int GetHiddenAuditBatchID();
    /// The same as this class's SetupHiddenAudit.
    virtual void ResetHiddenAudit();
    /// Creates the audit writer when there is none, sets it up and takes the period from the
    /// option "WorkingPeriod".
    virtual void SetupHiddenAudit();
    /// Writes the hidden-audit rows of the prepared transaction, in the caller's database
    /// transaction when one is open (left open).
    virtual void FinishAuditTransaction();
    /// Records one field change (values as text) in the prepared transaction.
    virtual void AuditMeThis(const QString &TN, const QString &FN, const QString &OV,
                             const QString &NV, bool Force);

    /// The old value recorded for field TargetCode in hidden transaction TargetID.
    QString GetAuditHistory(const QString &TargetCode, int TargetID);
    void SetHiddenAuditActivityCode(const QString &NewCode);

    // ---- utilities
    /// The generator's value after stepping it by Increment. The name must be a plain
    /// generator name (it is part of the statement text); anything else raises.
    int GenerateNextTableID(const QString &GeneratorName, int Increment);
    /// The file part of the main connection's database string. Raises "DatabaseYvq not found"
    /// without the main connection.
    QString GetTallyhallDatabase();
    /// The server part of the main connection's database string (empty for a local file).
    QString GetTallyhallServer();
    /// Tag 1 on every invisible item below the menu's top-level items, at any depth.
    static void InitializeMenu(TMainMenu *Menu);
    /// Shows every item below the top-level items whose tag is not 1.
    static void SetMenuItemsVisible(TMainMenu *Menu);
    /// Tag 1 on every invisible button of the tool bar.
    static void InitializeToolbar(TToolBar *Toolbar);

    /// Before the main connection opens: fixed-width text comes back trimmed. No role and no
    /// credential is ever added here: the login decides who connects.
    void BeforeDatabaseConnect(TObject *Sender);

protected:
    /// Hooks the main connection's before-connect event, points GenIDQuery at it and applies
    /// the test-program rule (a program file named "TEST_..." works on the "TEST_" alias).
    void FormCreate() override;
    /// The child named "DatabaseYvq", or nullptr.
    TzbvDatabase *FindMainDatabase() const;

private:
    QString databaseString();
    QString auditUserID() const;
};
