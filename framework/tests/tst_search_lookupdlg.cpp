// The look-up dialog and its search form on an embedded database: what one press of Search shows
// (one match taken at once, several listed, none, the sound-alike second pass, hostile names that
// must match literally, empty fields), the form driven end to end through the dialog's Execute,
// and the programmer errors.

#include "controls/DPIUtil.h"
#include "controls/zbvDBGrid.h"
#include "data/core/zbvQuery.h"
#include "data/tests/FacadeTestSupport.h"
#include "framework/SearchFormReg.h"
#include "framework/core/zbvMetaphone.h"
#include "framework/zbvDBLookupDlg.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace lookupdlg_messages;
using namespace search_messages;

namespace {

const QString probeName = QStringLiteral("X' OR '1'='1");
const QString testFormClass = QStringLiteral("TTestMemberSearchForm");

} // namespace

/// A member search form as the entity forms build theirs: search edits bound to the history.
class TTestMemberSearchForm : public TzbvSearchForm
{
    Q_OBJECT
public:
    explicit TTestMemberSearchForm(QWidget *AOwner = nullptr) : TzbvSearchForm(AOwner)
    {
        LocalSearchQuery->SQL().SetText(
            QStringLiteral("select MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME, FIRST_NAME, ZIP, "
                           "METAPHONE_LAST_NAME, INACTIVE_RECORD from MEMBER"));
        IDEdit = edit("IDEdit", "MEMBER_ID", 12);
        LastnameEdit = edit("LastnameEdit", "LAST_NAME", 44);
        FirstnameEdit = edit("FirstnameEdit", "FIRST_NAME", 76);
    }
    TDBEdit *IDEdit;
    TDBEdit *LastnameEdit;
    TDBEdit *FirstnameEdit;

private:
    TDBEdit *edit(const char *name, const char *field, int top)
    {
        auto *e = new TDBEdit(SearchGroupBox);
        e->setObjectName(QLatin1String(name));
        e->SetDataSource(LocalSearchDataSource);
        e->SetDataField(QLatin1String(field));
        e->SetBounds(100, top, 200, 23);
        return e;
    }
};

class SearchLookupDlgTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<facadetest::Connected> m_c;
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
    QStringList m_errors;

    /// A dialog whose form is made but not shown, searching its own query; selections are
    /// recorded by last name.
    struct Fixture
    {
        TzbvDBLookupDlg dlg;
        TTestMemberSearchForm *form;
        QStringList selected;

        Fixture()
        {
            dlg.SetSearchFormClassName(testFormClass);
            dlg.SetSearchAction(saDoNothing);
            dlg.OnAfterRecordSelection = [this](TzbvDBLookupDlg *, TDataSet *ds) {
                selected << ds->FieldByName(QStringLiteral("LAST_NAME"))->AsString();
            };
            form = static_cast<TTestMemberSearchForm *>(dlg.PrepareSearchForm());
            dlg.SetDataSet(form->LocalSearchQuery);
        }
    };

private slots:
    void initTestCase()
    {
        InitializeDPIUtil();
        SetDPIVariablesUpdater({});
        DPIMode = dmWindows;
        ActualWindowsDPI = 96;
        AdditionalZoomPercent = 100;
        TRegistry::SetStorageDirectory(m_registry.path());
        SetPromptService(&m_prompts);
        Application->OnException = [this](TObject *, Exception &E) { m_errors << E.Message(); };
        RegisterSearchFormClass<TTestMemberSearchForm>(testFormClass);

        m_db = std::make_unique<testsupport::TestDatabase>();
        const QList<QStringList> members{
            {"1", "111-11-1111", "BROWN", "ANN"},     {"2", "222-22-2222", "BROWN", "BOB"},
            {"3", "333-33-3333", "SMYTHE", "CAL"},    {"4", "444-44-4444", "O'BRIEN", "PAT"},
            {"5", "555-55-5555", probeName, "PROBE"}, {"6", "666-66-6666", "JONES", "DEE"}};
        for (const QStringList &m : members)
            facadetest::run(
                *m_db, QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME, "
                                      "FIRST_NAME, METAPHONE_LAST_NAME) VALUES (%1, %2, %3, %4, "
                                      "%5)")
                           .arg(m[0], QuotedStr(m[1]), QuotedStr(m[2]), QuotedStr(m[3]),
                                QuotedStr(Metaphone(m[2]))));
        m_c = std::make_unique<facadetest::Connected>(*m_db);
    }

    void cleanupTestCase()
    {
        UnregisterSearchFormClass(testFormClass);
        m_c.reset();
        m_db.reset();
        SetPromptService(nullptr);
    }

    void init() { m_errors.clear(); }

    void searchOutcomes_data()
    {
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<bool>("autoSound");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<bool>("listed");

        const QStringList none;
        QTest::newRow("two matches listed") << "brown" << false << SMoreThanOne << none << true;
        QTest::newRow("none") << "SMITH" << false << SNoRecordFound << none << false;
        QTest::newRow("one match taken at once")
            << "JONES" << false << "" << QStringList{"JONES"} << false;
        QTest::newRow("apostrophe") << "O'Brien" << false << "" << QStringList{"O'BRIEN"} << false;
        QTest::newRow("injection probe matches literally")
            << "x' OR '1'='1" << false << "" << QStringList{probeName} << false;
        QTest::newRow("automatic sound-alike second pass")
            << "SMITH" << true << SSoundSearchInUse + " 1" << none << true;
        QTest::newRow("sound pass not needed")
            << "JONES" << true << "" << QStringList{"JONES"} << false;
    }

    void searchOutcomes()
    {
        QFETCH(QString, lastName);
        QFETCH(bool, autoSound);
        QFETCH(bool, listed);
        Fixture f;
        f.form->MetaphoneAuto = autoSound;
        f.form->NameDataField = QStringLiteral("LAST_NAME");
        f.form->MetaphoneDataField = QStringLiteral("METAPHONE_LAST_NAME");
        f.form->LastnameEdit->SetText(lastName);

        f.form->SearchBtnClick(nullptr);

        QTEST(f.form->MessageText(), "message");
        QTEST(f.selected, "selected");
        QCOMPARE(f.form->ResultsShown(), listed);
        QCOMPARE(f.form->OKBitBtn->Enabled(), listed);
        QCOMPARE(f.form->ShowResult, f.selected.isEmpty() ? 2 : 1);
        if (listed && autoSound) {
            QCOMPARE(f.form->LocalSearchQuery->FieldByName("LAST_NAME")->AsString(),
                     QStringLiteral("SMYTHE"));
        }
        // The sort field the dialog picked for this search is gone afterwards.
        QVERIFY(f.dlg.OrderByFieldName().isEmpty());
    }

    void emptyFieldsSearchNothing()
    {
        Fixture f;
        f.dlg.ExtraFieldValues().Add(QStringLiteral("INACTIVE_RECORD=F"));
        f.form->SearchBtnClick(nullptr);
        QVERIFY(!f.form->LocalSearchQuery->Active());
        QVERIFY(f.dlg.FieldValuesList().Count() == 0);
        QVERIFY(!f.form->OKBitBtn->Enabled());
        QVERIFY(!f.form->ResultsShown());
        QVERIFY(f.form->MessageText().isEmpty());
    }

    void executeEndToEnd()
    {
        // The calling form's dataset, which a selection re-queries for the chosen key.
        TzbvQuery caller;
        caller.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
        caller.SQL().SetText(
            QStringLiteral("select MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME from MEMBER"));
        caller.Open();
        TDataSource source;
        source.SetDataSet(&caller);
        TzbvDBLookupDlg dlg;
        dlg.SetSearchFormClassName(testFormClass);
        dlg.SetCaption(QStringLiteral("Find a member"));
        dlg.SetDataSource(&source);
        dlg.SetDataField(QStringLiteral("MEMBER_TABLE_ID"));
        // A failed check inside an answer must still end the form's loop.
        auto endLoop = [&dlg] {
            return qScopeGuard([&dlg] {
                if (dlg.SearchForm()->isVisible() && dlg.SearchForm()->ModalResult() == mrNone)
                    dlg.SearchForm()->BitBtn1Click(nullptr);
            });
        };
        auto rows = [&caller] {
            QStringList names;
            for (caller.First(); !caller.Eof(); caller.Next())
                names << caller.FieldByName("FIRST_NAME")->AsString();
            return names;
        };

        // One match: taken at once, the grid never shows, the caller shows that member.
        bool gridSeen = true;
        QTimer::singleShot(0, this, [&] {
            const auto end = endLoop();
            auto *form = static_cast<TTestMemberSearchForm *>(dlg.SearchForm());
            QVERIFY(form->isVisible());
            QCOMPARE(form->Caption(), QStringLiteral("Find a member"));
            QTest::keyClicks(form->LastnameEdit, QStringLiteral("jones"));
            QTest::mouseClick(form->SearchBtn, Qt::LeftButton);
            gridSeen = form->ResultsShown();
        });
        QVERIFY(dlg.Execute());
        QVERIFY(!gridSeen);
        QVERIFY(!dlg.SearchForm()->isVisible());
        QCOMPARE(rows(), QStringList{"DEE"});

        // Two matches: listed; the second row is chosen with GoTo on the same form.
        TzbvSearchForm *first = dlg.SearchForm();
        QTimer::singleShot(0, this, [&] {
            const auto end = endLoop();
            auto *form = static_cast<TTestMemberSearchForm *>(dlg.SearchForm());
            QVERIFY(form->LastnameEdit->Text().isEmpty()); // fresh controls
            QTest::keyClicks(form->LastnameEdit, QStringLiteral("brown"));
            QTest::mouseClick(form->SearchBtn, Qt::LeftButton);
            QCOMPARE(form->MessageText(), SMoreThanOne);
            QVERIFY(form->zbvdbGrid1->isVisible());
            form->LocalSearchQuery->Locate(QStringLiteral("FIRST_NAME"), Variant("BOB"));
            QTest::mouseClick(form->OKBitBtn, Qt::LeftButton);
        });
        QVERIFY(dlg.Execute());
        QCOMPARE(dlg.SearchForm(), first);
        QCOMPARE(rows(), QStringList{"BOB"});

        // Cancel: nothing chosen, the caller keeps its record.
        QTimer::singleShot(0, this,
                           [&] { QTest::mouseClick(dlg.SearchForm()->BitBtn1, Qt::LeftButton); });
        QVERIFY(!dlg.Execute());
        QCOMPARE(rows(), QStringList{"BOB"});
        QVERIFY(m_errors.isEmpty());
    }

    void programmerErrors()
    {
        TzbvDBLookupDlg unknown;
        unknown.SetSearchFormClassName(QStringLiteral("TNoSuchSearchForm"));
        try {
            unknown.Execute();
            QFAIL("an unregistered class must raise");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("TNoSuchSearchForm is not a registered search "
                                                 "form. Make sure the Unit SearchFormReg is in "
                                                 "the uses clause of your app and the form you "
                                                 "have referred to is in the SearchFormReg"));
        }
        QVERIFY(!unknown.SearchForm());

        Fixture f;
        try {
            f.form->InsertBtnClick(nullptr);
            QFAIL("insert without event or data source must raise");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), SInsertNeedsEvent);
        }
        try {
            f.form->MultipleMemberSearchDone();
            QFAIL("taking every record without a data source must raise");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), SMultipleSearchNeedsDataSource);
        }
        int inserts = 0;
        f.dlg.OnInsertBtnClick = [&inserts](TObject *) { ++inserts; };
        f.form->InsertBtnClick(nullptr);
        QCOMPARE(inserts, 1);
    }
};

QTEST_MAIN(SearchLookupDlgTest)
#include "tst_search_lookupdlg.moc"
