/*
 * Turns the answers of one online form submission into database records: job registrations with
 * their activity rows, document entries, beneficiaries and the text opt-in flag. Most handlers
 * read their answer in ProcessField and pass it to ProcessFieldValue, while the beneficiary
 * handler runs child handlers that fill one shared object and then writes it once. The import
 * services supply the connection, the member key, the user code and the bookkeeping of processed
 * submissions, so a handler needs them set before it runs. Rows go either through FDestDataSet or
 * straight to the connection by SQL, and failures leave as exceptions. AddRecordFieldHandlers
 * makes the classes known by name.
 */
#include "imports/FormStackRecordHandlers.h"

#include "comms/core/BandwidthUtils.h"
#include "framework/core/GenutilGovId.h"
#include "framework/core/GlobalOptionsAdapter.h"
#include "framework/core/SearchTerms.h"
#include "imports/OnlineFormsReportHelper.h"
#include "imports/core/ConfigurationSql.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"

#include <QDir>
#include <QFileInfo>
#include <mutex>

using namespace recordhandlers_messages;
using namespace recordhandlers_sql;
using namespace recordhandlers_options;

namespace recordhandlers {

// The replaceable relay of the whole process together with the mutex that guards it; touch `relay`
// only while holding `mutex`.
struct RelayState
{
    std::mutex mutex;
    TTextOptInRelay relay;
};

// A local static is built on first use and its construction is thread-safe in C++11 and later, so
// the relay can be set even while other static objects are still being initialised.
RelayState &relayState()
{
    static RelayState state;
    return state;
}

// A run without a target gives key 0 instead of null, so the queries below receive an integer in
// either case. The 64-bit id is narrowed to int.
Variant memberKey(IImportServices &services)
{
    const Variant id = services.GetTargetId();
    return Variant(int(id.isNull() ? 0 : id.toInt64()));
}

QString textOf(const Variant &value)
{
    return value.isNull() ? QString() : value.toString().trimmed();
}

// A null answer and an empty one look the same to the handlers. The text is not trimmed here;
// handlers that care do it themselves.
QString answerText(TBaseFieldHandler &handler)
{
    const Variant answer = handler.GetFieldValue();
    return answer.isNull() ? QString() : answer.toString();
}

// A plain, case-sensitive text comparison, so `path` must already be cleaned. The added slash
// keeps neighbours apart: with folder "/data/up", "/data/up/a.pdf" is inside but
// "/data/upload/a.pdf" is not. An empty folder would turn into "/" and match any path that starts
// there, so the caller has to rule that out first.
bool isInsideFolder(const QString &path, const QString &folder)
{
    const QString base = QDir::cleanPath(folder) + QLatin1Char('/');
    return path.startsWith(base);
}

} // namespace recordhandlers

using namespace recordhandlers;

// Replaces the relay for later calls of TextOptInRelay. Passing an empty function brings back the
// default, because the getter falls through when none is set.
void SetTextOptInRelay(TTextOptInRelay relay)
{
    std::lock_guard<std::mutex> lock(relayState().mutex);
    relayState().relay = std::move(relay);
}

// Returns a copy, so the lock is released before the caller runs the relay; a slow request does
// not block others, and a relay may itself set a new one without deadlock.
TTextOptInRelay TextOptInRelay()
{
    std::lock_guard<std::mutex> lock(relayState().mutex);
    if (relayState().relay)
        return relayState().relay;
    return [](bool optIn, const QStringList &numbers, const QString &databaseName) {
        if (optIn)
            BulkOptIn(numbers, databaseName);
        else
            BulkOptOut(numbers, databaseName);
    };
}

// ------------------------------------------------------------------ registrations

bool TFormStackSimpleJobRegHandler::ProcessField(QString &msg)
{
    ProcessFieldValue(answerText(*this));
    msg.clear();
    return true;
}

// The answer must be a date and time; otherwise the exception leaves before anything is read or
// written. A member without qualified books gets no registration and no error.
void TFormStackSimpleJobRegHandler::ProcessFieldValue(const QString &value)
{
    TDateTime formDate;
    if (!TryStrToDateTime(value.trimmed(), formDate))
        throw EFormStackHandler(
            SInvalidDateTime.arg(QStringLiteral("TFormStackSimpleJobRegHandler"), value));
    // The columns are read by position, so the query has to deliver the book name first and the
    // priority number second.
    std::unique_ptr<TClientDataSet> rows =
        importsql::Select(*FImportServices->GetDatabase(), SQualifiedBooks,
                          {{QStringLiteral("mtid"), memberKey(*FImportServices)}});
    std::vector<TJobBook> books;
    for (rows->First(); !rows->Eof(); rows->Next())
        books.emplace_back(rows->Fields()[0]->AsString().trimmed(), rows->Fields()[1]->AsInteger());
    if (!books.empty())
        CreateNewRegistrations(books, formDate);
}

// Handles one book at a time: skip it if already registered, otherwise take a key, a free date and
// a number, post the row, add its activity and mark the submission. An error ends the loop, so the
// remaining books are not tried.
void TFormStackSimpleJobRegHandler::CreateNewRegistrations(const std::vector<TJobBook> &books,
                                                           TDateTime formDate)
{
    TSQLConnection &db = *FImportServices->GetDatabase();
    const Variant mtid = memberKey(*FImportServices);
    for (const TJobBook &book : books) {
        std::unique_ptr<TClientDataSet> active =
            importsql::Select(db, SActiveRegistrations, {{QStringLiteral("mtid"), mtid}});
        // A book counts as registered only when both name and priority number agree. An active
        // "BOOK A" with number 1 stops "Book A" with number 1, but not "Book A" with number 2.
        bool registered = false;
        for (active->First(); !active->Eof() && !registered; active->Next())
            registered = active->FieldByName(QStringLiteral("BOOK_NAME"))
                                 ->AsString()
                                 .trimmed()
                                 .compare(book.FName, Qt::CaseInsensitive) == 0 &&
                         active->FieldByName(QStringLiteral("BOOK_PRIORITY_NUMBER"))->AsInteger() ==
                             book.FPriorityNum;
        if (registered)
            continue;
        // Taken outside the try block: if no key can be had, neither a row nor a result id exists
        // that would need clearing.
        const int key = ImportKey(*FImportServices, QStringLiteral("JOB_REFERRAL_REGISTRATION"),
                                  QStringLiteral("REGISTRATION_TABLE_ID"));
        try {
            const TDateTime regDate = GetUniqueRegDate(book, formDate);
            // The id has to be added before MarkOneSubmissionProcessed is called for this book. It
            // is cleared on both the normal and the error path, so it does not linger for the next
            // book.
            FImportServices->AddResultID(
                QStringLiteral("JOB_REFERRAL_REGISTRATION.REGISTRATION_TABLE_ID"),
                QString::number(key));
            // The number first: a workstation that cannot take it leaves no half-made row.
            const int number = GetNextRegistrationNumber(book);
            if (!FDestDataSet->Active())
                FDestDataSet->Open();
            FDestDataSet->Insert();
            FDestDataSet->FieldByName(QStringLiteral("REGISTRATION_TABLE_ID"))->SetAsInteger(key);
            FDestDataSet->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->SetValue(mtid);
            FDestDataSet->FieldByName(QStringLiteral("BOOK_NAME"))->SetAsString(book.FName);
            FDestDataSet->FieldByName(QStringLiteral("BOOK_PRIORITY_NUMBER"))
                ->SetAsInteger(book.FPriorityNum);
            FDestDataSet->FieldByName(QStringLiteral("REGISTRATION_DATE"))
                ->SetValue(Variant(regDate));
            FDestDataSet->FieldByName(QStringLiteral("REGISTRATION_NUMBER"))->SetAsInteger(number);
            // The priority follows the registration date: a later date gives a higher number. It
            // uses the adjusted date from GetUniqueRegDate, not the submitted one, so it agrees
            // with REGISTRATION_DATE.
            FDestDataSet->FieldByName(QStringLiteral("APPLICANT_PRIORITY_NUMBER"))
                ->SetAsFloat(regDate.value());
            FDestDataSet->FieldByName(QStringLiteral("ACTIVE_REGISTRATION"))
                ->SetAsString(QStringLiteral("T"));
            FDestDataSet->Post();
            // Comes after Post because the activity refers to the registration by its key.
            CreateRegistrationActivity(key, book, regDate);
            FImportServices->MarkOneSubmissionProcessed(FFieldName);
        } catch (...) {
            // Only an unfinished insert can be cancelled. When the activity or the mark fails, the
            // row is already posted and this does nothing; the rethrown exception leaves undoing
            // it to the caller.
            if (FDestDataSet->State() == dsInsert)
                FDestDataSet->Cancel();
            FImportServices->ResetResultIDs();
            throw;
        }
        FImportServices->ResetResultIDs();
    }
}

// Moves the date forward one second at a time until the book and priority number have no
// registration at that moment. With 09:00:00 and 09:00:01 taken, a form sent at 09:00:00 gets
// 09:00:02. Each step costs one query.
TDateTime TFormStackSimpleJobRegHandler::GetUniqueRegDate(const TJobBook &book, TDateTime regDate)
{
    QDateTime at = regDate.toDateTime();
    while (!importsql::Select(*FImportServices->GetDatabase(), SRegistrationAt,
                              {{QStringLiteral("bookName"), Variant(book.FName)},
                               {QStringLiteral("bookNum"), Variant(book.FPriorityNum)},
                               {QStringLiteral("formDate"), Variant(at)}})
                ->IsEmpty())
        at = at.addMSecs(1000);
    return TDateTime::fromDateTime(at);
}

// Asks the database for the next number in a single returning statement. Null means the book has
// no number to continue from, so the first one is recorded and 1 is returned.
int TFormStackSimpleJobRegHandler::GetNextRegistrationNumber(const TJobBook &book)
{
    TSQLConnection &db = *FImportServices->GetDatabase();
    const importsql::NamedValues values = {{QStringLiteral("bookName"), Variant(book.FName)},
                                           {QStringLiteral("bookNum"), Variant(book.FPriorityNum)}};
    const Variant next = importsql::ExecuteReturning(db, SNextRegistrationNumber, values);
    if (!next.isNull())
        return int(next.toInt64());
    importsql::Execute(db, SFirstRegistrationNumber, values);
    return 1;
}

// Writes the history entry for a new registration directly by SQL, not through FDestDataSet.
// `regTId` is the key of the row just posted, and `regDate` the same adjusted date, so the two
// records agree.
void TFormStackSimpleJobRegHandler::CreateRegistrationActivity(int regTId, const TJobBook &,
                                                               TDateTime regDate)
{
    TSQLConnection &db = *FImportServices->GetDatabase();
    const Variant mtid = memberKey(*FImportServices);
    const int key = ImportKey(*FImportServices, QStringLiteral("REGISTRATION_ACTIVITY"),
                              QStringLiteral("REGISTRATION_ACTIVITY_TABLE_ID"));
    // The member's referral status is read once and bound under both names, so the two values in
    // the activity row cannot differ.
    const Variant status =
        importsql::SelectValue(db, SReferralStatus, {{QStringLiteral("mtid"), mtid}});
    importsql::Execute(db, SInsertActivity,
                       {{QStringLiteral("id"), Variant(key)},
                        {QStringLiteral("mtid"), mtid},
                        {QStringLiteral("regId"), Variant(regTId)},
                        {QStringLiteral("activityDate"), Variant(regDate)},
                        {QStringLiteral("description"), Variant(SRegistrationDescription)},
                        {QStringLiteral("status"), status},
                        {QStringLiteral("status2"), status},
                        {QStringLiteral("processedBy"), Variant(FImportServices->GetUserCode())}});
}

// ------------------------------------------------------------------ documents

bool TOnlineFormsBaseDocumentHandler::ProcessField(QString &msg)
{
    // ProcessFieldValue has no message parameter, so it reports through m_message. Clearing it
    // first keeps the text of an earlier call from being repeated. A refused document still
    // returns true, with the reason in `msg`.
    m_message.clear();
    ProcessFieldValue(answerText(*this));
    msg = m_message;
    return true;
}

// Records where a file lies; it neither copies nor opens it. Errors derived from Exception are
// replaced by one EFormStackHandler that names the handler class, after the unfinished row has
// been cancelled.
void TOnlineFormsBaseDocumentHandler::InsertNewDocumentRecord(const QString &filePath)
{
    try {
        const QFileInfo file(filePath);
        const QString fileName = file.fileName();
        // Folder and name are stored in separate fields, and the folder keeps its trailing
        // delimiter so the two can simply be joined: "/up/2024/card.pdf" becomes "/up/2024/" and
        // "card.pdf".
        const QString folder = IncludeTrailingPathDelimiter(ExtractFilePath(filePath));
        const int key = ImportKey(*FImportServices, QStringLiteral("DOCUMENT"),
                                  QStringLiteral("DOCUMENT_TABLE_ID"));
        if (!FDestDataSet->Active())
            FDestDataSet->Open();
        FDestDataSet->Insert();
        FDestDataSet->FieldByName(QStringLiteral("DOCUMENT_TABLE_ID"))->SetAsInteger(key);
        FDestDataSet->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))
            ->SetValue(memberKey(*FImportServices));
        // The description is the name without its last extension, cut to 50 characters:
        // "card.front.pdf" gives "card.front".
        FDestDataSet->FieldByName(QStringLiteral("DESCRIPTION"))
            ->SetAsString(file.completeBaseName().left(50));
        FDestDataSet->FieldByName(QStringLiteral("DOCUMENT_PATH"))->SetAsString(folder);
        FDestDataSet->FieldByName(QStringLiteral("FILE_NAME"))->SetAsString(fileName);
        FDestDataSet->FieldByName(QStringLiteral("DOCUMENT_DATE"))->SetValue(Variant(Now()));
        FDestDataSet->FieldByName(QStringLiteral("DOCUMENT_TYPE_CODE"))
            ->SetAsString(QStringLiteral("FORMSTACK"));
        FDestDataSet->FieldByName(QStringLiteral("USER_ID"))
            ->SetAsString(FImportServices->GetUserCode());
        FDestDataSet->Post();
    } catch (const Exception &) {
        if (FDestDataSet && FDestDataSet->State() == dsInsert)
            FDestDataSet->Cancel();
        throw EFormStackHandler(SDocumentInsertFailed.arg(ClassName()));
    }
}

// The upload directory wins when set, and the general storage directory is the fallback. Without
// options, or with both blank, the result is empty, which makes ProcessFieldValue refuse every
// path.
QString TFormStackSimpleDocumentHandler::UploadFolder()
{
    IOptionsAdapter *options = FImportServices->Options();
    if (!options)
        return QString();
    const QString storage =
        options->ValueDef(SDocumentStorageDirectory, QString()).toString().trimmed();
    const QString upload = options->ValueDef(SUploadDirectory, QString()).toString().trimmed();
    return upload.isEmpty() ? storage : upload;
}

// An empty answer is ignored. A path outside the upload folder is not an exception: it sets
// m_message and no row is written.
void TFormStackSimpleDocumentHandler::ProcessFieldValue(const QString &value)
{
    const QString answer = value.trimmed();
    if (answer.isEmpty())
        return;
    const QString folder = UploadFolder();
    // The path comes from the web form: it must name a file inside the upload folder, also
    // once links are followed, and may not climb out with "..".
    const bool climbs =
        QDir::fromNativeSeparators(answer).split(QLatin1Char('/')).contains(QStringLiteral(".."));
    // The test for ".." above must use the raw answer, since cleanPath folds such parts away:
    // "/up/a/../b.pdf" becomes "/up/b.pdf" and would no longer show them.
    const QString cleaned = QDir::cleanPath(QDir::fromNativeSeparators(answer));
    bool inside = !folder.isEmpty() && !climbs && QDir::isAbsolutePath(cleaned) &&
                  isInsideFolder(cleaned, folder);
    // canonicalFilePath returns an empty string for a file that does not exist, so links are
    // followed only for one that does. The folder is resolved as well, because it may be a link
    // itself: if "/up" leads to "/mnt/up", the file resolves to "/mnt/up/b.pdf" and must be
    // compared with that.
    if (inside && QFileInfo::exists(cleaned)) {
        const QString realFolder = QFileInfo(folder).canonicalFilePath();
        inside = !realFolder.isEmpty() &&
                 isInsideFolder(QFileInfo(cleaned).canonicalFilePath(), realFolder);
    }
    if (!inside) {
        m_message = SUploadOutsideFolder.arg(answer, folder);
        return;
    }
    const QString fileName = QFileInfo(cleaned).fileName();
    // Processing the same answer again adds no second row. The lookup is given the file name and
    // the member but not the folder, so an equal name from another subfolder also counts as
    // present.
    if (!importsql::Select(*FImportServices->GetDatabase(), SMemberDocument,
                           {{QStringLiteral("name"), Variant(fileName)},
                            {QStringLiteral("mtid"), memberKey(*FImportServices)}})
             ->IsEmpty())
        return;
    InsertNewDocumentRecord(cleaned);
}

// The answer itself is ignored; the handler's options hold a comma-separated list of report names,
// and each one yields a PDF and a document row. A failure at the second report raises after the
// first row was posted, so undoing that row is up to the caller.
void TOnlineFormsAttachReportHandler::ProcessFieldValue(const QString &)
{
    if (FOptions.trimmed().isEmpty())
        throw EOnlineFormsDocumentException(SNoReportOptions);
    for (const QString &name : FOptions.split(QLatin1Char(','))) {
        const QString pdf = GeneratePDF(name);
        if (pdf.isEmpty())
            throw EOnlineFormsDocumentException(SNoPdfGenerated);
        InsertNewDocumentRecord(pdf);
    }
}

// The listing row for the name supplies the source file, the parameters and the printed name; the
// rest comes from the current run. A name that is not listed, a missing MEMBER dataset or a
// missing id field raises an exception before the report is printed.
QString TOnlineFormsAttachReportHandler::GeneratePDF(const QString &reportName)
{
    std::unique_ptr<TClientDataSet> listing =
        importsql::Select(*FImportServices->GetDatabase(), SReportListing,
                          {{QStringLiteral("name"), Variant(reportName)}});
    if (listing->IsEmpty())
        throw EOnlineFormsDocumentException(SReportNotListed);
    TOnlineFormsReportHelper helper(FImportServices->GetDatabase(), FImportServices->Options());
    helper.SetFormstackID(FImportServices->GetFormStackId());
    helper.SetSourceFile(listing->FieldByName(QStringLiteral("FILE_NAME"))->AsString().trimmed());
    helper.SetParamsJSON(listing->FieldByName(QStringLiteral("PARAMS_JSON"))->AsString());
    helper.SetMTID(int(memberKey(*FImportServices).toInt64()));
    helper.SetReportName(listing->FieldByName(QStringLiteral("REPORT_NAME"))->AsString().trimmed());
    TDataSet *member = FImportServices->GetDataset(QStringLiteral("MEMBER"));
    if (!member)
        throw EOnlineFormsDocumentException(SNoMemberDataset);
    QString fullId;
    TField *encrypted = member->FindField(QStringLiteral("E_MEMBER_ID"));
    // The encrypted column is used only when encryption is on and the dataset has that column;
    // otherwise the plain MEMBER_ID is read. An encrypted field that is null gives an empty number
    // without calling the decoder.
    if (FImportServices->GetEncryptedSSNs() && encrypted) {
        IGovIdService *coder = GovIdService();
        if (!coder)
            throw EOnlineFormsDocumentException(govid_messages::SNoGovIdService);
        fullId = encrypted->IsNull() ? QString() : coder->Decrypt(encrypted->AsString().trimmed());
    } else {
        TField *plain = member->FindField(QStringLiteral("MEMBER_ID"));
        if (!plain)
            throw EOnlineFormsDocumentException(SNoMemberIdField);
        fullId = plain->AsString().trimmed();
    }
    // Only a user with the full-ID right sees the number in clear; the file gets the mask.
    if (!MainWindowFullSSNAuthorized() && !fullId.isEmpty())
        fullId = Genutil::ConvertRealMemberIDToLast4(fullId, false);
    helper.SetFullSSN(fullId);
    // An output argument that the report call fills. ProcessFieldValue treats a name that is still
    // empty as a failed report.
    QString pdfFile;
    helper.PrintRBReport(false, true, pdfFile);
    return pdfFile;
}

// ------------------------------------------------------------------ beneficiaries

QString TMemberBeneficiaryInfo::GetFullAddress() const
{
    // Joins the parts into one line: "12 Oak St", "Apt 4", "Dayton", "OH", "45402" become "12 Oak
    // St Apt 4 Dayton, OH 45402". A blank second line is left out, but the other separators are
    // written even when their parts are empty.
    QString address = Address1;
    if (!Address2.trimmed().isEmpty())
        address += QLatin1Char(' ') + Address2;
    return address + QLatin1Char(' ') + City + QStringLiteral(", ") + State + QLatin1Char(' ') +
           Zip;
}

// The base class is set up first, then the empty beneficiary that the children will fill. The
// option decides the primary flag: exactly "T" apart from surrounding blanks sets it, and anything
// else, "t" included, does not.
void TFormStackSimpleBeneficiaryHandler::Create(const QString &fieldName, int tableId,
                                                IAuditServicesPtr auditServices,
                                                IImportServicesPtr importServices,
                                                const QString &options,
                                                const QString &destinationFieldName,
                                                const QString &tableName)
{
    TFSParentChildBeneHandler::Create(fieldName, tableId, std::move(auditServices),
                                      std::move(importServices), options, destinationFieldName,
                                      tableName);
    m_beneficiary = std::make_unique<TMemberBeneficiaryInfo>();
    m_beneficiary->Primary = options.trimmed() == QLatin1String("T");
    // A plain pointer to the object that m_beneficiary owns. Children receive the same pointer, so
    // they must not outlive this handler or delete it.
    FMemberBeneficiary = m_beneficiary.get();
}

// Runs the child handlers of this field over one shared beneficiary, then writes it. Having no
// children counts as success. Messages from the children are not passed on, since `msg` is cleared
// before returning.
bool TFormStackSimpleBeneficiaryHandler::ProcessField(QString &msg)
{
    TDataSet *children = ChildHandlers();
    if (!children) {
        msg.clear();
        return true;
    }
    // The registration must be taken back on every way out, which is why the catch block below
    // does it too before rethrowing.
    FImportServices->RegisterChildHandlers(children);
    try {
        bool answered = false;
        for (children->First(); !children->Eof(); children->Next()) {
            msg.clear();
            const QString element =
                children->FieldByName(QStringLiteral("DATA_ELEMENT_NAME"))->AsString().trimmed();
            // Children without an answer are skipped. If none has one, `answered` stays false and
            // no blank beneficiary is written, although the submission is still marked.
            if (!FImportServices->HasFieldValue(element))
                continue;
            std::unique_ptr<TBaseFieldHandler> child =
                FImportServices->GetFieldHandler(element, children);
            // Only handlers of the beneficiary family get the shared object; any other child just
            // processes its own answer. The child is destroyed at the end of each pass, so what it
            // read survives only in that object.
            if (auto *bene = dynamic_cast<TFSParentChildBeneHandler *>(child.get()))
                bene->SetMemberBeneficiary(FMemberBeneficiary);
            child->ProcessField(msg);
            answered = true;
        }
        // Assembled from every child first and written once: the order of the child rows
        // cannot split one beneficiary into two rows.
        if (answered) {
            int id = 0;
            const bool insert = ExistingMemberBeneficiary(*FMemberBeneficiary, id);
            UpdateOrInsertMemberBeneficiary(insert, id);
        }
        FImportServices->MarkOneSubmissionProcessed(FFieldName);
    } catch (...) {
        FImportServices->UnRegisterChildHandlers(children);
        throw;
    }
    FImportServices->UnRegisterChildHandlers(children);
    msg.clear();
    return true;
}

// Mind the direction of the result: true means that no such beneficiary was found and a new row is
// needed, and `id` is left alone. False means one exists, with `id` set to its key. The match is
// by member, first and last name, so a corrected name leads to a new row.
bool TFormStackSimpleBeneficiaryHandler::ExistingMemberBeneficiary(
    const TMemberBeneficiaryInfo &info, int &id)
{
    std::unique_ptr<TClientDataSet> rows =
        importsql::Select(*FImportServices->GetDatabase(), SExistingBeneficiary,
                          {{QStringLiteral("mtid"), memberKey(*FImportServices)},
                           {QStringLiteral("first"), Variant(info.FirstName)},
                           {QStringLiteral("last"), Variant(info.LastName)}});
    if (rows->IsEmpty())
        return true;
    id = rows->FieldByName(QStringLiteral("MEMBER_BENEFICIARY_TABLE_ID"))->AsInteger();
    return false;
}

// One statement serves both cases; the id decides which row is meant. An insert draws a new key
// here and ignores the id passed in, while an update keeps the one that ExistingMemberBeneficiary
// found.
void TFormStackSimpleBeneficiaryHandler::UpdateOrInsertMemberBeneficiary(bool insert, int id)
{
    if (insert)
        id = ImportKey(*FImportServices, QStringLiteral("MEMBER_BENEFICIARY"),
                       QStringLiteral("MEMBER_BENEFICIARY_TABLE_ID"));
    const TMemberBeneficiaryInfo &b = *FMemberBeneficiary;
    // The relationship is cut to five characters here, so "Daughter" is stored as "Daugh". The
    // address goes in as a single line, and the primary flag as "T" or "F".
    importsql::Execute(*FImportServices->GetDatabase(), SWriteBeneficiary,
                       {{QStringLiteral("tableId"), Variant(id)},
                        {QStringLiteral("mtid"), memberKey(*FImportServices)},
                        {QStringLiteral("first"), Variant(b.FirstName)},
                        {QStringLiteral("last"), Variant(b.LastName)},
                        {QStringLiteral("mi"), Variant(b.MI)},
                        {QStringLiteral("relation"), Variant(b.Relationship.left(5))},
                        {QStringLiteral("address"), Variant(b.GetFullAddress())},
                        {QStringLiteral("primary"),
                         Variant(b.Primary ? QStringLiteral("T") : QStringLiteral("F"))}});
}

namespace recordhandlers {

// A part that is missing or empty leaves the target as it was, so a later answer without a middle
// initial does not wipe out one given earlier.
void setIfGiven(QString &target, const QString &part, const QString &value)
{
    const QString text = GetSubPropertyValue(part, value);
    if (!text.isEmpty())
        target = text;
}

} // namespace recordhandlers

bool TFSBeneNameHandler::ProcessField(QString &msg)
{
    ProcessFieldValue(answerText(*this));
    msg.clear();
    return true;
}

// Without a beneficiary from a parent handler there is nowhere to put the name, so the answer is
// ignored.
void TFSBeneNameHandler::ProcessFieldValue(const QString &value)
{
    if (!FMemberBeneficiary)
        return;
    setIfGiven(FMemberBeneficiary->FirstName, QStringLiteral("first"), value);
    setIfGiven(FMemberBeneficiary->MI, QStringLiteral("initial"), value);
    setIfGiven(FMemberBeneficiary->LastName, QStringLiteral("last"), value);
}

bool TFSBeneAddressHandler::ProcessField(QString &msg)
{
    ProcessFieldValue(answerText(*this));
    msg.clear();
    return true;
}

// Keeps the parts apart in the shared object; they are joined by GetFullAddress only when the
// parent writes the row. Like the name, the answer is ignored when no parent supplied a
// beneficiary.
void TFSBeneAddressHandler::ProcessFieldValue(const QString &value)
{
    if (!FMemberBeneficiary)
        return;
    setIfGiven(FMemberBeneficiary->Address1, QStringLiteral("address"), value);
    setIfGiven(FMemberBeneficiary->Address2, QStringLiteral("address2"), value);
    setIfGiven(FMemberBeneficiary->City, QStringLiteral("city"), value);
    setIfGiven(FMemberBeneficiary->State, QStringLiteral("state"), value);
    setIfGiven(FMemberBeneficiary->Zip, QStringLiteral("zip"), value);
}

bool TFSBeneRelHandler::ProcessField(QString &msg)
{
    ProcessFieldValue(answerText(*this));
    msg.clear();
    return true;
}

// Unlike the name and address parts, the answer replaces the earlier value even when it is empty.
// It is kept in full here and shortened only on writing.
void TFSBeneRelHandler::ProcessFieldValue(const QString &value)
{
    if (FMemberBeneficiary)
        FMemberBeneficiary->Relationship = value;
}

// ------------------------------------------------------------------ text opt-in

bool TFSMemberOptInHandler::ProcessField(QString &msg)
{
    // A field can be set only while its dataset is in insert or edit state. A row already being
    // inserted or edited is kept as it is, so the flag joins the other pending changes.
    if (FDestDataSet && FDestDataSet->State() != dsInsert && FDestDataSet->State() != dsEdit)
        FDestDataSet->Edit();
    ProcessFieldValue(answerText(*this));
    msg.clear();
    return true;
}

// The base class deals with the raw answer first; the "T" or "F" set below comes after it and so
// has the last word in the field. Without a phone number in the submission the method stops after
// the base step, and nothing is relayed.
void TFSMemberOptInHandler::ProcessFieldValue(const QString &value)
{
    TBaseFieldHandler::ProcessFieldValue(value);
    const QString phone = FImportServices->GetFieldValue(QStringLiteral("member_phone")).trimmed();
    if (phone.isEmpty())
        return;
    // Only "Y", "YES" and "T" in any letter case mean consent. Everything else, "true", "1" and an
    // empty answer included, counts as a refusal: it stores "F" and queues an opt-out for the
    // number.
    const QString upper = value.trimmed().toUpper();
    const bool optIn =
        upper == QLatin1String("Y") || upper == QLatin1String("YES") || upper == QLatin1String("T");
    FDestDataSet->FieldByName(FDestinationfieldName)
        ->SetAsString(optIn ? QStringLiteral("T") : QStringLiteral("F"));
    // The relay cannot take a request back: it is asked only once the import is committed.
    const TTextOptInRelay relay = TextOptInRelay();
    // Everything is captured by value because the handler may be gone by the time of the commit.
    // The relay is also fixed now, so a later SetTextOptInRelay does not affect this request.
    FImportServices->AfterCommit(
        [relay, optIn, phone] { relay(optIn, QStringList{phone}, SRelayDatabase); });
}

// ------------------------------------------------------------------ registration

void AddRecordFieldHandlers()
{
    // The text, not the C++ class, is the key under which a handler is found, so renaming a class
    // must not silently change its string. TOnlineFormsBaseDocumentHandler is not registered, as
    // it only carries what the two document handlers share.
    AddKnownFieldHandler(FieldHandlerClassOf<TFormStackSimpleJobRegHandler>(
        QStringLiteral("TFormStackSimpleJobRegHandler")));
    AddKnownFieldHandler(FieldHandlerClassOf<TFormStackSimpleDocumentHandler>(
        QStringLiteral("TFormStackSimpleDocumentHandler")));
    AddKnownFieldHandler(FieldHandlerClassOf<TOnlineFormsAttachReportHandler>(
        QStringLiteral("TOnlineFormsAttachReportHandler")));
    AddKnownFieldHandler(FieldHandlerClassOf<TFormStackSimpleBeneficiaryHandler>(
        QStringLiteral("TFormStackSimpleBeneficiaryHandler")));
    AddKnownFieldHandler(
        FieldHandlerClassOf<TFSBeneNameHandler>(QStringLiteral("TFSBeneNameHandler")));
    AddKnownFieldHandler(
        FieldHandlerClassOf<TFSBeneAddressHandler>(QStringLiteral("TFSBeneAddressHandler")));
    AddKnownFieldHandler(
        FieldHandlerClassOf<TFSBeneRelHandler>(QStringLiteral("TFSBeneRelHandler")));
    AddKnownFieldHandler(
        FieldHandlerClassOf<TFSMemberOptInHandler>(QStringLiteral("TFSMemberOptInHandler")));
}
