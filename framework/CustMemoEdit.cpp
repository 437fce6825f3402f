/*
 * Lets the user edit SQL text in a large memo and try it out before accepting it.
 * UserFriendlyMemoEdit fills the dialog, runs it modally and writes the text back only after OK.
 * Both test buttons end in runTest, which works on the memo's present text and does not alter it,
 * so a test is no condition for OK.
 */
#include "framework/CustMemoEdit.h"

#include "data/core/NoBDE.h"
#include "framework/core/GenutilParams.h"
#include "framework/core/GenutilSql.h"
#include "framework/core/UserSQLTest.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"

using namespace custmemoedit_messages;

TCustMemoEditDlg::TCustMemoEditDlg(QWidget *AOwner)
    : TScaledForm(AOwner), m_testDatabaseName(Genutil::MainDatabaseName)
{
    SetBorderIcons(TBorderIcons());
    SetPosition(poMainFormCenter);
    resize(638, 469);

    Panel1 = new TPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->SetAlign(alBottom);
    Panel1->SetHeight(41);
    Panel1->SetBevelOuter(bvNone);
    // The buttons are 100 wide with gaps of 8: 8 + 100 + 8 = 116 on the left, and 530 + 100 + 8 =
    // 638, the form's width, on the right. The auto parameter lets one helper return either button
    // class.
    const auto button = [this](auto *b, const char *name, const QString &caption, int left) {
        b->setObjectName(QLatin1String(name));
        b->SetCaption(caption);
        b->SetBounds(left, 8, 100, 25);
        return b;
    };
    bbTest = button(new TBitBtn(Panel1), "bbTest", QStringLiteral("Prepare Test"), 8);
    bbExecute = button(new TBitBtn(Panel1), "bbExecute", QStringLiteral("Execute Test"), 116);
    Button1 = button(new TButton(Panel1), "Button1", QStringLiteral("OK"), 422);
    Button1->SetDefault(true);
    Button1->SetModalResult(mrOk);
    Button2 = button(new TButton(Panel1), "Button2", QStringLiteral("Cancel"), 530);
    Button2->SetCancel(true);
    Button2->SetModalResult(mrCancel);

    Memo1 = new TMemo(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->SetAlign(alClient);
    Memo1->SetScrollBars(ssVertical);

    bbTest->OnClick = [this](TObject *Sender) { bbTestClick(Sender); };
    bbExecute->OnClick = [this](TObject *Sender) { bbExecuteClick(Sender); };
}

TCustMemoEditDlg::~TCustMemoEditDlg() = default;

void TCustMemoEditDlg::runTest(bool execute, bool announce)
{
    // Prompted values travel as parameters, never inside the statement text.
    const Genutil::TUserSQLParameters statement =
        Genutil::ReplaceUserSQLParametersWithParams(Memo1->Text());
    int count = 0;
    try {
        TDatabase *database = Session.FindDatabase(m_testDatabaseName);
        // An unknown or closed database takes the same way as a failing statement: the exception
        // is caught below and shown together with the SQL.
        if (!database || !database->Connected())
            throw Exception(SNoConnection + m_testDatabaseName);
        count = framework::TestUserSQL(*database, statement.SQL, statement.Params, execute);
    } catch (const EAbort &) {
        // Caught ahead of Exception, so that a silent abort passes on without an error message.
        throw;
    } catch (const Exception &error) {
        MessageDlg(framework::UserSQLFailureMessage(statement.SQL, error.Message()), mtError,
                   TMsgDlgButtons(mbOK));
        // The error has been shown by now; the abort stops the caller without a second message.
        throw EAbort();
    }
    if (execute)
        ShowMessage(framework::UserSQLCountMessage(count));
    else if (announce)
        ShowMessage(SPrepareSuccessful);
}

void TCustMemoEditDlg::bbTestClick(TObject *Sender)
{
    // Success is announced only when the button itself is the sender; a call from code with
    // another sender stays quiet unless the test fails.
    runTest(false, Sender == bbTest);
}

void TCustMemoEditDlg::bbExecuteClick(TObject *)
{
    runTest(true, false);
}

void UserFriendlyMemoEdit(TDBMemo *Memo, const QString &Caption, const QString &DatabaseName,
                          bool ShowSQLButtons)
{
    if (!Memo)
        return;
    auto *dialog = TForm::Create<TCustMemoEditDlg>(Application->MainForm());
    const th::FormGuard guard(dialog);
    dialog->SetTestDatabaseName(DatabaseName);
    dialog->SetCaption(Caption);
    dialog->Memo1->SetText(Memo->Text());
    dialog->bbTest->SetVisible(ShowSQLButtons);
    dialog->bbExecute->SetVisible(ShowSQLButtons);
    if (dialog->ShowModal() == mrOk) {
        const QString text = dialog->Memo1->Text();
        TDataSource *source = Memo->DataSource();
        TDataSet *dataSet = source ? source->DataSet() : nullptr;
        // A record already being edited or inserted keeps its state; only otherwise is Edit
        // called, before the field is assigned. Nothing is posted here, so storing the record is
        // left to the caller.
        if (dataSet && dataSet->State() != dsEdit && dataSet->State() != dsInsert)
            dataSet->Edit();
        // A memo not bound to a field takes the text directly.
        if (TField *field = Memo->Field())
            field->SetAsString(text);
        else
            Memo->SetText(text);
    }
}
