/*
 * Records the problems met while a source record is processed as rows in an exception dataset.
 * TestRecord walks the controller's sheep; for each, ExecuteWithTest calls OnTest, and Execute
 * passes the details through OnExecute to the controller's AddException, which writes the row.
 * Errors thrown by those handlers end up as rows too, under the unexpected error code.
 * MemberTableID and the name fields must describe the current record before testing starts,
 * because each row reads them at the moment it is written.
 */
#include "controls/core/zbvProcessException.h"

#include "platform/core/Exception.h"
#include "platform/core/ScopeGuards.h"

using namespace processexception_messages;

// ---------------------------------------------------------------- process exception

TzbvProcessException::TzbvProcessException(QObject *AOwner)
    : TzbvCustomIndexedSheepComponent(AOwner)
{
}

TzbvProcessExceptionController &TzbvProcessException::controller() const
{
    // The shepherd is checked on each call. The cast gives null both for a missing shepherd and
    // for one of another class, and both raise.
    auto *c = qobject_cast<TzbvProcessExceptionController *>(Shepherd());
    if (!c)
        throw Exception(
            QStringLiteral("The process exception %1 has no exception controller.").arg(Name()));
    return *c;
}

// Goes straight to AddException instead of through Execute, so OnExecute does not run for this row
// and a failing handler cannot cause recursion.
void TzbvProcessException::recordUnexpected(const QString &message)
{
    TzbvProcessExceptionController &c = controller();
    c.AddException(c.MemberTableID(), UnexpectedErrorCode, message, SUnexpectedError,
                   SUnexpectedErrorType);
}

bool TzbvProcessException::Execute(const QString &AdditionalInfo)
{
    // Looked up outside the try, so a missing controller reaches the caller: without one there is
    // nowhere to record the error.
    TzbvProcessExceptionController &c = controller();
    try {
        QString added = AdditionalInfo;
        if (OnExecute)
            OnExecute(this, added);
        c.AddException(c.MemberTableID(), FExceptionCode, added, FUserMessage, FExceptionType);
        return true;
    } catch (const Exception &e) {
        // If this second AddException throws as well, the error leaves Execute, because a catch
        // block is not covered by its own try.
        recordUnexpected(e.Message());
    } catch (const std::exception &e) {
        recordUnexpected(QString::fromUtf8(e.what()));
    }
    return false;
}

bool TzbvProcessException::ExecuteWithTest()
{
    if (!OnTest)
        return true;
    TzbvProcessExceptionController &c = controller();
    // These defaults apply when OnTest leaves an argument alone: go on and record nothing. Values
    // set before OnTest throws are kept, so a row can still follow the unexpected one.
    bool canContinueTesting = true;
    bool canContinueProcessing = true;
    bool createException = false;
    QString addedMessage;
    try {
        OnTest(this, canContinueTesting, canContinueProcessing, createException, addedMessage);
    } catch (const Exception &e) {
        // A failing test must not end the run: it is recorded and the run goes on.
        recordUnexpected(e.Message());
    } catch (const std::exception &e) {
        recordUnexpected(QString::fromUtf8(e.what()));
    }
    // Recorded before the abort check below, so a test that both reports an exception and stops
    // the process still leaves its row.
    if (createException) {
        Execute(addedMessage);
        // Overrides the answer OnTest gave, whether or not Execute succeeded.
        if (c.SingleExceptionMode())
            canContinueTesting = false;
    }
    // Abort is called outside the try blocks above, so their handlers cannot record it as an
    // unexpected error.
    if (!canContinueProcessing)
        Abort();
    return canContinueTesting;
}

// ---------------------------------------------------------------- controller

TzbvProcessExceptionController::TzbvProcessExceptionController(QObject *AOwner)
    : TzbvCustomIndexedComponentShepherd(AOwner),
      FMemberTableIDField(QStringLiteral("MEMBER_TABLE_ID")),
      FExceptionNumberField(QStringLiteral("EXCEPTION_NUMBER")),
      FExceptionCodeField(QStringLiteral("EXCEPTION_CODE")),
      FExceptionTypeField(QStringLiteral("EXCEPTION_TYPE")),
      FExceptionDescriptionField(QStringLiteral("EXCEPTION_DESCRIPTION")),
      FExceptionDetailsField(QStringLiteral("EXCEPTION_DETAILS")),
      FExceptionRecordDescriptionField(QStringLiteral("RECORD_DESCRIPTION"))
{
}

TzbvProcessExceptionController::~TzbvProcessExceptionController() = default;

QString TzbvProcessExceptionController::GetSheepName() const
{
    return QStringLiteral("Exception");
}

TComponentClass TzbvProcessExceptionController::GetSheepClass() const
{
    return &TzbvProcessException::staticMetaObject;
}

TClientDataSet *TzbvProcessExceptionController::ExceptionDataset()
{
    if (FExceptionDataset)
        return FExceptionDataset;
    // The field names are read once, when the dataset is built. Renaming a *Field property
    // afterwards does not rename a column that already exists, so set the names before first use.
    if (!FOwnDataset) {
        auto ds = std::make_unique<TClientDataSet>();
        auto &defs = ds->FieldDefs();
        if (!FMemberTableIDField.isEmpty())
            defs.Add(FMemberTableIDField, ftInteger);
        defs.Add(FExceptionNumberField, ftInteger);
        defs.Add(FExceptionCodeField, ftInteger);
        defs.Add(FExceptionTypeField, ftString, 40);
        defs.Add(FExceptionDescriptionField, ftString, 255);
        defs.Add(FExceptionDetailsField, ftMemo);
        defs.Add(FExceptionRecordDescriptionField, ftString, 120);
        ds->CreateDataSet();
        // Kept only once CreateDataSet has succeeded; if anything above throws, the member stays
        // null and the next call builds again.
        FOwnDataset = std::move(ds);
    }
    return FOwnDataset.get();
}

void TzbvProcessExceptionController::SetExceptionDataset(TClientDataSet *v)
{
    // Held through a QPointer, so destroying the given dataset also brings back the controller's
    // own. The exception number and count are not reset by a switch.
    FExceptionDataset = v;
}

TField *TzbvProcessExceptionController::exceptionField(const QString &name, bool required)
{
    TClientDataSet *ds = ExceptionDataset();
    if (name.isEmpty()) {
        if (required)
            throw Exception(QStringLiteral("A field of the exception dataset is not named."));
        return nullptr;
    }
    // An optional field may come back null, and AddException then skips it.
    return required ? ds->FieldByName(name) : ds->FindField(name);
}

QString TzbvProcessExceptionController::SourceRecordDescription() const
{
    // With Smith, Jr, John, Q and 12345 the text grows as "Smith", "Smith Jr", "Smith Jr, John",
    // "Smith Jr, John Q", "Smith Jr, John Q (12345)". The trims remove the blank left by an empty
    // suffix or middle initial, and the initial is used only when a first name field is set.
    QString description = FLastNameField ? FLastNameField->AsString() : QString();
    if (FSuffixField)
        description = (description + QLatin1Char(' ') + FSuffixField->AsString()).trimmed();
    if (FFirstNameField) {
        description += QStringLiteral(", ") + FFirstNameField->AsString();
        if (FMIField)
            description = (description + QLatin1Char(' ') + FMIField->AsString()).trimmed();
    }
    if (FMemberIDField)
        description += QStringLiteral(" (") + FMemberIDField->AsString() + QLatin1Char(')');
    if (OnGetSourceRecordDescription)
        OnGetSourceRecordDescription(description);
    return description;
}

void TzbvProcessExceptionController::AddException(int SourceID, int Code,
                                                  const QString &AddedMessage,
                                                  const QString &UserMessage,
                                                  const QString &ExceptionType)
{
    TClientDataSet *ds = ExceptionDataset();
    // Resolve every field before inserting, so a misnamed field leaves no half-made row.
    TField *idField = exceptionField(FMemberTableIDField, false);
    TField *numberField = exceptionField(FExceptionNumberField, true);
    TField *codeField = exceptionField(FExceptionCodeField, true);
    TField *typeField = exceptionField(FExceptionTypeField, true);
    TField *descriptionField = exceptionField(FExceptionDescriptionField, true);
    TField *detailsField = exceptionField(FExceptionDetailsField, true);
    TField *recordField = exceptionField(FExceptionRecordDescriptionField, true);
    // Built before Append because it may run a handler, and an error there must not leave a row
    // open.
    const QString recordDescription = SourceRecordDescription();

    if (!ds->Active())
        ds->Open();
    ds->Append(); // rows stay in the order they were recorded
    // Drops the unfinished row if setting a field or Post throws; dismissed once the row is
    // posted.
    th::ScopeGuard cancelRow([ds] { ds->Cancel(); });
    if (idField)
        idField->SetAsInteger(SourceID);
    numberField->SetAsInteger(FExceptionNumber + 1);
    codeField->SetAsInteger(Code);
    typeField->SetAsString(ExceptionType);
    descriptionField->SetAsString(UserMessage);
    detailsField->SetAsString(AddedMessage);
    recordField->SetAsString(recordDescription);
    ds->Post();
    cancelRow.dismiss();
    // Advanced only after Post, so a failed row uses up no number: the first row gets 0 + 1 = 1,
    // and a retry after a failure gets the same number again.
    ++FExceptionNumber;
    ++FExceptionCount;
}

bool TzbvProcessExceptionController::TestRecord()
{
    const TStringList &ordered = Sheep();
    for (int i = 0; i < ordered.Count(); ++i) {
        // Sheep that are not process exceptions are skipped. With no sheep at all the result is
        // true.
        auto *exception = qobject_cast<TzbvProcessException *>(IndexedSheep(i));
        if (exception && !exception->ExecuteWithTest())
            return false;
    }
    return true;
}

void TzbvProcessExceptionController::ClearExceptions()
{
    TClientDataSet *ds = ExceptionDataset();
    // A closed dataset is not emptied; only the counters below start again, so the next row is
    // number 1.
    if (ds->Active())
        ds->EmptyDataSet();
    FExceptionNumber = 0;
    FExceptionCount = 0;
}
