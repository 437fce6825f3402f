// Corrections of single payment-history rows on the member window: the context menu by row and
// role, the charge amount picked and shown with its sign reversed, and on an embedded database
// the amount and note corrections that write nothing when nothing changed, the newer charge that
// refuses, the refused void of a charge, and a transfer followed by the last-transfer shortcut.
// The data module's writes are stand-ins here that record what they were handed.

#include "controls/zbvDBGrid.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/SearchFormReg.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "framework/zbvDBLookupDlg.h"
#include "members/CustzbvSearchMember.h"
#include "members/GetMeALongString.h"
#include "members/GetMeAMoneyAmount.h"
#include "members/Member.h"
#include "members/MemberCorrectionsPage.h"
#include "members/MemberPaymentsPage.h"
#include "members/MemberWindowServices.h"
#include "members/core/MemberCorrectionRules.h"
#include "members/core/MemberDuesServices.h"
#include "members/core/MemberMoneyServices.h"
#include "members/tests/MembersTestSupport.h"
#include "members/zbvSearchMember.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

using namespace facadetest;
using namespace members;
using namespace members::membercorrection_messages;
using testsupport::TestDatabase;

namespace {

/// What the stand-ins of the data module's writes were handed, one line per call.
QStringList Written;

// Parses the amount from decimal text, so values such as -100.25 do not pass through a double on
// their way into a comparison.
Currency money(const char *text)
{
    return Decimal::fromString(QLatin1String(text));
}

/// Answers the next modal dialog of type Dialog with `answer`.
template <class Dialog> void answerNext(std::function<void(Dialog *)> answer)
{
    // The zero timer fires only when an event loop next runs, which is the dialog's own modal
    // loop. Call this before the click that opens the dialog, since that click does not return
    // until the dialog closes. The timer fires once: if the active modal widget is of another
    // type, the cast gives null and the answer is dropped.
    QTimer::singleShot(0, [answer] {
        if (auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget()))
            answer(dialog);
    });
}

} // namespace

/// The program's member search form without the options form, which these tests do not make.
class TCorrectionsMemberSearchForm : public TzbvMemberSearchForm
{
    Q_OBJECT
public:
    using TzbvMemberSearchForm::TzbvMemberSearchForm;

protected:
    TMemberSearchOptions SearchOptions() const override { return {}; }
};

// Database, connection, main frame and the installed services live for the whole run, while the
// forms, the recorded writes, the role and the collected errors start anew for each test. Members
// inserted by one test are not removed by cleanup(), so tests find their own member by the id that
// addMember() returned.
class MembersCorrectionsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() and cleanupTestCase() once for the run, but init() and
    // cleanup() around each data row, so every row of a table starts with empty recordings and
    // fresh global forms.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void menuByCodeAndRole_data();
    void menuByCodeAndRole();
    void amountPickAndSign();
    void lastTransferOffer_data();
    void lastTransferOffer();

    void amountCorrection_data();
    void amountCorrection();
    void noteCorrection();
    void voidOfChargeRefused();
    void transferThenShortcut();

private:
    void exec(const QString &sql) { run(*m_db, sql); }
    int addMember(const QString &last);
    TMemberForm *showMember(int id);
    void selectCode(TMemberForm *form, const QString &code);
    // Joins everything the application's exception handler caught. Comparing it with one message
    // therefore also proves that no second error was raised.
    QString errors() const { return m_errors.join(QLatin1Char('\n')); }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
    SettableEnvironment m_environment;
    // Declared after m_environment, which it refers to, and released in cleanupTestCase() while
    // that object still exists.
    std::unique_ptr<EnvironmentScope> m_clock;
    QStringList m_errors;
    TForm *m_main = nullptr;
    // Raised by 100 before each use, so the first member gets 200. The gap leaves room for the ids
    // derived from it, the highest being the member id plus 60.
    int m_next = 100;
    // Read through the DatabaseRole hook at each call, so a test can change the role while a
    // member window is already open.
    QString m_role;
};

void MembersCorrectionsTest::initTestCase()
{
    RegisterMemberSearchForms();
    // Registered under the program's class name and after the program's own registration, because
    // the transfer test needs a search form that works without the options form.
    RegisterSearchFormClass<TCorrectionsMemberSearchForm>(QStringLiteral("TzbvMemberSearchForm"));
    RegisterMemberForms();
    membertest::setUpScreen();
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    // The fixed time lies after all the charge and transaction dates these tests insert, the
    // latest being 2023-12-10, so results do not depend on the day of the run.
    m_environment.setNow(QDateTime(QDate(2024, 1, 15), QTime(9, 0)));
    m_clock = std::make_unique<EnvironmentScope>(m_environment);
    // Refusals that the pages raise as exceptions end up here as text. The tests read them through
    // errors(), whereas ordinary messages go to the prompt service.
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };

    m_db = std::make_unique<TestDatabase>();
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    m_main = membertest::makeMainFrame(1200, 900);

    MemberFormEnvironment environment;
    environment.DebugModeOn = [] { return false; };
    environment.OffshoreUser = [] { return false; };
    // Captures this rather than a copy of the role, which is what lets noteCorrection() switch to
    // the waiver editor halfway through.
    environment.DatabaseRole = [this] { return m_role; };
    environment.IsSysdba = [] { return false; };
    environment.HeaderParts = [] { return QStringList{QStringLiteral("Name")}; };
    // Does nothing, so opening or correcting a member here starts no reconciliation of dues.
    environment.KeepMemberAndDuesReconciled = [](TForm *, bool, int, bool) {};
    SetMemberFormEnvironment(environment);

    auto record = [](const QString &line) { Written << line; };
    MemberMoneyServices services;
    // Only the three writes used by these tests are filled in. For charge 250 corrected from -100
    // to -120 the line reads "amount 250 CHARGE -100.00>-120.00", with the amounts in their stored
    // sign.
    services.AdjustChargeAmount = [record](const TChargeCorrection &r, Currency from, Currency to) {
        record(QStringLiteral("amount %1 %2 %3>%4")
                   .arg(r.TableID)
                   .arg(r.Code, from.toString(2), to.toString(2)));
    };
    services.WriteChargeNote = [record](const TChargeCorrection &r, const QString &from,
                                        const QString &to) {
        // Both note texts are filled in by one arg() call, so a note that itself contains a marker
        // such as %3 would be recorded as typed.
        record(QStringLiteral("note %1 %2>%3").arg(r.TableID).arg(from, to));
    };
    services.TransferCharge = [record](const TChargeCorrection &r, int target,
                                       const QString &division) {
        // Records the source charge by its own id, then the receiving member and that member's
        // division, for example "transfer CHARGE 250 to 300 1".
        record(QStringLiteral("transfer %1 %2 to %3 %4")
                   .arg(r.Code)
                   .arg(r.TableID)
                   .arg(target)
                   .arg(division));
    };
    SetMemberMoneyServices(services);
}

void MembersCorrectionsTest::cleanupTestCase()
{
    SetMemberMoneyServices({});
    // The environment holds a lambda that captures this object, so it is emptied before the object
    // goes away.
    SetMemberFormEnvironment({});
    // The application must let go of the main form before the form is deleted, or it would keep a
    // dangling pointer.
    Application->SetMainForm(nullptr);
    delete m_main;
    // The connection is closed and released while the test database behind it still exists.
    m_connection->Close();
    m_connection.reset();
    m_clock.reset();
    SetLoginSettingsOverride(nullptr);
    // The service was handed over as a plain pointer to a member of this class, so the pointer is
    // withdrawn before that member is destroyed.
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void MembersCorrectionsTest::init()
{
    Written.clear();
    m_role.clear();
    // The two global helper forms are made anew for each test and deleted in reverse order in
    // cleanup(). They must exist before showMember() is called, because it opens the window
    // through TFormUtility.
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
    m_errors.clear();
}

void MembersCorrectionsTest::cleanup()
{
    // The member windows go first, while the global helpers still exist. FormUtility is spared
    // because it is deleted below, and the main frame because it serves the whole run.
    membertest::deleteFormsExcept({FormUtility, m_main});
    // An unexpected prompt fails the test here, so a test that expects none need not check for it.
    // The pending count catches the opposite case, a message that was announced but never shown.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.pendingCount(), 0);
    delete FormUtility;
    delete INIForm;
}

/// A member of division '1' with an unpaid dues charge (-100) and, in an open batch, a waiver.
int MembersCorrectionsTest::addMember(const QString &last)
{
    // All other ids derive from this one. For member 200 the dues charge is 250, the waiver's
    // transaction 204 and the waiver's charge 254. Tests rely on the offsets 50 and 54 when they
    // check what was written.
    const int id = m_next += 100;
    // The last name goes into the SQL text as it stands, so it must not contain a quote. All
    // members share the same first name, number and division and differ only in id and last name.
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, MEMBER_DIVISION_CODE, "
                        "MEMBER_STATUS_CODE, MEMBER_TYPE_CODE, DUES_CHECK_OFF, BAD_ADDRESS, "
                        "LAST_NAME_MIXED, FIRST_NAME_MIXED, DUES_TYPE_CODE) VALUES (%1, "
                        "'123-45-6789', '1', 'A', 'FULL', 'F', 'F', '%2', 'Ann', 'REGULAR')")
             .arg(id)
             .arg(last));
    exec(QStringLiteral("INSERT INTO MEMBER_UNION (MEMBER_TABLE_ID) VALUES (%1)").arg(id));
    // Has neither a transaction nor a payment id, which is what makes it an unpaid charge. The
    // amount is negative because owed charges are stored that way.
    exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, "
                        "CHARGE_AMOUNT, CHARGE_DATE, CHARGE_SUBCODE, CHARGE_ORIGIN) VALUES (%1, "
                        "%2, 'A', -100, '2023-10-01', '1', 'L')")
             .arg(id + 50)
             .arg(id));
    // noteCorrection() types this same text to show that an unchanged note is not written, so the
    // two must be changed together.
    exec(QStringLiteral("INSERT INTO CHARGE_NOTE (CHARGE_TABLE_ID, CHARGE_NOTE) VALUES (%1, "
                        "'as billed')")
             .arg(id + 50));
    exec(QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, MEMBER_TABLE_ID, "
                        "TRANSACTION_BATCH_TABLE_ID, ADJUSTMENT_CODE, TRANSACTION_DATE, "
                        "MEMBER_DIVISION_CODE, VOIDED, ACTIVITY_CODE) VALUES (%1, %2, -99, 'W', "
                        "'2023-12-10', '1', 'F', 'PAY')")
             .arg(id + 4)
             .arg(id));
    // The marker %3 appears twice and one arg() fills both, so the waiver's transaction also
    // stands as the payment of this charge. Its amount is positive, unlike that of the owed
    // charge.
    exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, "
                        "TRANSACTION_TABLE_ID, PAYMENT_TABLE_ID, CHARGE_CODE, CHARGE_AMOUNT, "
                        "CHARGE_DATE, CHARGE_SUBCODE, CHARGE_ORIGIN) VALUES (%1, %2, %3, %3, 'A', "
                        "10, '2023-12-10', '1', 'L')")
             .arg(id + 54)
             .arg(id)
             .arg(id + 4));
    return id;
}

// Loads the record before turning to the payment history. The pages are then reached through
// memberPage() on the returned form, which cleanup() deletes.
TMemberForm *MembersCorrectionsTest::showMember(int id)
{
    auto *form = TFormUtility::ShowForm<TMemberForm>();
    form->GetMemberRecord(QString::number(id));
    form->MainPageControl->SetActivePage(form->PaymentHistoryTab);
    return form;
}

// Moves the current row of the history, which is the row the popup and the menu handlers work on.
// A failed check leaves only this helper: the test is marked as failed but runs on. With two rows
// of the same code, select by charge id instead, as amountCorrection() does.
void MembersCorrectionsTest::selectCode(TMemberForm *form, const QString &code)
{
    QVERIFY2(form->memberPage<TMemberPaymentsPage>()->MemberTransSDS->Locate(
                 QStringLiteral("ADJUSTMENT_CODE"), Variant(code)),
             qPrintable(code));
}

// ------------------------------------------------------------------ rules on their own

void MembersCorrectionsTest::menuByCodeAndRole_data()
{
    // A value must have exactly the type of its column, which is why the permit column is filled
    // with 0.0 and not 0. The last column lists the expected items in the order in which
    // menuByCodeAndRole() collects them.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("paymentType");
    QTest::addColumn<bool>("datesOnRow");
    QTest::addColumn<double>("permitExpires");
    QTest::addColumn<bool>("waiverEditor");
    QTest::addColumn<QString>("items");

    // Items: Void Amount Note Remove Clear PayPeriod PaidDates Permit Transfer.
    QTest::newRow("payment") << "PAYMENT"
                             << "K" << true << 0.0 << false << "Void,PaidDates,Transfer";
    // Together with the next row this fixes the limit for payments: 11 offers the permit item, 10
    // does not.
    QTest::newRow("payment with permit")
        << "PAYMENT"
        << "K" << false << 11.0 << false << "Void,PaidDates,Permit,Transfer";
    QTest::newRow("permit date 10 is none")
        << "PAYMENT"
        << "K" << false << 10.0 << false << "Void,PaidDates,Transfer";
    // Clearing dates needs both the check-off type and dates on the row. The first row has dates
    // but type K and gets no Clear, and the next one has the type but no dates.
    QTest::newRow("check-off with dates")
        << "PAYMENT"
        << "DCKO" << true << 0.0 << false << "Void,Clear,PayPeriod,PaidDates,Transfer";
    QTest::newRow("check-off without dates")
        << "PAYMENT"
        << "DCKO" << false << 0.0 << false << "Void,PayPeriod,PaidDates,Transfer";
    // The only code here that offers Remove. It offers no Void, and voidOfChargeRefused() checks
    // that the handler refuses as well.
    QTest::newRow("charge") << "CHARGE"
                            << "" << false << 0.0 << false
                            << "Amount,Note,Remove,PaidDates,Permit,Transfer";
    QTest::newRow("waiver") << "WAIVER"
                            << "" << false << 0.0 << false << "Amount,PaidDates,Permit,Transfer";
    // Compared with the row above, the role adds the note item and nothing else.
    QTest::newRow("waiver, waiver editor")
        << "WAIVER"
        << "" << false << 0.0 << true << "Amount,Note,PaidDates,Permit,Transfer";
    QTest::newRow("refund") << "REFUND"
                            << "" << false << 0.0 << false << "";
    // For a refund the role decides between an empty menu and nearly all items, but Transfer stays
    // out in both cases.
    QTest::newRow("refund, waiver editor")
        << "REFUND"
        << "" << false << 0.0 << true << "Void,Amount,Note,PayPeriod,PaidDates,Permit";
}

void MembersCorrectionsTest::menuByCodeAndRole()
{
    QFETCH(QString, code);
    QFETCH(QString, paymentType);
    QFETCH(bool, datesOnRow);
    QFETCH(double, permitExpires);
    QFETCH(bool, waiverEditor);
    QFETCH(QString, items);
    TCorrectionRow row{code, paymentType, 55, datesOnRow, permitExpires, 1};
    // The third argument says that there is a current row, and the empty state stands for no
    // earlier transfer, so these cases depend on the row and the role alone.
    const TCorrectionMenu m = CorrectionMenuFor(row, waiverEditor, true, {});
    QStringList shown;
    // The order of this list must match the order used in the expected strings, because the joined
    // text is compared as a whole.
    const std::pair<bool, const char *> all[] = {{m.Void, "Void"},
                                                 {m.AdjustAmount, "Amount"},
                                                 {m.EditNote, "Note"},
                                                 {m.RemoveCharge, "Remove"},
                                                 {m.ClearDates, "Clear"},
                                                 {m.AdjustPayPeriod, "PayPeriod"},
                                                 {m.AdjustPaidDates, "PaidDates"},
                                                 {m.AdjustPermitDates, "Permit"},
                                                 {m.Transfer, "Transfer"}};
    for (const auto &[visible, name] : all)
        if (visible)
            shown << QLatin1String(name);
    QCOMPARE(shown.join(u','), items);
    // Only a waiver has its own caption. Payments and refunds get the charge wording too, even
    // where the item is hidden.
    QCOMPARE(m.EditNoteCaption, code == QLatin1String("WAIVER")
                                    ? QStringLiteral("Edit Waiver Note")
                                    : QStringLiteral("Edit Charge Note"));
    // Without a dues charge only the permit items of charges and waivers stay.
    row.DuesChargeTableID = 0;
    const TCorrectionMenu noCharge = CorrectionMenuFor(row, waiverEditor, true, {});
    QVERIFY(!noCharge.ClearDates);
    // A payment loses the item without its dues charge, while other codes keep what they had
    // before: true for a charge, false for a refund seen without the waiver role.
    QCOMPARE(noCharge.AdjustPaidDates, code != QLatin1String("PAYMENT") && m.AdjustPaidDates);
}

void MembersCorrectionsTest::amountPickAndSign()
{
    // The first amount present wins, in the order of the arguments, and decides the charge code:
    // A, then 2, then 1. Here -100 is taken although -25 is also given.
    const auto dues = PickChargeAmount(money("-100"), money("-25"), std::nullopt);
    QVERIFY(dues);
    QCOMPARE(dues->ChargeCode, QStringLiteral("A"));
    const auto initiation = PickChargeAmount(std::nullopt, money("-25"), money("-5"));
    QCOMPARE(initiation->ChargeCode, QStringLiteral("2"));
    QCOMPARE(PickChargeAmount(std::nullopt, std::nullopt, money("-5"))->ChargeCode,
             QStringLiteral("1"));
    // With no amount at all the result is empty, so callers have to test it before reading the
    // code.
    QVERIFY(!PickChargeAmount(std::nullopt, std::nullopt, std::nullopt));
    // An owed charge is entered positive and goes back negative; a waiver keeps its sign.
    QCOMPARE(AmountAsEntered(money("-100.25"), false).toString(2), QStringLiteral("100.25"));
    // Applying the reversal twice gives back the stored value, -100.25 to 100.25 to -100.25, so
    // one function serves both for showing and for reading back.
    QCOMPARE(AmountAsEntered(AmountAsEntered(money("-100.25"), false), false).toString(2),
             QStringLiteral("-100.25"));
    QCOMPARE(AmountAsEntered(money("10"), true).toString(2), QStringLiteral("10.00"));
}

void MembersCorrectionsTest::lastTransferOffer_data()
{
    QTest::addColumn<int>("formMember");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("caption");
    const QString none;
    // The state built in the test always has member 5 as the last source. The offer needs the form
    // to show that member and the picked target to be the last target, 9.
    QTest::newRow("same source and target") << 5 << 9 << "CHARGE"
                                            << "Transfer Charge to DOE, JO  Division: 7";
    QTest::newRow("payment") << 5 << 9 << "PAYMENT"
                             << "Transfer Payment to DOE, JO  Division: 7";
    QTest::newRow("another member on the form") << 6 << 9 << "CHARGE" << none;
    QTest::newRow("another target picked since") << 5 << 8 << "WAIVER" << none;
    // Both targets are 0 here and therefore equal, so this row shows that a match alone is not
    // enough and the target must also be set.
    QTest::newRow("no target") << 5 << 0 << "CHARGE" << none;
    QTest::newRow("refund is never transferred") << 5 << 9 << "REFUND" << none;
}

void MembersCorrectionsTest::lastTransferOffer()
{
    QFETCH(int, formMember);
    QFETCH(int, target);
    QFETCH(QString, code);
    QFETCH(QString, caption);
    TCorrectionRow row;
    row.Code = code;
    // The name ends in a space, as the composed member names do, and the caption adds its own.
    // That is why the expected text has two spaces before "Division".
    const TTransferState state{
        formMember,         5, target == 0 ? 0 : 9, target, QStringLiteral("DOE, JO "),
        QStringLiteral("7")};
    const TCorrectionMenu m = CorrectionMenuFor(row, false, true, state);
    QCOMPARE(m.TransferToLast, !caption.isEmpty());
    QCOMPARE(m.TransferToLastCaption, caption);
    // Without a current row neither transfer item is offered.
    QVERIFY(!CorrectionMenuFor(row, false, false, state).Transfer);
    // Runs for each data row, so the shortcut is shown to vanish even where the transfer state
    // alone would have offered it.
    QVERIFY(!CorrectionMenuFor(row, false, false, state).TransferToLast);
}

// ------------------------------------------------------------------ on the member window

void MembersCorrectionsTest::amountCorrection_data()
{
    // An empty entry means that no dialog is to open. The expected write keeps a %1 for the charge
    // id, which is known only once the member has been inserted.
    QTest::addColumn<QString>("entered");
    QTest::addColumn<bool>("newerCharge");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("written");
    // The entry 100.00 becomes -100.00 again, which equals the stored amount, so the user gets a
    // message and nothing is recorded.
    QTest::newRow("unchanged") << "100.00" << false << SNoChangeMade << "";
    QTest::newRow("changed") << "120.00" << false << SChargeAmountUpdated
                             << "amount %1 CHARGE -100.00>-120.00";
    QTest::newRow("a newer unpaid charge") << "" << true << SMoreRecentCharge << "";
}

void MembersCorrectionsTest::amountCorrection()
{
    QFETCH(QString, entered);
    QFETCH(bool, newerCharge);
    QFETCH(QString, message);
    QFETCH(QString, written);
    const int member = addMember(QStringLiteral("Walker"));
    if (newerCharge)
        exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, "
                            "CHARGE_AMOUNT, CHARGE_DATE, CHARGE_SUBCODE, CHARGE_ORIGIN) VALUES "
                            "(%1, %2, 'A', -100, '2023-11-01', '1', 'L')")
                 .arg(member + 60)
                 .arg(member));
    TMemberForm *form = showMember(member);
    // Selects by charge id because with the newer charge there are two CHARGE rows, and the older
    // one must be current for the refusal to be tested.
    QVERIFY(form->memberPage<TMemberPaymentsPage>()->MemberTransSDS->Locate(
        QStringLiteral("DUES_CHARGE_TABLE_ID"), Variant(member + 50)));
    QString shown;
    if (!entered.isEmpty()) {
        answerNext<TGetMeACurrencyAmountDlg>([&shown, entered](TGetMeACurrencyAmountDlg *d) {
            // The text is read before it is overwritten, so it proves that the stored -100 was
            // offered as 100.00.
            shown = d->Caption() + u'|' + d->PromptLabel->Caption() + u'|' + d->AmountEdit->Text();
            d->AmountEdit->SetText(entered);
            d->OKBitBtn->Click();
        });
        m_prompts.expectMessage(mrOk, message);
    }
    // The handler is called directly, without showing a menu. It sets which items are visible for
    // the current row, so it has to run after the row is selected and before visibility is
    // checked.
    form->memberPage<TMemberCorrectionsPage>()->TransactionGridPopupMenuPopup(
        form->memberPage<TMemberCorrectionsPage>()->TransactionGridPopupMenu);
    QVERIFY(form->memberPage<TMemberCorrectionsPage>()->AdjustChargeAmount1->Visible());
    form->memberPage<TMemberCorrectionsPage>()->AdjustChargeAmount1->OnClick(
        form->memberPage<TMemberCorrectionsPage>()->AdjustChargeAmount1);
    if (entered.isEmpty()) {
        // The refusal comes as an error and not as a prompt, and no dialog answer was queued for
        // this case.
        QCOMPARE(errors(), message);
    } else {
        QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
        QCOMPARE(shown, QStringLiteral("Enter Dues Owed|Enter correct dues owed amount|100.00"));
    }
    // For member 200 the expected line becomes "amount 250 CHARGE -100.00>-120.00". The empty case
    // is kept away from arg(), which would warn about a missing marker.
    QCOMPARE(Written.join(u';'), written.isEmpty() ? QString() : written.arg(member + 50));
}

void MembersCorrectionsTest::noteCorrection()
{
    const int member = addMember(QStringLiteral("Walker"));
    TMemberForm *form = showMember(member);
    selectCode(form, QStringLiteral("CHARGE"));
    // Each call answers one dialog only, so it is repeated before every click that should open
    // one.
    auto answer = [](const QString &text) {
        answerNext<TGetMeALongStringDlg>([text](TGetMeALongStringDlg *d) {
            d->Edit1->SetText(text);
            d->OKButton->Click();
        });
    };
    // The same text writes nothing.
    answer(QStringLiteral("as billed"));
    form->memberPage<TMemberCorrectionsPage>()->EditChargeNote1->OnClick(
        form->memberPage<TMemberCorrectionsPage>()->EditChargeNote1);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QVERIFY(Written.isEmpty());
    answer(QStringLiteral("billed twice"));
    form->memberPage<TMemberCorrectionsPage>()->EditChargeNote1->OnClick(
        form->memberPage<TMemberCorrectionsPage>()->EditChargeNote1);
    QCOMPARE(Written.join(u';'), QStringLiteral("note %1 as billed>billed twice").arg(member + 50));
    QCOMPARE(form->memberPage<TMemberPaymentsPage>()
                 ->MemberTransSDS->FieldByName(QStringLiteral("PAYMENT_NOTE"))
                 ->AsString(),
             QStringLiteral("billed twice"));
    // A waiver note is not offered to others than waiver editors, nor written for them.
    selectCode(form, QStringLiteral("WAIVER"));
    form->memberPage<TMemberCorrectionsPage>()->TransactionGridPopupMenuPopup(
        form->memberPage<TMemberCorrectionsPage>()->TransactionGridPopupMenu);
    QVERIFY(!form->memberPage<TMemberCorrectionsPage>()->EditChargeNote1->Visible());
    // Calls the handler of the hidden item on purpose, to show that it checks the role itself and
    // does not rely on the menu. The count stays at the one note written above.
    form->memberPage<TMemberCorrectionsPage>()->EditChargeNote1->OnClick(
        form->memberPage<TMemberCorrectionsPage>()->EditChargeNote1);
    QCOMPARE(Written.size(), 1);
    // The popup must be raised again after the change of role, because the visibility and caption
    // of the item are set there.
    m_role = QStringLiteral("Waiver_Edit");
    form->memberPage<TMemberCorrectionsPage>()->TransactionGridPopupMenuPopup(
        form->memberPage<TMemberCorrectionsPage>()->TransactionGridPopupMenu);
    QVERIFY(form->memberPage<TMemberCorrectionsPage>()->EditChargeNote1->Visible());
    QCOMPARE(form->memberPage<TMemberCorrectionsPage>()->EditChargeNote1->Caption(),
             QStringLiteral("Edit Waiver Note"));
}

// Calls the handler directly, since the menu does not offer Void for a charge. No prompt is
// announced, so cleanup() would fail the test if a confirmation were asked first.
void MembersCorrectionsTest::voidOfChargeRefused()
{
    TMemberForm *form = showMember(addMember(QStringLiteral("Walker")));
    selectCode(form, QStringLiteral("CHARGE"));
    form->memberPage<TMemberCorrectionsPage>()->VoidThisTransaction1->OnClick(
        form->memberPage<TMemberCorrectionsPage>()->VoidThisTransaction1);
    QCOMPARE(errors(), SCannotVoidCharge);
}

void MembersCorrectionsTest::transferThenShortcut()
{
    const int member = addMember(QStringLiteral("Walker"));
    const int target = addMember(QStringLiteral("Zebulon"));
    TMemberForm *form = showMember(member);
    int searches = 0;
    // Runs while the search dialog is being shown and finishes it from inside: it searches, then
    // accepts the result. The counter later proves that the shortcut opened no search.
    form->MainSearchDlg->OnShow = [&searches](TObject *, TzbvSearchForm *SearchForm) {
        ++searches;
        auto *search = static_cast<TCustomzbvMemberSearchForm *>(SearchForm);
        search->LastnameEdit->SetText(QStringLiteral("ZEBULON"));
        search->SearchBtnClick(search->SearchBtn);
        search->OKBitBtn->Click();
    };
    selectCode(form, QStringLiteral("CHARGE"));
    form->memberPage<TMemberCorrectionsPage>()->TransactionGridPopupMenuPopup(
        form->memberPage<TMemberCorrectionsPage>()->TransactionGridPopupMenu);
    QCOMPARE(form->memberPage<TMemberCorrectionsPage>()->TransferItemtodifferentMember1->Caption(),
             QStringLiteral("Transfer Charge to different member"));
    QVERIFY(!form->memberPage<TMemberCorrectionsPage>()
                 ->TransferItemToLastTransferredMember->Visible());
    // The question is compared word for word, including the space after the target's name. It must
    // be announced before the completion message, in the order in which the prompts appear.
    m_prompts.expectMessage(mrYes,
                            TransferQuestion(QStringLiteral("CHARGE"), money("-100"),
                                             QStringLiteral("WALKER, ANN"), QStringLiteral("1"),
                                             QStringLiteral("ZEBULON, ANN "), QStringLiteral("1")));
    m_prompts.expectMessage(mrOk, STransferComplete);
    form->memberPage<TMemberCorrectionsPage>()->TransferItemtodifferentMember1->OnClick(
        form->memberPage<TMemberCorrectionsPage>()->TransferItemtodifferentMember1);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QCOMPARE(searches, 1);
    // The form remembers both ids, and the shortcut depends on them: it is offered only while the
    // form still shows the source member.
    QCOMPARE(form->LastTransferredSourceMTID(), member);
    QCOMPARE(form->LastTransferredTargetMTID(), target);

    // The next row of the same member goes to the same target without a search.
    selectCode(form, QStringLiteral("WAIVER"));
    form->memberPage<TMemberCorrectionsPage>()->TransactionGridPopupMenuPopup(
        form->memberPage<TMemberCorrectionsPage>()->TransactionGridPopupMenu);
    QVERIFY(
        form->memberPage<TMemberCorrectionsPage>()->TransferItemToLastTransferredMember->Visible());
    QCOMPARE(
        form->memberPage<TMemberCorrectionsPage>()->TransferItemToLastTransferredMember->Caption(),
        QStringLiteral("Transfer Waiver to ZEBULON, ANN  Division: 1"));
    // Only the answer is given here, without an expected text, as the wording was already checked
    // for the first transfer.
    m_prompts.expectMessage(mrYes);
    m_prompts.expectMessage(mrOk, STransferComplete);
    form->memberPage<TMemberCorrectionsPage>()->TransferItemToLastTransferredMember->OnClick(
        form->memberPage<TMemberCorrectionsPage>()->TransferItemToLastTransferredMember);
    QCOMPARE(searches, 1);
    // Each arg() fills the lowest marker left, so the target fills both places of %3. For member
    // 200 the result is "transfer CHARGE 250 to 300 1;transfer WAIVER 254 to 300 1".
    QCOMPARE(Written.join(u';'),
             QStringLiteral("transfer CHARGE %1 to %3 1;transfer WAIVER %2 to %3 1")
                 .arg(member + 50)
                 .arg(member + 54)
                 .arg(target));
}

// Supplies a main() with the application object the widgets need. The moc output is included below
// because the classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(MembersCorrectionsTest)
#include "tst_members_corrections.moc"
