#include "dues/batches/PaymentImportStore.h"

#include "data/zbvDatabase.h"
#include "dues/data/Data.h"
#include "dues/engine/StoreFields.h"
#include "framework/core/GenutilGovId.h"
#include "platform/sql/TransactionScope.h"

#include <QMap>
#include <limits>

namespace dues {

namespace {

const QString SImportActivityNote = QStringLiteral("Import");
const QString SStatusActive = QStringLiteral("A");
const QString SStatusProbation = QStringLiteral("P");
const QString STrue = QStringLiteral("T");
const QString SFalse = QStringLiteral("F");

void setFlag(TLiteQuery &query, const char *name, bool value)
{
    query.ParamByName(QLatin1String(name)).SetAsString(value ? STrue : SFalse);
}

TDateTime day(const QDate &date)
{
    return date.isValid() ? TDateTime::fromDate(date) : TDateTime();
}

} // namespace

PaymentImportStore::PaymentImportStore(TDataForm *Module) : m_module(Module) {}

PaymentImportStore::~PaymentImportStore() = default;

TLiteQuery &PaymentImportStore::query(std::unique_ptr<TLiteQuery> &Slot, const QString &Sql)
{
    if (!Slot) {
        Slot = storefields::MainQuery(Sql);
        Slot->Prepare();
    }
    Slot->Close();
    return *Slot;
}

std::vector<ImportMember> PaymentImportStore::find(TLiteQuery &Query)
{
    std::vector<ImportMember> members;
    Query.Open();
    for (; !Query.Eof(); Query.Next()) {
        ImportMember m;
        m.MemberTableID = storefields::Integer(Query, "MEMBER_TABLE_ID");
        m.StatusCode = storefields::Text(Query, "MEMBER_STATUS_CODE");
        m.MemberID = storefields::Text(Query, "MEMBER_ID");
        m.DuesCheckOff = storefields::Text(Query, "DUES_CHECK_OFF");
        m.EmployerCode = storefields::Text(Query, "EMPLOYER_CODE");
        m.EmployerName = storefields::Text(Query, "EMPLOYER_NAME");
        m.LastName = storefields::Text(Query, "LAST_NAME");
        m.FirstName = storefields::Text(Query, "FIRST_NAME");
        members.push_back(m);
    }
    Query.Close();
    return members;
}

void PaymentImportStore::MatchLine(ImportLine &Line, TImportFileFormat Format,
                                   bool GenericAssociates)
{
    std::vector<ImportMember> found;
    if (IsFVOXFormat(Format)) {
        bool ok = false;
        int fvox = Line.LookupText.toInt(&ok);
        if (!ok)
            fvox = std::numeric_limits<int>::max();
        TLiteQuery &q =
            Format == iffAssoc
                ? query(m_fvoxAssociates, import_sql::SFVOXSearch + import_sql::SFVOXAssociates)
                : query(m_fvoxMembers, import_sql::SFVOXSearch + import_sql::SFVOXMembers);
        q.ParamByName(QStringLiteral("fvoxId")).SetAsInteger(fvox);
        found = find(q);
        if (found.empty())
            Line.AddComment(import_messages::SNoFVOXMatch.arg(Line.LookupText));
    } else {
        const QString id = NormaliseImportID(Line.LookupText);
        const QString lastFour = LastFourPattern(id);
        TLiteQuery *q = nullptr;
        if (!lastFour.isEmpty()) {
            q = &query(m_search, import_sql::SMemberSearch);
            q->ParamByName(QStringLiteral("ThisSSN")).SetAsString(lastFour);
        } else {
            IGovIdService *ids = GovIdService();
            if (!ids)
                throw Exception(govid_messages::SNoGovIdService);
            q = &query(m_secure, import_sql::SSecureMemberSearch);
            q->ParamByName(QStringLiteral("ThisVudoriVID")).SetAsString(ids->Encrypt(id));
        }
        q->ParamByName(QStringLiteral("ThisDivisionCode")).SetAsString(Line.DivisionCode);
        const bool generic = Format == iffGeneric;
        setFlag(*q, "IgnoreType", !generic);
        setFlag(*q, "AssociatesOnly", generic && GenericAssociates);
        setFlag(*q, "NonAssociatesOnly", generic && !GenericAssociates);
        found = find(*q);
        if (found.empty())
            Line.AddComment(import_messages::SNoMatchingSSN);
    }
    if (found.size() > 1) {
        Line.AddComment(import_messages::SAmbiguousMatch.arg(found.size()));
        Line.Import = false;
        return;
    }
    if (found.empty()) {
        Line.Import = false;
        return;
    }
    const ImportMember &member = found.front();
    Line.MemberTableID = member.MemberTableID;
    Line.MemberID = member.MemberID.left(15);
    Line.DuesCheckOff = member.DuesCheckOff;
    Line.CurrentEmployerCode = member.EmployerCode;
    Line.CurrentEmployerName = member.EmployerName;
    if (!IsFVOXFormat(Format) && member.StatusCode != SStatusActive &&
        member.StatusCode != SStatusProbation)
        Line.AddComment(import_messages::SNonActive);
    Line.Import = !Line.Unreadable;
    if (Line.ZeroAmount()) {
        Line.Import = false;
        Line.AddComment(import_messages::SZeroAmount);
    } else if (Line.Import && IsDuplicate(Line)) {
        Line.Import = false;
        Line.AddComment(import_messages::SPossibleDuplicate);
    }
}

void PaymentImportStore::ApplyManualMatch(ImportLine &Line, const ImportMember &Member)
{
    Line.MemberTableID = Member.MemberTableID;
    Line.MemberID = Member.MemberID.left(15);
    // The finish's check-off and employer updates start from what the member has.
    Line.DuesCheckOff = Member.DuesCheckOff;
    Line.CurrentEmployerCode = Member.EmployerCode;
    Line.CurrentEmployerName = Member.EmployerName;
    Line.Import = true;
    if (Line.ImportComment == import_messages::SNoMatchingSSN)
        Line.ImportComment.clear();
}

ImportMember PaymentImportStore::Member(int MemberTableID) const
{
    auto q = storefields::MainQuery(import_sql::SMemberByKey);
    q->ParamByName(QStringLiteral("MTID")).SetAsInteger(MemberTableID);
    const std::vector<ImportMember> found = const_cast<PaymentImportStore *>(this)->find(*q);
    return found.empty() ? ImportMember() : found.front();
}

bool PaymentImportStore::IsDuplicate(const ImportLine &Line)
{
    if (Line.MemberTableID <= 0 || !Line.TransactionDate.isValid())
        return false;
    TLiteQuery &q = query(m_duplicate, import_sql::SDuplicate);
    q.ParamByName(QStringLiteral("MTID")).SetAsInteger(Line.MemberTableID);
    q.ParamByName(QStringLiteral("DAY")).SetAsDateTime(day(Line.TransactionDate));
    q.ParamByName(QStringLiteral("NEXT_DAY")).SetAsDateTime(day(Line.TransactionDate.addDays(1)));
    q.ParamByName(QStringLiteral("TOTAL")).SetAsCurrency(Line.Total());
    q.ParamByName(QStringLiteral("DUES")).SetAsCurrency(Line.DuesAmount);
    q.ParamByName(QStringLiteral("INIT")).SetAsCurrency(Line.InitAmount);
    q.ParamByName(QStringLiteral("PERMIT")).SetAsCurrency(Line.PermitAmount);
    q.Open();
    const bool duplicate = q.Fields()[0]->AsInteger() > 0;
    q.Close();
    return duplicate;
}

QString PaymentImportStore::EmployerName(const QString &EmployerCode) const
{
    if (EmployerCode.trimmed().isEmpty())
        return QString();
    auto q = storefields::MainQuery(import_sql::SEmployerName);
    q->ParamByName(QStringLiteral("EMPLOYER_CODE")).SetAsString(EmployerCode);
    q->Open();
    return q->IsEmpty() ? QString() : storefields::Text(*q, "EMPLOYER_NAME");
}

ImportPostResult PaymentImportStore::Post(std::vector<ImportLine> &Lines,
                                          const ImportPostOptions &Options)
{
    ImportPostResult result;
    const ImportFormatInfo &info = ImportFormat(Options.Format);
    const bool web = Options.Format == iffWeb;
    TSQLConnection &connection = *m_module->DatabaseYvq->GetUpdateDataBase();
    TransactionScope run(connection);
    QMap<QDate, int> webBatches;
    std::vector<size_t> posted;
    const int total = static_cast<int>(Lines.size());
    for (size_t i = 0; i < Lines.size(); ++i) {
        ImportLine &line = Lines[i];
        ++result.Total;
        if (Options.Progress)
            Options.Progress(static_cast<int>(i), total);
        if (!line.Import || line.MemberTableID <= 0 || line.ZeroAmount() || line.Imported) {
            ++result.Skipped;
            continue;
        }
        if (Options.LineStarted)
            Options.LineStarted(line.LineNumber);
        try {
            int batch = Options.Batch.BatchTableID;
            if (web) {
                batch = webBatches.value(line.TransactionDate);
                if (batch == 0) {
                    batch = m_module->MakeMeATransactionBatch(WebBatchName(line.TransactionDate),
                                                              info.TransBatchTypeCode, false,
                                                              day(line.TransactionDate));
                    webBatches.insert(line.TransactionDate, batch);
                }
            }
            SavepointScope unit(connection);
            CompletePaymentRequest r;
            r.BatchTableID = batch;
            r.MemberTableID = line.MemberTableID;
            r.DuesCheckOffValue = info.DuesCheckOff;
            r.PaymentNote = line.PaymentNote;
            r.AdjustmentCode = QStringLiteral("P");
            r.DivisionCode = line.DivisionCode;
            r.ActivityCode = QStringLiteral("X");
            r.EffectiveDate = day(line.TransactionDate);
            r.PaymentTypeCode = info.PaymentTypeCode;
            r.PaymentSourceCode = info.PaymentSourceCode;
            r.DuesPaymentAmount = line.DuesAmount;
            r.InitPaymentAmount = line.InitAmount;
            r.PermitPaymentAmount = line.PermitAmount;
            r.ReceiptPrefix = info.TransBatchTypeCode;
            r.PaidFromDate = day(line.PaidFromDate);
            r.PaidToDate = day(line.PaidToDate);
            r.TransactionNumber =
                line.TransactionID ? QString::number(line.TransactionID) : QString();
            m_module->MakeMeACompletePayment(r);
            // Card payers on the web are not on check-off.
            if (Options.DoCheckoffUpdate && !web)
                m_module->UpdateDuesCheckOff(true, line.DuesCheckOff == STrue, line.DivisionCode,
                                             SImportActivityNote, line.MemberTableID);
            if (Options.DoEmployerUpdate && !Options.BatchEmployerName.isEmpty())
                m_module->UpdateMemberEmployer(Options.Batch.EmployerCode, line.CurrentEmployerCode,
                                               line.CurrentEmployerName, Options.BatchEmployerName,
                                               line.DivisionCode, SImportActivityNote,
                                               line.MemberTableID);
            unit.commit();
            posted.push_back(i);
        } catch (const Exception &e) {
            ++result.Failed;
            const QString failure =
                import_messages::SLineFailed.arg(line.LineNumber).arg(e.Message());
            result.Failures << failure;
            line.AddComment(failure);
        }
    }
    if (Options.Progress)
        Options.Progress(total, total);
    run.commit();
    for (const size_t i : posted)
        Lines[i].Imported = true;
    result.Imported = static_cast<int>(posted.size());
    return result;
}

} // namespace dues
