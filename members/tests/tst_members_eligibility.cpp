// The dispatch eligibility checks over credential snapshots: every refusal, warning and
// question of the chain, the 120- and 180-day boundaries on both sides, the dues override, and
// the list and PRO registration look-ups with re-activation.

#include "members/core/DispatchEligibility.h"
#include "platform/core/Exception.h"
#include "platform/core/ScriptedPromptService.h"

#include <QTest>

#include <functional>

using namespace members;
using namespace members::eligibility_messages;

using Mutator = std::function<void(TCredentialSnapshot &)>;
// Registers the std::function type with Qt's meta-type system, through which QTest stores the
// cells of a data table; the chain table has a column of this type and QFETCH reads it back.
Q_DECLARE_METATYPE(Mutator)

namespace {

/// Sunday 1 June 2025.
const QDate EligibilityToday(2025, 6, 1);

// Dates in the tables are written as a distance from the fixed day, so the boundaries can be
// worked out by hand: in(0) is 1 June 2025, in(-1) is 31 May, in(120) is 29 September and in(180)
// is 28 November.
QDate in(int days)
{
    return EligibilityToday.addDays(days);
}

/// The licence rows come one per type, in this order, held or not.
int licenseRow(const QString &type)
{
    // An unknown name gives -1, and both callers use the result directly as a list index, so pass
    // exactly one of these spellings. "DCK" is row 0, "ENG LTD" row 4.
    return QStringList{"DCK", "ENG", "UNL", "DCK LTD", "ENG LTD"}.indexOf(type);
}

// Replaces the whole row of that type, so a second call for the same type overwrites the first.
// The snapshot must already have its five rows, which eligibleMember() makes. The licence counts
// as scanned unless the caller passes a blank or null path.
void setLicense(TCredentialSnapshot &s, const QString &type, const QString &rating,
                const QDate &expiry, const QString &path = QStringLiteral("/docs/mmc.pdf"))
{
    s.Licenses[licenseRow(type)] = TLicenseCredential{type, rating, expiry, path};
}

// Blanks the row but keeps it in the list: removing it would shift the rows after it, and licence
// rows are found by position.
void clearLicense(TCredentialSnapshot &s, const QString &type)
{
    s.Licenses[licenseRow(type)] = TLicenseCredential{};
}

// Keeps one row per code: an existing row gets the new date in place, while a new code such as
// "TOAR" goes to the end. The checks therefore cannot meet an older row of the same code beside
// the one a test has set.
void setEndorsement(TCredentialSnapshot &s, const QString &code, const QDate &expiry)
{
    for (TEndorsementCredential &e : s.Endorsements)
        if (e.EndorsementCode == code) {
            e.ExpirationDate = expiry;
            return;
        }
    s.Endorsements.append({code, expiry});
}

void removeEndorsement(TCredentialSnapshot &s, const QString &code)
{
    // A missing endorsement is a missing row, which differs from an expired one that keeps its row
    // with an old date. A code that is not in the list leaves it unchanged.
    s.Endorsements.removeIf(
        [&](const TEndorsementCredential &e) { return e.EndorsementCode == code; });
}

/// A member who passes every check without a question.
TCredentialSnapshot eligibleMember()
{
    TCredentialSnapshot s;
    s.MemberStatusCode = QStringLiteral("A");
    s.MemberTypeCode = QStringLiteral("MEMBER");
    s.MemberDivisionCode = QStringLiteral("1");
    s.Pensioner = QStringLiteral("F");
    s.DuesCheckOff = QStringLiteral("F");
    s.MerchantMarinerRefNo = QStringLiteral("MR-100");
    s.PassportNumber = QStringLiteral("X123");
    // 400 days lie beyond both the 120-day and the 180-day limit, so these dates raise no warning
    // or question, and a table row can bring a single date near on its own.
    s.PassportExpirationDate = in(400);
    s.TwicExpirationDate = in(400);
    s.HomeEmail = QStringLiteral("ann@example.org");
    s.NoMail = QStringLiteral("F");
    s.TwicDocumentPath = QStringLiteral("/docs/twic.pdf");
    s.PassportDocumentPath = QStringLiteral("/docs/passport.pdf");
    // The five rows must exist before setLicense() writes by index; the four not filled below stay
    // blank, which means not held.
    s.Licenses.resize(5);
    setLicense(s, QStringLiteral("DCK"), QStringLiteral("AB"), in(400));
    // TOAR and VPDSD are not among them: the table rows that need one add it, and the VSO held
    // here satisfies the VSO-or-VPDSD check.
    for (const char *code : {"RADAR", "STCW", "STCWMC", "DRUG-FREE", "VSO"})
        setEndorsement(s, QString::fromLatin1(code), in(400));
    // Newest first: row 0 is active until 1 July 2025, row 1 is an inactive one that ended on 5
    // August 2024. The registration cases change these rows by index, so they depend on the order.
    s.Registrations = {{QStringLiteral("A"), in(30), QStringLiteral("BOOK 1")},
                       {QStringLiteral("I"), in(-300), QStringLiteral("BOOK 0")}};
    s.ProRegistrations = {{QStringLiteral("A"), in(30), QStringLiteral("PRO")}};
    return s;
}

/// What one run came to: "ok:<rating>|<comment>|<expired>", "abort" or the refusal's text.
QString runChain(const TCredentialSnapshot &s, bool isPro, PromptService &prompts,
                 TEligibilityHooks hooks = {})
{
    // EAbort is caught ahead of Exception, so that a cancelled question comes back as "abort"; the
    // message of an ordinary refusal is returned word for word for comparison.
    try {
        // The day is handed in, so outcomes do not depend on the clock. The three-argument form of
        // arg() fills its places in one pass, so a percent sign in a rating or comment is not
        // taken for a place marker.
        const TEligibilityResult r = ValidateForDispatchOrPro(s, isPro, prompts, EligibilityToday, hooks);
        return QStringLiteral("ok:%1|%2|%3")
            .arg(r.LicensedRating, r.DuesBalanceOverrideComment,
                 r.IsExpired ? QStringLiteral("expired") : QStringLiteral("unexpired"));
    } catch (const EAbort &) {
        return QStringLiteral("abort");
    } catch (const Exception &e) {
        return e.Message();
    }
}

// The text runChain() gives for a passed run, with "unexpired" fixed, since no row of the chain
// table expects an expired result. Without arguments it describes eligibleMember():
// "ok:AB||unexpired".
QString ok(const QString &rating = QStringLiteral("AB"), const QString &comment = QString())
{
    return QStringLiteral("ok:%1|%2|unexpired").arg(rating, comment);
}

/// A date as the questions show it.
QString shown(int days)
{
    // Uses the checks' own formatter, so the table rows test which date is shown; the format
    // itself is held to a literal in hooksOfTheChain().
    return TDispatchEligibility::MessageDate(in(days));
}

} // namespace

// QTest runs the private slots by name and calls a slot ending in _data first, to fill the table
// of its namesake. One prompt service serves the whole class, so every test here clears it before
// it queues its own answers.
class MembersEligibilityTest : public QObject
{
    Q_OBJECT

private slots:
    void chain_data();
    void chain();
    void hooksOfTheChain();
    void pensioner_data();
    void pensioner();

private:
    ScriptedPromptService m_prompts;
};

// Each row gives a change to eligibleMember(), list or PRO mode, the scripted answers, the outcome
// and the prompts expected on the way. As the starting member passes without a question, whatever
// a row reports comes from its own change.
void MembersEligibilityTest::chain_data()
{
    QTest::addColumn<Mutator>("mutate");
    QTest::addColumn<bool>("isPro");
    // Answers to the message boxes in order: Y(es), N(o), O(K); "I:x" answers an input with x,
    // "C" cancels one.
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("outcome");
    // Every message box and input prompt shown, in order.
    QTest::addColumn<QStringList>("shownTexts");

    // Held as a Mutator rather than a bare lambda: the << of a data row takes its type from the
    // operand, and that must match the column's type. The rows below wrap their lambdas in
    // Mutator(...) for the same reason.
    const Mutator none = [](TCredentialSnapshot &) {};
    QTest::newRow("eligible") << none << false << QStringList() << ok() << QStringList();
    QTest::newRow("eligible PRO") << none << true << QStringList() << ok() << QStringList();

    // Member record.
    QTest::newRow("status not active")
        << Mutator([](auto &s) { s.MemberStatusCode = "I"; }) << false << QStringList()
        << eligibility_messages::SMemberStatusNotActive << QStringList();
    // The expected text is spelt out here, so this row also fixes how the type code is set into
    // the message.
    QTest::newRow("type not allowed")
        << Mutator([](auto &s) { s.MemberTypeCode = "RETIREE"; }) << false << QStringList()
        << "Error: Member type RETIREE is not allowed for registration" << QStringList();
    QTest::newRow("type TOSK allowed") << Mutator([](auto &s) { s.MemberTypeCode = "TOSK"; })
                                       << false << QStringList() << ok() << QStringList();
    QTest::newRow("mariner reference blank")
        << Mutator([](auto &s) { s.MerchantMarinerRefNo = "  "; }) << false << QStringList()
        << SMarinerRefRequired << QStringList();

    // Passport (list dispatch only), in its order, and its 180-day warning.
    QTest::newRow("passport number missing")
        << Mutator([](auto &s) { s.PassportNumber = " "; }) << false << QStringList()
        << SPassportNumberMissing << QStringList();
    // With isPro true neither the number nor the date of the passport is looked at; the list
    // dispatch rows around it refuse the same gaps.
    QTest::newRow("PRO ignores the passport") << Mutator([](auto &s) {
        s.PassportNumber.clear();
        s.PassportExpirationDate = QDate();
    }) << true << QStringList() << ok() << QStringList();
    QTest::newRow("passport date missing")
        << Mutator([](auto &s) { s.PassportExpirationDate = QDate(); }) << false << QStringList()
        << SPassportDateMissing << QStringList();
    // 30 December 1899 is day zero of a Delphi date value, so an empty date can arrive as this
    // valid QDate; it must be read as missing rather than as long expired.
    QTest::newRow("passport date zero")
        << Mutator([](auto &s) { s.PassportExpirationDate = QDate(1899, 12, 30); }) << false
        << QStringList() << SPassportDateMissing << QStringList();
    QTest::newRow("passport without scanned TWIC")
        << Mutator([](auto &s) { s.TwicDocumentPath = " "; }) << false << QStringList()
        << STwicDocumentRequired << QStringList();
    QTest::newRow("passport not scanned")
        << Mutator([](auto &s) { s.PassportDocumentPath.clear(); }) << false << QStringList()
        << SPassportDocumentRequired << QStringList();
    // The passport is good through its last day: one day past it is refused, while in(0) in the
    // next row still passes with a warning.
    QTest::newRow("passport expired yesterday")
        << Mutator([](auto &s) { s.PassportExpirationDate = in(-1); }) << false << QStringList()
        << SPassportExpired << QStringList();
    QTest::newRow("passport expires today: warned")
        << Mutator([](auto &s) { s.PassportExpirationDate = in(0); }) << false << QStringList{"O"}
        << ok() << QStringList{SPassportExpiresOn + shown(0) + "."};
    // This row and the next fix the far edge of the warning: 28 November 2025, 180 days ahead, is
    // warned about and 29 November is not. The warning takes an OK and the run goes on.
    QTest::newRow("passport 180 days: warned")
        << Mutator([](auto &s) { s.PassportExpirationDate = in(180); }) << false << QStringList{"O"}
        << ok() << QStringList{SPassportExpiresOn + shown(180) + "."};
    QTest::newRow("passport 181 days: quiet")
        << Mutator([](auto &s) { s.PassportExpirationDate = in(181); }) << false << QStringList()
        << ok() << QStringList();

    // Dues.
    QTest::newRow("dues owed by check-off member") << Mutator([](auto &s) {
        // With check-off set to "T" the debt raises no prompt and leaves its own comment in the
        // result.
        s.DuesBalance = Decimal::fromString("-25.00");
        s.DuesCheckOff = "T";
    }) << false << QStringList() << ok("AB", SDuesOverrideCheckoff)
                                                   << QStringList();
    // One cent counts as owed. The empty first answer is not accepted, so the prompt appears a
    // second time; 4711 is then added to the override comment.
    QTest::newRow("dues owed: check number required")
        << Mutator([](auto &s) { s.DuesBalance = Decimal::fromString("-0.01"); }) << false
        << QStringList{"I:", "I:4711"} << ok("AB", SDuesOverrideCheckNo + "4711")
        << QStringList{SDuesOverridePrompt, SDuesOverridePrompt};
    QTest::newRow("dues owed: override cancelled")
        << Mutator([](auto &s) { s.DuesBalance = Decimal::fromString("-10"); }) << false
        << QStringList{"C"} << "abort" << QStringList{SDuesOverridePrompt};
    // A tenth of a cent below zero falls short of the one cent tested above, so no prompt may
    // appear.
    QTest::newRow("dues balance -0.001 is not owed")
        << Mutator([](auto &s) { s.DuesBalance = Decimal::fromString("-0.001"); }) << false
        << QStringList() << ok() << QStringList();

    // Registrations.
    QTest::newRow("no registration")
        << Mutator([](auto &s) { s.Registrations.clear(); }) << false << QStringList{"O"} << "abort"
        << QStringList{eligibility_messages::SNoActiveRegistration};
    // Row 0 was good until yesterday and row 1 is inactive, so the look-up finds none. The message
    // comes as a box, and the OK is followed by an abort, not by a refusal text.
    QTest::newRow("active registration expired yesterday")
        << Mutator([](auto &s) { s.Registrations[0].InactiveDate = in(-1); }) << false
        << QStringList{"O"} << "abort" << QStringList{eligibility_messages::SNoActiveRegistration};
    QTest::newRow("active registration ends today")
        << Mutator([](auto &s) { s.Registrations[0].InactiveDate = in(0); }) << false
        << QStringList() << ok() << QStringList();
    // The look-up does not stop at the newest row: row 0 with status D is passed over and row 1,
    // active until 11 June, is accepted.
    QTest::newRow("older registration active") << Mutator([](auto &s) {
        s.Registrations[0].StatusCode = "D";
        s.Registrations[1].StatusCode = "A";
        s.Registrations[1].InactiveDate = in(10);
    }) << false << QStringList() << ok() << QStringList();
    QTest::newRow("PRO newest inactive, not expired: re-activated") << Mutator([](auto &s) {
        s.ProRegistrations = {{"I", in(5), "PRO"}};
    }) << true << QStringList{"Y"} << ok() << QStringList{SReactivate};
    // A registration that ends today still counts as not expired, so the question comes; No aborts
    // the run.
    QTest::newRow("PRO re-activation refused") << Mutator([](auto &s) {
        s.ProRegistrations = {{"I", in(0), "PRO"}};
    }) << true << QStringList{"N"} << "abort" << QStringList{SReactivate};
    // The newest row ended yesterday, so it is not offered for re-activation; the older active row
    // lets the member pass without a question.
    QTest::newRow("PRO newest inactive and expired, older active") << Mutator([](auto &s) {
        s.ProRegistrations = {{"I", in(-1), "PRO"}, {"A", in(20), "PRO"}};
    }) << true << QStringList() << ok() << QStringList();
    QTest::newRow("PRO none") << Mutator([](auto &s) { s.ProRegistrations.clear(); }) << true
                              << QStringList{"O"} << "abort" << QStringList{eligibility_messages::SNoActiveRegistration};

    // Licences.
    QTest::newRow("no DCK, ENG or UNL licence") << Mutator([](auto &s) {
        clearLicense(s, "DCK");
        setLicense(s, "DCK LTD", "AB", in(400));
    }) << false << QStringList{"O"} << "abort" << QStringList{SLicenseMissing};
    QTest::newRow("unlicensed mariner with UNL row, no RADAR") << Mutator([](auto &s) {
        clearLicense(s, "DCK");
        // 360 days, well past the 120-day limit. With the UNL row as the licence, the missing
        // RADAR raises no question, unlike the same gap under a DCK licence further down.
        setLicense(s, "UNL", "OS", in(30 * 12));
        removeEndorsement(s, "RADAR");
    }) << false << QStringList() << ok("OS") << QStringList();
    QTest::newRow("expired DCK, valid ENG") << Mutator([](auto &s) {
        // DCK is the first row but has expired, so the rating comes from the valid ENG row: QMED
        // rather than AB.
        setLicense(s, "DCK", "AB", in(-5));
        setLicense(s, "ENG", "QMED", in(400));
    }) << false << QStringList() << ok("QMED")
                                            << QStringList();
    // A licence is no longer good on its expiry day, unlike a passport: in(0) counts as missing,
    // and in(1) in the next row passes after a question.
    QTest::newRow("licence expires today: missing")
        << Mutator([](auto &s) { setLicense(s, "DCK", "AB", in(0)); }) << false << QStringList{"O"}
        << "abort" << QStringList{SLicenseMissing};
    QTest::newRow("licence 1 day ahead: asked")
        << Mutator([](auto &s) { setLicense(s, "DCK", "AB", in(1)); }) << false << QStringList{"Y"}
        << ok() << QStringList{SLicenseExpiresSoon};
    QTest::newRow("licence 120 days: asked, No ends")
        << Mutator([](auto &s) { setLicense(s, "DCK", "AB", in(120)); }) << false
        << QStringList{"N"} << "abort" << QStringList{SLicenseExpiresSoon};
    QTest::newRow("licence 121 days: quiet")
        << Mutator([](auto &s) { setLicense(s, "DCK", "AB", in(121)); }) << false << QStringList()
        << ok() << QStringList();
    QTest::newRow("L2M without TOAR")
        << Mutator([](auto &s) { setLicense(s, "DCK", "L2M", in(400)); }) << false << QStringList()
        << "Error: Licensed rating L2M is not allowed for registration without an unexpired "
           "TOAR endorsement."
        << QStringList();
    QTest::newRow("L3M with expired TOAR") << Mutator([](auto &s) {
        setLicense(s, "DCK", "L3M", in(400));
        // TOAR ends today and already fails; the LCM row shows that one more day is enough, with
        // no expires-soon question for this endorsement.
        setEndorsement(s, "TOAR", in(0));
    }) << false << QStringList() << SToarRequiredStart + "L3M" + SToarRequiredEnd
                                           << QStringList();
    QTest::newRow("LCM with TOAR") << Mutator([](auto &s) {
        setLicense(s, "DCK", "LCM", in(400));
        setEndorsement(s, "TOAR", in(1));
    }) << false << QStringList() << ok("LCM")
                                   << QStringList();
    QTest::newRow("licence not scanned")
        << Mutator([](auto &s) { setLicense(s, "DCK", "AB", in(400), " "); }) << false
        << QStringList() << SLicenseDocumentRequired << QStringList();
    // The scan is asked for in list dispatch but not for PRO: the same gap in the row above is
    // refused there.
    QTest::newRow("licence not scanned, PRO")
        << Mutator([](auto &s) { setLicense(s, "DCK", "AB", in(400), QString()); }) << true
        << QStringList() << ok() << QStringList();

    // Endorsements and TWIC.
    QTest::newRow("RADAR missing: override")
        << Mutator([](auto &s) { removeEndorsement(s, "RADAR"); }) << false << QStringList{"Y"}
        << ok() << QStringList{SCredentialExpired + "RADAR" + SCredentialContinue};
    // Expired and missing are one case for these codes: the question names the code, Yes goes on
    // and No aborts. The expiry day itself counts as expired.
    QTest::newRow("DRUG-FREE expired today: No ends")
        << Mutator([](auto &s) { setEndorsement(s, "DRUG-FREE", in(0)); }) << false
        << QStringList{"N"} << "abort"
        << QStringList{SCredentialExpired + "DRUG-FREE" + SCredentialContinue};
    QTest::newRow("TWIC expires today") << Mutator([](auto &s) { s.TwicExpirationDate = in(0); })
                                        << false << QStringList() << STwicExpired << QStringList();
    QTest::newRow("TWIC 120 days: asked")
        << Mutator([](auto &s) { s.TwicExpirationDate = in(120); }) << false << QStringList{"Y"}
        << ok() << QStringList{STwicExpiresOn + shown(120) + SContinueSuffix};
    QTest::newRow("TWIC 121 days: quiet")
        << Mutator([](auto &s) { s.TwicExpirationDate = in(121); }) << false << QStringList()
        << ok() << QStringList();
    QTest::newRow("PRO ignores TWIC") << Mutator([](auto &s) {
        s.TwicExpirationDate = QDate();
        s.TwicDocumentPath.clear();
    }) << true << QStringList() << ok()
                                      << QStringList();
    // The warning takes an OK and the run passes, while an STCWMC near its end, in the next row,
    // needs a Yes. A missing STCW, further down, is refused outright.
    QTest::newRow("STCWMC missing: warned once, no question")
        << Mutator([](auto &s) { removeEndorsement(s, "STCWMC"); }) << false << QStringList{"O"}
        << ok() << QStringList{SStcwmcExpiredWarning};
    QTest::newRow("STCWMC 120 days: asked")
        << Mutator([](auto &s) { setEndorsement(s, "STCWMC", in(120)); }) << false
        << QStringList{"Y"} << ok() << QStringList{SStcwmcExpiresOn + shown(120) + SContinueSuffix};
    QTest::newRow("no STCW, all else valid")
        << Mutator([](auto &s) { removeEndorsement(s, "STCW"); }) << false << QStringList()
        << SStcwExpired << QStringList();
    // Run as PRO, which shows that the STCW check applies there too and that the last day counts
    // as expired.
    QTest::newRow("STCW expires today")
        << Mutator([](auto &s) { setEndorsement(s, "STCW", in(0)); }) << true << QStringList()
        << SStcwExpired << QStringList();
    QTest::newRow("STCW 120 days: No ends")
        << Mutator([](auto &s) { setEndorsement(s, "STCW", in(120)); }) << false << QStringList{"N"}
        << "abort" << QStringList{SStcwExpiresOn + shown(120) + SContinueSuffix};
    QTest::newRow("STCW 121 days: quiet")
        << Mutator([](auto &s) { setEndorsement(s, "STCW", in(121)); }) << false << QStringList()
        << ok() << QStringList();
    QTest::newRow("neither VSO nor VPDSD")
        << Mutator([](auto &s) { removeEndorsement(s, "VSO"); }) << false << QStringList()
        << SVsoOrVpdsd << QStringList();
    QTest::newRow("VPDSD in place of VSO") << Mutator([](auto &s) {
        // One of the two is enough, and a VPDSD with one day left passes with no question.
        removeEndorsement(s, "VSO");
        setEndorsement(s, "VPDSD", in(1));
    }) << false << QStringList() << ok() << QStringList();
}

void MembersEligibilityTest::chain()
{
    QFETCH(Mutator, mutate);
    QFETCH(bool, isPro);
    QFETCH(QStringList, answers);
    QFETCH(QString, outcome);
    QFETCH(QStringList, shownTexts);

    m_prompts.clear();
    for (const QString &answer : answers) {
        // "I:" with nothing after it is a confirmed prompt with empty text, whereas "C" is a
        // cancelled one, handed over as nullopt; the dues rows need the two kept apart.
        if (answer.startsWith(QLatin1String("I:")))
            m_prompts.expectInput(answer.mid(2));
        else if (answer == QLatin1String("C"))
            m_prompts.expectInput(std::nullopt);
        else
            m_prompts.expectMessage(answer == QLatin1String("Y")   ? mrYes
                                    : answer == QLatin1String("N") ? mrNo
                                                                   : mrOk);
    }
    TCredentialSnapshot snapshot = eligibleMember();
    mutate(snapshot);
    QCOMPARE(runChain(snapshot, isPro, m_prompts), outcome);
    QStringList texts;
    for (const ScriptedPromptService::Prompt &prompt : m_prompts.prompts())
        texts << prompt.text;
    // The whole list is compared, so a prompt that is missing, extra or out of order fails the row
    // even if the outcome is right.
    QCOMPARE(texts, shownTexts);
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

// Checks when the hooks are called and in what order, then uses the checks object directly to see
// the row numbers and the book that runChain() does not report.
void MembersEligibilityTest::hooksOfTheChain()
{
    m_prompts.clear();
    QStringList calls;
    TEligibilityHooks hooks;
    hooks.PostEndorsements = [&] { calls << QStringLiteral("post"); };
    hooks.ConfirmEmail = [&] {
        calls << QStringLiteral("email");
        return false;
    };
    hooks.ReactivateProRegistration = [&](int row) {
        calls << QStringLiteral("reactivate %1").arg(row);
    };

    // A member without an address must confirm one; cancelling ends the command.
    TCredentialSnapshot snapshot = eligibleMember();
    // The word "none" counts as no address, so the confirmation hook is called for.
    snapshot.HomeEmail = QStringLiteral("none");
    QCOMPARE(runChain(snapshot, false, m_prompts, hooks), QStringLiteral("abort"));
    // The endorsements are posted before the address is confirmed, so that call has been made by
    // the time the cancel ends the run.
    QCOMPARE(calls, (QStringList{"post", "email"}));

    // Opted out of mail: no confirmation. A re-activated PRO registration is written.
    calls.clear();
    snapshot.NoMail = QStringLiteral("T");
    // Row 0 has status N and ends on 4 June, so it is offered for re-activation and the hook
    // receives row number 0.
    snapshot.ProRegistrations = {{QStringLiteral("N"), in(3), QStringLiteral("PRO")}};
    m_prompts.expectMessage(mrYes, SReactivate);
    // The checks object works on this very snapshot: Registrations is cleared further down and the
    // next look-up is expected to see it. The snapshot must therefore outlive the object.
    TDispatchEligibility checks(snapshot, m_prompts, EligibilityToday, hooks);
    const TEligibilityResult result = checks.ValidateForDispatchOrPro(true);
    QCOMPARE(calls, (QStringList{"post", "reactivate 0"}));
    QCOMPARE(result.RegistrationRow, 0);
    QCOMPARE(result.LicenseRow, 0);

    // The list look-up remembers the newest registration's book.
    bool expired = true;
    // The flag starts as true, so the false expected afterwards must have been written by the
    // look-up.
    QVERIFY(checks.GetActiveRegistration(expired));
    QVERIFY(!expired);
    QCOMPARE(checks.MostRecentRegistrationBook(), QStringLiteral("BOOK 1"));
    snapshot.Registrations.clear();
    QVERIFY(!checks.GetActiveRegistration(expired));
    // A look-up that finds nothing also empties the remembered book, so BOOK 1 from the earlier
    // call cannot linger.
    QCOMPARE(checks.MostRecentRegistrationBook(), QString());
    QCOMPARE(checks.GetEndorsementExpirationDate(QStringLiteral("NONE")), QDate());
    QCOMPARE(TDispatchEligibility::MessageDate(QDate(2025, 6, 5)), QStringLiteral("Jun, 5 2025"));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

// An empty answer means that no question is expected. Of the four cases, the pensioner of division
// 1 is the one asked about; either fact alone lets the member pass in silence.
void MembersEligibilityTest::pensioner_data()
{
    QTest::addColumn<QString>("division");
    QTest::addColumn<QString>("pensioner");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("division 1 pensioner, Yes") << "1"
                                               << "T"
                                               << "Y"
                                               << "pass";
    QTest::newRow("division 1 pensioner, No") << "1"
                                              << "T"
                                              << "N"
                                              << "abort";
    QTest::newRow("division 1, not pensioner") << "1"
                                               << "F"
                                               << ""
                                               << "pass";
    QTest::newRow("other division pensioner") << "7"
                                              << "T"
                                              << ""
                                              << "pass";
}

void MembersEligibilityTest::pensioner()
{
    QFETCH(QString, division);
    QFETCH(QString, pensioner);
    QFETCH(QString, answer);
    QFETCH(QString, outcome);
    m_prompts.clear();
    if (!answer.isEmpty())
        m_prompts.expectMessage(answer == QLatin1String("Y") ? mrYes : mrNo,
                                SPensioner + QLatin1Char('\n') + SContinue);
    TCredentialSnapshot snapshot = eligibleMember();
    snapshot.MemberDivisionCode = division;
    snapshot.Pensioner = pensioner;
    TDispatchEligibility checks(snapshot, m_prompts, EligibilityToday);
    // ValidatePensioner() reports by exception, so a normal return leaves "pass" standing.
    QString result = QStringLiteral("pass");
    try {
        checks.ValidatePensioner();
    } catch (const EAbort &) {
        result = QStringLiteral("abort");
    }
    QCOMPARE(result, outcome);
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // The Yes row would also end in "pass" if nothing were asked, so the empty queue is what
    // proves that the question came.
    QCOMPARE(m_prompts.pendingCount(), 0);
}

// No GUI application is needed, as the prompts are answered from the script. The moc output has to
// be included because the class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(MembersEligibilityTest)
#include "tst_members_eligibility.moc"
