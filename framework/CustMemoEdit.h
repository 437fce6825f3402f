#pragma once

// The custom SQL edit dialog: a large memo for a query's SQL text, with two buttons that try the
// text against the database (prepared only, or run and counted) without keeping anything.

#include "framework/zbvScaledForm.h"

class TBitBtn;
class TButton;
class TDBMemo;
class TMemo;
class TPanel;

class TCustMemoEditDlg : public TScaledForm
{
    Q_OBJECT
    Q_PROPERTY(QString TestDatabaseName READ TestDatabaseName WRITE SetTestDatabaseName)

public:
    explicit TCustMemoEditDlg(QWidget *AOwner = nullptr);
    ~TCustMemoEditDlg() override;

    /// The database the test query runs on ("Tallyhall32Q" unless set).
    QString TestDatabaseName() const { return m_testDatabaseName; }
    void SetTestDatabaseName(const QString &Value) { m_testDatabaseName = Value; }

    /// Prepare Test: the edited text with its prompts answered, prepared; "Prepare test
    /// successful!" when started by its button. A failure shows the statement and the error and
    /// ends in the silent abort.
    void bbTestClick(TObject *Sender);
    /// Execute Test: prepared, then run in a read-only transaction, and the number of records
    /// shown.
    void bbExecuteClick(TObject *Sender);

    TMemo *Memo1;
    TPanel *Panel1;
    TButton *Button1;
    TButton *Button2;
    TBitBtn *bbTest;
    TBitBtn *bbExecute;

private:
    void runTest(bool execute, bool announce);

    QString m_testDatabaseName;
};

/// Edits the data-aware memo's text in the dialog (caption as given, test query on
/// `DatabaseName`, the two test buttons shown when asked). On OK the memo's dataset goes into
/// edit state and the memo's field takes the edited text. The dialog is freed in every case.
void UserFriendlyMemoEdit(TDBMemo *Memo, const QString &Caption, const QString &DatabaseName,
                          bool ShowSQLButtons);
