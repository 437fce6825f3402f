// Customised form layouts in CUSTOM_FORM: stored and read back by class name (also one with an
// apostrophe), and used for a form only with the "StreamDues" switch.

#include "data/tests/FacadeTestSupport.h"
#include "framework/Formutil.h"
#include "framework/core/CustomForm.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>

using namespace facadetest;
using testsupport::TestDatabase;

/// A form whose layout can be customised.
class TSampleDuesForm : public TForm
{
    Q_OBJECT
public:
    // Builds its controls in code with caption "Dues" and Label1 at left 8, so that any other
    // value seen later can only come from a stored layout.
    explicit TSampleDuesForm(QWidget *AOwner = nullptr) : TForm(AOwner)
    {
        SetCaption(QStringLiteral("Dues"));
        Label1 = new TLabel(this);
        Label1->setObjectName(QStringLiteral("Label1"));
        Label1->SetCaption(QStringLiteral("Amount"));
        Label1->SetBounds(8, 8, 60, 16);
    }
    TLabel *Label1;
    // Counts the runs of FormCreate, to show that loading a layout does not run it a second time.
    int Creates = 0;

protected:
    void FormCreate() override { ++Creates; }
};

// Runs against a test database that all the test methods share, while init empties the table and
// makes a new form utility for each of them. Because of that the tests can compare absolute row
// counts and may run in any order.
class FormsCustomFormTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void layoutStoredByClassNameWithApostrophe();
    void layoutUsedOnlyWithStreamDuesSwitch();
    void foreignOrBrokenResourceRaises();

private:
    int rowCount();

    // Declared before m_c, which is built from it, so that default destruction would also end the
    // connection first.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_c;
};

void FormsCustomFormTest::initTestCase()
{
    // The form type has to be registered before the tests create the form through the form
    // utility.
    RegisterFormType<TSampleDuesForm>();
    m_db = std::make_unique<TestDatabase>();
    m_c = std::make_unique<Connected>(*m_db);
}

void FormsCustomFormTest::cleanupTestCase()
{
    m_c.reset();
    m_db.reset();
}

void FormsCustomFormTest::init()
{
    m_c->database->ExecuteDirect(QStringLiteral("delete from CUSTOM_FORM"));
    FormUtility = new TFormUtility();
    // Clears the switches, so that a test has a custom layout used only after it sets the command
    // line itself.
    FormUtility->CommandLine.clear();
}

void FormsCustomFormTest::cleanup()
{
    for (TForm *form : Screen->Forms()) {
        // The form utility is itself one of the screen's forms; it is passed over here and deleted
        // last.
        if (form != FormUtility)
            delete form;
    }
    delete FormUtility;
}

int FormsCustomFormTest::rowCount()
{
    TLiteQuery q;
    q.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    q.SQL().SetText(QStringLiteral("select count(*) from CUSTOM_FORM"));
    q.Open();
    return q.Fields()[0]->AsInteger();
}

void FormsCustomFormTest::layoutStoredByClassNameWithApostrophe()
{
    const QString name = QStringLiteral("TO'Brien\"Form");
    QVERIFY(!framework::ReadCustomFormResource(name));

    framework::WriteCustomFormResource(name, QByteArray("first"));
    // "TO" is the part of the first name before the apostrophe. Were the name cut there, both
    // writes would share a row and the next read would give "other".
    framework::WriteCustomFormResource(QStringLiteral("TO"), QByteArray("other"));
    QCOMPARE(framework::ReadCustomFormResource(name).value_or(QByteArray()), QByteArray("first"));

    // A second save replaces the layout in the same row.
    framework::WriteCustomFormResource(name, QByteArray("second"));
    QCOMPARE(framework::ReadCustomFormResource(name).value_or(QByteArray()), QByteArray("second"));
    // Three writes under two names leave two rows.
    QCOMPARE(rowCount(), 2);

    TLiteQuery q;
    q.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    q.SQL().SetText(
        QStringLiteral("select ROLE_NAME, USER_NAME from CUSTOM_FORM where FORM_CLASS_NAME = :N"));
    // Bound as a parameter, so the quotes in the name need no escaping in the statement.
    q.ParamByName(QStringLiteral("N")).SetAsString(name);
    q.Open();
    QCOMPARE(q.Fields()[0]->AsString(), QStringLiteral("DEFAULT"));
    QCOMPARE(q.Fields()[1]->AsString(), QStringLiteral("DEFAULT"));
}

void FormsCustomFormTest::layoutUsedOnlyWithStreamDuesSwitch()
{
    auto *designed = TFormUtility::ShowForm<TSampleDuesForm>(false);
    designed->SetCaption(QStringLiteral("Customised dues"));
    designed->Label1->SetCaption(QStringLiteral("Amount due"));
    designed->Label1->SetLeft(40);
    FormUtility->TempSaveCustomForm(designed);
    // The changed form goes away before the next one is made, so the new values can reach that one
    // only through the table.
    delete designed;
    QCOMPARE(rowCount(), 1);

    // Without the switch the form is built as designed, even though a layout is stored.
    TForm *plain =
        FormUtility->TempCreateCustomForm(FormTypeOf<TSampleDuesForm>(), wsNormal, false);
    QCOMPARE(plain->Caption(), QStringLiteral("Dues"));
    delete plain;

    // The switch is given in lower case and is expected to work all the same.
    FormUtility->CommandLine = QStringList{QStringLiteral("streamdues")};
    auto *custom = static_cast<TSampleDuesForm *>(
        FormUtility->TempCreateCustomForm(FormTypeOf<TSampleDuesForm>(), wsNormal, true));
    QVERIFY(custom->isVisible());
    // The name is the class name without its leading T, also when the form comes from a stored
    // layout.
    QCOMPARE(custom->Name(), QStringLiteral("SampleDuesForm"));
    QCOMPARE(custom->Caption(), QStringLiteral("Customised dues"));
    QCOMPARE(custom->Label1->Caption(), QStringLiteral("Amount due"));
    QCOMPARE(custom->Label1->Left(), 40);
    QCOMPARE(custom->Creates, 1);
}

void FormsCustomFormTest::foreignOrBrokenResourceRaises()
{
    // Lives on the stack, so it is gone before cleanup deletes the forms still on the screen.
    TSampleDuesForm form;
    const QByteArray resource =
        framework::WriteComponentResource(&form, QStringLiteral("TSampleDuesForm"));
    // The resource itself is good but was written for another class name; the second case has the
    // right class name and unreadable content.
    QVERIFY_THROWS_EXCEPTION(
        Exception, framework::ReadComponentResource(&form, QStringLiteral("TOtherForm"), resource));
    QVERIFY_THROWS_EXCEPTION(Exception, framework::ReadComponentResource(
                                            &form, QStringLiteral("TSampleDuesForm"), "{oops"));
}

QTEST_MAIN(FormsCustomFormTest)
#include "tst_forms_customform.moc"
