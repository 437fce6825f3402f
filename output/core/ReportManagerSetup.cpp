/*
 * Prepares a report from the settings the user chose. SetupZorvanReport puts filters, sorts and
 * labels on a viewer, while SetupPackReport sets named parameters on a report and returns the
 * names it set. AskLayoutParameters reads the parameters a layout file declares and prompts for
 * those not in its Supplied list, which has the same form as that returned list of names. Both
 * setup functions choose their work by the report's file name in upper case, so F must arrive that
 * way. A missing required setting ends the viewer setup with an exception, and calls already made
 * on the viewer are not undone.
 */
#include "output/core/ReportManagerSetup.h"

#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TDateTime.h"
#include "framework/core/ReportServices.h"

#include <QFile>
#include <QHash>

namespace output::edition {

namespace {

namespace rmsetup_detail {

using namespace setup_messages;
using namespace setup_controls;

QString shortDate(const QDate &Date)
{
    return DateToStr(TDateTime::fromDate(Date));
}

QString formatted(const QString &Format, const QDate &Date)
{
    return FormatDateTime(Format, TDateTime::fromDate(Date));
}

/// Layout parameters take dates as ISO text.
QString isoDate(const QDate &Date)
{
    return Date.toString(Qt::ISODate);
}

void require(bool Present, const QString &Message, const QString &Control)
{
    // The exception carries the control's name along with the message, so whoever catches it can
    // tell which input is missing.
    if (!Present)
        throw ERequiredSetting(Message, Control);
}

/// "One" filters the value by the chosen code (required), "All" deletes its filter.
void oneOrAll(IZorvViewer &Viewer, const OneChoice &Choice, const QString &ValueName,
              const QString &Message, const QString &Control)
{
    if (Choice.One) {
        require(!Choice.Value.trimmed().isEmpty(), Message, Control);
        Viewer.SetZorvaanFilter(ValueName, {Choice.Value}, zfoEqual);
    } else {
        // Leaving the filter unset would not be enough for "All", because one already held by the
        // viewer under this name would go on limiting the report.
        Viewer.DeleteZorvaanFilter(ValueName);
    }
}

/// The financial reports: deposits from the start of the month (or year) of the chosen month
/// through its last day.
void financialDates(IZorvViewer &Viewer, const EditionReportSettings &S, bool FromYearStart,
                    const QString &StartValue)
{
    // The start is taken from the chosen month itself: from the day after, December's
    // deposits would start in January of the next year and the range would be empty.
    const QDate end = S.MonthDate.addDays(1);
    const QDate month = S.MonthDate;
    // MonthDate is expected to be the last day of its month. With 31 March 2024 the start is 1
    // March, or 1 January when counting from the year's start, and end is 1 April.
    const QDate start =
        FromYearStart ? QDate(month.year(), 1, 1) : QDate(month.year(), month.month(), 1);
    Viewer.SetZorvaanFilter(StartValue, {shortDate(start)}, zfoGreaterOrEqual);
    // The bound is "less than the next day" rather than "up to the last day", so a deposit with a
    // time of day on the last day still counts.
    Viewer.SetZorvaanFilter(QStringLiteral("BATCH_DATE_1"), {shortDate(end)}, zfoLessThan);
    const QString format = QStringLiteral("mmmm d, yyyy");
    // The label names the last day included, so the extra day is taken off again: 1 April is
    // printed as March 31.
    Viewer.EditReportLabel(QStringLiteral("DateLabel"),
                           QStringLiteral("Deposits between ") + formatted(format, start) +
                               QStringLiteral(" and ") + formatted(format, end.addDays(-1)));
}

/// The FS reports' period: through the quarter's last day, from the start of that quarter or
/// of its year.
void fsDates(const EditionReportSettings &S, QDate &Start, QDate &End)
{
    End = S.QuarterDate.addDays(1);
    const QDate last = S.QuarterDate;
    // Integer division finds the quarter's first month: August gives (8 - 1) / 3 * 3 + 1 = 7, so 1
    // July; December gives 10, so 1 October.
    Start = S.StartOfQuarter ? QDate(last.year(), (last.month() - 1) / 3 * 3 + 1, 1)
                             : QDate(last.year(), 1, 1);
}

QString fsTitle(const QString &Caption, const QDate &End)
{
    return Caption + formatted(QStringLiteral("mmmmm d, yyyy"), End);
}

} // namespace rmsetup_detail

} // namespace

QStringList DivisionCaptions(bool WithAll)
{
    // The position of a caption is the row number that DivisionNumberOfRow translates, so the
    // order here and the numbers there must change together. "All" has to stay last, because
    // SetupPackReport recognises it by that position.
    QStringList rows{QStringLiteral("Offshore"), QStringLiteral("Pilots"),
                     QStringLiteral("Quillon"),  QStringLiteral("Government"),
                     QStringLiteral("Brevalle"), QStringLiteral("Fvox")};
    if (WithAll)
        rows << QStringLiteral("All");
    return rows;
}

int DivisionNumberOfRow(int Row)
{
    // Division numbers skip 5: rows 0 to 3 give 1 to 4, and rows 4 and 5 give 6 and 7. The "All"
    // row has no number of its own and must be handled before calling this.
    return Row >= 4 ? Row + 2 : Row + 1;
}

bool DateIsSet(const QDate &Date)
{
    // A valid date can still count as unset: day numbers below 10 lie at or near the zero of
    // TDateTime and are taken as no date chosen.
    return Date.isValid() && TDateTime::fromDate(Date).value() >= 10;
}

QString EditionReportName(const QString &ReportName, const EditionReportSettings &Settings)
{
    // Only the comparison ignores case; a name that is not swapped is returned as it came. The
    // swapped names still match in the setup functions, since "ASSIGNMENT LIST DETAIL.KZW"
    // contains "ASSIGNMENT LIST" and "FS STATUS EMP.RTM" is tested for by name.
    const QString upper = ReportName.toUpper();
    if (upper == QLatin1String("FS STATUS.RTM") && Settings.GroupByEmployer)
        return QStringLiteral("FS STATUS EMP.RTM");
    if (upper == QLatin1String("ASSIGNMENT LIST.KZW") && Settings.AssignmentDetail)
        return QStringLiteral("ASSIGNMENT LIST DETAIL.KZW");
    return ReportName;
}

void SetupZorvanReport(const QString &F, const EditionReportSettings &S, IZorvViewer &Viewer)
{
    using namespace rmsetup_detail;
    // The match is case-sensitive and finds the text anywhere in the name, so variants of a report
    // share one setup. Most blocks below are independent tests, and a name that matches none
    // leaves the viewer untouched.
    const auto contains = [&F](const char *Text) { return F.contains(QLatin1String(Text)); };
    const QString mdy = QStringLiteral("mm/dd/yyyy");

    if (contains("EMPLOYEE REPORT")) {
        require(!S.Employer.trimmed().isEmpty(), SEmployerRequired, EmployerLookup);
        Viewer.SetZorvaanFilter(QStringLiteral("EMPLOYER_CODE"), {S.Employer}, zfoEqual);
    }
    if (contains("YTD FINANCIAL"))
        financialDates(Viewer, S, true, QStringLiteral("BATCH_DATE_START"));
    if (contains("MONTHLY FINANCIAL")) {
        financialDates(Viewer, S, false, QStringLiteral("BATCH_DATE"));
        if (S.OnlyKrqEmployees) {
            Viewer.SetZorvaanFilter(QStringLiteral("DUES_CHECK_OFF"), {QStringLiteral("T")},
                                    zfoEqual);
            Viewer.SetZorvaanFilter(QStringLiteral("CALC_KRQ_EMPLOYEE_TYPE"), {QStringLiteral("T")},
                                    zfoEqual);
        } else {
            // Both filters are removed in this branch so that a viewer set up earlier for KRQ
            // employees only does not keep them.
            Viewer.DeleteZorvaanFilter(QStringLiteral("DUES_CHECK_OFF"));
            Viewer.DeleteZorvaanFilter(QStringLiteral("CALC_KRQ_EMPLOYEE_TYPE"));
        }
    }
    // "PRO_SHIPPING LIST" contains "SHIPPING LIST", so it has to be ruled out here; it has its own
    // block below with a different port setting.
    if (contains("SHIPPING LIST") && !contains("PRO_SHIPPING LIST")) {
        const QString book = QStringLiteral("BOOK_NAME");
        switch (S.ShippingList) {
        case EditionReportSettings::ListOne:
            require(!S.ShippingBook.trimmed().isEmpty(), SListRequired, BookLookup);
            Viewer.SetZorvaanFilter(book, {S.ShippingBook}, zfoEqual);
            break;
        case EditionReportSettings::ListCombo:
            // The combined list is a fixed set of three books passed in one filter, so no book
            // needs to be chosen and nothing is required.
            Viewer.SetZorvaanFilter(
                book, {QStringLiteral("OTB"), QStringLiteral("APP"), QStringLiteral("PERMIT")},
                zfoEqual);
            break;
        case EditionReportSettings::ListAll:
            Viewer.DeleteZorvaanFilter(book);
            break;
        }
        oneOrAll(Viewer, S.ShippingPort, QStringLiteral("PORT_CODE"), SPortCodeRequired,
                 ShippingPortLookup);
        if (S.MembersOnly)
            Viewer.SetZorvaanFilter(QStringLiteral("MEMBER_TYPE_CODE"), {QStringLiteral("MEMBER")},
                                    zfoEqual);
        else
            Viewer.DeleteZorvaanFilter(QStringLiteral("MEMBER_TYPE_CODE"));
        const bool byDate = S.SortShippingByRegistrationDate;
        Viewer.EditReportLabel(QStringLiteral("SortLabel"),
                               byDate ? QStringLiteral("Sorted by Registration Date")
                                      : QStringLiteral("Sorted by Name"));
        // Both sorts are set on each run, one on and the other off, so the order always agrees
        // with the label and no earlier choice remains active.
        Viewer.SetZorvaanSort(QStringLiteral("Registration_Date"), byDate);
        Viewer.SetZorvaanSort(QStringLiteral("Full_Name"), !byDate);
    }
    if (contains("PRO_SHIPPING LIST"))
        oneOrAll(Viewer, S.ProShippingPort, QStringLiteral("PORT_CODE"), SPortCodeRequired,
                 ProShippingPortLookup);
    // The same exclusion as for the shipping list: the PRO_ report would otherwise be asked for
    // settings that belong to this one.
    if (contains("ASSIGNMENT LIST") && !contains("PRO_ASSIGNMENT LIST")) {
        oneOrAll(Viewer, S.AssignmentList, QStringLiteral("BOOK_NAME"), SListRequired, ListLookup);
        oneOrAll(Viewer, S.AssignmentPort, QStringLiteral("PORT_CODE_ASSIGNED"), SPortCodeRequired,
                 AssignPortLookup);
        oneOrAll(Viewer, S.AssignmentCompany, QStringLiteral("EMPLOYER_CODE"), SCompanyRequired,
                 CompanyLookup);
        oneOrAll(Viewer, S.AssignmentVessel, QStringLiteral("VESSEL_CODE"), SVesselRequired,
                 VesselLookup);
        oneOrAll(Viewer, S.AssignmentRating, QStringLiteral("RATING_CODE"), SRatingRequired,
                 RatingLookup);
        // Both dates must be set, but a missing end date also reports the start date's control.
        // The check comes before the dates are formatted for the filter and the label.
        require(DateIsSet(S.AssignmentStart) && DateIsSet(S.AssignmentEnd), SDatesRequired,
                AssignStartDate);
        const QString start = formatted(mdy, S.AssignmentStart);
        const QString end = formatted(mdy, S.AssignmentEnd);
        Viewer.SetZorvaanFilter(QStringLiteral("DISPATCH_DATE"), {start, end}, zfoBetween);
        Viewer.EditReportLabel(QStringLiteral("DateRangeLabel"), QStringLiteral("Date Range: ") +
                                                                     start +
                                                                     QStringLiteral(" to ") + end);
        // This array and the labels below are parallel and indexed by AssignmentSortBy, which must
        // lie between 0 and 2. A new sort order needs an entry at the same position in both.
        const QString sorts[] = {QStringLiteral("Dispatch_Date"),
                                 QStringLiteral("Registration_Date"),
                                 QStringLiteral("Rating_Code")};
        // All the sorts are switched off first, and the chosen one is switched on after the loop;
        // a sort left on from before would otherwise compete with it.
        for (const QString &sort : sorts)
            Viewer.SetZorvaanSort(sort, false);
        const QString labels[] = {QStringLiteral("Sorted by Assignment Date"),
                                  QStringLiteral("Sorted by Registration Date"),
                                  QStringLiteral("Sorted by Rating")};
        Viewer.EditReportLabel(QStringLiteral("SortLabel"), labels[S.AssignmentSortBy]);
        Viewer.SetZorvaanSort(sorts[S.AssignmentSortBy], true);
    }
    if (contains("PORTPAYMENTS")) {
        const QString port = QStringLiteral("PORT_CODE");
        // Without the port panel the user has had no choice to make, so the report is held to the
        // user's own port. The choice in PaymentPort counts only when the panel was shown.
        if (!S.PaymentPortPanelShown)
            Viewer.SetZorvaanFilter(port, {S.UserPort}, zfoEqual);
        else if (S.PaymentPort.One)
            Viewer.SetZorvaanFilter(port, {S.PaymentPort.Value}, zfoEqual);
        else
            Viewer.DeleteZorvaanFilter(port);
        require(DateIsSet(S.PaymentStart) && DateIsSet(S.PaymentEnd), SDatesRequired,
                PaymentStartDate);
        // The upper bound is the day after PaymentEnd while the label below shows PaymentEnd
        // itself: for 1 to 31 March 2024 the filter gets 03/01/2024 and 04/01/2024.
        Viewer.SetZorvaanFilter(
            QStringLiteral("TRANSACTION_DATE"),
            {formatted(mdy, S.PaymentStart), formatted(mdy, S.PaymentEnd.addDays(1))}, zfoBetween);
        Viewer.EditReportLabel(QStringLiteral("DateRangeLabel"),
                               QStringLiteral("[Payment_Category] Between ") +
                                   shortDate(S.PaymentStart) + QStringLiteral(" and ") +
                                   shortDate(S.PaymentEnd));
        const bool byDate = S.SortPaymentsByTransactionDate;
        Viewer.EditReportLabel(QStringLiteral("SortLabel"),
                               byDate ? QStringLiteral("Sorted by Transaction Date")
                                      : QStringLiteral("Sorted by Name"));
        Viewer.SetZorvaanSort(QStringLiteral("TRANSACTION_DATE"), byDate);
    } else if (contains("PRO_ASSIGNMENT LIST")) {
        // This test hangs on the else of the PORTPAYMENTS block, so it is reached only for names
        // without that text. The period has a start but no end: assignments from DateFrom onwards
        // are shown.
        require(DateIsSet(S.DateFrom), SDateFromRequired, DateFromEdit);
        require(!S.ProAssignmentPort.trimmed().isEmpty(), SPortRequired, ProAssignPortLookup);
        Viewer.SetZorvaanFilter(QStringLiteral("Dispatch_Date"), {shortDate(S.DateFrom)},
                                zfoGreaterOrEqual);
        Viewer.SetZorvaanFilter(QStringLiteral("Port_Code"), {S.ProAssignmentPort}, zfoEqual);
    }
}

PackSetupResult SetupPackReport(const QString &F, const EditionReportSettings &S,
                                IReportPackReport &Report)
{
    using namespace rmsetup_detail;
    PackSetupResult result;
    // Parameters go through this helper so that each one set is also recorded in the result. One
    // set directly on the report would be missing from the list, and a caller passing that list to
    // AskLayoutParameters would have the user prompted for it again.
    const auto set = [&Report, &result](const char *Name, const QString &Value) {
        Report.SetParameter(QLatin1String(Name), Value);
        result.Parameters << QLatin1String(Name);
    };
    // DivisionRow counts the rows of DivisionCaptions without "All", so it should be 0 to 5 here.
    // The reports that offer "All" use DivisionPlusRow instead.
    const QString division = QString::number(DivisionNumberOfRow(S.DivisionRow));

    if (F == QLatin1String("MEMBERSHIP YEAR END.RTM")) {
        set("ppTargetYear", isoDate(S.YearDate));
        // The only report here that proposes a text file name; a YearDate in 2023 gives "YEAR END
        // 2023.CSV". For the others TextFileName is left as the result was created.
        result.TextFileName = QStringLiteral("YEAR END ") +
                              formatted(QStringLiteral("yyyy"), S.YearDate) +
                              QStringLiteral(".CSV");
    }
    // Matched by part of the name, unlike the exact comparisons around it, so every file name
    // containing this text gets these parameters.
    if (F.contains(QLatin1String("TAX STATEMENT3"))) {
        // The whole division: the statement procedure reads a null member as every member.
        set("MEMBER_DIVISION_CODE", division);
        set("TargetYear", isoDate(QDate(1899, 1, 1)));
        set("MEMBER_TABLE_ID", QString());
    }
    const bool fsStatus =
        F == QLatin1String("FS STATUS.RTM") || F == QLatin1String("FS STATUS EMP.RTM");
    const bool fsInit = F == QLatin1String("FS INIT.RTM");
    if (fsStatus || fsInit) {
        // The KRQ parameter below becomes YES only for division 1, which is row 0, and only while
        // the option is both visible and ticked. A tick left behind on a hidden option therefore
        // has no effect.
        QDate start, end;
        fsDates(S, start, end);
        set("prm_Division_Code", division);
        set("prm_KRQ_EMPLOYEE",
            division == QLatin1String("1") && S.LimitToKrqEmployeesVisible && S.LimitToKrqEmployees
                ? QStringLiteral("YES")
                : QStringLiteral("NO"));
        if (fsStatus) {
            // "One type" needs an actual type: if the user turned off "all" but left the type
            // blank, the report falls back to ALL, and "ZZZ" fills the type parameter.
            const bool oneType = !S.AllMemberTypes && !S.MemberType.trimmed().isEmpty();
            set("prm_All_Member_Type", oneType ? QStringLiteral("ONE") : QStringLiteral("ALL"));
            set("prm_Member_Type", oneType ? S.MemberType.toUpper() : QStringLiteral("ZZZ"));
        }
        set("prm_Start_Date", isoDate(start));
        set("prm_End_Date", isoDate(end));
        if (fsStatus) {
            set("MainTitle", fsTitle(QStringLiteral("Financial Status Report:  "), end));
        } else {
            set("MainTitle", fsTitle(QStringLiteral("Initiation Status Report:  "), end));
            set("DivisionTitle", DivisionCaptions(false).value(S.DivisionRow));
        }
    }
    if (F == QLatin1String("ACTIVE MEMBER COUNT.RTM") ||
        F == QLatin1String("ACTIVE MEMBERS BY DIVISION AND TYPE.RTM")) {
        // "All" is the last of seven rows, so row 6. It has to be recognised before
        // DivisionNumberOfRow is called, which would turn row 6 into 8, a number none of the
        // divisions has.
        const bool all = S.DivisionPlusRow == DivisionCaptions(true).size() - 1;
        set("prm_Division_Code",
            all ? QStringLiteral("ONE") : QString::number(DivisionNumberOfRow(S.DivisionPlusRow)));
        set("prm_All_Division", all ? QStringLiteral("ALL") : QStringLiteral("ONE"));
        // The detail band and the first group's header band show only in the detail output.
        const QString shown = S.CountDetail ? QStringLiteral("T") : QStringLiteral("F");
        set("ShowDetailBand", shown);
        set("ShowGroupHeaderBand1", shown);
    }
    if (F == QLatin1String("APPLICANT INITIATION.RTM")) {
        set("prm_Division_Code", division);
        set("SubTitle", DivisionCaptions(false).value(S.DivisionRow));
    }
    if (F == QLatin1String("PILOT INVOICE SINGLE.RTM"))
        set("prmPortCode", S.PilotPort);
    // Without a valid date the layout's own statement runs unchanged.
    if (F == QLatin1String("LATEFEEWAIVERREQUEST.RTM") && S.RequestedSince.isValid()) {
        // The layout's statement keeps its charge-date condition on this line. The date goes
        // in as an ISO literal made from the picked date, never from typed text, so nothing
        // but a date can reach the statement.
        IRBSQL *sql = Report.FirstQueryViewSQL();
        // A report without a query gives an empty list, so the size check below raises for it as
        // well as for a statement that is too short, and sql is not used after that.
        QStringList lines = sql ? sql->SQLText() : QStringList();
        if (lines.size() <= LateFeeDateLine)
            throw Exception(SNoChargeDateLine.arg(F));
        // LateFeeDateLine is a zero-based index and the whole line is replaced, whatever it held,
        // so the layout must keep its date condition at that place. For 5 March 2024 the line
        // becomes: where wpr.charge_DATE > '2024-03-05'.
        lines[LateFeeDateLine] = QStringLiteral("where wpr.charge_DATE > '") +
                                 isoDate(S.RequestedSince) + QLatin1Char('\'');
        // The lines were edited in a local list, so the report sees the change only once the text
        // is set again.
        sql->SetSQLText(lines);
    }
    return result;
}

QList<LayoutParameter> DeclaredLayoutParameters(const QString &FileName)
{
    QList<LayoutParameter> result;
    QFile file(FileName);
    // A file that cannot be opened gives the same empty list as a layout without parameters, so
    // AskLayoutParameters then asks nothing.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return result;
    // The list is written as quoted lines "NAME=type" between "DataViewParams = (" and ")".
    bool inList = false;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!inList) {
            // Lines before the list are skipped until this header is found, in any case but with
            // the opening bracket at the end of the same line. The header itself is never read as
            // an entry.
            if (line.startsWith(QLatin1String("DataViewParams"), Qt::CaseInsensitive) &&
                line.endsWith(u'('))
                inList = true;
            continue;
        }
        // The closing bracket may share a line with the last entry, as in 'CTID=integer'), so it
        // is cut off before the quotes are checked. On a line of its own nothing remains and no
        // entry is added. A bracket inside the quotes does not end the list, as such a line ends
        // in a quote.
        const bool last = line.endsWith(u')');
        if (last)
            line.chop(1);
        if (line.size() >= 2 && line.startsWith(u'\'') && line.endsWith(u'\'')) {
            // Inside the quotes a doubled quote stands for a single one, so 'O''Name=string'
            // declares O'Name.
            const QString entry =
                line.mid(1, line.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
            // "CutoffDate=Date" gives the name CutoffDate and the type "date"; the type is lowered
            // because later comparisons are exact. An entry without '=' is all name with an empty
            // type, which is then asked for as plain text.
            const int equals = entry.indexOf(u'=');
            LayoutParameter parameter;
            parameter.Name = (equals < 0 ? entry : entry.left(equals)).trimmed();
            parameter.Type = equals < 0 ? QString() : entry.mid(equals + 1).trimmed().toLower();
            if (!parameter.Name.isEmpty())
                result << parameter;
        }
        if (last)
            break;
    }
    return result;
}

QString LayoutParameterPrompt(const LayoutParameter &Parameter)
{
    // The words the office knows the standard layouts' parameters by.
    static const QHash<QString, QString> known{
        {QStringLiteral("TTID"), QStringLiteral("Transaction ID")},
        {QStringLiteral("CTID"), QStringLiteral("Waiver charge ID")},
        {QStringLiteral("PCF_RECEIPT_TABLE_ID"), QStringLiteral("PCF receipt ID")},
        {QStringLiteral("TRANSACTION_BATCH_TABLE_ID"), QStringLiteral("Batch ID")},
        {QStringLiteral("CHARGE_BATCH_TABLE_ID"), QStringLiteral("Charge batch ID")},
        {QStringLiteral("PPYEAR"), QStringLiteral("Year end date")},
        {QStringLiteral("CUTOFFDATE"), QStringLiteral("No DCO payment received since")},
        {QStringLiteral("LOCALLABEL"), QStringLiteral("Local union label")},
        {QStringLiteral("AUTO_ACTIVITY_CODE"), QStringLiteral("Automatic activity code")},
        {QStringLiteral("AUTO_CHECK_CODE"),
         QStringLiteral("Check definition code (empty for all)")},
        {QStringLiteral("MEMBER_TABLE_ID"), QStringLiteral("Member No (empty for all members)")},
        {QStringLiteral("MEMBER_DIVISION_CODE"), QStringLiteral("Division code")},
        {QStringLiteral("TARGETYEAR"), QStringLiteral("Any date of the tax year")},
        {QStringLiteral("TRANSACTION_DATE_FROM"), QStringLiteral("Payments from")},
        {QStringLiteral("TRANSACTION_DATE_TO"), QStringLiteral("Payments before")},
        {QStringLiteral("YEARLABEL"), QStringLiteral("Year shown on the statement")}};
    // The lookup is by upper-case name, so a key added to the table must be in upper case or it
    // will never be found.
    QString words = known.value(Parameter.Name.toUpper());
    if (words.isEmpty()) {
        // An unknown name is made readable instead: "PRM_START_DATE" becomes "Prm start date". The
        // emptiness check guards the access to the first character.
        words = Parameter.Name.toLower().replace(u'_', u' ');
        if (!words.isEmpty())
            words[0] = words[0].toUpper();
    }
    // The expected format is shown because the typed date is parsed and refused if it does not
    // fit.
    if (Parameter.Type == QLatin1String("date"))
        words += QStringLiteral(" (") + FormatSettings.ShortDateFormat + u')';
    return words + u':';
}

void AskLayoutParameters(IReportPackReport &Report, const QString &FileName, const QString &Caption,
                         const QStringList &Supplied)
{
    // Values are set one by one as they are answered, in the order the layout declares them. A
    // cancelled prompt or a refused value ends the loop by exception, with the earlier parameters
    // already set on the report.
    for (const LayoutParameter &parameter : DeclaredLayoutParameters(FileName)) {
        // Case is ignored, so a parameter set in code as "TargetYear" also covers one the layout
        // declares as "TARGETYEAR".
        if (Supplied.contains(parameter.Name, Qt::CaseInsensitive))
            continue;
        const bool date = parameter.Type == QLatin1String("date");
        // Dates start with today, written by the same DateToStr as other short dates; other types
        // start blank.
        QString value = date ? DateToStr(Date()) : QString();
        if (!InputQuery(Caption, LayoutParameterPrompt(parameter), value))
            throw EAbort();
        value = value.trimmed();
        // An empty answer is valid for any type and is passed on as an empty string before the
        // type checks, which would refuse it. Some prompts rely on this, such as "Member No (empty
        // for all members)".
        if (value.isEmpty()) {
            Report.SetParameter(parameter.Name, QString());
            continue;
        }
        if (date) {
            TDateTime typed;
            if (!TryStrToDate(value, typed))
                throw Exception(QStringLiteral("'%1' is not a valid date").arg(value));
            // The user types in the local short format, but the report gets ISO text, the same
            // form SetupPackReport uses for its dates.
            value = typed.toDate().toString(Qt::ISODate);
        } else if (parameter.Type == QLatin1String("integer")) {
            bool ok = false;
            // The conversion is only a check, and the text itself is passed on. It must fit a
            // 32-bit integer, so 3000000000 is refused just like "12a".
            value.toInt(&ok);
            if (!ok)
                throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(value));
        }
        // Types other than date and integer arrive here unchecked, apart from the trimming.
        Report.SetParameter(parameter.Name, value);
    }
}

} // namespace output::edition
