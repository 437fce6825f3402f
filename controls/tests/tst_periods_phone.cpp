#include "controls/zbvDBPhoneEdits.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/MemoryProvider.h"
#include "platform/ui/Forms.h"

#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(TzbvAreaCodeMode)

namespace {

struct AddressData
{
    TMemoryProvider provider;
    TClientDataSet members;
    TDataSource source;

    AddressData()
    {
        provider.AddField("ID", ftInteger, 0, TProviderFlags(pfInUpdate | pfInWhere | pfInKey));
        provider.AddField("PHONE", ftString, 20);
        provider.AddField("ZIP", ftString, 10);
        provider.AddField("ZIP4", ftString, 4);
        provider.AddRow({Variant(1), Variant::null(), Variant("12345"), Variant("6789")});
        members.SetProvider(&provider);
        source.SetDataSet(&members);
        members.Open();
    }
};

} // namespace

class TestPhoneEdits : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void phoneKeys_data();
    void phoneKeys();
    void phoneMaskAndHint();
    void compositePhoneLayout();
    void postalSplitsAndNulls();
    void postalChainsBeforePost();
    void dialer();

private:
    TzbvDBPhoneMaskEdit *phone(TzbvAreaCodeMode mode);
    ScriptedPromptService m_prompts;
    TForm *m_form = nullptr;
};

void TestPhoneEdits::init()
{
    SetPromptService(&m_prompts);
    m_prompts.clear();
    m_form = new TForm;
    m_form->resize(400, 200);
    m_form->Show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void TestPhoneEdits::cleanup()
{
    delete m_form;
    SetPromptService(nullptr);
}

TzbvDBPhoneMaskEdit *TestPhoneEdits::phone(TzbvAreaCodeMode mode)
{
    auto *edit = new TzbvDBPhoneMaskEdit(m_form);
    edit->SetAreaCodeMode(mode);
    edit->SetDefaultAreaCode("555");
    edit->Loaded();
    edit->show();
    edit->setFocus();
    return edit;
}

void TestPhoneEdits::phoneKeys_data()
{
    QTest::addColumn<TzbvAreaCodeMode>("mode");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");

    QTest::newRow("auto digit") << amAutoDefault << "5" << "(555) 5" << 7;
    QTest::newRow("auto space") << amAutoDefault << " " << "(555) " << 6;
    QTest::newRow("auto letter") << amAutoDefault << "a" << "" << 0;
    QTest::newRow("auto number") << amAutoDefault << "2345678" << "(555) 234-5678" << 14;
    QTest::newRow("manual digit") << amManualRequired << "3" << "(3" << 2;
    QTest::newRow("manual leading 1") << amManualRequired << "1" << "1 (" << 3;
    QTest::newRow("manual number") << amManualRequired << "3125551234" << "(312) 555-1234" << 14;
    QTest::newRow("optional digit") << amOptionalDefault << "7" << "(555) 7" << 7;
    QTest::newRow("optional manual") << amOptionalDefault << "(312" << "(312) " << 6;
    QTest::newRow("none") << amNone << "5551234" << "555-1234" << 8;
}

void TestPhoneEdits::phoneKeys()
{
    QFETCH(TzbvAreaCodeMode, mode);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(int, caret);
    TzbvDBPhoneMaskEdit *edit = phone(mode);
    QTest::keyClicks(edit, keys);
    QCOMPARE(edit->text(), text);
    QCOMPARE(edit->cursorPosition(), caret);
}

void TestPhoneEdits::phoneMaskAndHint()
{
    AddressData data;
    TzbvDBPhoneMaskEdit *edit = phone(amAutoDefault);
    edit->SetDataSource(&data.source);
    edit->SetDataField("PHONE");
    edit->SetUseExtension(true);
    QCOMPARE(edit->PictureMaskText(), QStringLiteral("{1 (,(}###) ###-####[x*5[#]]"));
    QVERIFY(edit->Hint().startsWith("Enter 7 digits ###-####, dashes optional. (Area code 555 will "
                                    "be entered automatically). "));
    QVERIFY(edit->Hint().endsWith(". For extension, enter x and up to 5 digits."));
    edit->SetAreaCodeMode(amNone);
    QCOMPARE(edit->PictureMaskText(), QStringLiteral("###-####[x*5[#]]"));

    // Dialing: a menu with a new dialer each time it is turned on.
    edit->SetDialingEnabled(true);
    QVERIFY(edit->Dialer() && edit->DialMenu());
    QCOMPARE(edit->Dialer()->Mode, mTapi);
    edit->SetDialingEnabled(false);
    QVERIFY(!edit->Dialer() && !edit->DialMenu() && !edit->PopupMenu());
    edit->SetDialingEnabled(true);
    QList<QUrl> dialled;
    TDialer::SetTelHandler([&](const QUrl &url) { dialled << url; return true; });
    data.members.Edit();
    data.members.FieldByName("PHONE")->SetAsString("(312) 555-1234");
    edit->DialMenu()->Items()->Items(0)->Click();
    QCOMPARE(dialled, QList<QUrl>{QUrl("tel:3125551234")});
}

void TestPhoneEdits::compositePhoneLayout()
{
    using namespace phone_rules;
    const PhoneParts parts = SplitPhone("312-555-1234x77");
    QCOMPARE(parts.areaCode, QStringLiteral("312"));
    QCOMPARE(parts.prefix, QStringLiteral("555"));
    QCOMPARE(parts.body, QStringLiteral("1234"));
    QCOMPARE(parts.extension, QStringLiteral("77"));
    QCOMPARE(ComposePhone(parts, true), QStringLiteral("312-555-1234x77"));
    QCOMPARE(ComposePhone(parts, false), QStringLiteral("312-555-1234"));
    QCOMPARE(PhoneDisplay(parts, true), QStringLiteral("(312) 555-1234 x77"));
    QCOMPARE(PhoneDisplay(SplitPhone("312-55"), true), QString());
    QCOMPARE(CompleteOnExit(amAutoDefault, "", "555-1234"), QStringLiteral("000-555-1234"));
    QCOMPARE(CompleteOnExit(amOptionalDefault, "616", "555-1234"), QStringLiteral("616-555-1234"));
    QCOMPARE(CompleteOnExit(amOptionalDefault, "616", "(312) 555-1234"),
             QStringLiteral("312-555-1234"));
    QCOMPARE(PhoneInsertMask(amOptionalDefault, true, 0), QStringLiteral("[(###) ]###-####[x*[#]]"));
    QVERIFY(PhoneInsertMask(amNone, false, 0).isEmpty());
    QCOMPARE(PhoneEditHint("Home phone", amManualRequired, false, "", true, "15"),
             QStringLiteral("Home phone. Enter 10 digits ###-###-####, dashes optional. "
                            "For extension, enter x and up to 15 digits."));
}

void TestPhoneEdits::postalSplitsAndNulls()
{
    AddressData data;
    auto *edit = new TzbvDBPostalEdit(m_form);
    edit->SetDataFieldPostalCode("ZIP");
    edit->SetDataFieldPlusFour("ZIP4");
    edit->SetDataSource(&data.source);
    edit->show();
    QCOMPARE(edit->text(), QStringLiteral("12345-6789"));
    QCOMPARE(edit->PictureMaskText(), QStringLiteral("{#####[-####]}"));

    auto *other = new TEdit(m_form);
    other->SetTop(100);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "54321");
    other->setFocus();
    QCOMPARE(data.members.FieldByName("ZIP")->AsString(), QStringLiteral("54321"));
    QVERIFY(data.members.FieldByName("ZIP4")->IsNull());

    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "54321-1111");
    other->setFocus();
    QCOMPARE(data.members.FieldByName("ZIP4")->AsString(), QStringLiteral("1111"));

    // Either kind: a Canadian code is stored whole and the plus four is left alone.
    edit->SetPostalCodeMode(pmUSACanada);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "k1a 0b1");
    other->setFocus();
    QCOMPARE(data.members.FieldByName("ZIP")->AsString(), QStringLiteral("K1A 0B1"));
    QCOMPARE(data.members.FieldByName("ZIP4")->AsString(), QStringLiteral("1111"));
    QCOMPARE(phone_rules::PostalMaskOf(pmUSACanada, pfRequired),
             QStringLiteral("{&#& #&#,#####-####}"));
}

void TestPhoneEdits::postalChainsBeforePost()
{
    AddressData data;
    QStringList log;
    data.members.BeforePost = [&](TDataSet *) {
        log << "form:" + data.members.FieldByName("ZIP")->AsString();
    };
    auto *edit = new TzbvDBPostalEdit(m_form);
    edit->SetDataFieldPostalCode("ZIP");
    edit->SetDataFieldPlusFour("ZIP4");
    edit->SetDataSource(&data.source);
    edit->show();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "99999");
    // The form's handler runs first, then the edit writes its text before the row posts.
    edit->setText("88888");
    data.members.Post();
    QCOMPARE(log, QStringList{"form:99999"});
    QCOMPARE(data.members.FieldByName("ZIP")->AsString(), QStringLiteral("88888"));
    delete edit;
    log.clear();
    data.members.Edit();
    data.members.Post();
    QCOMPARE(log.size(), 1);
}

void TestPhoneEdits::dialer()
{
    QTemporaryDir dir;
    const QString device = dir.filePath("modem");
    {
        QFile create(device);
        QVERIFY(create.open(QIODevice::WriteOnly));
    }
    TDialer::SetPortDevice(dpCOM2, device);
    TDialer dialer;
    dialer.ComPort = dpCOM2;
    dialer.DialCommand = "ATDT";
    dialer.NumberToDial = "5551234";
    dialer.Confirm = true;
    m_prompts.expectMessage(mrNo, "About to dial the number 5551234. Are you sure?");
    QCOMPARE(dialer.Execute(), QString());
    m_prompts.expectMessage(mrYes);
    m_prompts.expectMessage(mrOk, "Pick up phone");
    QCOMPARE(dialer.Execute(), QStringLiteral("OK"));
    QFile written(device);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("ATDT5551234\r\nATH\r\n"));

    dialer.Confirm = false;
    dialer.ComPort = dpCOM4;
    TDialer::SetPortDevice(dpCOM4, dir.filePath("missing"));
    m_prompts.expectMessage(mrOk, "Unable to open COM4");
    QCOMPARE(dialer.Execute(), QStringLiteral("COMOPENERROR"));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

QTEST_MAIN(TestPhoneEdits)
#include "tst_periods_phone.moc"
