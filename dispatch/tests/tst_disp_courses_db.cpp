// Course requirements on an embedded database: what the requirement procedure answers (the course
// itself, an accepted equivalent, list "ALL", an expired or failed course, nothing required), the
// member's courses with their expiry, the lists filtered by codes, Copy Ship's refusals and counts
// in one transaction, and the course import: ID normalisation, the member preference, a second
// import that writes nothing, a bad date reported, quoted descriptions, whole transactions of
// lines kept when a line fails, and the clearing.

#include "dispatch/core/CourseCheck.h"
#include "dispatch/core/CourseImport.h"
#include "dispatch/core/CourseRequirements.h"
#include "platform/core/Exception.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "testsupport/TestDatabase.h"

#include <QtTest>

using namespace dispatch;
using testsupport::TestDatabase;
namespace cmsg = dispatch::course_messages;

namespace tst_disp_courses_db {

/// The stand-in for the government-ID cipher: reversible and unlike the plain text.
QString fakeEncrypt(const QString &plain)
{
    // The same ID always gives the same text, so a member stored by addMember can be found by an
    // import that is handed this function.
    return QStringLiteral("enc:") + plain;
}

// Writes each requirement as "required=held", joined by blanks. Nothing after the equals sign
// means that no held course satisfies it, so "BST= SEC=SEC" reads as BST missing and SEC met. An
// empty list gives empty text.
QString requirementText(const TRequiredCourses &courses)
{
    QStringList out;
    for (const TRequiredCourse &c : courses)
        out << c.RequiredCourseCode + QLatin1Char('=') + c.MemberCourseCode;
    return out.join(QLatin1Char(' '));
}

// Empty fields keep their slash, so "V1/AB/ALL/BST/" has no alternative course and
// "V1/AB//FF/FF-ALT" has no list. The employer is left out, so rows of two employers can read
// exactly alike.
QString rowText(const TCourseRequirementRows &rows)
{
    QStringList out;
    for (const TCourseRequirementRow &r : rows)
        out << QStringList{r.VesselCode, r.RatingCode, r.DispatchList, r.CourseCode,
                           r.AltCourseCode}
                   .join(QLatin1Char('/'));
    return out.join(QLatin1Char(' '));
}

} // namespace tst_disp_courses_db

using namespace tst_disp_courses_db;

// Runs every test against one database. Qt Test calls initTestCase once and init before each test
// and each data row, so the codes and vessels last for the whole run while members, their courses,
// requirements and equivalents start empty. A test that adds course codes has to remove them
// itself, because init leaves COURSE_CODE alone and clearTables, which comes last, expects an
// exact count.
class DispCoursesDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void requirementProcedure_data();
    void requirementProcedure();
    void memberCoursesShowExpiry();
    void filterByCodes_data();
    void filterByCodes();
    void singleRowChanges();
    void copyShipRefusals_data();
    void copyShipRefusals();
    void copyShipCopiesTickedRatings();
    void copyShipFailureLeavesNothing();
    void normaliseGovId_data();
    void normaliseGovId();
    void importMatchesMembers();
    void importTwiceInsertsNothing();
    void importSkipsBadDates();
    void importDescriptions();
    void importKeepsWholeChunks_data();
    void importKeepsWholeChunks();
    void clearTables();

private:
    void exec(const QString &sql, const std::vector<fb::Value> &params = {});
    int count(const QString &sql);
    void addMember(int id, const QString &plainId, const QString &status, const QString &division);

    // Declared before the attachment because members are destroyed in reverse order: m_att goes
    // first, while the database it is attached to still exists.
    std::unique_ptr<TestDatabase> m_db;
    fb::Attachment m_att;
};

// Commits at once in a transaction of its own, so the functions under test, which are handed only
// the attachment, can see the row.
void DispCoursesDbTest::exec(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_att);
    m_att.execute(t, sql, params);
    t.commit();
}

// Opens a new transaction for each count, so it sees what earlier calls have committed. It only
// reads, so there is nothing to commit.
int DispCoursesDbTest::count(const QString &sql)
{
    fb::Transaction t(m_att);
    return m_att.queryValue(t, sql).toInt();
}

// The ID must already have the hyphenated nine-digit form. It is encrypted as given, while the
// import normalises its lines first, so "23456789" in a file only meets a member stored as
// "023-45-6789".
void DispCoursesDbTest::addMember(int id, const QString &plainId, const QString &status,
                                  const QString &division)
{
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, E_MEMBER_ID, "
                        "MEMBER_STATUS_CODE, MEMBER_DIVISION_CODE) VALUES (?, 'Sailor', ?, ?, ?)"),
         {id, fakeEncrypt(plainId), status, division});
}

void DispCoursesDbTest::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_att = m_db->attach();
    // V1 and V2 share a description and V1 also exists under OSG, so a filter that went by
    // description, or by vessel code without the employer, would return extra rows. BST lasts 5
    // years, FF has 0 years, and the other two codes have no value at all. UPDATE OR INSERT works
    // whether or not the status row is already there.
    for (const char *sql :
         {"UPDATE OR INSERT INTO MEMBER_STATUS_CODE (MEMBER_STATUS_CODE) VALUES ('A')",
          "UPDATE OR INSERT INTO MEMBER_STATUS_CODE (MEMBER_STATUS_CODE) VALUES ('I')",
          "INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, DIVISION_CODE) VALUES ('MSC', "
          "'Marine Shipping', '1')",
          "INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, DIVISION_CODE) VALUES ('OSG', "
          "'Ocean Lines', '1')",
          "INSERT INTO EMPLOYER_VESSEL (EMPLOYER_CODE, VESSEL_CODE, VESSEL_DESCRIPTION) VALUES "
          "('MSC', 'V1', 'Same Name')",
          "INSERT INTO EMPLOYER_VESSEL (EMPLOYER_CODE, VESSEL_CODE, VESSEL_DESCRIPTION) VALUES "
          "('MSC', 'V2', 'Same Name')",
          "INSERT INTO EMPLOYER_VESSEL (EMPLOYER_CODE, VESSEL_CODE, VESSEL_DESCRIPTION) VALUES "
          "('MSC', 'V3', 'Third')",
          "INSERT INTO EMPLOYER_VESSEL (EMPLOYER_CODE, VESSEL_CODE, VESSEL_DESCRIPTION) VALUES "
          "('OSG', 'V1', 'Other Owner')",
          "INSERT INTO COURSE_CODE (COURSE_CODE, EXPIRY_YEARS) VALUES ('BST', 5)",
          "INSERT INTO COURSE_CODE (COURSE_CODE, EXPIRY_YEARS) VALUES ('FF', 0)",
          "INSERT INTO COURSE_CODE (COURSE_CODE) VALUES ('FF-ALT')",
          "INSERT INTO COURSE_CODE (COURSE_CODE) VALUES ('SEC')"})
        exec(QString::fromLatin1(sql));
}

void DispCoursesDbTest::init()
{
    // The tables filled by initTestCase are not touched here, so requirements can name the same
    // vessels and courses in every test.
    for (const char *sql :
         {"DELETE FROM DISPATCH_COURSE_REQUIREMENTS", "DELETE FROM COURSE_EQUIVALENTS",
          "DELETE FROM MEMBER_COURSE", "DELETE FROM MEMBER"})
        exec(QString::fromLatin1(sql));
}

void DispCoursesDbTest::requirementProcedure_data()
{
    // Requirements: "course@list" on MSC/V1/AB; equivalents "course>alt@list"; member courses
    // "course:years ago[:F]" (completed that many years back; F failed).
    QTest::addColumn<QStringList>("requirements");
    QTest::addColumn<QStringList>("equivalents");
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nothing required")
        << QStringList() << QStringList() << QStringList{"BST:1"} << "CE"
        << "";
    QTest::newRow("course held") << QStringList{"BST@ALL"} << QStringList() << QStringList{"BST:1"}
                                 << "CE"
                                 << "BST=BST";
    QTest::newRow("course missing")
        << QStringList{"BST@ALL"} << QStringList() << QStringList{"FF:1"} << "CE"
        << "BST=";
    // BST is valid for 5 years, so a completion six years back ran out about a year ago and counts
    // as not held.
    QTest::newRow("expired course")
        << QStringList{"BST@ALL"} << QStringList() << QStringList{"BST:6"} << "CE"
        << "BST=";
    // One expired completion must not hide a later valid one: of the two BST rows, the one from
    // two years ago satisfies the requirement.
    QTest::newRow("renewed after expiry")
        << QStringList{"BST@ALL"} << QStringList() << QStringList{"BST:6", "BST:2"} << "CE"
        << "BST=BST";
    QTest::newRow("failed course")
        << QStringList{"FF@ALL"} << QStringList() << QStringList{"FF:1:F"} << "CE"
        << "FF=";
    // Zero expiry years means that the course does not expire, so even a completion 30 years old
    // counts.
    QTest::newRow("no expiry years")
        << QStringList{"FF@ALL"} << QStringList() << QStringList{"FF:30"} << "CE"
        << "FF=FF";
    // The text ends in "@", so the equivalent is stored with an empty list, and it is still
    // accepted for a CE dispatch. The next case names OTB instead and is not accepted.
    QTest::newRow("equivalent accepted")
        << QStringList{"FF@ALL"} << QStringList{"FF>FF-ALT@"} << QStringList{"FF-ALT:1"} << "CE"
        << "FF=FF-ALT";
    QTest::newRow("equivalent of another list")
        << QStringList{"FF@ALL"} << QStringList{"FF>FF-ALT@OTB"} << QStringList{"FF-ALT:1"} << "CE"
        << "FF=";
    // Nothing is held, yet the answer is empty and not "BST=": a requirement of OTB is left out
    // for CE altogether.
    QTest::newRow("requirement of another list")
        << QStringList{"BST@OTB"} << QStringList() << QStringList() << "CE"
        << "";
    // BST is required twice, once for CE and once for ALL, but appears once in the answer. SEC
    // shows that a met requirement is listed next to a missing one.
    QTest::newRow("list and ALL together") << QStringList{"BST@CE", "BST@ALL", "SEC@CE"}
                                           << QStringList() << QStringList{"SEC:1"} << "CE"
                                           << "BST= SEC=SEC";
}

void DispCoursesDbTest::requirementProcedure()
{
    QFETCH(QStringList, requirements);
    QFETCH(QStringList, equivalents);
    QFETCH(QStringList, held);
    QFETCH(QString, list);
    QFETCH(QString, expected);
    addMember(1, QStringLiteral("111-11-1111"), QStringLiteral("A"), QStringLiteral("1"));
    for (const QString &r : requirements) {
        const QStringList parts = r.split(QLatin1Char('@'));
        AddCourseRequirement(m_att, {0, "MSC", {}, "V1", {}, "AB", parts[1], parts[0], {}});
    }
    for (const QString &e : equivalents) {
        // Splits at either sign and keeps empty parts, so "FF>FF-ALT@" gives "FF", "FF-ALT" and an
        // empty list. parts[2] therefore exists even when no list is named.
        const QStringList parts = e.split(QRegularExpression(QStringLiteral("[>@]")));
        AddCourseEquivalent(m_att, {0, "MSC", {}, "V1", {}, "AB", parts[2], parts[0], parts[1]});
    }
    for (const QString &h : held) {
        const QStringList parts = h.split(QLatin1Char(':'));
        // The extra day keeps the completion clear of the exact anniversary: "BST:1" is one year
        // and one day ago. Without a third part the course counts as passed, while "FF:1:F" stores
        // F.
        exec(QStringLiteral("INSERT INTO MEMBER_COURSE (MEMBER_TABLE_ID, COURSE_CODE, "
                            "DATE_COMPLETED, PASS_FAIL) VALUES (1, ?, ?, ?)"),
             {parts[0], QDateTime::currentDateTime().addYears(-parts[1].toInt()).addDays(-1),
              parts.value(2, QStringLiteral("P"))});
    }
    const TRequiredCourses courses = MemberCourseRequirements(
        m_att, 1, QStringLiteral("MSC"), QStringLiteral("V1"), QStringLiteral("AB"), list);
    QCOMPARE(requirementText(courses), expected);
    // A requirement is missing when its equals sign is followed by a blank or ends the text. "BST=
    // SEC=SEC" matches the first test and "BST=" the second, while "BST=BST" and empty text match
    // neither.
    QCOMPARE(AnyCourseMissing(courses),
             expected.contains(QLatin1String("= ")) || expected.endsWith(QLatin1Char('=')));
}

void DispCoursesDbTest::memberCoursesShowExpiry()
{
    exec(QStringLiteral("INSERT INTO MEMBER_COURSE (MEMBER_TABLE_ID, COURSE_CODE, DATE_COMPLETED, "
                        "LOCATION_CODE) VALUES (7, 'BST', '2020-03-01 10:00:00', 'PINEY')"));
    exec(QStringLiteral("INSERT INTO MEMBER_COURSE (MEMBER_TABLE_ID, COURSE_CODE, DATE_COMPLETED) "
                        "VALUES (7, 'FF', '2020-03-01')"));
    const TMemberCourses courses = AllMemberCourses(m_att, 7);
    QCOMPARE(int(courses.size()), 2);
    QCOMPARE(courses[0].CourseCode, QStringLiteral("BST"));
    // Five years are added to the moment of completion and the time of day is kept, so 1 March
    // 2020 10:00 expires on 1 March 2025 at 10:00.
    QCOMPARE(courses[0].ExpiryDate, QDateTime(QDate(2025, 3, 1), QTime(10, 0)));
    QCOMPARE(courses[0].LocationCode, QStringLiteral("PINEY"));
    // FF has 0 expiry years, which comes back as an invalid date and not as the completion date
    // itself.
    QVERIFY(!courses[1].ExpiryDate.isValid());

    // Expired once the moment has passed, even on the day itself.
    const QDateTime expiry(QDate(2025, 3, 1), QTime(10, 0));
    QVERIFY(CourseExpired(expiry, expiry.addSecs(1)));
    QVERIFY(!CourseExpired(expiry, expiry.addSecs(-1)));
    // An invalid expiry stands for a course without one, so it must not count as expired at any
    // moment.
    QVERIFY(!CourseExpired(QDateTime(), expiry));
}

void DispCoursesDbTest::filterByCodes_data()
{
    QTest::addColumn<QStringList>("filter"); // employer, vessel, rating, list, course
    QTest::addColumn<QString>("requirements");
    QTest::addColumn<QString>("equivalents");
    // The last requirement belongs to OSG. It reads like the first because rowText omits the
    // employer, so losing either row would still show up as a shorter text.
    QTest::newRow("no employer: every row")
        << QStringList{"", "", "", "", ""}
        << "V1/AB/ALL/BST/ V2/AB/ALL/SEC/ V1/OS/CE/FF/ V1/AB/ALL/BST/"
        << "V1/AB//FF/FF-ALT V1/AB/CE/BST/SEC";
    QTest::newRow("employer by code, not by name")
        << QStringList{"MSC", "", "", "", ""} << "V1/AB/ALL/BST/ V2/AB/ALL/SEC/ V1/OS/CE/FF/"
        << "V1/AB//FF/FF-ALT V1/AB/CE/BST/SEC";
    // V2 has the same description as V1, but its SEC row must not appear, since the vessel is
    // matched by its code.
    QTest::newRow("vessel of the same description")
        << QStringList{"MSC", "V1", "", "", ""} << "V1/AB/ALL/BST/ V1/OS/CE/FF/"
        << "V1/AB//FF/FF-ALT V1/AB/CE/BST/SEC";
    // OS would leave only the FF row if it were applied. All three MSC rows are expected, because
    // a rating counts only once a vessel is chosen.
    QTest::newRow("rating without vessel is ignored")
        << QStringList{"MSC", "", "OS", "", ""} << "V1/AB/ALL/BST/ V2/AB/ALL/SEC/ V1/OS/CE/FF/"
        << "V1/AB//FF/FF-ALT V1/AB/CE/BST/SEC";
    QTest::newRow("rating") << QStringList{"MSC", "V1", "AB", "", ""} << "V1/AB/ALL/BST/"
                            << "V1/AB//FF/FF-ALT V1/AB/CE/BST/SEC";
    // The list is matched exactly: CE brings in neither the requirement stored for ALL nor the
    // equivalent stored with an empty list.
    QTest::newRow("list") << QStringList{"MSC", "V1", "AB", "CE", ""} << ""
                          << "V1/AB/CE/BST/SEC";
    // With FF as the course, the BST requirement still appears although its course differs, while
    // the BST equivalent drops out.
    QTest::newRow("course limits equivalents only")
        << QStringList{"MSC", "V1", "AB", "", "FF"} << "V1/AB/ALL/BST/"
        << "V1/AB//FF/FF-ALT";
}

void DispCoursesDbTest::filterByCodes()
{
    QFETCH(QStringList, filter);
    QFETCH(QString, requirements);
    QFETCH(QString, equivalents);
    auto requirement = [](const char *employer, const char *vessel, const char *rating,
                          const char *list, const char *course) {
        return TCourseRequirementRow{0, employer, {}, vessel, {}, rating, list, course, {}};
    };
    // Saved with an empty list, this row is expected back as ALL. The equivalent saved below with
    // an empty list keeps it empty, so the two tables differ here.
    AddCourseRequirement(m_att, requirement("MSC", "V1", "AB", "", "BST"));
    AddCourseRequirement(m_att, requirement("MSC", "V1", "OS", "CE", "FF"));
    AddCourseRequirement(m_att, requirement("MSC", "V2", "AB", "ALL", "SEC"));
    AddCourseRequirement(m_att, requirement("OSG", "V1", "AB", "ALL", "BST"));
    AddCourseEquivalent(m_att, {0, "MSC", {}, "V1", {}, "AB", "", "FF", "FF-ALT"});
    AddCourseEquivalent(m_att, {0, "MSC", {}, "V1", {}, "AB", "CE", "BST", "SEC"});
    // The fields go in by position: employer, vessel, rating, list, course. An empty one sets no
    // limit.
    const TCourseFilter f{filter[0], filter[1], filter[2], filter[3], filter[4]};
    QCOMPARE(rowText(LoadCourseRequirements(m_att, f)), requirements);
    QCOMPARE(rowText(LoadCourseEquivalents(m_att, f)), equivalents);
}

void DispCoursesDbTest::singleRowChanges()
{
    const TCourseRequirementRow row{0, "MSC", {}, "V1", {}, "AB", "", "BST", {}};
    AddCourseRequirement(m_att, row);
    // The same employer, vessel, rating, list and course may be stored only once, so the second
    // insert has to raise an error.
    QVERIFY_THROWS_EXCEPTION(std::exception, AddCourseRequirement(m_att, row));
    TCourseRequirementRows rows = LoadCourseRequirements(m_att, {});
    QCOMPARE(rowText(rows), QStringLiteral("V1/AB/ALL/BST/"));
    QVERIFY(ChangeRequirementCourse(m_att, rows[0], QStringLiteral("SEC")));
    QCOMPARE(rowText(LoadCourseRequirements(m_att, {})), QStringLiteral("V1/AB/ALL/SEC/"));
    // rows[0] still says BST, but the stored row has just become SEC. The change finds no row to
    // match and returns false, which is how a caller learns that its copy is out of date.
    QVERIFY(!ChangeRequirementCourse(m_att, rows[0], QStringLiteral("FF")));
    // The list is read again because the row loaded earlier no longer matches what is stored.
    RemoveCourseRequirement(m_att, LoadCourseRequirements(m_att, {})[0]);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM DISPATCH_COURSE_REQUIREMENTS")), 0);

    // Equivalents are addressed by the returned id and not by their contents, so the same id still
    // removes the row after its alternative course has changed.
    const int id = AddCourseEquivalent(m_att, {0, "MSC", {}, "V1", {}, "AB", "", "FF", "SEC"});
    QVERIFY(ChangeEquivalentCourse(m_att, id, QStringLiteral("FF-ALT")));
    QCOMPARE(rowText(LoadCourseEquivalents(m_att, {})), QStringLiteral("V1/AB//FF/FF-ALT"));
    RemoveCourseEquivalent(m_att, id);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM COURSE_EQUIVALENTS")), 0);
}

void DispCoursesDbTest::copyShipRefusals_data()
{
    QTest::addColumn<QStringList>("request"); // employer, source, target, ratings
    QTest::addColumn<QString>("message");
    QTest::newRow("employer") << QStringList{"", "V1", "V3", "AB"} << cmsg::SEmployerRequired;
    // Source, target and ratings are all empty here and the source message is expected, which
    // fixes that the source is checked before the other two.
    QTest::newRow("source") << QStringList{"MSC", "", "", ""} << cmsg::SSourceVesselRequired;
    QTest::newRow("target") << QStringList{"MSC", "V1", "", "AB"} << cmsg::STargetVesselRequired;
    QTest::newRow("rating") << QStringList{"MSC", "V1", "V3", ""} << cmsg::SRatingRequired;
    // V1 has a requirement for AB only, so asking for ENG leaves nothing to copy. That is refused,
    // not reported as a copy of 0 records.
    QTest::newRow("source has none of the ratings")
        << QStringList{"MSC", "V1", "V3", "ENG"}
        << cmsg::NoSourceRequirements(QStringLiteral("Marine"), QStringLiteral("One"));
    // AB is asked for and V2 only has a requirement for OS, yet the copy is refused: a requirement
    // of another rating on the target is enough.
    QTest::newRow("target has a requirement of another rating")
        << QStringList{"MSC", "V1", "V2", "AB"}
        << cmsg::TargetHasRequirements(QStringLiteral("Marine"), QStringLiteral("Two"));
}

void DispCoursesDbTest::copyShipRefusals()
{
    QFETCH(QStringList, request);
    QFETCH(QString, message);
    AddCourseRequirement(m_att, {0, "MSC", {}, "V1", {}, "AB", "ALL", "BST", {}});
    AddCourseRequirement(m_att, {0, "MSC", {}, "V2", {}, "OS", "ALL", "BST", {}});
    // SkipEmptyParts turns empty text into an empty list of ratings. Without it the request would
    // hold one blank rating and the missing-rating check would not be reached as intended. The
    // last three names are the ones expected in the messages.
    TCopyShipRequest r{request[0],
                       request[1],
                       request[2],
                       request[3].split(QLatin1Char(','), Qt::SkipEmptyParts),
                       QStringLiteral("Marine"),
                       QStringLiteral("One"),
                       QStringLiteral("Two")};
    try {
        CopyShip(m_att, r);
        // QFAIL leaves the function, so the count at the end is reached only after a refusal.
        QFAIL("the copy was not refused");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), message);
    }
    // Still the two rows added above, so a refused copy has written no requirement.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM DISPATCH_COURSE_REQUIREMENTS")), 2);
}

void DispCoursesDbTest::copyShipCopiesTickedRatings()
{
    AddCourseRequirement(m_att, {0, "MSC", {}, "V1", {}, "AB", "ALL", "BST", {}});
    AddCourseRequirement(m_att, {0, "MSC", {}, "V1", {}, "AB", "CE", "FF", {}});
    AddCourseRequirement(m_att, {0, "MSC", {}, "V1", {}, "OS", "ALL", "SEC", {}});
    AddCourseRequirement(m_att, {0, "MSC", {}, "V1", {}, "QMED", "ALL", "SEC", {}});
    AddCourseEquivalent(m_att, {0, "MSC", {}, "V1", {}, "AB", "", "FF", "FF-ALT"});
    AddCourseEquivalent(m_att, {0, "MSC", {}, "V1", {}, "QMED", "", "SEC", "BST"});

    TCopyShipResult result =
        CopyShip(m_att, {"MSC", "V1", "V3", {"AB", "OS"}, "Marine", "One", "Three"});
    // AB brings two requirements and OS one, while the QMED row stays behind because that rating
    // was not ticked. The only equivalent copied is the one for AB.
    QCOMPARE(result.Requirements, 3);
    QCOMPARE(result.Equivalents, 1);
    QCOMPARE(rowText(LoadCourseRequirements(m_att, {"MSC", "V3", {}, {}, {}})),
             QStringLiteral("V3/AB/ALL/BST/ V3/AB/CE/FF/ V3/OS/ALL/SEC/"));
    QCOMPARE(rowText(LoadCourseEquivalents(m_att, {"MSC", "V3", {}, {}, {}})),
             QStringLiteral("V3/AB//FF/FF-ALT"));

    // A vessel with requirements but no equivalents reports none copied.
    result = CopyShip(m_att, {"MSC", "V1", "V2", {"OS"}, "Marine", "One", "Two"});
    // V2 can be a target because the first copy wrote to V3 only. OS has one requirement on V1 and
    // no equivalent.
    QCOMPARE(result.Requirements, 1);
    QCOMPARE(result.Equivalents, 0);
    QCOMPARE(cmsg::EquivalentsCopied(0, QStringLiteral("Marine"), QStringLiteral("Two")),
             QStringLiteral("0 course equivalency records added to Marine Two"));
}

void DispCoursesDbTest::copyShipFailureLeavesNothing()
{
    AddCourseRequirement(m_att, {0, "MSC", {}, "V1", {}, "AB", "ALL", "BST", {}});
    AddCourseEquivalent(m_att, {0, "MSC", {}, "V1", {}, "AB", "", "BST", "SEC"});
    // The trigger names the exception, so the exception is created first and dropped last. The
    // trigger refuses V3 alone, which leaves the equivalent already stored for V1 unaffected.
    exec(QStringLiteral("CREATE EXCEPTION TST_COPY_REFUSED 'refused'"));
    exec(QStringLiteral("CREATE TRIGGER TST_REFUSE_EQUIVALENT FOR COURSE_EQUIVALENTS BEFORE "
                        "INSERT AS BEGIN IF (NEW.VESSEL_CODE = 'V3') THEN EXCEPTION "
                        "TST_COPY_REFUSED; END"));
    QVERIFY_THROWS_EXCEPTION(std::exception,
                             CopyShip(m_att, {"MSC", "V1", "V3", {"AB"}, "M", "One", "Three"}));
    // Both are dropped before the count is checked, so a wrong count does not leave a trigger
    // behind that would refuse V3 equivalents for the rest of the run.
    exec(QStringLiteral("DROP TRIGGER TST_REFUSE_EQUIVALENT"));
    exec(QStringLiteral("DROP EXCEPTION TST_COPY_REFUSED"));
    // The equivalent was refused, so any requirement found on V3 would be half a copy.
    QCOMPARE(count(QStringLiteral(
                 "SELECT COUNT(*) FROM DISPATCH_COURSE_REQUIREMENTS WHERE VESSEL_CODE = 'V3'")),
             0);
}

void DispCoursesDbTest::normaliseGovId_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("normal");
    QTest::newRow("hyphenated") << "123-45-6789"
                                << "123-45-6789";
    QTest::newRow("bare nine") << "123456789"
                               << "123-45-6789";
    // A leading zero is easily lost when an ID is handled as a number, so eight digits are filled
    // up on the left: "23456789" becomes "023456789" and then gets its hyphens.
    QTest::newRow("eight digits gain a zero") << "23456789"
                                              << "023-45-6789";
    QTest::newRow("punctuation and blanks") << " 123.45 6789 "
                                            << "123-45-6789";
    // Letters go first and the digits are counted afterwards: eight remain, so this ID gains a
    // zero as well.
    QTest::newRow("letters dropped") << "SSN 12345678"
                                     << "012-34-5678";
    // Too many digits give an empty result. Cutting to nine could produce the ID of a different
    // person.
    QTest::newRow("ten digits") << "1234567890"
                                << "";
    QTest::newRow("no digits") << "n/a"
                               << "";
}

void DispCoursesDbTest::normaliseGovId()
{
    QFETCH(QString, raw);
    QFETCH(QString, normal);
    QCOMPARE(NormalizeCourseGovId(raw), normal);
}

void DispCoursesDbTest::importMatchesMembers()
{
    // 023-45-6789: an inactive member elsewhere and an active one of the division.
    addMember(10, QStringLiteral("023-45-6789"), QStringLiteral("I"), QStringLiteral("2"));
    addMember(11, QStringLiteral("023-45-6789"), QStringLiteral("A"), QStringLiteral("1"));
    // 111-22-3333: only an inactive member of another division.
    addMember(12, QStringLiteral("111-22-3333"), QStringLiteral("I"), QStringLiteral("2"));
    // 222-33-4444: only an active member of another division, who does not count.
    addMember(13, QStringLiteral("222-33-4444"), QStringLiteral("A"), QStringLiteral("2"));
    // Collects the text handed to the progress callback, whose first argument is ignored, so the
    // masking can be checked below.
    QStringList shown;
    const TCourseImportResult result = ImportMemberCourseLines(
        m_att,
        {QStringLiteral("23456789,x,03/01/2024,BST,PINEY"),
         QStringLiteral("111223333,x,03/02/2024,FF"),
         QStringLiteral("222-33-4444,x,03/03/2024,BST"),
         QStringLiteral("1234567890,x,03/04/2024,BST"), QStringLiteral("023-45-6789,x,03/05/2024"),
         QStringLiteral("023-45-6789,x,03/06/2024, ,LOC")},
        fakeEncrypt, [&shown](int, const QString &line) { shown << line; });
    // Only the first two lines are written. The third finds no member who counts, the fourth has
    // ten digits and so no usable ID, the fifth has no course field and the sixth a blank one. All
    // six still count as processed.
    QCOMPARE(result.Inserted, 2);
    QCOMPARE(result.Processed, 6);
    fb::Transaction t(m_att);
    // COALESCE is needed because joining text with NULL gives NULL, which would blank the whole
    // row for the course without a location. The last part shows whether the row was given an id
    // of its own.
    const std::vector<fb::Value> rows = m_att.queryColumn(
        t, QStringLiteral("SELECT MEMBER_TABLE_ID || ':' || COURSE_CODE || ':' || "
                          "COALESCE(LOCATION_CODE, '-') || ':' || "
                          "CAST(MEMBER_COURSE_TABLE_ID IS NOT NULL AS VARCHAR(5)) FROM "
                          "MEMBER_COURSE ORDER BY MEMBER_TABLE_ID"));
    QCOMPARE(int(rows.size()), 2);
    // Member 11 wins over member 10, who has the same ID but is inactive and in division 2. Member
    // 12 is inactive there too, but is accepted because nobody else has that ID.
    QCOMPARE(rows[0].toString(), QStringLiteral("11:BST:PINEY:TRUE"));
    QCOMPARE(rows[1].toString(), QStringLiteral("12:FF:-:TRUE"));
    // What the window shows never holds a full ID.
    QCOMPARE(shown.first(), QStringLiteral("000-00-6789,x,03/01/2024,BST,PINEY"));
    // The two fragments are parts of the full IDs used above, one in hyphenated form and one in
    // bare digits. A masked line keeps only the last four digits, so neither fragment can occur in
    // it.
    for (const QString &line : shown)
        QVERIFY2(!line.contains(QLatin1String("45-6789")) && !line.contains(QLatin1String("2233")),
                 qPrintable(line));
}

void DispCoursesDbTest::importTwiceInsertsNothing()
{
    addMember(20, QStringLiteral("123-45-6789"), QStringLiteral("A"), QStringLiteral("1"));
    // The last line repeats the second, so the first run already writes 2 of 3. A duplicate must
    // be noticed within one file as well as against rows stored earlier, and whichever way the ID
    // is written.
    const QStringList lines{QStringLiteral("123-45-6789,x,01/15/2024,BST"),
                            QStringLiteral("123456789,x,01/15/2024,FF"),
                            QStringLiteral("123456789,x,01/15/2024,FF")};
    QCOMPARE(ImportMemberCourseLines(m_att, lines, fakeEncrypt).Inserted, 2);
    const TCourseImportResult again = ImportMemberCourseLines(m_att, lines, fakeEncrypt);
    QCOMPARE(again.Inserted, 0);
    // Processed counts the lines read, so it stays at 3 although nothing is written.
    QCOMPARE(again.Processed, 3);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_COURSE")), 2);
}

void DispCoursesDbTest::importSkipsBadDates()
{
    addMember(30, QStringLiteral("123-45-6789"), QStringLiteral("A"), QStringLiteral("1"));
    const TCourseImportResult result = ImportMemberCourseLines(
        m_att,
        {QStringLiteral("123-45-6789,x,13/45/2024,BST"), QStringLiteral("123-45-6789,x,,FF"),
         QStringLiteral("123-45-6789,x,02/29/2024,SEC")},
        fakeEncrypt);
    QCOMPARE(result.Inserted, 1);
    // Lines are numbered from 1. Month 13 and the empty date are both reported, while 29 February
    // 2024 is a real leap day and is imported.
    QCOMPARE(result.BadDateLines, QList<int>({1, 2}));
    // A line with a bad date is skipped whole and not stored without its date.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_COURSE WHERE DATE_COMPLETED IS "
                                  "NULL")),
             0);
    const QString summary = CourseImportSummary(result);
    QVERIFY(summary.startsWith(
        QStringLiteral("Import complete.\r\r1 records inserted.\r3 records processed.")));
    QVERIFY(summary.endsWith(QStringLiteral(": 1, 2")));
}

void DispCoursesDbTest::importDescriptions()
{
    const TCourseImportResult result = ImportCourseDescriptionLines(
        m_att, {QStringLiteral("\"Fire fighting, advanced\",AFF"),
                QStringLiteral("Basic safety,BST"), QStringLiteral("No code,"),
                QStringLiteral("Medical care, MED "), QStringLiteral("Again,MED")});
    // AFF and MED are new. The line without a code is skipped, the blanks around MED are trimmed,
    // and the second MED finds the code already there.
    QCOMPARE(result.Inserted, 2);
    fb::Transaction t(m_att);
    QCOMPARE(m_att
                 .queryValue(t, QStringLiteral("SELECT TRIM(COURSE_DESCRIPTION) FROM COURSE_CODE "
                                               "WHERE COURSE_CODE = 'AFF'"))
                 .toString(),
             QStringLiteral("Fire fighting, advanced"));
    // The first description stays: the later line "Again,MED" does not overwrite it.
    QCOMPARE(m_att
                 .queryValue(t, QStringLiteral("SELECT TRIM(COURSE_DESCRIPTION) FROM COURSE_CODE "
                                               "WHERE COURSE_CODE = 'MED'"))
                 .toString(),
             QStringLiteral("Medical care"));
    // Ends the reading transaction before the delete below starts its own on the same table.
    t.commit();
    // init does not clear COURSE_CODE, so these two would otherwise be counted in clearTables.
    exec(QStringLiteral("DELETE FROM COURSE_CODE WHERE COURSE_CODE IN ('AFF', 'MED')"));
}

void DispCoursesDbTest::importKeepsWholeChunks_data()
{
    QTest::addColumn<bool>("descriptions");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("failing");
    QTest::addColumn<int>("kept");
    QTest::newRow("in the first chunk") << false << 800 << 300 << 0;
    QTest::newRow("last line of the first chunk") << false << 800 << 500 << 0;
    QTest::newRow("first line of the second chunk") << false << 800 << 501 << 500;
    QTest::newRow("in the third chunk") << false << 1200 << 1100 << 1000;
    QTest::newRow("descriptions") << true << 800 << 640 << 500;
}

void DispCoursesDbTest::importKeepsWholeChunks()
{
    QFETCH(bool, descriptions);
    QFETCH(int, lines);
    QFETCH(int, failing);
    QFETCH(int, kept);
    addMember(40, QStringLiteral("123-45-6789"), QStringLiteral("A"), QStringLiteral("1"));
    // Every fourth line has no course code and writes nothing; the failing line's code is too
    // long for its column.
    QStringList file;
    int records = 0;
    for (int n = 1; n <= lines; ++n) {
        QString code = n % 4 == 0 ? QString() : QStringLiteral("K%1").arg(n);
        // Must follow the line above: 300, 500, 640 and 1100 are multiples of four, so their code
        // would be empty and nothing would fail. The failing line lies beyond the kept ones in
        // each case, so it is not counted as a record.
        if (n == failing)
            code = QString(40, QLatin1Char('K'));
        if (n <= kept && !code.isEmpty())
            ++records;
        file << (descriptions ? QStringLiteral("Course %1,%2").arg(n).arg(code)
                              : QStringLiteral("123-45-6789,x,01/15/2024,%1").arg(code));
    }
    const auto run = [&] {
        if (descriptions)
            ImportCourseDescriptionLines(m_att, file);
        else
            ImportMemberCourseLines(m_att, file, fakeEncrypt);
    };
    try {
        run();
        QFAIL("the import went through");
    } catch (const ECourseImportStopped &e) {
        QCOMPARE(e.FailedLine, failing);
        // LinesKept counts lines and RecordsKept counts rows written. They differ because lines
        // without a code belong to a chunk but write nothing.
        QCOMPARE(e.LinesKept, kept);
        QCOMPARE(e.RecordsKept, records);
        QVERIFY2(e.Message().startsWith(QStringLiteral("Import stopped at line %1: ").arg(failing)),
                 qPrintable(e.Message()));
        QVERIFY2(e.Message().endsWith(
                     kept == 0 ? QStringLiteral("Nothing was written.")
                               : QStringLiteral("%1 records inserted from lines 1 to %2 were kept; "
                                                "nothing from line %3 on was written.")
                                     .arg(records)
                                     .arg(kept)
                                     .arg(kept + 1)),
                 qPrintable(e.Message()));
    }
    // None of the codes from initTestCase starts with K, so the prefix counts only what this file
    // wrote. MEMBER_COURSE was emptied by init and needs no filter.
    const QString written = descriptions ? QStringLiteral("SELECT COUNT(*) FROM COURSE_CODE WHERE "
                                                          "COURSE_CODE STARTING WITH 'K'")
                                         : QStringLiteral("SELECT COUNT(*) FROM MEMBER_COURSE");
    // Checks the database itself, so the figures in the exception are shown to match what was
    // really committed.
    QCOMPARE(count(written), records);
    // Generated codes would otherwise carry over to the next data row and to the count in
    // clearTables.
    exec(QStringLiteral("DELETE FROM COURSE_CODE WHERE COURSE_CODE STARTING WITH 'K'"));
}

void DispCoursesDbTest::clearTables()
{
    exec(QStringLiteral(
        "INSERT INTO MEMBER_COURSE (MEMBER_TABLE_ID, COURSE_CODE) VALUES (1, 'BST')"));
    exec(QStringLiteral(
        "INSERT INTO MEMBER_COURSE (MEMBER_TABLE_ID, COURSE_CODE) VALUES (2, 'BST')"));
    QCOMPARE(ClearMemberCourses(m_att), 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_COURSE")), 0);
    exec(QStringLiteral("INSERT INTO COURSE_CODE (COURSE_CODE) VALUES ('TMP')"));
    // The four codes from initTestCase plus TMP make 5. The number holds only if each earlier test
    // has removed the codes it added.
    QCOMPARE(ClearCourseDescriptions(m_att), 5);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM COURSE_CODE")), 0);
    // Puts the four codes back with the same expiry years as initTestCase, so the shared database
    // ends as the other tests expect it.
    for (const char *sql : {"INSERT INTO COURSE_CODE (COURSE_CODE, EXPIRY_YEARS) VALUES ('BST', 5)",
                            "INSERT INTO COURSE_CODE (COURSE_CODE, EXPIRY_YEARS) VALUES ('FF', 0)",
                            "INSERT INTO COURSE_CODE (COURSE_CODE) VALUES ('FF-ALT')",
                            "INSERT INTO COURSE_CODE (COURSE_CODE) VALUES ('SEC')"})
        exec(QString::fromLatin1(sql));
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_GUILESS_MAIN(DispCoursesDbTest)
#include "tst_disp_courses_db.moc"
