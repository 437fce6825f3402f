// The edition's report set-up: report file names turned into calls on a recording report
// writer and a recording layout report, the settings a run cannot go without, the division
// numbers, the renamed reports, and a real layout template that lacks a parameter.

#include "output/core/ReportManagerSetup.h"
#include "platform/core/SysUtils.h"
#include "reportwriter/kzwReportPack.h"
#include "reportwriter/tests/PackReportFixture.h"
#include "framework/core/ReportServices.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace output::edition;

namespace {

/// A report writer that notes each filter, sort and label it is given, one line each.
class SetupRecordingViewer : public IZorvViewer
{
public:
    // The calls in the order they arrive. The tests compare the whole list, so an extra, missing
    // or reordered call fails a case just as a wrong value does.
    QStringList calls;

    // Writes the filter as name, operator sign and values, with several values joined by a bar: a
    // between filter on two dates ends in 12/01/2026|12/16/2026. The three-argument form of arg
    // fills the places in one pass, so a percent sign inside a value is not taken for a place.
    void SetZorvaanFilter(const QString &Name, const QStringList &Values,
                          TZorvFilterOperator Operator) override
    {
        // The operator's numeric value is the index here, so the order must match
        // TZorvFilterOperator. An operator added to that enum needs its sign in this table, or the
        // lookup reads past the end.
        static const char *const ops[] = {"=", ">=", "<", "between"};
        calls << QStringLiteral("filter %1 %2 %3").arg(Name, ops[Operator], Values.join(u'|'));
    }
    // A removed filter is noted too, because "no restriction" has to clear what an earlier run may
    // have left rather than pass in silence.
    void DeleteZorvaanFilter(const QString &Name) override
    {
        calls << QStringLiteral("delete ") + Name;
    }
    // False is written as "none", not as a descending sort: the set-up uses it to take a field out
    // of the sorting.
    void SetZorvaanSort(const QString &Name, bool Ascending) override
    {
        calls << QStringLiteral("sort %1 %2").arg(Name, Ascending ? "asc" : "none");
    }
    void EditReportLabel(const QString &Label, const QString &Caption) override
    {
        calls << QStringLiteral("label %1 %2").arg(Label, Caption);
    }

    // From here on the overrides only satisfy the interface. They leave no trace in calls, so a
    // set-up rule that began to use one of them would go unnoticed by these tests.
    void UpdateDirectoryVars(const QString &, const QString &, const QString &, const QString &,
                             const QString &) override
    {
    }
    void SetNoScalingDuringDisplay(bool) override {}
    void SetHeaderProcedure(std::function<void()>) override {}
    // Opening and printing report success, while the calls below that produce a file or a query
    // answer with an empty string or false.
    bool OpenZorvaanReport(const QString &, const QString &, bool, bool) override { return true; }
    bool DisplayOrPrintZorvaanReport(bool, bool, bool, bool, bool) override { return true; }
    QString OpenCustomKZWReport(const QString &, bool, const QString &) override
    {
        return QString();
    }
    void SetLayoutPageVisible(bool) override {}
    QString NewReportWithValues(const QString &, const QString &, const QStringList &) override
    {
        return QString();
    }
    void OpenZorvanBriskquery(const QString &, bool, const QString &) override {}
    bool GetSQLFromQueryFields(TField *, TField *, QString &, bool) override { return false; }
    void CreateKZWAutoHeader() override {}
    bool ExportRecords(const QString &, TZorvExportType) override { return false; }
    bool ExportTable(const QString &, TZorvExportType) override { return false; }
    void RunDataModelDialog() override {}
};

/// A layout report that notes each parameter it is given, and each line its statement changes
/// (a statement of `lines` numbered lines).
class SetupRecordingReport : public IReportPackReport, public IRBSQL
{
public:
    // Parameters and statement changes share this one list, so the order between the two kinds is
    // checked as well.
    QStringList calls;
    // The current statement, one entry per line, counted from 0.
    QStringList lines;

    explicit SetupRecordingReport(int lineCount = 30)
    {
        for (int line = 0; line < lineCount; ++line)
            lines << QStringLiteral("line %1").arg(line);
    }
    QStringList SQLText() const override { return lines; }
    // Notes the differences from the current statement instead of the whole text, so a case can
    // name the single line it expects to change.
    void SetSQLText(const QStringList &Lines) override
    {
        // value() gives an empty string past the old end, so an added line is noted if it has
        // text. Lines cut from the end are not noted, as the loop runs over the new list.
        for (int line = 0; line < Lines.size(); ++line)
            if (Lines.at(line) != lines.value(line))
                calls << QStringLiteral("SQL %1: ").arg(line) + Lines.at(line);
        // Stored after the comparison, which needs the old lines; the next change is then measured
        // against this text.
        lines = Lines;
    }

    // Takes any name, declared or not. The refusal of an unknown parameter therefore needs the
    // real report used in templateLackingParameter.
    void SetParameter(const QString &Name, const QString &Value) override
    {
        calls << Name + QLatin1Char('=') + Value;
    }

    QString TemplateFileName() const override { return QString(); }
    void SetTemplateFileName(const QString &) override {}
    void NewTemplate() override {}
    void LoadTemplate() override {}
    void SetPrinterName(const QString &) override {}
    QString PrinterName() const override { return QString(); }
    void SetPrinterPort(const QString &) override {}
    void SetShowPrintDialog(bool) override {}
    void SetDeviceType(const QString &) override {}
    QString DeviceType() const override { return QString(); }
    void SetAllowPrintToFile(bool) override {}
    void SetAllowPrintToArchive(bool) override {}
    void SetTextFileName(const QString &) override {}
    void SetTextFileType(const QString &) override {}
    void SetStandardPreview() override {}
    void CreateRBAutoHeader() override {}
    void Print() override {}
    bool Modified() const override { return false; }
    void SetModified(bool) override {}
    void SaveToFile(const QString &) override {}
    // The report is its own statement object, so edits made through this pointer land in the same
    // calls list. The pointer is valid as long as the report and must not be deleted by the
    // caller.
    IRBSQL *FirstQueryViewSQL() override { return this; }
};

using SettingsChange = std::function<void(EditionReportSettings &)>;

/// The settings a user leaves on the pages of the test's runs.
EditionReportSettings baseSettings()
{
    // Whatever is not set below keeps its default, and the cases lean on that: no employer, no
    // single port or vessel, the first division choices. A changed default in
    // EditionReportSettings can therefore change the expected calls.
    EditionReportSettings s;
    s.MonthDate = QDate(2026, 3, 31);
    // The last day of a quarter: the status reports turn it into a start of 1 April and an end of
    // 1 July, the day after.
    s.QuarterDate = QDate(2026, 6, 30);
    s.YearDate = QDate(2025, 12, 31);
    s.AssignmentStart = QDate(2026, 12, 1);
    s.AssignmentEnd = QDate(2026, 12, 16);
    s.PaymentStart = QDate(2026, 12, 13);
    // The payment filter runs to the following day, 20 December, while its label shows this date.
    // The assignment range above is passed on with its own end day, the 16th.
    s.PaymentEnd = QDate(2026, 12, 19);
    s.RequestedSince = QDate(2026, 11, 30);
    // Used by the payment report when its port panel is not shown.
    s.UserPort = QStringLiteral("7");
    return s;
}

} // namespace

// Qt Test runs the private slots in order, with initTestCase before and cleanupTestCase after them
// all. A slot whose name ends in _data fills the rows for its namesake, which then runs once per
// row.
class OutputEditionSetupTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // FormatSettings is shared by the whole process, so the old value is kept and put back at
        // the end.
        m_saved = FormatSettings;
        // Fixes the short date whatever the machine's locale. Expected texts such as 1/1/2026
        // depend on this pattern, without leading zeros.
        FormatSettings.ShortDateFormat = QStringLiteral("m/d/yyyy");
        FormatSettings.DateSeparator = u'/';
    }
    void cleanupTestCase() { FormatSettings = m_saved; }

    // Checks that a row in the division list is not simply its number less one: rows 0 to 3 give 1
    // to 4, but row 4 gives 6, because 5 is not used.
    void divisionNumbers()
    {
        // True adds the "All" row at the end, which makes seven rows; without it there are six,
        // and the rows before it keep their places.
        const QStringList rows = DivisionCaptions(true);
        QCOMPARE(rows.size(), 7);
        QStringList numbered;
        for (int row = 0; row < rows.size(); ++row)
            numbered << rows[row] + QLatin1Char(' ') + QString::number(DivisionNumberOfRow(row));
        QCOMPARE(numbered, QStringList({"Offshore 1", "Pilots 2", "Quillon 3", "Government 4",
                                        "Brevalle 6", "Fvox 7", "All 8"}));
        QCOMPARE(DivisionCaptions(false).size(), 6);
    }

    void renamedReports_data()
    {
        // Each row sets both flags, although a report name responds to one of them at most.
        // Setting the other flag the opposite way shows that it has no influence.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("byEmployer");
        QTest::addColumn<bool>("detail");
        QTest::addColumn<QString>("expected");
        // The name is matched without regard to case. A renamed report comes back in capitals,
        // while an unchanged one keeps the spelling it was given.
        QTest::newRow("fs by employer") << "FS Status.rtm" << true << false << "FS STATUS EMP.RTM";
        QTest::newRow("fs by type") << "FS Status.rtm" << false << true << "FS Status.rtm";
        QTest::newRow("assignment detail")
            << "Assignment List.kzw" << false << true << "ASSIGNMENT LIST DETAIL.KZW";
        QTest::newRow("assignment summary")
            << "Assignment List.kzw" << true << false << "Assignment List.kzw";
        // Both flags are on, yet a name outside the two renamed reports passes through as it is.
        QTest::newRow("other report") << "FS INIT.RTM" << true << true << "FS INIT.RTM";
    }
    void renamedReports()
    {
        QFETCH(QString, name);
        QFETCH(bool, byEmployer);
        QFETCH(bool, detail);
        EditionReportSettings s;
        s.GroupByEmployer = byEmployer;
        s.AssignmentDetail = detail;
        QTEST(EditionReportName(name, s), "expected");
    }

    /// The report-writer rules: a file name and the settings give these calls, in order.
    void reportWriterRules()
    {
        // One run: the file name, a change made to the base settings, and the full list of calls
        // expected. The change may be empty, in which case the base settings are used as they
        // stand.
        struct Case
        {
            const char *file;
            SettingsChange change;
            QStringList calls;
        };
        // Each choice left at "all" gives a delete and each single choice a filter. The three sort
        // fields are all cleared before the chosen one is set, so a sort from an earlier run
        // cannot remain beside it.
        const QStringList assignment = {"delete BOOK_NAME",
                                        "filter PORT_CODE_ASSIGNED = 12",
                                        "delete EMPLOYER_CODE",
                                        "filter VESSEL_CODE = V1",
                                        "delete RATING_CODE",
                                        "filter DISPATCH_DATE between 12/01/2026|12/16/2026",
                                        "label DateRangeLabel Date Range: 12/01/2026 to 12/16/2026",
                                        "sort Dispatch_Date none",
                                        "sort Registration_Date none",
                                        "sort Rating_Code none",
                                        "label SortLabel Sorted by Rating",
                                        "sort Rating_Code asc"};
        const auto assignmentChoices = [](EditionReportSettings &s) {
            // A choice is a flag and a value: the flag says that one port is wanted, the value
            // says which.
            s.AssignmentPort = {true, QStringLiteral("12")};
            s.AssignmentVessel = {true, QStringLiteral("V1")};
            s.AssignmentSortBy = EditionReportSettings::SortRating;
        };
        // The upper bound is the day after PaymentEnd, so 19 December in the settings becomes 20
        // December in the filter, while the label still shows the 19th.
        const QStringList payments = {
            "delete PORT_CODE", "filter TRANSACTION_DATE between 12/13/2026|12/20/2026",
            "label DateRangeLabel [Payment_Category] Between 12/13/2026 and 12/19/2026",
            "label SortLabel Sorted by Transaction Date", "sort TRANSACTION_DATE asc"};
        const Case cases[] = {
            {"EMPLOYEE REPORT.KZW",
             [](EditionReportSettings &s) { s.Employer = "ACME"; },
             {"filter EMPLOYER_CODE = ACME"}},
            {"YTD FINANCIAL.KZW",
             {},
             {"filter BATCH_DATE_START >= 1/1/2026", "filter BATCH_DATE_1 < 4/1/2026",
              "label DateLabel Deposits between January 1, 2026 and March 31, 2026"}},
            // The month's end over a year's turn: December's deposits end on 31 December.
            {"MONTHLY FINANCIAL.KZW",
             [](EditionReportSettings &s) {
                 // The range goes from the first of the month to before the first of the next,
                 // here 12/1/2025 to 1/1/2026. The label shows the last day included, so filter
                 // and label differ by a day.
                 s.MonthDate = QDate(2025, 12, 31);
                 // Ticked, this adds two filters; the next case leaves it off and expects the same
                 // two fields to be deleted.
                 s.OnlyKrqEmployees = true;
             },
             {"filter BATCH_DATE >= 12/1/2025", "filter BATCH_DATE_1 < 1/1/2026",
              "label DateLabel Deposits between December 1, 2025 and December 31, 2025",
              "filter DUES_CHECK_OFF = T", "filter CALC_KRQ_EMPLOYEE_TYPE = T"}},
            {"MONTHLY FINANCIAL.KZW",
             {},
             {"filter BATCH_DATE >= 3/1/2026", "filter BATCH_DATE_1 < 4/1/2026",
              "label DateLabel Deposits between March 1, 2026 and March 31, 2026",
              "delete DUES_CHECK_OFF", "delete CALC_KRQ_EMPLOYEE_TYPE"}},
            {"SHIPPING LIST.KZW",
             [](EditionReportSettings &s) {
                 // The combined list is one filter with three book names. ListOne, in the case
                 // after this, takes the single name from ShippingBook instead.
                 s.ShippingList = EditionReportSettings::ListCombo;
                 s.MembersOnly = true;
                 // One field is cleared and the other sorted, whichever way the choice goes, and
                 // the label follows it.
                 s.SortShippingByRegistrationDate = false;
             },
             {"filter BOOK_NAME = OTB|APP|PERMIT", "delete PORT_CODE",
              "filter MEMBER_TYPE_CODE = MEMBER", "label SortLabel Sorted by Name",
              "sort Registration_Date none", "sort Full_Name asc"}},
            {"SHIPPING LIST.KZW",
             [](EditionReportSettings &s) {
                 s.ShippingList = EditionReportSettings::ListOne;
                 s.ShippingBook = "OTB";
                 s.ShippingPort = {true, "3"};
             },
             {"filter BOOK_NAME = OTB", "filter PORT_CODE = 3", "delete MEMBER_TYPE_CODE",
              "label SortLabel Sorted by Registration Date", "sort Registration_Date asc",
              "sort Full_Name none"}},
            {"PRO_SHIPPING LIST.KZW",
             [](EditionReportSettings &s) {
                 // This file name also contains the text "SHIPPING LIST", but the single expected
                 // call shows that the plain list's rules must not run for it.
                 s.ProShippingPort = {true, "4"};
             },
             {"filter PORT_CODE = 4"}},
            {"ASSIGNMENT LIST.KZW", assignmentChoices, assignment},
            // Both names in one: both rule sets, the assignment list's first.
            {"ASSIGNMENT LIST PORTPAYMENTS.KZW", assignmentChoices, assignment + payments},
            {"PORTPAYMENTS.KZW", {}, payments},
            // Without the port panel the user's own port is taken.
            {"PORTPAYMENTS.KZW",
             [](EditionReportSettings &s) {
                 // With the panel hidden the filter uses UserPort, 7 in the base settings, where
                 // the case before deletes the port filter.
                 s.PaymentPortPanelShown = false;
                 s.SortPaymentsByTransactionDate = false;
             },
             {"filter PORT_CODE = 7", "filter TRANSACTION_DATE between 12/13/2026|12/20/2026",
              "label DateRangeLabel [Payment_Category] Between 12/13/2026 and 12/19/2026",
              "label SortLabel Sorted by Name", "sort TRANSACTION_DATE none"}},
            {"PRO_ASSIGNMENT LIST.KZW",
             [](EditionReportSettings &s) {
                 // An open range with a start and no end. As with the other PRO_ report, the rules
                 // for the plain assignment list stay out, so no labels or sorts are expected.
                 s.DateFrom = QDate(2026, 2, 3);
                 s.ProAssignmentPort = "9";
             },
             {"filter Dispatch_Date >= 2/3/2026", "filter Port_Code = 9"}},
            {"MEMBER ROSTER.KZW", {}, {}},
        };
        for (const Case &c : cases) {
            // Settings and viewer are made anew for each case, so nothing carries over from the
            // one before.
            EditionReportSettings s = baseSettings();
            if (c.change)
                c.change(s);
            SetupRecordingViewer viewer;
            SetupZorvanReport(QLatin1String(c.file), s, viewer);
            // The comparison below reports only the first difference and leaves the function, so
            // the file name and the complete list are printed first.
            if (viewer.calls != c.calls)
                qWarning() << c.file << viewer.calls;
            QCOMPARE(viewer.calls, c.calls);
        }
    }

    /// A required setting left empty stops the run with its message and names the control.
    void requiredSettings_data()
    {
        QTest::addColumn<QString>("file");
        // The number picks which setting the test empties; the switch in requiredSettings gives
        // its meaning.
        QTest::addColumn<int>("gap");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("control");
        // Gap 0 has no branch in the switch, because the base settings already lack an employer.
        QTest::newRow("employer") << "EMPLOYEE REPORT.KZW" << 0 << "Employer code required"
                                  << setup_controls::EmployerLookup;
        QTest::newRow("shipping book")
            << "SHIPPING LIST.KZW" << 1 << "List selection required" << setup_controls::BookLookup;
        QTest::newRow("shipping port") << "SHIPPING LIST.KZW" << 2 << "Port code required"
                                       << setup_controls::ShippingPortLookup;
        QTest::newRow("assignment port") << "ASSIGNMENT LIST.KZW" << 3 << "Port code required"
                                         << setup_controls::AssignPortLookup;
        QTest::newRow("assignment company") << "ASSIGNMENT LIST.KZW" << 4 << "Company code required"
                                            << setup_controls::CompanyLookup;
        QTest::newRow("assignment dates")
            << "ASSIGNMENT LIST.KZW" << 5 << "Start and End Dates required"
            << setup_controls::AssignStartDate;
        QTest::newRow("payment dates") << "PORTPAYMENTS.KZW" << 6 << "Start and End Dates required"
                                       << setup_controls::PaymentStartDate;
        QTest::newRow("date from") << "PRO_ASSIGNMENT LIST.KZW" << 7 << "Date From required"
                                   << setup_controls::DateFromEdit;
        QTest::newRow("pro port") << "PRO_ASSIGNMENT LIST.KZW" << 8 << "Port required"
                                  << setup_controls::ProAssignPortLookup;
    }
    void requiredSettings()
    {
        QFETCH(QString, file);
        QFETCH(int, gap);
        EditionReportSettings s = baseSettings();
        // These two are not in the base settings. They are filled in here so that, in the
        // PRO_ASSIGNMENT LIST rows, the setting under test is the one that is missing.
        s.DateFrom = QDate(2026, 1, 5);
        s.ProAssignmentPort = QStringLiteral("9");
        switch (gap) {
        case 1:
            // Asks for a single list without naming a book.
            s.ShippingList = EditionReportSettings::ListOne;
            break;
        case 2:
            // A value of blanks counts as empty, so the test is on the trimmed text.
            s.ShippingPort = {true, QStringLiteral("  ")};
            break;
        case 3:
            // One port is asked for but no value is given, which is different from leaving the
            // choice at all ports.
            s.AssignmentPort.One = true;
            break;
        case 4:
            s.AssignmentCompany.One = true;
            break;
        case 5:
            // Day 9 of the calendar is not yet a date.
            s.AssignmentEnd = QDate(1900, 1, 8);
            break;
        case 6:
            // The end date stays set: one missing end of the range is enough to stop the run.
            s.PaymentStart = QDate();
            break;
        case 7:
            s.DateFrom = QDate();
            break;
        case 8:
            s.ProAssignmentPort.clear();
            break;
        }
        // Declared outside the try block so that the calls made before the stop can still be
        // examined after it.
        SetupRecordingViewer viewer;
        try {
            SetupZorvanReport(file, s, viewer);
            QFAIL("the run went on");
        } catch (const ERequiredSetting &e) {
            QTEST(e.Message(), "message");
            QTEST(e.ControlName, "control");
        }
        // Nothing after the stop: no date filter of an incomplete range.
        for (const QString &call : std::as_const(viewer.calls))
            QVERIFY2(!call.contains(QLatin1String("DATE")), qPrintable(call));
    }

    // Fixes the limit from both sides: 8 January 1900 is not a date yet, 9 January is. A null date
    // counts as not set too.
    void dateIsSet()
    {
        QVERIFY(!DateIsSet(QDate()));
        QVERIFY(!DateIsSet(QDate(1900, 1, 8)));
        QVERIFY(DateIsSet(QDate(1900, 1, 9)));
    }

    /// The layout reports' parameters by file name.
    void layoutRules()
    {
        struct Case
        {
            const char *file;
            SettingsChange change;
            QStringList calls;
        };
        // Row 4 gives division number 6 and the member type is passed in capitals. The quarter
        // ending 30 June 2026 gives 1 April to 1 July, and the title carries that later date, not
        // the quarter's last day.
        const QStringList fsStatus = {"prm_Division_Code=6",
                                      "prm_KRQ_EMPLOYEE=NO",
                                      "prm_All_Member_Type=ONE",
                                      "prm_Member_Type=RETIRED",
                                      "prm_Start_Date=2026-04-01",
                                      "prm_End_Date=2026-07-01",
                                      "MainTitle=Financial Status Report:  July 1, 2026"};
        const auto brevalle = [](EditionReportSettings &s) {
            s.DivisionRow = 4;
            s.MemberType = QStringLiteral("Retired");
        };
        const Case cases[] = {
            {"FS STATUS.RTM", brevalle, fsStatus},
            {"FS STATUS EMP.RTM", brevalle, fsStatus},
            // From the start of the year; Offshore with the KRQ box shown and ticked.
            {"FS STATUS.RTM",
             [](EditionReportSettings &s) {
                 s.DivisionRow = 0;
                 // Moves the start from 1 April back to 1 January; the end date stays the same.
                 s.StartOfQuarter = false;
                 // With all types chosen the parameter still gets a value, ZZZ, in place of a
                 // member type.
                 s.AllMemberTypes = true;
                 s.LimitToKrqEmployeesVisible = true;
                 s.LimitToKrqEmployees = true;
             },
             {"prm_Division_Code=1", "prm_KRQ_EMPLOYEE=YES", "prm_All_Member_Type=ALL",
              "prm_Member_Type=ZZZ", "prm_Start_Date=2026-01-01", "prm_End_Date=2026-07-01",
              "MainTitle=Financial Status Report:  July 1, 2026"}},
            // The tick counts only while the box is shown.
            {"FS INIT.RTM",
             [](EditionReportSettings &s) {
                 s.DivisionRow = 0;
                 s.LimitToKrqEmployees = true;
                 // The first quarter starts on 1 January and ends on 1 April in the parameters.
                 // This report takes no member type but adds the division's name as a title.
                 s.QuarterDate = QDate(2026, 3, 31);
             },
             {"prm_Division_Code=1", "prm_KRQ_EMPLOYEE=NO", "prm_Start_Date=2026-01-01",
              "prm_End_Date=2026-04-01", "MainTitle=Initiation Status Report:  April 1, 2026",
              "DivisionTitle=Offshore"}},
            {"MEMBERSHIP YEAR END.RTM", {}, {"ppTargetYear=2025-12-31"}},
            {"TAX STATEMENT3.RTM",
             [](EditionReportSettings &s) { s.DivisionRow = 5; },
             {"MEMBER_DIVISION_CODE=7", "TargetYear=1899-01-01", "MEMBER_TABLE_ID="}},
            {"ACTIVE MEMBER COUNT.RTM",
             [](EditionReportSettings &s) {
                 // Row 6 is the "All" row. The division code then holds the word ONE instead of a
                 // number, and prm_All_Division turns from ONE to ALL.
                 s.DivisionPlusRow = 6;
                 // One setting drives both the detail band and the group header band.
                 s.CountDetail = true;
             },
             {"prm_Division_Code=ONE", "prm_All_Division=ALL", "ShowDetailBand=T",
              "ShowGroupHeaderBand1=T"}},
            {"ACTIVE MEMBERS BY DIVISION AND TYPE.RTM",
             [](EditionReportSettings &s) { s.DivisionPlusRow = 4; },
             {"prm_Division_Code=6", "prm_All_Division=ONE", "ShowDetailBand=F",
              "ShowGroupHeaderBand1=F"}},
            {"APPLICANT INITIATION.RTM",
             [](EditionReportSettings &s) { s.DivisionRow = 2; },
             {"prm_Division_Code=3", "SubTitle=Quillon"}},
            {"PILOT INVOICE SINGLE.RTM",
             [](EditionReportSettings &s) { s.PilotPort = "21"; },
             {"prmPortCode=21"}},
            {"LATEFEEWAIVERREQUEST.RTM", {}, {"SQL 21: where wpr.charge_DATE > '2026-11-30'"}},
            {"RECEIPT.RTM", {}, {}},
        };
        for (const Case &c : cases) {
            EditionReportSettings s = baseSettings();
            if (c.change)
                c.change(s);
            SetupRecordingReport report;
            // The parameters go to the report, while a text file name comes back in the result.
            const PackSetupResult result = SetupPackReport(QLatin1String(c.file), s, report);
            if (report.calls != c.calls)
                qWarning() << c.file << report.calls;
            QCOMPARE(report.calls, c.calls);
            // The year-end report alone yields a file name, built from the year of YearDate:
            // 2025-12-31 gives YEAR END 2025.CSV. Comparing with a QLatin1String compares the text
            // and not the pointers.
            QCOMPARE(result.TextFileName, c.file == QLatin1String("MEMBERSHIP YEAR END.RTM")
                                              ? QStringLiteral("YEAR END 2025.CSV")
                                              : QString());
        }
    }

    /// A late-fee request statement without its charge-date line stops the run rather than
    /// print every late fee.
    void lateFeeStatementWithoutDateLine()
    {
        SetupRecordingReport report(LateFeeDateLine);
        try {
            SetupPackReport(QStringLiteral("LATEFEEWAIVERREQUEST.RTM"), baseSettings(), report);
            QFAIL("the run went on");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), setup_messages::SNoChargeDateLine.arg(
                                      QStringLiteral("LATEFEEWAIVERREQUEST.RTM")));
        }
        // The stop comes before any change: no parameter is set and the statement is left as it
        // was.
        QCOMPARE(report.calls, QStringList());
    }

    /// A layout template that does not declare a setting's parameter stops the run naming it,
    /// rather than printing the report unrestricted.
    void templateLackingParameter()
    {
        // The directory and the template in it are removed when this object goes out of scope.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("FS INIT.RTM"));
        InstallKzwReportPack();
        // Three parameters are declared and prm_KRQ_EMPLOYEE is left out. The set-up gives that
        // one second, after the division code, so the run gets past one declared parameter before
        // it stops.
        reportpack::testing::writePackReport(
            file, QString(),
            {QStringLiteral("prm_Division_Code=string"), QStringLiteral("prm_Start_Date=date"),
             QStringLiteral("prm_End_Date=date")},
            {QStringLiteral("Initiation status")});
        reportpack::TkzwPackReport report;
        report.SetTemplateFileName(file);
        // The declared parameters come from the file, so it must be loaded before the set-up runs.
        report.LoadTemplate();
        // This makes sure that an exception is thrown; the second run below repeats the call to
        // read its message.
        QVERIFY_THROWS_EXCEPTION(
            Exception, SetupPackReport(QStringLiteral("FS INIT.RTM"), baseSettings(), report));
        try {
            SetupPackReport(QStringLiteral("FS INIT.RTM"), baseSettings(), report);
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Unknown report parameter: prm_KRQ_EMPLOYEE"));
        }
    }

private:
    // The date and number formats found at the start, held from initTestCase until
    // cleanupTestCase.
    TFormatSettings m_saved;
};

// Supplies main(). The moc file is included after it because the Q_OBJECT class is declared in
// this source file and not in a header.
QTEST_MAIN(OutputEditionSetupTest)
#include "tst_output_editionsetup.moc"
