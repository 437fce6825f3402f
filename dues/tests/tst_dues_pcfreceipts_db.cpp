// Contribution-fund receipts on a real embedded database: the remaining gift inventory, receipt
// numbers that pass over taken ones, the gift checks against balance and inventory, and the
// receipt form entering, deleting and e-mailing contributions.

#include "controls/frmValidatedPopup.h"
#include "controls/zbvNoticeMemo.h"
#include "data/tests/FacadeTestSupport.h"
#include "dues/setup/PcfGiftChooser.h"
#include "dues/setup/PcfReceipt.h"
#include "platform/core/Exception.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/Buttons.h"
#include "reportwriter/kzwReportPack.h"
#include "shell/core/ReportMail.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;

namespace {

// Checks the fund's gift and receipt-number functions directly, then drives the receipt form
// through its buttons and handlers and reads the stored rows back with separate connections. One
// database serves the whole run, so rows left by one test are seen by the later ones. Prompts are
// scripted before the call that raises them, and outgoing mail is caught by a stub that fills the
// struct below. init empties both records before each test, and cleanup fails a test that left a
// scripted prompt unanswered or met an unscripted one.
struct PcfSeenMail
{
    TReportMail mail;
    // True only for an attachment that existed and was not empty at the moment the mailer was
    // called.
    bool fileExisted = false;
    // Taken during the mailer call as well, because the file is gone by the time the test can look
    // at it.
    QFile::Permissions permissions;
};

} // namespace

class DuesPcfReceiptsDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    // Qt Test runs the slots in the order they are declared, and this one expects an exact stock
    // of 7. It must stay ahead of the tests that store more receipts for gift row 10, each of
    // which lowers the count.
    void inventorySubtractsQuantitiesAfterInventoryDate();
    void receiptNumbersPassOverTakenOnes();
    void giftChecksAsk_data();
    void giftChecksAsk();
    void missingGiftRowRaises();
    void formEntersContributionWithCombos();
    void deletingNewRowOnlyCancels();
    void emailedReceiptReachesMailStub();
    void receiptOnGiftPageDoesNothing();
    void editingStoredContribution();
    void giftChosenThroughTheGiftQuestion();
    void noticeMemoAndLabelFollowTheMember();

private:
    QString value(const QString &sql);
    std::unique_ptr<TestDatabase> m_db;
    // Built on *m_db, so it has to be released before the database; cleanupTestCase keeps that
    // order.
    std::unique_ptr<Connected> m_c;
    QString m_name;
    ScriptedPromptService m_prompts;
    QList<PcfSeenMail> m_mails;
};

// Opens a new connection and transaction for each query, so the result shows what the form has
// committed, not what it still holds open. Trimming removes the padding of fixed-width CHAR
// columns.
QString DuesPcfReceiptsDbTest::value(const QString &sql)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    return a.queryValue(t, sql).toString().trimmed();
}

void DuesPcfReceiptsDbTest::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_c = std::make_unique<Connected>(*m_db);
    m_name = m_c->database->DatabaseName();
    SetPromptService(&m_prompts);
    InstallKzwReportPack();
    // The rows are chosen so that the lists have known contents. PZS and PZH share the member's
    // division and PZN does not, so two ports remain. All existing payment types are switched off
    // before PCK and PCA are added, so exactly two are allowed. Gift row 10 needs 25 and has 10 in
    // stock; row 11 needs 10 and has none. Statements run in order, so the division, the member
    // and the gift come before the rows that name them.
    for (const char *sql : {
             "insert into MEMBER_DIVISION_CODE (MEMBER_DIVISION_CODE, DIVISION_DESCRIPTION) "
             "values ('D1', 'Deep Sea')",
             "insert into MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, MI, "
             "MEMBER_DIVISION_CODE, HOME_E_MAIL) values (1, 'SMITH', 'ANNA', 'B', 'D1', "
             "'anna@home.example')",
             "insert into PORT_CODE (PORT_CODE, PORT_DESCRIPTION, MEMBER_DIVISION_CODE, OFFSHORE) "
             "values ('PZS', 'Seattle', 'D1', 'F')",
             "insert into PORT_CODE (PORT_CODE, PORT_DESCRIPTION, MEMBER_DIVISION_CODE, OFFSHORE) "
             "values ('PZH', 'Honolulu', 'D1', 'T')",
             "insert into PORT_CODE (PORT_CODE, PORT_DESCRIPTION, MEMBER_DIVISION_CODE) values "
             "('PZN', 'New York', 'D9')",
             "update PAYMENT_TYPE set ALLOWED_FOR_PCF = 'F'",
             "insert into PAYMENT_TYPE (PAYMENT_TYPE_CODE, DESCRIPTION, ALLOWED_FOR_PCF) values "
             "('PCK', 'Check', 'T')",
             "insert into PAYMENT_TYPE (PAYMENT_TYPE_CODE, DESCRIPTION, ALLOWED_FOR_PCF) values "
             "('PCA', 'Cash', 'T')",
             "insert into PCF_GIFT (PCF_GIFT_TABLE_ID, GIFT_NAME, GIFT_DESCRIPTION) values (1, "
             "'Jacket', 'Union jacket')",
             "insert into PCF_GIFT_SIZE_COLOR (PCF_GIFT_SIZE_COLOR_TABLE_ID, PCF_GIFT_TABLE_ID, "
             "PCF_GIFT_SIZE, PCF_GIFT_COLOR, MINIMUM_AMOUNT, INVENTORY_QUANTITY, INVENTORY_DATE) "
             "values (10, 1, 'L', 'Blue', 25, 10, '2026-03-01')",
             "insert into PCF_GIFT_SIZE_COLOR (PCF_GIFT_SIZE_COLOR_TABLE_ID, PCF_GIFT_TABLE_ID, "
             "PCF_GIFT_SIZE, PCF_GIFT_COLOR, MINIMUM_AMOUNT, INVENTORY_QUANTITY, INVENTORY_DATE) "
             "values (11, 1, 'M', 'Red', 10, 0, '2026-03-01')",
         })
        run(*m_db, QString::fromLatin1(sql));
}

void DuesPcfReceiptsDbTest::cleanupTestCase()
{
    // The stub mailer captures this object, so it is removed before the object goes away.
    SetReportMailer({});
    SetPromptService(nullptr);
    m_c.reset();
    m_db.reset();
}

void DuesPcfReceiptsDbTest::init()
{
    m_prompts.clear();
    m_mails.clear();
    // Records the file's state inside the call, while the attachment is still on disk. A mail
    // without attachments keeps the defaults: false and no permissions.
    SetReportMailer([this](const TReportMail &mail) {
        PcfSeenMail seen{mail, false, {}};
        if (!mail.Attachments.isEmpty()) {
            // QFileInfo reports size 0 for a missing file, so this one test covers both missing
            // and empty.
            seen.fileExisted = QFileInfo(mail.Attachments.first()).size() > 0;
            seen.permissions = QFile::permissions(mail.Attachments.first());
        }
        m_mails << seen;
    });
}

void DuesPcfReceiptsDbTest::cleanup()
{
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // Catches the opposite case: a question the test scripted but the code did not ask.
    QCOMPARE(m_prompts.pendingCount(), 0);
}

void DuesPcfReceiptsDbTest::inventorySubtractsQuantitiesAfterInventoryDate()
{
    for (const char *sql : {
             "insert into PCF_RECEIPT (PCF_RECEIPT_TABLE_ID, MEMBER_TABLE_ID, RECEIPT_DATE, "
             "PCF_GIFT_SIZE_COLOR_TABLE_ID, GIFT_QUANTITY) values (901, 1, '2026-02-01', 10, 1)",
             "insert into PCF_RECEIPT (PCF_RECEIPT_TABLE_ID, MEMBER_TABLE_ID, RECEIPT_DATE, "
             "PCF_GIFT_SIZE_COLOR_TABLE_ID, GIFT_QUANTITY) values (902, 1, '2026-04-01', 10, 2)",
             "insert into PCF_RECEIPT (PCF_RECEIPT_TABLE_ID, MEMBER_TABLE_ID, RECEIPT_DATE, "
             "PCF_GIFT_SIZE_COLOR_TABLE_ID) values (903, 1, '2026-05-01', 10)",
         })
        run(*m_db, QString::fromLatin1(sql));
    // 10 counted; the receipt before the count is in it; 2 + 1 (no quantity counts one) since.
    QCOMPARE(GetInventoryCount(m_name, 10), 7);
    QCOMPARE(GetInventoryCount(m_name, 11), 0);
    // An unknown gift row counts as 0 here instead of raising, unlike ConfirmPcfGift, which throws
    // for one.
    QCOMPARE(GetInventoryCount(m_name, 999), 0);
}

void DuesPcfReceiptsDbTest::receiptNumbersPassOverTakenOnes()
{
    // The starting number is not fixed, so the checks are relative to it. If this returns 100,
    // then 101 and 102 are stored by hand below and the next calls must give 103 and 104.
    const int first = NextPcfReceiptNumber(m_name);
    // Typed by hand: the next two numbers are already on receipts.
    run(*m_db, QStringLiteral("insert into PCF_RECEIPT (PCF_RECEIPT_TABLE_ID, MEMBER_TABLE_ID, "
                              "RECEIPT_NUMBER) values (911, 1, %1)")
                   .arg(first + 1));
    run(*m_db, QStringLiteral("insert into PCF_RECEIPT (PCF_RECEIPT_TABLE_ID, MEMBER_TABLE_ID, "
                              "RECEIPT_NUMBER) values (912, 1, %1)")
                   .arg(first + 2));
    QCOMPARE(NextPcfReceiptNumber(m_name), first + 3);
    // No receipt was stored with the previous number, yet it is not handed out again: each call
    // uses its number up.
    QCOMPARE(NextPcfReceiptNumber(m_name), first + 4);
    // The database refuses a second receipt with one number.
    QVERIFY_THROWS_EXCEPTION(
        std::exception,
        run(*m_db, QStringLiteral("insert into PCF_RECEIPT (PCF_RECEIPT_TABLE_ID, "
                                  "MEMBER_TABLE_ID, RECEIPT_NUMBER) values (913, 1, %1)")
                       .arg(first + 1)));
}

void DuesPcfReceiptsDbTest::giftChecksAsk_data()
{
    QTest::addColumn<int>("sizeColor");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("goesOn");
    const QString balance = pcf_messages::SNotEnoughBalance;
    const QString inventory = pcf_messages::SNoInventoryLeft;
    // The prompt asks whether to cancel, so No means going on with the gift and the result is
    // true.
    QTest::newRow("20 under 25, No keeps the gift")
        << 10 << "20.00" << balance << int(mrNo) << true;
    QTest::newRow("20 under 25, Cancel drops it")
        << 10 << "20.00" << balance << int(mrCancel) << false;
    // A balance equal to the minimum of 25 is enough, so nothing is asked. The answer column is
    // unused when the reason is empty.
    QTest::newRow("enough balance and stock") << 10 << "25.00" << QString() << 0 << true;
    // The balance of 100 is far above this row's minimum of 10, which leaves the empty stock as
    // the only reason to ask.
    QTest::newRow("no stock left") << 11 << "100.00" << inventory << int(mrCancel) << false;
}

void DuesPcfReceiptsDbTest::giftChecksAsk()
{
    QFETCH(int, sizeColor);
    QFETCH(QString, balance);
    QFETCH(QString, reason);
    QFETCH(int, answer);
    QFETCH(bool, goesOn);
    // Nothing is scripted for an empty reason, so a prompt raised in that case is counted as
    // unexpected and cleanup fails the row.
    if (!reason.isEmpty())
        m_prompts.expectMessage(answer, reason + pcf_messages::SDoYouWantToCancel);
    QCOMPARE(ConfirmPcfGift(m_name, sizeColor, Decimal::fromString(balance)), goesOn);
    if (!reason.isEmpty()) {
        QCOMPARE(m_prompts.prompts().size(), 1);
        QCOMPARE(m_prompts.prompts().first().type, mtWarning);
        QCOMPARE(m_prompts.prompts().first().buttons, TMsgDlgButtons(mbNo | mbCancel));
    }
}

void DuesPcfReceiptsDbTest::missingGiftRowRaises()
{
    // Uses try and catch because the message is compared too, not just the exception type. The
    // balance of 100 cannot be the cause, as no gift row 4242 exists.
    try {
        ConfirmPcfGift(m_name, 4242, Decimal::fromString(QStringLiteral("100")));
        QFAIL("a missing gift row was accepted");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), pcf_messages::SGiftNotFound);
    }
}

void DuesPcfReceiptsDbTest::formEntersContributionWithCombos()
{
    std::unique_ptr<TPcfReceiptForm> form(TForm::Create<TPcfReceiptForm>(nullptr));
    // Set before ShowForm, which needs it to load the member; the name and division labels are
    // checked right after that call.
    form->DatabaseName = m_name;
    int posted = 0;
    form->OnPosted = [&posted] { ++posted; };
    form->ShowForm(1, ptReceipt);
    QCOMPARE(form->FullNameLabel->text(), QStringLiteral("SMITH, ANNA B"));
    QCOMPARE(form->DivisionLabel->text(), QStringLiteral("Deep Sea"));
    // Earlier tests left receipts for the same member, so the row count is compared with this
    // value and not with a fixed number.
    const int before = form->ReceiptGrid->rowCount();

    QTest::mouseClick(form->NewButton, Qt::LeftButton);
    QVERIFY(form->Inserting());
    QVERIFY(form->SaveButton->isEnabled());
    // The new row is inserted at index 0. Column 2 holds the port and column 4 the payment type,
    // both as combo boxes; number, amount and campaign in columns 0, 3 and 5 are plain items.
    auto *port = qobject_cast<QComboBox *>(form->ReceiptGrid->cellWidget(0, 2));
    auto *payment = qobject_cast<QComboBox *>(form->ReceiptGrid->cellWidget(0, 4));
    QVERIFY(port && payment);
    // Offshore ports of the member's division first; only the types allowed for the fund.
    QCOMPARE(port->itemData(0).toString(), QStringLiteral("PZH"));
    // PZN belongs to division D9 and must not be listed.
    QCOMPARE(port->count(), 2);
    QCOMPARE(payment->count(), 2);
    QCOMPARE(payment->itemText(0), QStringLiteral("Cash"));
    // Read before the save, because it is the key for finding the stored row afterwards.
    const QString number = form->ReceiptGrid->item(0, 0)->text();
    // The list is sorted by description, Cash before Check, so index 1 is PCK. The port is left
    // alone, so the stored PZH also shows that the preselected first entry is saved.
    payment->setCurrentIndex(1);
    form->ReceiptGrid->item(0, 3)->setText(QStringLiteral("15.50"));
    form->ReceiptGrid->item(0, 5)->setText(QStringLiteral("FALL"));
    QTest::mouseClick(form->SaveButton, Qt::LeftButton);

    QVERIFY(!form->Inserting());
    QCOMPARE(posted, 1);
    QCOMPARE(form->ReceiptGrid->rowCount(), before + 1);
    QCOMPARE(value("select AMOUNT || '/' || PAYMENT_TYPE_CODE || '/' || PORT_CODE || '/' || "
                   "CAMPAIGN_CODE from PCF_RECEIPT where RECEIPT_NUMBER = " +
                   number),
             QStringLiteral("15.50/PCK/PZH/FALL"));

    // A person checks the window from a picture: TH_PCF_SHOT names the file.
    const QString shot = qEnvironmentVariable("TH_PCF_SHOT");
    if (!shot.isEmpty()) {
        // Opens a new row so that the combo boxes are in the picture; CancelClick then discards
        // it.
        form->NewClick();
        form->ReceiptGrid->resizeColumnsToContents();
        QVERIFY(form->grab().save(shot));
        form->CancelClick();
    }
}

void DuesPcfReceiptsDbTest::deletingNewRowOnlyCancels()
{
    std::unique_ptr<TPcfReceiptForm> form(TForm::Create<TPcfReceiptForm>(nullptr));
    form->DatabaseName = m_name;
    form->ShowForm(1, ptReceipt);
    const QString count = value("select count(*) from PCF_RECEIPT");
    form->NewClick();
    // Both prompts must be queued before DeleteClick, which asks and reports within the one call.
    // The closing message appears even though the row was never stored, and the unchanged count
    // shows that no stored receipt was removed.
    m_prompts.expectMessage(mrOk, QStringLiteral("Delete this PCF contribution?"));
    m_prompts.expectMessage(mrOk, QStringLiteral("PCF contribution was deleted"));
    form->DeleteClick();
    QVERIFY(!form->Inserting());
    QCOMPARE(value("select count(*) from PCF_RECEIPT"), count);
}

void DuesPcfReceiptsDbTest::emailedReceiptReachesMailStub()
{
    PcfContribution row;
    row.MEMBER_TABLE_ID = 1;
    row.AMOUNT = Decimal::fromString(QStringLiteral("40"));
    row.PAYMENT_TYPE_CODE = QStringLiteral("PCK");
    int number = 0;
    // Fills in the number it assigned, which is how the row is found in the grid below.
    InsertPcfReceipt(m_name, row, &number);

    std::unique_ptr<TPcfReceiptForm> form(TForm::Create<TPcfReceiptForm>(nullptr));
    form->DatabaseName = m_name;
    // The report definitions are read from the source tree, so TH_SOURCE_DIR must be set when the
    // test runs.
    form->ReportFolder = qEnvironmentVariable("TH_SOURCE_DIR") + QStringLiteral("/dues/reports/");
    form->ShowForm(1, ptReceipt);
    // value(0) gives a null pointer when nothing matches, so the next check fails cleanly instead
    // of indexing an empty list.
    const auto *found =
        form->ReceiptGrid->findItems(QString::number(number), Qt::MatchExactly).value(0);
    QVERIFY(found);
    // The receipt is made for the current row, so the row has to be selected before the button is
    // pressed.
    form->ReceiptGrid->setCurrentCell(found->row(), 0);
    m_prompts.expectMessage(mrYes, pcf_messages::SEmailReceiptQuestion);
    QTest::mouseClick(form->ReceiptButton, Qt::LeftButton);

    QCOMPARE(m_mails.size(), 1);
    const TReportMail &mail = m_mails.first().mail;
    QCOMPARE(mail.Subject, QStringLiteral("PCF Receipt"));
    QCOMPARE(mail.Recipients, QStringLiteral("anna@home.example"));
    QCOMPARE(mail.Attachments.size(), 1);
    QCOMPARE(QFileInfo(mail.Attachments.first()).fileName(), QStringLiteral("PcfReceipt.pdf"));
    QVERIFY(m_mails.first().fileExisted);
    // While the mailer had the file, neither the group nor others could read it, since a receipt
    // holds a member's data.
    QCOMPARE(m_mails.first().permissions & (QFile::ReadOther | QFile::ReadGroup),
             QFile::Permissions());
    // The file is removed by the time the click returns, which is why the stub had to record its
    // state earlier.
    QVERIFY(!QFileInfo::exists(mail.Attachments.first()));

    // Cancel stops before anything is made.
    m_prompts.expectMessage(mrCancel, pcf_messages::SEmailReceiptQuestion);
    form->ReceiptClick();
    // Still the one mail from the first press; the cancelled press added none.
    QCOMPARE(m_mails.size(), 1);
}

void DuesPcfReceiptsDbTest::receiptOnGiftPageDoesNothing()
{
    run(*m_db, QStringLiteral("insert into PCF_RECEIPT (PCF_RECEIPT_TABLE_ID, MEMBER_TABLE_ID, "
                              "RECEIPT_DATE, PCF_GIFT_SIZE_COLOR_TABLE_ID) values (950, 1, "
                              "'2026-06-01', 10)"));
    std::unique_ptr<TPcfReceiptForm> form(TForm::Create<TPcfReceiptForm>(nullptr));
    form->DatabaseName = m_name;
    form->ShowForm(1, ptGift);
    QCOMPARE(form->PageControl->currentWidget(), form->GiftsTab);
    QVERIFY(form->GiftGrid->rowCount() >= 1);
    // Every gift row stored so far is for the same jacket, so this holds whichever of them is
    // sorted first.
    QCOMPARE(form->GiftGrid->item(0, 3)->text(), QStringLiteral("Jacket"));
    form->ReceiptClick();
    QVERIFY(m_mails.isEmpty());
    // Not even the e-mail question may appear on this page, so no prompt is scripted.
    QVERIFY(m_prompts.prompts().isEmpty());
}

void DuesPcfReceiptsDbTest::editingStoredContribution()
{
    PcfContribution stored;
    stored.MEMBER_TABLE_ID = 1;
    stored.PORT_CODE = QStringLiteral("PZS");
    stored.AMOUNT = Decimal::fromString(QStringLiteral("30"));
    stored.PAYMENT_TYPE_CODE = QStringLiteral("PCK");
    int number = 0;
    // Two identifiers come back: the table key, used in the SQL checks, and the receipt number,
    // which is what the grid shows.
    const int key = InsertPcfReceipt(m_name, stored, &number);
    // Joins the columns into one string so that a single comparison covers the whole row. NOTE
    // needs coalesce because joining a null in SQL makes the entire result null; the other columns
    // are filled above.
    const auto storedRow = [this, key] {
        return value(QStringLiteral("select RECEIPT_NUMBER || '/' || AMOUNT || '/' || "
                                    "PAYMENT_TYPE_CODE || '/' || PORT_CODE || '/' || "
                                    "coalesce(NOTE, '') from PCF_RECEIPT where "
                                    "PCF_RECEIPT_TABLE_ID = %1")
                         .arg(key));
    };
    const QString before = storedRow();

    std::unique_ptr<TPcfReceiptForm> form(TForm::Create<TPcfReceiptForm>(nullptr));
    form->DatabaseName = m_name;
    form->ShowForm(1, ptReceipt);
    // The index is kept for the rest of the test, which relies on cancel and save leaving the row
    // in the same place.
    const int r =
        form->ReceiptGrid->findItems(QString::number(number), Qt::MatchExactly).value(0)->row();
    form->ReceiptGrid->setCurrentCell(r, 0);

    // Without the right to edit (the Edit button hidden) the row stays as it is.
    form->EditButton->hide();
    form->EditClick();
    QVERIFY(!form->Editing());
    form->EditButton->show();

    // An edit that is cancelled writes nothing.
    form->EditClick();
    QVERIFY(form->Editing());
    QVERIFY(form->SaveButton->isEnabled() && form->CancelButton->isEnabled());
    // A new row or a receipt cannot be started while an edit is open.
    QVERIFY(!form->NewButton->isEnabled() && !form->ReceiptButton->isEnabled());
    form->ReceiptGrid->item(r, 3)->setText(QStringLiteral("99"));
    form->CancelClick();
    QVERIFY(!form->Editing());
    QCOMPARE(storedRow(), before);

    // The edit starts from the stored values; its save keeps the receipt's number.
    form->EditClick();
    // Also shows that the cancelled 99 has gone from the grid. The amount entered as 30 is
    // displayed with two decimals.
    QCOMPARE(form->ReceiptGrid->item(r, 3)->text(), QStringLiteral("30.00"));
    auto *port = qobject_cast<QComboBox *>(form->ReceiptGrid->cellWidget(r, 2));
    auto *payment = qobject_cast<QComboBox *>(form->ReceiptGrid->cellWidget(r, 4));
    QVERIFY(port && payment);
    QCOMPARE(port->currentData().toString(), QStringLiteral("PZS"));
    QCOMPARE(payment->currentData().toString(), QStringLiteral("PCK"));
    form->ReceiptGrid->item(r, 3)->setText(QStringLiteral("35.25"));
    form->ReceiptGrid->item(r, 6)->setText(QStringLiteral("Corrected"));
    // Looked up by code, so the step does not depend on the order of the list.
    payment->setCurrentIndex(payment->findData(QStringLiteral("PCA")));
    QTest::mouseClick(form->SaveButton, Qt::LeftButton);
    QVERIFY(!form->Editing());
    QCOMPARE(storedRow(), QString::number(number) + QStringLiteral("/35.25/PCA/PZS/Corrected"));

    // Deleting the row being edited cancels the edit and deletes the receipt.
    form->ReceiptGrid->setCurrentCell(r, 0);
    form->EditClick();
    m_prompts.expectMessage(mrOk, QStringLiteral("Delete this PCF contribution?"));
    m_prompts.expectMessage(mrOk, QStringLiteral("PCF contribution was deleted"));
    form->DeleteClick();
    QVERIFY(!form->Editing());
    QCOMPARE(value(QStringLiteral("select count(*) from PCF_RECEIPT where PCF_RECEIPT_TABLE_ID = "
                                  "%1")
                       .arg(key)),
             QStringLiteral("0"));
}

void DuesPcfReceiptsDbTest::giftChosenThroughTheGiftQuestion()
{
    std::unique_ptr<TPcfReceiptForm> form(TForm::Create<TPcfReceiptForm>(nullptr));
    form->DatabaseName = m_name;
    // Below the jacket's minimum of 25, so that choosing it later raises the balance question.
    form->FPCFBalance = Decimal::fromString(QStringLiteral("20.00"));
    form->ShowForm(1, ptGift);
    form->NewClick();
    QVERIFY(form->Inserting());

    // Cancel in the question leaves the row without a gift; OK starts disabled.
    QStringList captions;
    bool okAtStart = true;
    // The form is the parent and deletes the chooser, so the raw pointer is valid as long as the
    // form is.
    form->GiftChooser = new TPcfGiftChooser(m_name, form.get());
    TPcfGiftChooser *chooser = form->GiftChooser;
    // RunDialog stands in for showing the dialog: it can inspect and operate the controls, and its
    // result is the user's answer, true for OK and false for Cancel.
    chooser->RunDialog = [&](TfrmValidatedPopup &dialog) {
        captions << dialog.Caption();
        okAtStart = dialog.btnOK->isEnabled();
        return false;
    };
    QVERIFY(!form->GiftClick());
    QCOMPARE(captions, QStringList{QStringLiteral("Gift")});
    QVERIFY(!okAtStart);
    // Saved without a gift, the row would turn into a contribution: refused.
    const QString count = value(QStringLiteral("select count(*) from PCF_RECEIPT"));
    QVERIFY_THROWS_EXCEPTION(Exception, form->SaveClick());
    QCOMPARE(value(QStringLiteral("select count(*) from PCF_RECEIPT")), count);
    // The refused save keeps the row open, so the same row can be given a gift in the next step.
    QVERIFY(form->Inserting());

    // Gift, then size, then colour: the colour list counts what is left; OK follows the choice.
    QList<bool> states;
    int left = -1;
    // Records the controls after each choice. After the gift, OK and colour are off and two sizes
    // are listed; after the size, colour is on but OK is still off; after the colour, OK is on.
    // That gives false, false, true, false, true, true.
    chooser->RunDialog = [&](TfrmValidatedPopup &dialog) {
        chooser->SelectGift(1);
        states << dialog.btnOK->isEnabled() << chooser->ColorCombo->isEnabled();
        states << (chooser->SizeCombo->count() == 2);
        chooser->SelectSize(QStringLiteral("L"));
        states << dialog.btnOK->isEnabled() << chooser->ColorCombo->isEnabled();
        chooser->SelectColor(10);
        states << dialog.btnOK->isEnabled();
        left = chooser->ColorLeft();
        if (qEnvironmentVariableIsSet("TH_SHOTS")) {
            dialog.show();
            if (QTest::qWaitForWindowExposed(&dialog))
                dialog.grab().save(QDir(qEnvironmentVariable("TH_SHOTS"))
                                       .filePath(QStringLiteral("pcfgiftquestion.png")));
            dialog.hide();
        }
        return true;
    };
    // 20.00 is under the jacket's 25.00: asked, and "No" keeps the gift.
    m_prompts.expectMessage(mrNo, pcf_messages::SNotEnoughBalance);
    QVERIFY(form->GiftClick());
    QCOMPARE(states, (QList<bool>{false, false, true, false, true, true}));
    // Compared with the function and not with a number, because earlier tests have already used up
    // some of the stock. The row being entered is not saved yet, so it does not lower either
    // figure.
    QCOMPARE(left, GetInventoryCount(m_name, 10));
    QCOMPARE(form->GiftGrid->item(0, 3)->text(), QStringLiteral("Jacket"));
    QCOMPARE(form->GiftGrid->item(0, 5)->text(), QStringLiteral("Blue"));
    // Kept before the save as the key for the stored row, which is queried and then edited below.
    const QString number = form->GiftGrid->item(0, 0)->text();
    form->SaveClick();
    QCOMPARE(value(QStringLiteral("select PCF_GIFT_SIZE_COLOR_TABLE_ID from PCF_RECEIPT where "
                                  "RECEIPT_NUMBER = %1")
                       .arg(number)),
             QStringLiteral("10"));

    // Editing the stored gift starts the question on its size and colour; the red one has
    // nothing left, and "Cancel" keeps the stored gift.
    const int r = form->GiftGrid->findItems(number, Qt::MatchExactly).value(0)->row();
    form->GiftGrid->setCurrentCell(r, 0);
    form->EditClick();
    QVERIFY(form->Editing());
    chooser->RunDialog = [&](TfrmValidatedPopup &) {
        // Read before the selections below change them, so they show what the dialog preselected
        // from the stored row.
        states = {chooser->SizeCombo->currentText() == QLatin1String("L"),
                  chooser->ColorCombo->currentText() == QLatin1String("Blue")};
        chooser->SelectSize(QStringLiteral("M"));
        chooser->SelectColor(11);
        return true;
    };
    // Well above the red jacket's minimum of 10, so only the missing stock is asked about.
    form->FPCFBalance = Decimal::fromString(QStringLiteral("100.00"));
    m_prompts.expectMessage(mrCancel, pcf_messages::SNoInventoryLeft);
    QVERIFY(!form->GiftClick());
    QCOMPARE(states, (QList<bool>{true, true}));
    // Saving after the refused change must write the old gift again, so the row still points to 10
    // and not to 11.
    form->SaveClick();
    QCOMPARE(value(QStringLiteral("select PCF_GIFT_SIZE_COLOR_TABLE_ID from PCF_RECEIPT where "
                                  "RECEIPT_NUMBER = %1")
                       .arg(number)),
             QStringLiteral("10"));
}

void DuesPcfReceiptsDbTest::noticeMemoAndLabelFollowTheMember()
{
    // The filter matches the member's division D1, so the notice applies to the member. The
    // doubled quotes give single quotes around D1 in the stored expression.
    run(*m_db, QStringLiteral("insert into NOTICE_TYPE (NOTICE_GROUP_CODE, NOTICE_CODE, "
                              "NOTICE_TYPE, DISPLAY_TYPE, MESSAGE_TEXT, FILTER_EXPRESSION) values "
                              "('M', 'PCFN', 'E', 'M', 'Deep sea member', "
                              "'MEMBER_DIVISION_CODE = ''D1''')"));
    run(*m_db, QStringLiteral("insert into MEMBER_NOTE (NOTE_TABLE_ID, MEMBER_TABLE_ID, NOTE_DATE, "
                              "NOTE, PRIORITY) values (7001, 1, CURRENT_TIMESTAMP, 'Gift promised "
                              "at the hall', 'T')"));
    std::unique_ptr<TPcfReceiptForm> form(TForm::Create<TPcfReceiptForm>(nullptr));
    form->DatabaseName = m_name;
    // No member is loaded before ShowForm, so there is nobody to print a label for.
    QVERIFY(!form->LabelButton->isEnabled());
    form->ShowForm(1, ptReceipt);
    const QStringList lines = form->NoticeMemo->Lines();
    // The memo text was copied first, and the rows are deleted before the checks, because a
    // failing check returns at once and would leave them in the shared database.
    run(*m_db, QStringLiteral("delete from NOTICE_TYPE where NOTICE_CODE = 'PCFN'"));
    run(*m_db, QStringLiteral("delete from MEMBER_NOTE where NOTE_TABLE_ID = 7001"));
    QVERIFY2(lines.contains(QStringLiteral("Deep sea member")), qPrintable(lines.join(u'|')));
    // Searched as part of a line, since the memo may show more than the note's own text on it; the
    // notice above must be a line by itself.
    QVERIFY2(!lines.filter(QStringLiteral("Gift promised at the hall")).isEmpty(),
             qPrintable(lines.join(u'|')));
    // The label is for the member on screen.
    QVERIFY(form->LabelButton->isEnabled());
    if (qEnvironmentVariableIsSet("TH_SHOTS")) {
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(form->grab().save(QDir(qEnvironmentVariable("TH_SHOTS"))
                                      .filePath(QStringLiteral("pcfreceipt-memo.png"))));
    }
}

QTEST_MAIN(DuesPcfReceiptsDbTest)
#include "tst_dues_pcfreceipts_db.moc"
