/*
 * Turns the filter settings into one parameterised SELECT, runs it and holds the rows for lookup
 * by column name. BuildMemberQuery appends an AND line per active filter to a fixed query and puts
 * the values in a map under upper-case names. RunMemberQuery turns the named markers into
 * positional ones and binds the map's values in that order. The filter lines rely on the table
 * aliases of the fixed query, so the two must change together.
 */
#include "members/query/core/MemberQueryRules.h"

#include "platform/dataset/Params.h"
#include "platform/fb/Statement.h"

namespace members {

// Ends in WHERE (1=1) so that each filter line can simply start with AND, and the query stays
// valid with no filter at all. Three parameters stand in the join to GET_EMPLOYMENT_RECORD,
// outside the filters, so they need values on every run. EH is the last employment record and ER
// the one looked up by employer, vessel and cutoff date. The outer joins keep members without a
// licence, registration or employment; their columns come back null.
const QString SMemberQuerySQL = QStringLiteral(
    "Select m.MEMBER_TABLE_ID, m.MEMBER_ID, m.LAST_NAME_MIXED, m.FIRST_NAME_MIXED, "
    "m.NAME_SUFFIX_MIXED, m.MI, m.ADDRESS_1_MIXED, m.ADDRESS_2_MIXED, m.CITY_MIXED, m.STATE, "
    "m.POSTAL_CODE, m.COUNTRY, m.BAD_ADDRESS, m.NO_MAIL, m.HOME_PHONE, m.HOME_MOBILE_PHONE, "
    "m.HOME_E_MAIL, m.BIRTHDATE, m.GENDER, m.MEMBER_TYPE_CODE, m.MEMBER_STATUS_CODE, "
    "m.APPLICANT_DATE, m.MEMBER_DATE, m.EMPLOYER_CODE, m.TWIC_NUMBER, m.TWIC_EXPIRATION_DATE, "
    "m.PASSPORT_EXPIRATION_DATE, m.RETURN_TO_WORK_DATE, m.PORT_CODE, m.PASSPORT_NUMBER, "
    "m.DUES_AMOUNT, m.CREATION_DATE, m.CREATED_BY, m.ZIP, m.PLUS_4, m.MERCHANT_MARINER_REFNO, "
    "m.ALTERNATE_PHONE, m.Pensioner, m.MEMBER_DIVISION_CODE, m.CLASSIFICATION_CODE, "
    "m.SECURITY_CLEARANCE,\n"
    "P.PORT_CODE as PRO_PORT, J.REGISTRATION_DATE as OTB_REGISTER_DATE,\n"
    "License_DCK.RATING_CODE as DECK_RATING_CODE, LICENSE_ENG.RATING_CODE as ENG_RATING_CODE, "
    "License_DCK.EXPIRATION_DATE as LICENSE_DECK_EXPIRES, "
    "LICENSE_ENG.EXPIRATION_DATE as LICENSE_ENG_EXPIRES,\n"
    "mcs.PAID_THRU_DATE, mcs.CHARGE_BALANCE, ms.DESCRIPTION MBR_STATUS,\n"
    "cast((SELECT  LIST(ENDORSEMENT_CODE) from MEMBER_ENDORSEMENT ME where ME.MEMBER_TABLE_ID = "
    "m.MEMBER_TABLE_ID) as varchar(500)) as ENDORSEMENTS,\n"
    "EH.START_DATE as LAST_START_DATE, EH.EMPLOYER_NAME as LAST_EMPLOYER, "
    "EH.VESSEL_DESCRIPTION as LAST_VESSEL, EH.ASSIGNMENT_TYPE_CODE as LAST_ASSIGNMENT, "
    "EH.RATING_CODE as LAST_RATING,\n"
    "ER.START_DATE as ER_START_DATE, ER.EMPLOYER_NAME as ER_EMPLOYER, "
    "ER.VESSEL_DESCRIPTION as ER_VESSEL, ER.ASSIGNMENT_TYPE_CODE as ER_ASSIGNMENT, "
    "ER.RATING_CODE as ER_RATING,\n"
    "md.division_name DIVISION_NAME, mv.*\n"
    "from MEMBER m\n"
    "LEFT JOIN JOB_REFERRAL_REGISTRATION J\n"
    "ON (m.MEMBER_TABLE_ID = J.MEMBER_TABLE_ID) and J.REGISTRATION_STATUS_CODE = 'A'\n"
    "LEFT JOIN PRO_REGISTRATION P on P.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID and "
    "P.REGISTRATION_STATUS_CODE = 'A'\n"
    "LEFT JOIN MEMBER_UNION MU on MU.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID\n"
    "LEFT OUTER JOIN MEMBER_LICENSE License_DCK on License_DCK.MEMBER_TABLE_ID = "
    "m.MEMBER_TABLE_ID and License_DCK.LICENSE_TYPE = 'DCK'\n"
    "LEFT OUTER JOIN MEMBER_LICENSE LICENSE_ENG on LICENSE_ENG.MEMBER_TABLE_ID = "
    "m.MEMBER_TABLE_ID and LICENSE_ENG.LICENSE_TYPE = 'ENG'\n"
    "left join member_division_code md on md.member_division_code = m.member_division_code\n"
    "LEFT JOIN PORT_CODE PC on PC.PORT_CODE = M.PORT_CODE\n"
    "LEFT OUTER JOIN MEMBER_CHARGE_STATUS MCS on MCS.MEMBER_TABLE_ID = m.MEMBER_TABLE_ID and "
    "mcs.CHARGE_CODE = 'A'\n"
    "LEFT JOIN MEMBER_STATUS_CODE ms on ms.MEMBER_STATUS_CODE = m.MEMBER_STATUS_CODE\n"
    "left outer join GET_LAST_EMPLOYMENT_RECORD(m.member_Table_ID) EH on EH.MEMBER_TABLE_ID = "
    "m.MEMBER_TABLE_ID\n"
    "left outer join GET_EMPLOYMENT_RECORD(m.member_Table_ID, :Employer_string, :Vessel_String , "
    ":Cutoff_Date) ER on ER.MEMBER_TABLE_ID = m.MEMBER_TABLE_ID\n"
    "left join member_view mv on mv.member_table_id = m.member_table_id\n"
    "     WHERE (1=1)");

namespace {

// Indexed by PaidThruOperator, so the order must match that type's values, which have to lie
// between 0 and 4.
const char *const OperatorTexts[] = {"=", ">", ">=", "<", "<="};

/// Collects the filter lines and their parameters.
class Builder
{
public:
    explicit Builder(TMemberQueryStatement &out) : m_out(out) {}

    void line(const QString &text) { m_out.FilterLines << text; }

    /// "column IN (:P1, :P2)" over the values, each one a parameter named prefix_n.
    QString inCondition(const QString &column, const QString &prefix, const QStringList &values)
    {
        // For the prefix STATUS and two values this gives "M.MEMBER_STATUS_CODE IN (:STATUS_1,
        // :STATUS_2)", with both values in Params. An empty list would give "IN ()", which is not
        // valid SQL, so callers check for values first.
        QStringList names;
        for (int i = 0; i < values.size(); ++i) {
            const QString name = QStringLiteral("%1_%2").arg(prefix).arg(i + 1);
            m_out.Params[name] = values.at(i);
            names << QLatin1Char(':') + name;
        }
        return column + QStringLiteral(" IN (") + names.join(QStringLiteral(", ")) +
               QLatin1Char(')');
    }

    void selection(bool on, const QStringList &values, const QString &column, const QString &prefix)
    {
        // A ticked filter with nothing chosen adds no condition, rather than one that matches
        // nobody.
        if (on && !values.isEmpty())
            line(QStringLiteral("AND (") + inCondition(column, prefix, values) + QLatin1Char(')'));
    }

    // Names must be given in upper case, because RunMemberQuery looks them up that way.
    void param(const QString &name, const fb::Value &value) { m_out.Params[name] = value; }

private:
    // Refers to the caller's statement, which must outlive the builder.
    TMemberQueryStatement &m_out;
};

// Only DCK and ENG have a licence join in the query, so other chosen types add no condition.
// Choosing both finds members who hold either.
void addLicenseType(Builder &b, const TMemberQueryFilters &f)
{
    if (!f.LicenseTypeOn || f.LicenseTypes.isEmpty())
        return;
    QString deck, engine;
    if (f.LicenseTypes.contains(QStringLiteral("DCK"))) {
        // The join leaves nulls for a member without this licence; COALESCE treats a null rating
        // like an empty one, so both drop out.
        deck = QStringLiteral("(License_DCK.LICENSE_TYPE = 'DCK' AND "
                              "COALESCE(LICENSE_DCK.RATING_CODE,'') <> '')");
        // 'TODAY' is the database server's date, not the `today` given to BuildMemberQuery. A
        // licence without an expiration date fails the comparison and drops out.
        if (f.LicenseUnexpiredOnly)
            deck += QStringLiteral(" AND (LICENSE_DCK.EXPIRATION_DATE >= 'TODAY')");
    }
    if (f.LicenseTypes.contains(QStringLiteral("ENG"))) {
        engine = QStringLiteral("(License_ENG.LICENSE_TYPE = 'ENG' AND "
                                "COALESCE(LICENSE_ENG.RATING_CODE,'') <> '')");
        if (f.LicenseUnexpiredOnly)
            engine = QStringLiteral("(") + engine +
                     QStringLiteral(" AND (LICENSE_ENG.EXPIRATION_DATE >= 'TODAY'))");
    }
    // The outer parentheses keep the OR from undoing the other filters. The deck part may go
    // without its own, because AND binds tighter than OR.
    if (!deck.isEmpty() && !engine.isEmpty())
        b.line(QStringLiteral("AND (") + engine + QStringLiteral(" OR ") + deck +
               QStringLiteral(")"));
    else if (!deck.isEmpty())
        b.line(QStringLiteral("AND ") + deck);
    else if (!engine.isEmpty())
        b.line(QStringLiteral("AND ") + engine);
}

void addDispatch(Builder &b, const TMemberQueryFilters &f, const QDate &today)
{
    // These defaults, empty texts and today's date, go to the ER join unless the dispatch filter
    // below replaces them.
    QString employer, vessel;
    QDate cutoff = today;
    const bool useEmployer = f.EmployerOn && !f.Employer.isEmpty();
    const bool useVessel = f.VesselOn && !f.Vessel.isEmpty();
    if (f.RecentDispatchOn) {
        // For the last dispatch the texts are matched against the EH record; "containing" finds
        // them anywhere in the name, whatever the case. The ER parameters keep their defaults.
        if (f.DispatchKind == dkLastDispatch) {
            if (useEmployer) {
                b.param(QStringLiteral("EH_EMPLOYER"), f.Employer);
                b.line(QStringLiteral("AND (EH.EMPLOYER_NAME containing :EH_EMPLOYER)"));
            }
            if (useVessel) {
                b.param(QStringLiteral("EH_VESSEL"), f.Vessel);
                b.line(QStringLiteral("AND (EH.VESSEL_DESCRIPTION containing :EH_VESSEL)"));
            }
        } else {
            // Without a valid date the cutoff stays at today.
            if (f.DispatchSince.isValid())
                cutoff = f.DispatchSince;
            if (useEmployer) {
                employer = f.Employer;
                // The matching itself is left to GET_EMPLOYMENT_RECORD, which gets the text as an
                // argument; this line only drops members for whom no employer name came back. The
                // vessel works the same way.
                b.line(QStringLiteral("AND (COALESCE(ER.EMPLOYER_NAME,'') <> '')"));
            }
            if (useVessel) {
                vessel = f.Vessel;
                b.line(QStringLiteral("AND (COALESCE(ER.VESSEL_DESCRIPTION,'') <> '')"));
            }
        }
    }
    // Set whether or not the dispatch filter is on, since the fixed query names all three.
    b.param(QStringLiteral("EMPLOYER_STRING"), employer);
    b.param(QStringLiteral("VESSEL_STRING"), vessel);
    b.param(QStringLiteral("CUTOFF_DATE"), cutoff);
}

} // namespace

// Lines are joined by AND, so their order does not change which members are found; only the values
// inside one selection are alternatives.
TMemberQueryStatement BuildMemberQuery(const TMemberQueryFilters &f, const QDate &today)
{
    TMemberQueryStatement out;
    Builder b(out);
    b.selection(f.StatusOn, f.Statuses, QStringLiteral("M.MEMBER_STATUS_CODE"),
                QStringLiteral("STATUS"));
    b.selection(f.TypeOn, f.Types, QStringLiteral("M.MEMBER_TYPE_CODE"), QStringLiteral("TYPE"));
    b.selection(f.DivisionOn, f.Divisions, QStringLiteral("M.Member_Division_Code"),
                QStringLiteral("DIVISION"));
    b.selection(f.StateOn, f.States, QStringLiteral("M.STATE"), QStringLiteral("STATE"));
    b.selection(f.ClassificationOn, f.Classifications, QStringLiteral("M.CLASSIFICATION_CODE"),
                QStringLiteral("CLASSIFICATION"));
    if (f.RatingOn && !f.Ratings.isEmpty()) {
        // Both conditions use the RATING prefix over the same list, so the second call writes the
        // same parameters again with equal values. A member matches when either licence has one of
        // the ratings.
        const QString eng = b.inCondition(QStringLiteral("LICENSE_ENG.RATING_CODE"),
                                          QStringLiteral("RATING"), f.Ratings);
        const QString deck = b.inCondition(QStringLiteral("License_DCK.RATING_CODE"),
                                           QStringLiteral("RATING"), f.Ratings);
        b.line(QStringLiteral("AND ((") + eng + QStringLiteral(") OR (") + deck +
               QStringLiteral("))"));
    }
    addLicenseType(b, f);
    if (f.EndorsementOn) {
        // One EXISTS per endorsement means a member must hold all the chosen ones; a single IN
        // would accept any of them.
        for (int i = 0; i < f.Endorsements.size(); ++i) {
            const QString name = QStringLiteral("ENDORSEMENT_%1").arg(i + 1);
            b.param(name, f.Endorsements.at(i));
            b.line(QStringLiteral("AND (EXISTS (SELECT ENDORSEMENT_CODE FROM MEMBER_ENDORSEMENT "
                                  "WHERE MEMBER_TABLE_ID = M.MEMBER_TABLE_ID AND "
                                  "ENDORSEMENT_CODE = :") +
                   name + QStringLiteral("))"));
        }
    }
    if (f.ExcludePensioners)
        b.line(QStringLiteral("AND (M.PENSIONER =  'F')"));
    // A member without an active registration has a null here, and null > 0 is not true, so the
    // line also demands the registration. The PRO filter below works alike.
    if (f.ActiveShippingList)
        b.line(QStringLiteral("AND (J.BOOK_PRIORITY_NUMBER > 0)"));
    if (f.ActivePro)
        b.line(QStringLiteral("AND (P.GROUP_PRIORITY_NUMBER > 0)"));
    if (f.ExcludeBadAddresses)
        b.line(QStringLiteral("AND (M.BAD_ADDRESS <> 'T')"));
    if (f.PaidThruOn && f.PaidThruDate.isValid()) {
        b.param(QStringLiteral("PAID_THRU_DATE"), f.PaidThruDate);
        // Operator value 2, for example, gives "AND (MCS.PAID_THRU_DATE >= :PAID_THRU_DATE)".
        // Members without a paid-through date match none of the operators.
        b.line(QStringLiteral("AND (MCS.PAID_THRU_DATE ") +
               QLatin1String(OperatorTexts[f.PaidThruOperator]) +
               QStringLiteral(" :PAID_THRU_DATE)"));
    }
    // Called without a condition because it also supplies the parameters of the ER join.
    addDispatch(b, f, today);
    // Looks at the last employment record, even when the dispatch filter works on ER.
    if (f.PermanentPosition)
        b.line(QStringLiteral("AND (upper(EH.ASSIGNMENT_TYPE_CODE) = 'PERMANENT')"));
    out.Sql = SMemberQuerySQL;
    for (const QString &line : out.FilterLines)
        out.Sql += QLatin1Char('\n') + line;
    return out;
}

QDate PreviousQuarterEnd(const QDate &today)
{
    // Integer division finds the quarter's first month: May gives (5 - 1) / 3 * 3 + 1 = 4, so the
    // result is 31 March. In January to March it is 1, and the day before 1 January is 31 December
    // of the previous year.
    const int firstMonth = (today.month() - 1) / 3 * 3 + 1;
    return QDate(today.year(), firstMonth, 1).addDays(-1);
}

// The first match wins, which matters because the query ends in mv.* and so brings MEMBER_TABLE_ID
// a second time; the one found is from MEMBER.
int TMemberQueryResult::IndexOf(const QString &name) const
{
    for (int i = 0; i < Columns.size(); ++i)
        if (Columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TMemberQueryResult::Text(size_t row, const QString &column) const
{
    const int at = IndexOf(column);
    // An unknown column, a row past the end and a database null all give the same empty text, so
    // callers cannot tell them apart.
    if (at < 0 || row >= Rows.size())
        return QString();
    const fb::Value &value = Rows[row][size_t(at)];
    return value.isNull() ? QString() : value.toString();
}

TMemberQueryResult RunMemberQuery(fb::Attachment &attachment, fb::Transaction &transaction,
                                  const TMemberQueryStatement &statement)
{
    QString positional;
    // `positional` receives the SQL to prepare, and `names` the parameter names in the order in
    // which their values must be bound.
    const QStringList names = ParseParamNames(statement.Sql, &positional);
    fb::Statement query(attachment, transaction, positional);
    std::vector<fb::Value> values;
    values.reserve(size_t(names.size()));
    for (const QString &name : names) {
        // The SQL writes names in mixed case, such as :Employer_string, while the map holds
        // EMPLOYER_STRING. A name without an entry is bound as a default value instead of raising
        // an error here.
        const auto it = statement.Params.find(name.toUpper());
        values.push_back(it == statement.Params.end() ? fb::Value() : it->second);
    }
    query.setValues(values);
    TMemberQueryResult result;
    fb::ResultSet rows = query.openCursor();
    const int count = rows.columnCount();
    // Columns are read before the first fetch, so a result without rows still has its column
    // names.
    for (int i = 0; i < count; ++i)
        result.Columns << rows.column(i).alias;
    while (rows.fetchNext()) {
        std::vector<fb::Value> row;
        row.reserve(size_t(count));
        // Each row gets one value per column in the same order; Text relies on this when it uses a
        // column's index on a row.
        for (int i = 0; i < count; ++i)
            row.push_back(rows.value(i));
        result.Rows.push_back(std::move(row));
    }
    return result;
}

} // namespace members
