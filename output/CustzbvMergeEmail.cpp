// The merge form's e-mail: the per-row e-mail merge, the bulk e-mail of a template's message,
// the plain SMTP run, and the report of rows whose addresses were refused.

#include "comms/CustzbvEmail.h"
#include "comms/zbvEMail.h"
#include "comms/zbvSendMail.h"
#include "controls/core/zbvCryptoUtil.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/core/GenutilExport.h"
#include "output/CustzbvMergeProcess.h"
#include "output/RtfReader.h"
#include "output/core/RTFReport2.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextDocument>

namespace msg = mergeprocess_messages;

// The caller owns the form returned, and the callers here put it in a unique_ptr at once.
// EmailFormFactory, when set, replaces the ordinary e-mail form.
TCustzbvEmailForm *TCustomzbvMergeProcessForm::makeEmailForm()
{
    if (EmailFormFactory)
        return EmailFormFactory();
    return TForm::Create<TzbvEmailForm>(nullptr);
}

// Serves the send methods both as the e-mail form's status callback and for exceptions caught in
// their loops. In the second case Status and RecipientName are empty, as only the error message
// and the address are known.
void TCustomzbvMergeProcessForm::EmailError(const QString &RecipientAddress, const QString &Message,
                                            const QString &Status, const QString &RecipientName)
{
    MessageDlg(msg::SEmailError.arg(Message, Status, RecipientAddress, RecipientName), mtError,
               mbOK);
}

QString TCustomzbvMergeProcessForm::mergedLetterText()
{
    // The letter's plain text, field marks included, as the page producer reads it.
    std::unique_ptr<QTextDocument> document = output::TRtfReader::ReadFile(SourceFile);
    return document->toPlainText();
}

// Sends one message per row of MergeQuery, which must already be open with the letter's fields
// filled. AsAttachment decides whether the letter goes as an RTF file merged from that row alone
// or as message text with its field marks replaced. One e-mail form serves the whole run.
void TCustomzbvMergeProcessForm::EmailMerge()
{
    std::unique_ptr<TCustzbvEmailForm> form(makeEmailForm());
    if (!FAdditionalAttachmentList.isEmpty())
        form->SetAdditionalAttachmentList(FAdditionalAttachmentList);
    // Attachments are made in a private folder that goes when the run ends, sent or not.
    QTemporaryDir attachments;
    if (!attachments.isValid())
        throw Exception(attachments.errorString());
    std::unique_ptr<TRTFReport2> engine;
    QString letterTags;
    if (AsAttachment) {
        engine = std::make_unique<TRTFReport2>();
        engine->SetReportFile(SourceFile);
        engine->SetActionAfter(aaNone);
    } else {
        // The letter is read and converted once; inside the loop only the field marks are
        // replaced, row by row.
        letterTags = lettermerge::RTFToHTML(mergedLetterText());
    }
    const TMailStatusEvent status = [this](const QString &Address, const QString &Message,
                                           const QString &Status, const QString &Name) {
        EmailError(Address, Message, Status, Name);
    };
    // Looked up before the loop, so that a missing address column stops the run before any message
    // goes out.
    TField *address = lettermerge::FindFieldAnyCase(*MergeQuery, AddressFieldName);
    if (!address)
        throw Exception(msg::SEmailNeedsAddress.arg(FAutoLetterCode));
    int counter = 0;
    for (MergeQuery->First(); !MergeQuery->Eof(); MergeQuery->Next()) {
        const QString addressText = address->AsString().trimmed();
        if (addressText.isEmpty())
            continue;
        // One field may hold several addresses on separate lines: "one\r\ntwo" becomes two entries
        // here and is sent as "one,two".
        const QStringList recipients =
            addressText.split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts);
        // Counts only rows that have an address, so the attachment names run without gaps: with
        // the second of three rows blank, the files are Attachment 1.rtf and Attachment 2.rtf.
        ++counter;
        QStringList files;
        if (AsAttachment) {
            // The letter of this row alone: the engine merges a one-row copy of it.
            std::unique_ptr<TClientDataSet> row = lettermerge::CopyCurrentRow(*MergeQuery);
            const QString file =
                attachments.filePath(QStringLiteral("Attachment %1.rtf").arg(counter));
            engine->SetOutputFile(file);
            engine->Execute({row.get()});
            files << file;
            SendBody.clear();
        } else {
            SendBody = lettermerge::ReplaceTags(letterTags, [this](const QString &Name) {
                TField *field = lettermerge::FindFieldAnyCase(*MergeQuery, Name);
                // A mark that names no column of the query, or a column whose value cannot be read
                // as text, becomes empty text rather than ending the run.
                try {
                    return field ? field->AsString() : QString();
                } catch (const Exception &) {
                    return QString();
                }
            });
        }
        try {
            form->zbvSendEmail(recipients.join(u','), FEMailFrom, SubjectLine, SendBody, QString(),
                               QString(), &files, status, FDefaultAllowUserEdit,
                               FDefaultReadReceipt, FDefaultDeliveryReceipt, false);
        } catch (const EAbort &) {
            // EAbort is caught ahead of Exception, so an abort ends the whole run instead of being
            // reported as one failed message.
            throw;
        } catch (const Exception &error) {
            // One failed message is reported; the run goes on with the next row.
            EmailError(addressText, error.Message(), QString(), QString());
        }
    }
}

// The Word merge's counterpart of one pass through EmailMerge; runWordMerge installs it as the
// OnEmailMessage handler. It makes a new e-mail form for each message, and the document is either
// attached or turned into the HTML body, never both.
void TCustomzbvMergeProcessForm::sendWordMergeMessage(const TWordMergeMessage &Message)
{
    std::unique_ptr<TCustzbvEmailForm> form(makeEmailForm());
    if (!FAdditionalAttachmentList.isEmpty())
        form->SetAdditionalAttachmentList(FAdditionalAttachmentList);
    const QStringList recipients =
        Message.Address.split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts);
    QStringList files;
    QString body;
    if (Message.AsAttachment) {
        files << Message.DocumentFile;
    } else {
        // The merged letter as the message itself, formatting kept.
        body = output::TRtfReader::ReadFile(Message.DocumentFile)->toHtml();
    }
    try {
        // The user may edit the message when it asks for a preview or when the form's default
        // allows it. The last argument marks the body as HTML exactly when the letter is not
        // attached.
        form->zbvSendEmail(
            recipients.join(u','), FEMailFrom, Message.Subject, body, QString(), QString(), &files,
            [this](const QString &Address, const QString &Text, const QString &Status,
                   const QString &Name) { EmailError(Address, Text, Status, Name); },
            Message.Preview || FDefaultAllowUserEdit, FDefaultReadReceipt, FDefaultDeliveryReceipt,
            !Message.AsAttachment);
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &error) {
        // One failed message is reported; the merge goes on with the next row.
        EmailError(Message.Address, error.Message(), QString(), QString());
    }
}

// Sends the template's MessageText once to the whole group, where EmailMerge makes a message per
// row. The three set-up calls depend on their order: the letter query needs its statement before
// it can fetch the row, and the group query takes its SQL from that row.
void TCustomzbvMergeProcessForm::SendEMailMessage(const QString &LetterCode, bool AllowEdit,
                                                  bool HTML, bool UseBCC)
{
    SetupQueries();
    SetAutoLetterInfo(LetterCode);
    SetupGroupMergeQuery(false);
    // The pointer is null in three cases alike: the letter table has no address column, the letter
    // leaves it blank, or the query returns no such field.
    TField *address = HasAddressColumn && !AddressFieldName.isEmpty()
                          ? lettermerge::FindFieldAnyCase(*MergeQuery, AddressFieldName)
                          : nullptr;
    if (!address)
        throw Exception(msg::SBulkNeedsAddress.arg(FAutoLetterCode));
    std::unique_ptr<TCustzbvEmailForm> form(makeEmailForm());
    form->zbvMailMsg()->SetIncludeBadAddressReason(false);
    QStringList recipients;
    for (MergeQuery->First(); !MergeQuery->Eof(); MergeQuery->Next()) {
        const QString value = address->AsString().trimmed();
        if (!value.isEmpty())
            recipients << value;
    }
    // Members never see each other's addresses: a message to more than one goes in blind copy.
    form->SetUseBCCMode(UseBCC || lettermerge::SplitAddresses(recipients.join(u',')).size() > 1);
    if (!FAdditionalAttachmentList.isEmpty())
        form->SetAdditionalAttachmentList(FAdditionalAttachmentList);
    form->zbvSendEmail(
        recipients.join(QStringLiteral(", ")), QString(), SubjectLine, MessageText, QString(),
        QString(), nullptr,
        [this](const QString &Address, const QString &Message, const QString &Status,
               const QString &Name) { EmailError(Address, Message, Status, Name); },
        AllowEdit, false, false, HTML);
    const QStringList bad = form->zbvMailMsg()->BadAddresses();
    if (!bad.isEmpty() &&
        MessageDlg(msg::SInvalidAddresses, mtWarning, TMsgDlgButtons(mbYes | mbNo)) == mrYes)
        SaveErrorCSV(bad, AddressFieldName);
}

QString TCustomzbvMergeProcessForm::GetMailPassword() const
{
    // The password is held enciphered and deciphered only when asked for; an unset one stays empty
    // without reaching SafeDecrypt.
    return FMailPassword.isEmpty() ? QString() : SafeDecrypt(FMailPassword);
}

// Sends the same text to the address in each row, with no field marks replaced; MergeQuery must
// already be open. Rows without an address are skipped and do not count as failures. One failed
// message makes the result false, but the remaining rows are still tried.
bool TCustomzbvMergeProcessForm::SendEmails()
{
    TField *address = HasAddressColumn && !AddressFieldName.isEmpty()
                          ? lettermerge::FindFieldAnyCase(*MergeQuery, AddressFieldName)
                          : nullptr;
    if (!address)
        throw Exception(msg::SBulkNeedsAddress.arg(FAutoLetterCode));
    QFile letter(SourceFile);
    if (!letter.open(QIODevice::ReadOnly))
        throw Exception(letter.errorString());
    const QString body = QString::fromLocal8Bit(letter.readAll());
    TzbvMailMsg mail;
    mail.SetMailHost(FMailServer);
    mail.SetUserName(FMailUserName);
    mail.SetPassword(GetMailPassword());
    mail.SetMailMethod(2);
    bool allSent = true;
    for (MergeQuery->First(); !MergeQuery->Eof(); MergeQuery->Next()) {
        const QString to = address->AsString().trimmed();
        if (to.isEmpty())
            continue;
        // The mail object is reused, so the last row's data is cleared before the next is set;
        // host, user name and password were set once before the loop.
        mail.ClearEmailData();
        mail.SetCC(QString());
        mail.SetEmailTo(to);
        mail.SetFrom(ReturnEMail);
        mail.SetBCC(BCCAddress);
        mail.SetSubject(SubjectLine);
        mail.SetMessageBody(body);
        try {
            mail.MailItEx();
        } catch (const EAbort &) {
            throw;
        } catch (const Exception &error) {
            allSent = false;
            EmailError(to, error.Message(), QString(), QString());
        }
    }
    return allSent;
}

// Runs the merge statement again in a dataset of its own, with the parameters that openMergeQuery
// kept, so the filter never touches MergeQuery. The columns go out in the order of the query's
// result.
void TCustomzbvMergeProcessForm::SaveErrorCSV(const QStringList &BadAddresses,
                                              const QString &AddressField)
{
    QStringList names;
    for (int i = 0; i < MergeQuery->FieldCount(); ++i)
        names << MergeQuery->Fields()[i]->FieldName();
    auto errors = std::make_unique<TzbvSQLDataSet>();
    errors->setObjectName(QStringLiteral("ErrorDatasetSDS"));
    errors->SetDatabaseName(MergeQuery->DatabaseName());
    errors->SQL().SetText(MergeQuery->SQL().Text());
    for (const auto &[name, value] : FMergeParams)
        errors->QueryParams().ParamByName(name).SetValue(value);
    errors->Open();
    TField *address = lettermerge::FindFieldAnyCase(*errors, AddressField);
    errors->OnFilterRecord = [address, BadAddresses](TDataSet *, bool &Accept) {
        Accept = address && lettermerge::HasBadAddress(address->AsString(), BadAddresses);
    };
    errors->SetFiltered(true);
    // Declared after the dataset, so on leaving it runs while the dataset still exists, also when
    // the export throws.
    const auto close = qScopeGuard([&errors] {
        errors->Close();
        errors->SetFiltered(false);
    });
    MakeCSVfileFromDataset(errors.get(), false, u'"', u',', QString(), true,
                           names.join(QStringLiteral(", ")));
}
