/*
 * Drives the phone and postal code edits with simulated keys and checks the text shown, the masks
 * and hints, and what reaches the dataset. A small in-memory dataset supplies one row, a data
 * source links it to the edit under test, and moving the focus to a second edit triggers the write
 * to the fields. The form and the scripted prompt service are set up anew around each test, and
 * for each data row. The rules for splitting and composing numbers are also tested directly, and
 * the dialer is run against ordinary files in place of serial ports.
 */
#include "controls/zbvDBPhoneEdits.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/MemoryProvider.h"
#include "platform/ui/Forms.h"

#include <QTemporaryDir>
#include <QtTest>

// Needed before the enum can be used as a test data column or fetched with QFETCH.
Q_DECLARE_METATYPE(TzbvAreaCodeMode)

namespace {

// One row with an empty phone number and a nine-digit postal code stored in two fields. The
// members point at one another, so the struct must stay where it was built and not be copied. They
// are destroyed in reverse order: the source before the dataset, the dataset before its provider.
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

/// The four parts of a number and its formatted copy, in one row.
struct PartsData
{
    TMemoryProvider provider;
    TClientDataSet members;
    TDataSource source;

    // The row needs one value for each field added below, in the same order. Fields and row are in
    // place before Open(), so the dataset opens on the finished row.
    explicit PartsData(const std::vector<Variant> &row)
    {
        provider.AddField("ID", ftInteger, 0, TProviderFlags(pfInUpdate | pfInWhere | pfInKey));
        provider.AddField("AREA", ftString, 3);
        provider.AddField("PREFIX", ftString, 3);
        provider.AddField("BODY", ftString, 4);
        provider.AddField("EXT", ftString, 5);
        provider.AddField("DISPLAY", ftString, 25);
        provider.AddRow(row);
        members.SetProvider(&provider);
        source.SetDataSet(&members);
        members.Open();
    }
    QString value(const char *name) { return members.FieldByName(name)->AsString(); }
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
    void compositeTyping_data();
    void compositeTyping();
    void compositeShowsAndEdits();
    void postalSplitsAndNulls();
    void postalChainsBeforePost();
    void dialer();

private:
    TzbvDBPhoneMaskEdit *phone(TzbvAreaCodeMode mode);
    TzbvDBPhoneEdit *partsEdit(PartsData &data, TzbvAreaCodeMode mode);
    // Answers message boxes from a list the test fills in advance, so that no test waits for a
    // user.
    ScriptedPromptService m_prompts;
    // Parent of the edits the tests create. A new one is made for each run, and deleting it in
    // cleanup deletes the edits still on it.
    TForm *m_form = nullptr;
};

void TestPhoneEdits::init()
{
    SetPromptService(&m_prompts);
    m_prompts.clear();
    m_form = new TForm;
    m_form->resize(400, 200);
    m_form->Show();
    // Key and focus tests need a window that is really on screen; before that, setFocus() would
    // not take effect.
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void TestPhoneEdits::cleanup()
{
    // The form goes first, while the prompt service is still installed for whatever its edits do
    // as they are destroyed.
    delete m_form;
    SetPromptService(nullptr);
}

// Mode and default area code are set before Loaded(), which is called by hand because the edit is
// built in code. Focus comes last, after show(), so the typed keys go to a visible edit.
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

    // The first accepted key brings in the default area code: "5" becomes "(555) 5" with the caret
    // after it, at 7. A space brings in the area code alone, while a letter is refused and leaves
    // the edit empty.
    QTest::newRow("auto digit") << amAutoDefault << "5"
                                << "(555) 5" << 7;
    QTest::newRow("auto space") << amAutoDefault << " "
                                << "(555) " << 6;
    QTest::newRow("auto letter") << amAutoDefault << "a"
                                 << "" << 0;
    QTest::newRow("auto number") << amAutoDefault << "2345678"
                                 << "(555) 234-5678" << 14;
    QTest::newRow("manual digit") << amManualRequired << "3"
                                  << "(3" << 2;
    // A leading 1 is taken as the long-distance prefix and followed by the opening bracket, ready
    // for the area code.
    QTest::newRow("manual leading 1") << amManualRequired << "1"
                                      << "1 (" << 3;
    QTest::newRow("manual number") << amManualRequired << "3125551234"
                                   << "(312) 555-1234" << 14;
    QTest::newRow("optional digit") << amOptionalDefault << "7"
                                    << "(555) 7" << 7;
    // In optional mode the first key decides: a digit brings in the default area code, an opening
    // bracket lets the user type another one.
    QTest::newRow("optional manual") << amOptionalDefault << "(312"
                                     << "(312) " << 6;
    QTest::newRow("none") << amNone << "5551234"
                          << "555-1234" << 8;
}

void TestPhoneEdits::phoneKeys()
{
    QFETCH(TzbvAreaCodeMode, mode);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(int, caret);
    TzbvDBPhoneMaskEdit *edit = phone(mode);
    // The keys arrive one at a time, so the automatic completion runs after each of them just as
    // in real typing.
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
    // The mask starts with one of two choices, "1 (" or "(". # is a digit, square brackets mark an
    // optional part, and *5 allows up to five repeats, so the extension is an x with at most five
    // digits.
    QCOMPARE(edit->PictureMaskText(), QStringLiteral("{1 (,(}###) ###-####[x*5[#]]"));
    // The mask has ten digits but the hint asks for seven, because the area code is filled in by
    // the edit. Only the start and end of the hint are checked.
    QVERIFY(edit->Hint().startsWith("Enter 7 digits ###-####, dashes optional. (Area code 555 will "
                                    "be entered automatically). "));
    QVERIFY(edit->Hint().endsWith(". For extension, enter x and up to 5 digits."));
    edit->SetAreaCodeMode(amNone);
    QCOMPARE(edit->PictureMaskText(), QStringLiteral("###-####[x*5[#]]"));

    // Dialing: a menu with a new dialer each time it is turned on.
    edit->SetDialingEnabled(true);
    // Turning dialing on creates the dialer and its menu, and turning it off removes both and
    // takes the menu off the edit.
    QVERIFY(edit->Dialer() && edit->DialMenu());
    QCOMPARE(edit->Dialer()->Mode, mTapi);
    edit->SetDialingEnabled(false);
    QVERIFY(!edit->Dialer() && !edit->DialMenu() && !edit->PopupMenu());
    edit->SetDialingEnabled(true);
    QList<QUrl> dialled;
    TDialer::SetTelHandler([&](const QUrl &url) {
        dialled << url;
        return true;
    });
    data.members.Edit();
    data.members.FieldByName("PHONE")->SetAsString("(312) 555-1234");
    // The first menu item dials the number. Brackets, space and dash are stripped, so "(312)
    // 555-1234" becomes tel:3125551234.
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
    // An incomplete number has no display form; the result is empty and not a partly formatted
    // text.
    QCOMPARE(PhoneDisplay(SplitPhone("312-55"), true), QString());
    // Without a default area code a seven-digit number is completed with 000. With one, the
    // default is used unless the text has its own, as in the third check, which also turns the
    // bracketed form into the dashed one.
    QCOMPARE(CompleteOnExit(amAutoDefault, "", "555-1234"), QStringLiteral("000-555-1234"));
    QCOMPARE(CompleteOnExit(amOptionalDefault, "616", "555-1234"), QStringLiteral("616-555-1234"));
    QCOMPARE(CompleteOnExit(amOptionalDefault, "616", "(312) 555-1234"),
             QStringLiteral("312-555-1234"));
    // A limit of 0 leaves the repeat open: the mask has * without a number, so the extension may
    // have any length.
    QCOMPARE(PhoneInsertMask(amOptionalDefault, true, 0),
             QStringLiteral("[(###) ]###-####[x*[#]]"));
    QVERIFY(PhoneInsertMask(amNone, false, 0).isEmpty());
    QCOMPARE(PhoneEditHint("Home phone", amManualRequired, false, "", true, "15"),
             QStringLiteral("Home phone. Enter 10 digits ###-###-####, dashes optional. "
                            "For extension, enter x and up to 15 digits."));
}

TzbvDBPhoneEdit *TestPhoneEdits::partsEdit(PartsData &data, TzbvAreaCodeMode mode)
{
    auto *edit = new TzbvDBPhoneEdit(m_form);
    edit->SetHint("Work phone");
    edit->SetAreaCodeMode(mode);
    // One digit too many on purpose: the edit keeps the first three, 616, which the tests below
    // expect.
    edit->SetDefaultAreaCode("6161");
    edit->SetUseExtension(true);
    edit->SetDataFieldAreaCode("AREA");
    edit->SetDataFieldPrefix("PREFIX");
    edit->SetDataFieldBody("BODY");
    edit->SetDataFieldExtension("EXT");
    edit->SetDataFieldDisplay("DISPLAY");
    // Parts and display copy can come from different sources. Here both are the same, so all five
    // fields are in one row.
    edit->SetDataSource(&data.source);
    edit->SetDisplayDataSource(&data.source);
    edit->Loaded();
    edit->show();
    return edit;
}

void TestPhoneEdits::compositeTyping_data()
{
    QTest::addColumn<TzbvAreaCodeMode>("mode");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("display");

    QTest::newRow("manual") << amManualRequired << "3125551234"
                            << "312-555-1234"
                            << "(312) 555-1234";
    QTest::newRow("auto default") << amAutoDefault << "5551234"
                                  << "616-555-1234"
                                  << "(616) 555-1234";
    QTest::newRow("optional default") << amOptionalDefault << "5551234x12"
                                      << "616-555-1234x12"
                                      << "(616) 555-1234 x12";
    QTest::newRow("optional manual") << amOptionalDefault << "(312) 5551234"
                                     << "312-555-1234"
                                     << "(312) 555-1234";
}

void TestPhoneEdits::compositeTyping()
{
    QFETCH(TzbvAreaCodeMode, mode);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(QString, display);
    PartsData data({Variant(1), Variant::null(), Variant::null(), Variant::null(), Variant::null(),
                    Variant::null()});
    TzbvDBPhoneEdit *edit = partsEdit(data, mode);
    // Somewhere for the focus to go. Leaving the phone edit completes the number and writes its
    // parts to the fields.
    auto *other = new TEdit(m_form);
    other->SetTop(100);
    edit->setFocus();
    // An empty number is typed through the insert mask of the mode.
    QVERIFY(!edit->EditMaskActive());
    QTest::keyClicks(edit, keys);
    other->setFocus();
    QCOMPARE(edit->text(), text);
    // Once there is a number, the edit changes from the insert mask to the edit mask, which is the
    // same full ten-digit form in all four rows.
    QVERIFY(edit->EditMaskActive());
    QCOMPARE(edit->PictureMaskText(), QStringLiteral("###-###-####[x*5[#]]"));
    // The expected parts come from splitting the expected text; compositePhoneLayout checks that
    // split against fixed values.
    const phone_rules::PhoneParts parts = phone_rules::SplitPhone(text);
    QCOMPARE(data.value("AREA"), parts.areaCode);
    QCOMPARE(data.value("PREFIX"), parts.prefix);
    QCOMPARE(data.value("BODY"), parts.body);
    QCOMPARE(data.value("EXT"), parts.extension);
    QCOMPARE(data.value("DISPLAY"), display);
    // Leaving the edit changes the fields but does not post the row, so Cancel can still undo it.
    QCOMPARE(data.members.State(), dsEdit);
}

void TestPhoneEdits::compositeShowsAndEdits()
{
    PartsData data({Variant(1), Variant("312"), Variant("555"), Variant("1234"), Variant("77"),
                    Variant::null()});
    TzbvDBPhoneEdit *edit = partsEdit(data, amAutoDefault);
    QCOMPARE(edit->text(), QStringLiteral("312-555-1234x77"));
    QCOMPARE(edit->DefaultAreaCode(), QStringLiteral("616"));
    // The insert mask asks for seven digits, since the area code would be filled in. It is not in
    // use while a number is stored, so the hint below asks for ten.
    QCOMPARE(edit->InsertMask(), QStringLiteral("###-####[x*5[#]]"));
    QCOMPARE(edit->Hint(),
             QStringLiteral("Work phone. Enter 10 digits ###-###-####, dashes optional. "
                            "For extension, enter x and up to 5 digits."));

    // Changing a stored number: the edit mask stays and only the changed part is written.
    auto *other = new TEdit(m_form);
    other->SetTop(100);
    edit->setFocus();
    QVERIFY(edit->EditMaskActive());
    // Selects "1234x77": the area code and prefix with their dashes take the first eight
    // characters. The extension is replaced as well, which is why it is typed again.
    edit->setSelection(8, 7);
    QTest::keyClicks(edit, "9876x77");
    other->setFocus();
    QCOMPARE(data.value("AREA"), QStringLiteral("312"));
    QCOMPARE(data.value("BODY"), QStringLiteral("9876"));
    QCOMPARE(data.value("DISPLAY"), QStringLiteral("(312) 555-9876 x77"));
    QCOMPARE(edit->Display(), QStringLiteral("(312) 555-9876 x77"));

    // Changes made in code show in the edit; Cancel brings the stored number back.
    data.members.FieldByName("PREFIX")->SetAsString("444");
    QCOMPARE(edit->text(), QStringLiteral("312-444-9876x77"));
    // The row has been in edit state since the focus left the edit, so this undoes the typed 9876
    // as well as the 444 set in code.
    data.members.Cancel();
    QCOMPARE(edit->text(), QStringLiteral("312-555-1234x77"));

    // Clearing the text brings the insert mask back with the mode's hint.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QVERIFY(!edit->EditMaskActive());
    QVERIFY(
        edit->Hint().contains("Enter 7 digits ###-####, dashes optional. (Area code 616 will be "
                              "entered automatically). "));

    // Dialing uses the formatted number.
    QList<QUrl> dialled;
    // The handler receives the URL instead of the system, and true reports it as handled.
    TDialer::SetTelHandler([&](const QUrl &url) {
        dialled << url;
        return true;
    });
    QTest::keyClicks(edit, "5550000");
    other->setFocus();
    edit->SetDialingEnabled(true);
    edit->DialMenu()->Items()->Items(0)->Click();
    QCOMPARE(dialled, QList<QUrl>{QUrl("tel:6165550000")});
    // The handler is shared by all dialers and refers to a local list, so it must be removed
    // before the list goes out of scope.
    TDialer::SetTelHandler(nullptr);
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
    // Typing only five digits clears the plus four; otherwise the old 6789 would stay attached to
    // a different postal code.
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
    // Typed in lower case and stored in upper case, as the mask for letters requires.
    QTest::keyClicks(edit, "k1a 0b1");
    other->setFocus();
    QCOMPARE(data.members.FieldByName("ZIP")->AsString(), QStringLiteral("K1A 0B1"));
    QCOMPARE(data.members.FieldByName("ZIP4")->AsString(), QStringLiteral("1111"));
    // With the plus four required, the dash and last four digits lose their square brackets. The
    // Canadian pattern is the first of the two choices.
    QCOMPARE(phone_rules::PostalMaskOf(pmUSACanada, pfRequired),
             QStringLiteral("{&#& #&#,#####-####}"));
}

void TestPhoneEdits::postalChainsBeforePost()
{
    AddressData data;
    QStringList log;
    // Set before the edit is linked to the dataset, so the edit finds a handler in place and has
    // to call it as well as do its own work.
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
    // The typed digits had reached ZIP without the focus leaving the edit, so the form's handler
    // sees 99999. The text set afterwards in code is written between that handler and the post.
    QCOMPARE(log, QStringList{"form:99999"});
    QCOMPARE(data.members.FieldByName("ZIP")->AsString(), QStringLiteral("88888"));
    // The edit has to leave the chain when it is destroyed. The second post then runs the form's
    // handler exactly once and does not reach the deleted edit.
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
        // Created in a block of its own so that the file is closed before the dialer opens it as a
        // port.
        QFile create(device);
        QVERIFY(create.open(QIODevice::WriteOnly));
    }
    TDialer::SetPortDevice(dpCOM2, device);
    TDialer dialer;
    dialer.ComPort = dpCOM2;
    dialer.DialCommand = "ATDT";
    dialer.NumberToDial = "5551234";
    dialer.Confirm = true;
    // Answering No ends the call with an empty result and writes nothing, as the file later holds
    // just one dial command.
    m_prompts.expectMessage(mrNo, "About to dial the number 5551234. Are you sure?");
    QCOMPARE(dialer.Execute(), QString());
    m_prompts.expectMessage(mrYes);
    m_prompts.expectMessage(mrOk, "Pick up phone");
    QCOMPARE(dialer.Execute(), QStringLiteral("OK"));
    QFile written(device);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // One confirmed call writes two lines: the dial command followed by the number, then ATH, the
    // modem command to hang up.
    QCOMPARE(written.readAll(), QByteArray("ATDT5551234\r\nATH\r\n"));

    dialer.Confirm = false;
    dialer.ComPort = dpCOM4;
    // The port is mapped to a file that does not exist. The dialer does not create it but reports
    // the port by name and returns an error code as text. With Confirm off, this is the one
    // message expected.
    TDialer::SetPortDevice(dpCOM4, dir.filePath("missing"));
    m_prompts.expectMessage(mrOk, "Unable to open COM4");
    QCOMPARE(dialer.Execute(), QStringLiteral("COMOPENERROR"));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

// The edits are widgets, so unlike the period tests this program needs a full GUI application.
QTEST_MAIN(TestPhoneEdits)
#include "tst_periods_phone.moc"
