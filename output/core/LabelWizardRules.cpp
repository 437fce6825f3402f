/*
 * Builds the parameterised query for a label selection and later arranges the fetched records into
 * the rows that a layout prints. BuildLabelQuery writes the statement line by line through
 * LabelConditions, with every join placed before the first condition. Once the records are open,
 * LabelQuantities gives a count for each record, LabelSequence turns the counts into record
 * indexes with -1 for a blank label, and LabelRows copies the records in that order. These steps
 * share the record's position as their key, so the records must not be re-sorted or refiltered
 * between them.
 */
#include "output/core/LabelWizardRules.h"

#include "data/core/SqlParsingService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "framework/core/ReportServices.h"
#include "platform/core/Exception.h"
#include "platform/core/FileReaders.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <functional>
#include <limits>

namespace labels {

using namespace label_messages;

namespace {

/// Collects the conditions of a statement: the first starts the WHERE clause, each further one
/// joins with "and".
class LabelConditions
{
public:
    // Only a reference is held, so the query must outlive this object. Lines that are not
    // conditions go straight into the same query, which makes the order of the calls the order of
    // the SQL text.
    explicit LabelConditions(LabelQuery &query) : m_query(query) {}

    // Two calls with "a = 1" and "b = 2" give the lines "Where (a = 1)" and "and (b = 2)". After
    // the first call no further join can be written.
    void add(const QString &condition)
    {
        m_query.lines << (m_started ? QStringLiteral("and (") : QStringLiteral("Where (")) +
                             condition + QLatin1Char(')');
        m_started = true;
    }
    /// A clause the caller wrote itself counts as the start of WHERE.
    void markStarted() { m_started = true; }
    // Binding does not touch the statement text, so it may come before or after the line that
    // names the parameter. The name is given without its colon.
    void bind(const QString &name, const Variant &value)
    {
        m_query.params << qMakePair(name, value);
    }

private:
    LabelQuery &m_query;
    bool m_started = false;
};

// A start of "60601" with no end selects 60601 to 99999. The comparison is between texts, not
// numbers, so "9" sorts after "10000". `alias` must be the table alias used in the From clause.
void addLabelZipRange(LabelConditions &where, const LabelSelection &s, const QString &alias)
{
    // The range applies once either end is typed; an empty end is the lowest or highest ZIP.
    // The typed text is compared as text of its own length, so a long one is no column
    // overflow.
    if (s.zipFrom.trimmed().isEmpty() && s.zipTo.trimmed().isEmpty())
        return;
    where.add(alias + QStringLiteral(".Zip >= CAST(:ZIP_FROM AS VARCHAR(50))"));
    where.bind(
        QStringLiteral("ZIP_FROM"),
        Variant(s.zipFrom.trimmed().isEmpty() ? QStringLiteral("00000") : s.zipFrom.trimmed()));
    where.add(alias + QStringLiteral(".Zip <= CAST(:ZIP_TO AS VARCHAR(50))"));
    where.bind(QStringLiteral("ZIP_TO"),
               Variant(s.zipTo.trimmed().isEmpty() ? QStringLiteral("99999") : s.zipTo.trimmed()));
}

// Writes the select list, the From clause and its outer joins, then the group's join, and only
// then the conditions. The two editions read different columns and join different tables, so a
// later condition may only use an alias that its own branch has joined.
void labelMemberQuery(LabelQuery &q, const LabelSelection &s, const LabelQueryContext &c)
{
    LabelConditions where(q);
    if (c.edition) {
        // The charge code is tested in the On clause rather than in Where, so a member without
        // such a charge row still gets a label, with a null balance.
        q.lines << QStringLiteral("Select m.member_id, m.member_table_id, m.first_name, "
                                  "m.last_name, m.mi, m.Name_suffix, m.employer_code, ")
                << QStringLiteral(" m.address_1, m.address_2, m.city, m.state, m.postal_code, "
                                  "m.delivery_point, m.Carrier_Route,")
                << QStringLiteral(" MCSDues.Charge_Balance as DUES_BALANCE, "
                                  "MCSInit.Charge_Balance as INIT_BALANCE")
                << QStringLiteral("From Member m")
                << QStringLiteral("Left Outer Join Member_Charge_Status MCSDues on "
                                  "(M.Member_Table_ID=MCSDues.Member_Table_id and "
                                  "MCSDues.Charge_code = :DUES_CHARGE_CODE)")
                << QStringLiteral("Left Outer Join Member_Charge_Status MCSInit on "
                                  "(M.Member_Table_ID=MCSInit.Member_Table_id and "
                                  "MCSInit.Charge_code = :INIT_CHARGE_CODE)");
        where.bind(QStringLiteral("DUES_CHARGE_CODE"), Variant(QStringLiteral("A")));
        where.bind(QStringLiteral("INIT_CHARGE_CODE"), Variant(QStringLiteral("2")));
    } else {
        q.lines << QStringLiteral("Select m.member_id, m.member_table_id, m.first_name, "
                                  "m.last_name, m.mi, m.employer_code, m.name_suffix, "
                                  "m.card_number, mpd.paid_thru_Date,");
        // Either list follows a line that ends in a comma and ends without one itself, so columns
        // in extraSelect have to bring their own leading comma.
        q.lines << (s.mailingAddress
                        ? QStringLiteral("M.Mailing_Address_1, m.Mailing_address_2, "
                                         "m.Mailing_city, m.Mailing_state, m.Mailing_zip, "
                                         "m.Mailing_plus_4, m.Mailing_delivery_point, "
                                         "m.Mailing_Carrier_Route")
                        : QStringLiteral(" m.address_1, m.address_2, m.city, m.state, m.zip, "
                                         "m.plus_4, m.delivery_point, m.Carrier_Route"));
        q.lines << c.extraSelect;
        // Outer joins keep members that have no row in these tables. MO is also what the
        // bad-address condition below reads in this branch.
        q.lines << QStringLiteral("From Member m")
                << QStringLiteral("Left Outer Join Member_Union MU on "
                                  "(M.Member_Table_ID=MU.Member_Table_ID)")
                << QStringLiteral("Left Outer Join Member_Other MO on "
                                  "(M.Member_Table_ID=MO.Member_Table_ID)")
                << QStringLiteral("Left Outer Join Member_Payment_Date MPD on "
                                  "(M.Member_Table_ID=MPD.Member_Table_id and "
                                  "MPD.Charge_code = :PAYMENT_CHARGE_CODE)");
        where.bind(QStringLiteral("PAYMENT_CHARGE_CODE"), Variant(QStringLiteral("D")));
    }
    // Both editions take these joins. They stand after the fixed joins, so they can refer to the
    // aliases declared there.
    q.lines << c.extraJoins;

    // The group's joins come before any condition.
    QStringList groupConditions;
    const bool hasCode = !s.groupCode.isEmpty();
    // A group without a code is treated as All: no join is written and no GROUP_CODE is bound.
    // Chosen is let through without a code because it works from memberNumbers instead.
    switch (hasCode || s.memberGroup == MemberGroup::Chosen ? s.memberGroup : MemberGroup::All) {
    case MemberGroup::All:
        break;
    case MemberGroup::Category:
        q.lines << QStringLiteral("Join member_code mc")
                << QStringLiteral("On (m.member_table_id = mc.member_table_id)");
        groupConditions << QStringLiteral("mc.category_code = :GROUP_CODE");
        break;
    case MemberGroup::Skill:
        q.lines << QStringLiteral("Join Member_skill ms")
                << QStringLiteral("On (m.member_table_id = ms.member_table_id)");
        groupConditions << QStringLiteral("ms.Skill_code = :GROUP_CODE");
        break;
    case MemberGroup::Committee:
        q.lines << QStringLiteral("Join Member_Committee mc")
                << QStringLiteral("On (m.member_table_id = mc.member_table_id)");
        groupConditions << QStringLiteral("mc.Committee_code = :GROUP_CODE");
        break;
    case MemberGroup::Chosen:
        break;
    case MemberGroup::UnionOffice:
        q.lines << QStringLiteral("Join Member_Office o")
                << QStringLiteral("On (m.member_table_id = o.member_table_id)");
        // The second entry contains an "or"; the outer parentheses that add() writes hold its two
        // halves together when another condition follows.
        groupConditions << QStringLiteral("o.Office_code = :GROUP_CODE")
                        << QStringLiteral("(o.End_date is null) or (o.End_date > :OFFICE_END)");
        break;
    }
    for (const QString &condition : groupConditions)
        where.add(condition);
    // An empty groupConditions means the statement has no :GROUP_CODE, so there is nothing to
    // bind.
    if (!groupConditions.isEmpty())
        where.bind(QStringLiteral("GROUP_CODE"), Variant(s.groupCode));
    // The test repeats the switch's rule, because OFFICE_END is in the statement only when the
    // office join was written. The comparison is strict: an End_date equal to the bound value no
    // longer counts as holding the office.
    if (s.memberGroup == MemberGroup::UnionOffice && hasCode)
        where.bind(QStringLiteral("OFFICE_END"), Variant(TDateTime::fromDate(c.today)));
    if (s.memberGroup == MemberGroup::Chosen) {
        // One parameter a number; Firebird takes at most 1500 values in one IN list.
        constexpr qsizetype perList = 1000;
        QStringList numbers;
        QList<qint64> keys;
        for (const QString &number : s.memberNumbers) {
            // Each entry is tried in two ways, as a member ID and as a table key, so "125" goes
            // into both lists. "A125" is no key and goes only into numbers, and an entry that is
            // too long is left out there.
            if (number.size() <= MaxMemberNumberLength)
                numbers << number;
            if (const qint64 key = ChosenMemberKey(number); key > 0)
                keys << key;
        }
        QStringList lists;
        // `bind` registers the parameter and returns the text that stands for it in the list.
        // Names are numbered from 1 across all lists: with 1001 entries the second list holds only
        // the one ending in 1001, so no name occurs twice.
        const auto addLists = [&](const QString &column, const QString &prefix, qsizetype count,
                                  const std::function<QString(const QString &, qsizetype)> &bind) {
            for (qsizetype from = 0; from < count; from += perList) {
                QStringList names;
                for (qsizetype i = from; i < qMin(from + perList, count); ++i)
                    names << bind(prefix + QString::number(i + 1), i);
                lists << column + QStringLiteral(" in (") + names.join(QStringLiteral(", ")) +
                             QLatin1Char(')');
            }
        };
        addLists(QStringLiteral("m.Member_ID"), QStringLiteral("MEMBER_ID_"), numbers.size(),
                 [&](const QString &name, qsizetype i) {
                     where.bind(name, Variant(numbers.at(i)));
                     // Compared as text of its own length, so a typed number is no overflow.
                     return QStringLiteral("CAST(:%1 AS VARCHAR(%2))")
                         .arg(name)
                         .arg(MaxMemberNumberLength);
                 });
        addLists(QStringLiteral("m.Member_Table_ID"), QStringLiteral("MEMBER_KEY_"), keys.size(),
                 [&](const QString &name, qsizetype i) {
                     where.bind(name, Variant(keys.at(i)));
                     return QLatin1Char(':') + name;
                 });
        // An empty list chooses no one rather than everyone.
        where.add(lists.isEmpty() ? QStringLiteral("1 = 0") : lists.join(QStringLiteral(") or (")));
    }

    // A ticked box without a code adds nothing here; SelectionProblemItems is where that case is
    // reported. Each call needs its own parameter name.
    const auto restrict = [&where](bool checked, const QString &code, const QString &field,
                                   const QString &param) {
        if (!checked || code.isEmpty())
            return;
        where.add(field + QStringLiteral(" = :") + param);
        where.bind(param, Variant(code));
    };
    restrict(s.statusChecked, s.statusCode, QStringLiteral("m.Member_Status_Code"),
             QStringLiteral("MEMBER_STATUS_CODE"));
    restrict(s.typeChecked, s.typeCode, QStringLiteral("m.Member_Type_Code"),
             QStringLiteral("MEMBER_TYPE_CODE"));
    restrict(s.employerChecked, s.employerCode, QStringLiteral("m.Employer_Code"),
             QStringLiteral("EMPLOYER_CODE"));
    addLabelZipRange(where, s, QStringLiteral("m"));
    if (s.activeRecords) {
        where.add(QStringLiteral("m.Inactive_Record = :INACTIVE_RECORD"));
        where.bind(QStringLiteral("INACTIVE_RECORD"), Variant(QStringLiteral("F")));
    }
    // A null flag has to be tested separately, because in SQL null = 'F' is not true and those
    // members would drop out.
    if (s.skipNoMail) {
        where.add(QStringLiteral("(m.No_Mail = :NO_MAIL) or (No_Mail is Null)"));
        where.bind(QStringLiteral("NO_MAIL"), Variant(QStringLiteral("F")));
    }
    if (s.skipBadAddresses) {
        // The flag is used when there is no address verification or when the site keeps the flag
        // anyway; otherwise the status code decides. The flag comes from M in the edition branch,
        // because MO is not joined there. A null flag passes, whereas a null status code does not.
        if (!c.addressVerification || c.badAddressFlagSite) {
            where.add(c.edition ? QStringLiteral("(M.Bad_Address = :BAD_ADDRESS) or "
                                                 "(M.Bad_Address is Null)")
                                : QStringLiteral("(MO.Bad_Address = :BAD_ADDRESS) or "
                                                 "(MO.Bad_Address is Null)"));
            where.bind(QStringLiteral("BAD_ADDRESS"), Variant(QStringLiteral("F")));
        } else {
            where.add(!c.edition && s.mailingAddress
                          ? QStringLiteral("Mailing_Address_Status_Code = :ADDRESS_STATUS_CODE")
                          : QStringLiteral("Address_Status_Code = :ADDRESS_STATUS_CODE"));
            where.bind(QStringLiteral("ADDRESS_STATUS_CODE"), Variant(QStringLiteral("31")));
        }
    }
}

// The group is joined with a comma and its Where is written by hand, so markStarted() must follow;
// otherwise the ZIP range would begin a second Where. Without a group code the range starts the
// clause itself.
void labelDirectoryQuery(LabelQuery &q, const LabelSelection &s, const LabelQueryContext &c)
{
    LabelConditions where(q);
    q.lines << (c.edition ? QStringLiteral("Select d.directory_table_id, d.first_name, "
                                           "d.last_name, d.mi, d.address_1, d.address_2, "
                                           "d.city, d.state, d.zip, d.plus_4, d.organization, "
                                           "d.delivery_point")
                          : QStringLiteral("Select d.directory_table_id, d.first_name, "
                                           "d.last_name, d.mi, d.address_1, d.address_2, "
                                           "d.city, d.state, d.zip, d.plus_4, d.organization, "
                                           "d.delivery_point, '' as name_suffix"));
    q.lines << QStringLiteral("From directory d");
    if (!s.groupCode.isEmpty() && s.directoryGroup == DirectoryGroup::Category) {
        q.lines << QStringLiteral(",directory_code dc")
                << QStringLiteral("Where d.directory_table_id = dc.directory_table_id AND ")
                << QStringLiteral("dc.category_code = :GROUP_CODE");
        where.bind(QStringLiteral("GROUP_CODE"), Variant(s.groupCode));
        where.markStarted();
    } else if (!s.groupCode.isEmpty() && s.directoryGroup == DirectoryGroup::Type) {
        q.lines << QStringLiteral("Where d.Directory_Type_Code = :GROUP_CODE");
        where.bind(QStringLiteral("GROUP_CODE"), Variant(s.groupCode));
        where.markStarted();
    }
    addLabelZipRange(where, s, QStringLiteral("d"));
}

} // namespace

// The order of the items is the order in which the user reads them. The check matters before a
// query is built: labelMemberQuery ignores a group or a ticked filter that has no code, so the
// labels would cover more members than intended.
QStringList SelectionProblemItems(const LabelSelection &Selection)
{
    QStringList items;
    const LabelSelection &s = Selection;
    if (s.source == LabelSource::Member) {
        const bool noCode = s.groupCode.isEmpty();
        switch (s.memberGroup) {
        case MemberGroup::Category:
            if (noCode)
                items << QStringLiteral("category");
            break;
        case MemberGroup::Skill:
            if (noCode)
                items << QStringLiteral("skill");
            break;
        case MemberGroup::Committee:
            if (noCode)
                items << QStringLiteral("commitee");
            break;
        case MemberGroup::UnionOffice:
            if (noCode)
                items << QStringLiteral("union office");
            break;
        case MemberGroup::Chosen:
            if (s.memberNumbers.isEmpty())
                items << QStringLiteral("member number");
            break;
        case MemberGroup::All:
            break;
        }
        if (s.statusChecked && s.statusCode.isEmpty())
            items << QStringLiteral("member status");
        if (s.typeChecked && s.typeCode.isEmpty())
            items << QStringLiteral("member type");
        if (s.employerChecked && s.employerCode.isEmpty())
            items << QStringLiteral("company/employer");
    } else if (s.source == LabelSource::Directory && s.groupCode.isEmpty()) {
        // DirectoryGroup values other than these two need no code and report nothing.
        if (s.directoryGroup == DirectoryGroup::Category)
            items << QStringLiteral("category");
        else if (s.directoryGroup == DirectoryGroup::Type)
            items << QStringLiteral("type");
    }
    return items;
}

// Returns an empty string when nothing is missing, so the result serves as both the test and the
// message.
QString SelectionProblems(const LabelSelection &Selection)
{
    const QStringList items = SelectionProblemItems(Selection);
    return items.isEmpty() ? QString() : SProblemStart + items.join(SProblemMore);
}

qint64 ChosenMemberKey(const QString &Number)
{
    bool ok = false;
    const qint64 key = Number.toLongLong(&ok);
    // The first character must be a digit, so "+5" is refused although it converts. The upper
    // bound is 2147483647, and 0 means "no key". An empty text fails the conversion, so front() is
    // not reached.
    return ok && key > 0 && key <= std::numeric_limits<qint32>::max() && Number.front().isDigit()
               ? key
               : 0;
}

// "12, 15;12" gives 12 and 15: the first occurrence keeps its place and later ones are dropped.
// Entries are compared as text, so "012" and "12" both stay.
QStringList ParseMemberNumbers(const QString &Text)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    QStringList numbers;
    QSet<QString> seen;
    for (const QString &part : Text.split(separators, Qt::SkipEmptyParts))
        if (!seen.contains(part)) {
            seen.insert(part);
            numbers << part;
        }
    return numbers;
}

LabelSource LabelQueryTableSource(const QString &SQL)
{
    TSqlParsingService parser;
    // MEMBER is tested first, so a statement that uses both tables counts as a member source.
    if (parser.TablePresent(SQL, QStringLiteral("MEMBER"), false))
        return LabelSource::Member;
    if (parser.TablePresent(SQL, QStringLiteral("DIRECTORY"), false))
        return LabelSource::Directory;
    return LabelSource::CustomQuery;
}

QString LabelOrderBy(LabelSort Sort)
{
    switch (Sort) {
    case LabelSort::Zip:
        return QStringLiteral("Order by zip");
    case LabelSort::MemberSSN:
        return QStringLiteral("Order by member_id");
    case LabelSort::LastName:
        break;
    }
    return QStringLiteral("Order by last_name");
}

// Any source other than Directory takes the member query. The order line must come last, after all
// conditions.
LabelQuery BuildLabelQuery(const LabelSelection &Selection, const LabelQueryContext &Context,
                           LabelSort Sort)
{
    LabelQuery query;
    if (Selection.source == LabelSource::Directory)
        labelDirectoryQuery(query, Selection, Context);
    else
        labelMemberQuery(query, Selection, Context);
    // Directory entries have no member ID to sort by.
    query.lines << LabelOrderBy(Selection.source == LabelSource::Directory &&
                                        Sort == LabelSort::MemberSSN
                                    ? LabelSort::LastName
                                    : Sort);
    return query;
}

// With startAt 3, repeat 1, useQuantity on and quantities 2, 0, -1 the result is -1, -1, 0, 0, 2:
// two skipped labels, the first record twice, the second not at all and the third by the repeat
// count.
QList<int> LabelSequence(const QList<int> &quantities, const LabelRunOptions &Options)
{
    QList<int> sequence;
    for (int skipped = 1; skipped < Options.startAt; ++skipped)
        sequence << -1;
    const int repeat = qMax(1, Options.repeat);
    for (int record = 0; record < quantities.size(); ++record) {
        const int quantity = quantities.at(record);
        // A quantity of 0 is a real count and prints nothing; only a negative one falls back to
        // the repeat count, which is at least 1.
        const int times = Options.useQuantity && quantity >= 0 ? quantity : repeat;
        for (int i = 0; i < times; ++i)
            sequence << record;
    }
    return sequence;
}

// The result has one entry for each record in dataset order, the same walk LabelRows makes. With
// CurrentOnly it has a single entry at index 0, or none when there are no records.
QList<int> LabelQuantities(TDataSet &Rows, bool UseQuantity, bool CurrentOnly)
{
    TField *quantity = UseQuantity ? Rows.FindField(SQuantityField) : nullptr;
    const auto one = [quantity](TDataSet &) {
        // -1 tells LabelSequence to use the repeat count. A null quantity means one label, and a
        // negative one is raised to 0 so that it cannot be mistaken for this marker.
        if (!quantity)
            return -1;
        return quantity->IsNull() ? 1 : qMax(0, quantity->AsInteger());
    };
    QList<int> quantities;
    if (CurrentOnly) {
        if (!Rows.IsEmpty())
            quantities << one(Rows);
        return quantities;
    }
    // The walk moves the caller's cursor, so the position is noted first and restored afterwards,
    // or set to the first record when there was none.
    const int here = Rows.RecNo();
    for (Rows.First(); !Rows.Eof(); Rows.Next())
        quantities << one(Rows);
    if (here > 0)
        Rows.SetRecNo(here);
    else
        Rows.First();
    return quantities;
}

QStringList LayoutFieldNames(const QString &TemplateFile)
{
    QFile file(TemplateFile);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(reportpack::messages::SCannotLoad.arg(TemplateFile, file.errorString()));
    // A report file is object text: the texts of its labels stand in quotes (a quote doubled
    // inside), and a column is named in brackets there. Brackets outside quotes are sets.
    const QString text = DecodeTextFile(file.readAll());
    QString quoted;
    bool inQuote = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\'') {
            if (inQuote)
                quoted += c;
            continue;
        }
        // A doubled quote counts as one character only inside a text; the second one is skipped so
        // that it does not end the text. Outside, two quotes in a row open and close an empty
        // text.
        if (inQuote && i + 1 < text.size() && text.at(i + 1) == u'\'') {
            quoted += c;
            ++i;
            continue;
        }
        inQuote = !inQuote;
        // The line break keeps neighbouring texts apart: a "[" at the end of one and a "]" in the
        // next cannot form a field name, because the pattern admits no line break.
        if (!inQuote)
            quoted += u'\n';
    }
    static const QRegularExpression field(QStringLiteral("\\[([A-Za-z0-9_$]+)\\]"));
    QStringList names;
    for (auto it = field.globalMatch(quoted); it.hasNext();) {
        const QString name = it.next().captured(1);
        // Names are kept once without regard to case, with the spelling of the first occurrence.
        // LabelRows relies on this, as it does not check LayoutFields for repeats.
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    return names;
}

// `Sequence` must come from the same records with the same CurrentOnly, because its numbers are
// positions in the list read here. The caller owns the returned dataset, which stands on its first
// row.
std::unique_ptr<TClientDataSet> LabelRows(TDataSet &Rows, const QList<int> &Sequence,
                                          const QStringList &LayoutFields, bool CurrentOnly)
{
    auto out = std::make_unique<TClientDataSet>();
    QSet<QString> present;
    QList<TField *> source;
    for (TField *field : Rows.Fields())
        source << field;
    // The source fields are defined first and in their own order, so a record's values fit by
    // position and the added layout fields all lie behind them.
    for (TField *field : source) {
        TFieldDef &def = out->FieldDefs().Add(field->FieldName(), field->DataType(), field->Size());
        def.Precision = field->Precision();
        present.insert(field->FieldName().toUpper());
    }
    // A field the layout names but these records lack prints empty instead of stopping the run.
    for (const QString &name : LayoutFields)
        if (!present.contains(name.toUpper()))
            out->FieldDefs().Add(name, ftString, 1);
    out->CreateDataSet();
    out->SetLogChanges(false);

    // The records' values, read once each.
    QList<TVariantArray> values;
    // Values are read before any row is written, since the sequence may repeat or skip records
    // while the source is walked just once.
    const int here = Rows.RecNo();
    const auto read = [&source, &values]() {
        TVariantArray row;
        row.reserve(source.size());
        for (TField *field : source)
            row.push_back(field->Value());
        values << row;
    };
    if (CurrentOnly) {
        if (!Rows.IsEmpty())
            read();
    } else {
        for (Rows.First(); !Rows.Eof(); Rows.Next())
            read();
        if (here > 0)
            Rows.SetRecNo(here);
    }
    const TVariantArray empty(size_t(out->FieldCount()), Variant::null());
    for (int record : Sequence) {
        // The -1 of a skipped label lands here and becomes a row of nulls, which takes up a label
        // position without printing a record's data. An index past the records read is handled the
        // same way.
        if (record < 0 || record >= values.size()) {
            out->AppendRecord(empty);
            continue;
        }
        TVariantArray row = values.at(record);
        // The row holds only the source's values; widening it with nulls fills the layout fields
        // added at the end. With 5 source fields and 2 added ones it grows from 5 to 7.
        row.resize(size_t(out->FieldCount()), Variant::null());
        out->AppendRecord(row);
    }
    out->First();
    return out;
}

} // namespace labels
