#pragma once

#include "controls/core/zbvIndexedSheep.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QPointer>
#include <functional>
#include <memory>

/// Texts recorded for an exception whose own handling failed.
namespace processexception_messages {
inline constexpr int UnexpectedErrorCode = 999;
inline const QString SUnexpectedError =
    QStringLiteral("An unexpected error ocurred during the exception process.");
inline const QString SUnexpectedErrorType = QStringLiteral("Unexpected error");
} // namespace processexception_messages

/// OnTest(Sender, CanContinueTesting, CanContinueProcessing, CreateException, AddedMessage).
using TzbvExceptionTestEvent =
    std::function<void(QObject *Sender, bool &CanContinueTesting, bool &CanContinueProcessing,
                       bool &CreateException, QString &AddedMessage)>;
/// OnExecute(Sender, AddedMessage): may change the details recorded.
using TzbvExceptionEvent = std::function<void(QObject *Sender, QString &AddedMessage)>;
/// May change the description of the source record built from its name fields.
using TzbvGetRecordDescriptionEvent = std::function<void(QString &RecordDescription)>;

class TzbvProcessExceptionController;

/// One kind of exception a process can meet: tests for it and records it in its shepherd.
class TzbvProcessException : public TzbvCustomIndexedSheepComponent
{
    Q_OBJECT
    Q_PROPERTY(int ExceptionCode READ ExceptionCode WRITE SetExceptionCode)
    Q_PROPERTY(QString ExceptionType READ ExceptionType WRITE SetExceptionType)
    Q_PROPERTY(QString UserMessage READ UserMessage WRITE SetUserMessage)

public:
    Q_INVOKABLE explicit TzbvProcessException(QObject *AOwner = nullptr);

    int ExceptionCode() const { return FExceptionCode; }
    void SetExceptionCode(int v) { FExceptionCode = v; }
    const QString &ExceptionType() const { return FExceptionType; }
    void SetExceptionType(const QString &v) { FExceptionType = v; }
    const QString &UserMessage() const { return FUserMessage; }
    void SetUserMessage(const QString &v) { FUserMessage = v; }

    TzbvExceptionTestEvent OnTest;
    TzbvExceptionEvent OnExecute;

    /// Records this exception with AdditionalInfo (after OnExecute) as its details; true. An
    /// error on the way is recorded as an unexpected error (code 999) and gives false.
    /// Raises Exception when the sheep has no exception controller as its shepherd.
    bool Execute(const QString &AdditionalInfo);
    /// Runs OnTest and records the exception when it asks to. Returns whether testing may go on;
    /// raises the silent abort when OnTest stops the whole process.
    bool ExecuteWithTest();

private:
    TzbvProcessExceptionController &controller() const;
    void recordUnexpected(const QString &message);

    int FExceptionCode = 0;
    QString FExceptionType;
    QString FUserMessage;
};

/// Keeps the exceptions a process met, one row each, in an exception dataset, and the source
/// record they are met on (its id and its name fields). Its sheep are the kinds of exception.
///
/// The exception dataset may be given (not owned); otherwise the controller makes one with the
/// default field names below on first use. The dataset's fields are found by the names in the
/// *Field properties; MemberTableIDField may name no field.
class TzbvProcessExceptionController : public TzbvCustomIndexedComponentShepherd
{
    Q_OBJECT
    Q_PROPERTY(int MemberTableID READ MemberTableID WRITE SetMemberTableID)
    Q_PROPERTY(bool SingleExceptionMode READ SingleExceptionMode WRITE SetSingleExceptionMode)
    Q_PROPERTY(QString MemberTableIDField READ MemberTableIDField WRITE SetMemberTableIDField)
    Q_PROPERTY(QString ExceptionNumberField READ ExceptionNumberField WRITE SetExceptionNumberField)
    Q_PROPERTY(QString ExceptionCodeField READ ExceptionCodeField WRITE SetExceptionCodeField)
    Q_PROPERTY(QString ExceptionTypeField READ ExceptionTypeField WRITE SetExceptionTypeField)
    Q_PROPERTY(QString ExceptionDescriptionField READ ExceptionDescriptionField WRITE
                   SetExceptionDescriptionField)
    Q_PROPERTY(
        QString ExceptionDetailsField READ ExceptionDetailsField WRITE SetExceptionDetailsField)
    Q_PROPERTY(QString ExceptionRecordDescriptionField READ ExceptionRecordDescriptionField WRITE
                   SetExceptionRecordDescriptionField)

public:
    Q_INVOKABLE explicit TzbvProcessExceptionController(QObject *AOwner = nullptr);
    ~TzbvProcessExceptionController() override;

    QString GetSheepName() const override;
    TComponentClass GetSheepClass() const override;

    /// The id of the source record now being processed.
    int MemberTableID() const { return FMemberTableID; }
    void SetMemberTableID(int v) { FMemberTableID = v; }
    /// Stop testing a record at its first exception.
    bool SingleExceptionMode() const { return FSingleExceptionMode; }
    void SetSingleExceptionMode(bool v) { FSingleExceptionMode = v; }
    /// The number of the last exception recorded.
    int ExceptionNumber() const { return FExceptionNumber; }
    int ExceptionCount() const { return FExceptionCount; }

    /// The given dataset, or the controller's own one, made (and opened) on first use.
    TClientDataSet *ExceptionDataset();
    /// Not owned; nullptr goes back to the controller's own dataset.
    void SetExceptionDataset(TClientDataSet *v);

    const QString &MemberTableIDField() const { return FMemberTableIDField; }
    void SetMemberTableIDField(const QString &v) { FMemberTableIDField = v; }
    const QString &ExceptionNumberField() const { return FExceptionNumberField; }
    void SetExceptionNumberField(const QString &v) { FExceptionNumberField = v; }
    const QString &ExceptionCodeField() const { return FExceptionCodeField; }
    void SetExceptionCodeField(const QString &v) { FExceptionCodeField = v; }
    const QString &ExceptionTypeField() const { return FExceptionTypeField; }
    void SetExceptionTypeField(const QString &v) { FExceptionTypeField = v; }
    const QString &ExceptionDescriptionField() const { return FExceptionDescriptionField; }
    void SetExceptionDescriptionField(const QString &v) { FExceptionDescriptionField = v; }
    const QString &ExceptionDetailsField() const { return FExceptionDetailsField; }
    void SetExceptionDetailsField(const QString &v) { FExceptionDetailsField = v; }
    const QString &ExceptionRecordDescriptionField() const
    {
        return FExceptionRecordDescriptionField;
    }
    void SetExceptionRecordDescriptionField(const QString &v)
    {
        FExceptionRecordDescriptionField = v;
    }

    // The source record's name fields (not owned; each may be unset).
    TField *LastNameField() const { return FLastNameField; }
    void SetLastNameField(TField *v) { FLastNameField = v; }
    TField *SuffixField() const { return FSuffixField; }
    void SetSuffixField(TField *v) { FSuffixField = v; }
    TField *FirstNameField() const { return FFirstNameField; }
    void SetFirstNameField(TField *v) { FFirstNameField = v; }
    TField *MIField() const { return FMIField; }
    void SetMIField(TField *v) { FMIField = v; }
    TField *MemberIDField() const { return FMemberIDField; }
    void SetMemberIDField(TField *v) { FMemberIDField = v; }

    TzbvGetRecordDescriptionEvent OnGetSourceRecordDescription;

    /// "Smith Jr, John Q (12345)" from the name fields, then OnGetSourceRecordDescription.
    QString SourceRecordDescription() const;
    /// Inserts and posts one exception row under the next exception number, and counts it.
    void AddException(int SourceID, int Code, const QString &AddedMessage,
                      const QString &UserMessage, const QString &ExceptionType);
    /// Tests the current source record against every kind of exception in Index order, until
    /// one stops testing; false when testing was stopped.
    bool TestRecord();
    /// Empties the exception dataset and starts the numbering again.
    void ClearExceptions();

private:
    TField *exceptionField(const QString &name, bool required);

    int FMemberTableID = 0;
    bool FSingleExceptionMode = false;
    int FExceptionNumber = 0;
    int FExceptionCount = 0;
    QPointer<TClientDataSet> FExceptionDataset;
    std::unique_ptr<TClientDataSet> FOwnDataset;
    QString FMemberTableIDField;
    QString FExceptionNumberField;
    QString FExceptionCodeField;
    QString FExceptionTypeField;
    QString FExceptionDescriptionField;
    QString FExceptionDetailsField;
    QString FExceptionRecordDescriptionField;
    QPointer<TField> FLastNameField;
    QPointer<TField> FSuffixField;
    QPointer<TField> FFirstNameField;
    QPointer<TField> FMIField;
    QPointer<TField> FMemberIDField;
};
