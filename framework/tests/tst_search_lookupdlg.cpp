// The look-up dialog and its search form on an embedded database: what one press of Search shows
// (one match taken at once, several listed, none, the sound-alike second pass, hostile names that
// must match literally, empty fields), the form driven end to end through the dialog's Execute,
// and the programmer errors.

#include "controls/DPIUtil.h"
#include "controls/zbvDBGrid.h"
#include "data/core/zbvQuery.h"
#include "data/tests/FacadeTestSupport.h"
#include "framework/Formutil.h"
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
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace lookupdlg_messages;
using namespace search_messages;

namespace {

// Stored as a member's real last name. Pasted unquoted into a condition, the text would close the
// string early and make the condition true for every row; bound or quoted properly it finds just
// this one member.
const QString probeName = QStringLiteral("X' OR '1'='1");
// The one key used to register the form, to look it up from a dialog and to unregister it at the
// end.
const QString testFormClass = QStringLiteral("TTestMemberSearchForm");

} // namespace

/// A member search form as the entity forms build theirs: search edits bound to the history.
class TTestMemberSearchForm : public TzbvSearchForm
{
    Q_OBJECT
public:
    explicit TTestMemberSearchForm(QWidget *AOwner = nullptr) : TzbvSearchForm(AOwner)
    {
        // The select must return every field the edits are bound to, plus METAPHONE_LAST_NAME for
        // the sound-alike pass and INACTIVE_RECORD, which emptyFieldsSearchNothing passes as an
        // extra value.
        LocalSearchQuery->SQL().SetText(
            QStringLiteral("select MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME, FIRST_NAME, ZIP, "
                           "METAPHONE_LAST_NAME, INACTIVE_RECORD from MEMBER"));
        // The last argument is the top of the edit. The steps of 32 leave 9 pixels between edits
        // that are 23 high.
        IDEdit = edit("IDEdit", "MEMBER_ID", 12);
        LastnameEdit = edit("LastnameEdit", "LAST_NAME", 44);
        FirstnameEdit = edit("FirstnameEdit", "FIRST_NAME", 76);
        ZipEdit = edit("ZipEdit", "ZIP", 108);
    }
    TDBEdit *IDEdit;
    TDBEdit *LastnameEdit;
    TDBEdit *FirstnameEdit;
    TDBEdit *ZipEdit;

private:
    // Builds one bound search edit. What a user types becomes a field value of the record behind
    // LocalSearchDataSource, so the field name must be one that the form's query knows.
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

// The database and its nine members are shared by all tests and are only read by them. The dialog
// and form are made anew in each test, so match types, sort order and history do not carry over.
class SearchLookupDlgTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<facadetest::Connected> m_c;
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
    // Filled by the application's exception handler and emptied before each test; executeEndToEnd,
    // which drives the form through real events, is the test that reads it.
    QStringList m_errors;

    /// A dialog whose form is made but not shown, searching its own query; selections are
    /// recorded by last name.
    struct Fixture
    {
        TzbvDBLookupDlg dlg;
        TTestMemberSearchForm *form;
        // Gets one entry for each record the dialog reports as selected, so an empty list means
        // that nothing was taken.
        QStringList selected;

        Fixture()
        {
            dlg.SetSearchFormClassName(testFormClass);
            dlg.SetSearchAction(saDoNothing);
            // The handler captures this fixture's address, so a Fixture must stay where it was
            // made and not be copied or moved.
            dlg.OnAfterRecordSelection = [this](TzbvDBLookupDlg *, TDataSet *ds) {
                selected << ds->FieldByName(QStringLiteral("LAST_NAME"))->AsString();
            };
            // The cast holds because testFormClass is registered for exactly this type in
            // initTestCase. The form must exist before its query can become the dialog's dataset.
            form = static_cast<TTestMemberSearchForm *>(dlg.PrepareSearchForm());
            dlg.SetDataSet(form->LocalSearchQuery);
        }
    };

private slots:
    void initTestCase()
    {
        // Fixed display values, a temporary registry directory and the scripted prompt service
        // keep the outcome independent of the machine and the user running the tests.
        InitializeDPIUtil();
        SetDPIVariablesUpdater({});
        DPIMode = dmWindows;
        ActualWindowsDPI = 96;
        AdditionalZoomPercent = 100;
        TRegistry::SetStorageDirectory(m_registry.path());
        SetPromptService(&m_prompts);
        Application->OnException = [this](TObject *, Exception &E) { m_errors << E.Message(); };
        // Needed before the first dialog prepares its form, and undone in cleanupTestCase.
        RegisterSearchFormClass<TTestMemberSearchForm>(testFormClass);

        m_db = std::make_unique<testsupport::TestDatabase>();
        // Each entry is key, member ID, last name and first name. The names are chosen by how many
        // rows they match: two for BROWN, one each for JONES, O'BRIEN and the probe, and four for
        // SMYTHE, which sounds like the SMITH that nobody is called.
        const QList<QStringList> members{
            {"1", "111-11-1111", "BROWN", "ANN"},
            {"2", "222-22-2222", "BROWN", "BOB"},
            {"3", "333-33-3333", "SMYTHE", "CAL"},
            {"4", "444-44-4444", "O'BRIEN", "PAT"},
            {"5", "555-55-5555", probeName, "PROBE"},
            {"6", "666-66-6666", "JONES", "DEE"},
            // More sound-alikes than the three an inexact count stops at.
            {"7", "777-77-7777", "SMYTHE", "DAN"},
            {"8", "888-88-8888", "SMYTHE", "EVE"},
            {"9", "999-99-9999", "SMYTHE", "FAY"}};
        // QuotedStr doubles the apostrophes, so O'BRIEN and the probe are stored whole. The sound
        // code is computed here from the last name, because the second pass compares it with the
        // METAPHONE_LAST_NAME column; without it no sound-alike would be found.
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
        // The connection is built on the database, so it is released first.
        m_c.reset();
        m_db.reset();
        SetPromptService(nullptr);
    }

    void init() { m_errors.clear(); }

    void searchOutcomes_data()
    {
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<bool>("autoSound");
        QTest::addColumn<bool>("stayOpen");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<bool>("listed");

        const QStringList none;
        // Turns plain literals into the column types. QTest stores data by exact type, so a const
        // char * streamed directly would not fit the QString column.
        auto row = [](const char *name, const char *lastName, bool autoSound, bool stayOpen,
                      const QString &message, const QStringList &selected, bool listed) {
            QTest::newRow(name) << QString::fromUtf8(lastName) << autoSound << stayOpen << message
                                << selected << listed;
        };
        // The text is in lower case and the stored names in upper case, so this row also shows
        // that the search ignores case.
        row("two matches listed", "brown", false, false, SMoreThanOne, none, true);
        row("none", "SMITH", false, false, SNoRecordFound, none, false);
        row("one match taken at once", "JONES", false, false, "", {"JONES"}, false);
        // With a dialog that stays open the match is both reported as selected and left in the
        // list, where the modal row above expects it to be taken without a list.
        row("one match, stay open lists it", "JONES", false, true, "", {"JONES"}, true);
        row("apostrophe", "O'Brien", false, false, "", {"O'BRIEN"}, false);
        row("injection probe matches literally", "x' OR '1'='1", false, false, "", {probeName},
            false);
        // The sound search states the count of the rows it lists.
        row("automatic sound-alike second pass", "SMITH", true, false, SSoundSearchInUse + " 4",
            none, true);
        // The automatic sound pass is allowed here, but the plain search already finds a row, so
        // the message about a sound search must stay away.
        row("sound pass not needed", "JONES", true, false, "", {"JONES"}, false);
    }

    void searchOutcomes()
    {
        QFETCH(QString, lastName);
        QFETCH(bool, autoSound);
        QFETCH(bool, stayOpen);
        QFETCH(bool, listed);
        Fixture f;
        f.dlg.SetDialogType(stayOpen ? dtStayOnTop : dtModal);
        // With MetaphoneAuto set, a plain search that finds nothing is repeated on the sound code.
        // The next two lines name the pair of fields involved: the one typed into and the one
        // holding its code.
        f.form->MetaphoneAuto = autoSound;
        f.form->NameDataField = QStringLiteral("LAST_NAME");
        f.form->MetaphoneDataField = QStringLiteral("METAPHONE_LAST_NAME");
        f.form->LastnameEdit->SetText(lastName);

        f.form->SearchBtnClick(nullptr);

        QTEST(f.form->MessageText(), "message");
        QTEST(f.selected, "selected");
        QCOMPARE(f.form->ResultsShown(), listed);
        QCOMPARE(f.form->OKBitBtn->Enabled(), listed);
        // ShowResult ends at 1 when a record was taken and at 2 when none was, whether several
        // rows were listed or nothing was found.
        QCOMPARE(f.form->ShowResult, f.selected.isEmpty() ? 2 : 1);
        // True for the SMITH row alone. The current record being SMYTHE shows that the listed rows
        // came from the sound code, not from the text typed in.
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
        // A value set by the caller does not count as something to search for. With nothing typed,
        // the query must stay closed and no "not found" message may appear.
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
        // Opened without a condition, so the caller starts with all nine members; a later result
        // of one row therefore shows that the selection re-queried it.
        caller.Open();
        TDataSource source;
        source.SetDataSet(&caller);
        TzbvDBLookupDlg dlg;
        dlg.SetSearchFormClassName(testFormClass);
        dlg.SetCaption(QStringLiteral("Find a member"));
        // The dialog reaches the caller through this data source, and the field set below is the
        // key that carries the chosen record over.
        dlg.SetDataSource(&source);
        dlg.SetDataField(QStringLiteral("MEMBER_TABLE_ID"));
        // A failed check inside an answer must still end the form's loop.
        auto endLoop = [&dlg] {
            return qScopeGuard([&dlg] {
                // Cancels only a form that is still visible and has no result yet. When the search
                // or a button has already ended the loop, its ModalResult is left alone, so a good
                // answer is not turned into a cancel.
                if (dlg.SearchForm()->isVisible() && dlg.SearchForm()->ModalResult() == mrNone)
                    dlg.SearchForm()->BitBtn1Click(nullptr);
            });
        };
        // Reads from the first row to the end, which leaves the caller's cursor behind the last
        // record.
        auto rows = [&caller] {
            QStringList names;
            for (caller.First(); !caller.Eof(); caller.Next())
                names << caller.FieldByName("FIRST_NAME")->AsString();
            return names;
        };

        // One match: taken at once, the grid never shows, the caller shows that member.
        bool gridSeen = true;
        // Execute blocks in the form's own loop, so the user's actions are queued beforehand and
        // run once that loop turns. The flag above starts as true so that the check after Execute
        // fails if these steps stop before reaching the grid.
        QTimer::singleShot(0, this, [&] {
            const auto end = endLoop();
            auto *form = static_cast<TTestMemberSearchForm *>(dlg.SearchForm());
            QVERIFY(form->isVisible());
            QCOMPARE(form->Caption(), QStringLiteral("Find a member"));
            // Real key presses and a real click, so focus, the bound edit and the button's wiring
            // are tested along with the search itself.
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
        // The form is remembered above to prove that a second Execute reuses it; only its search
        // controls are cleared.
        QTimer::singleShot(0, this, [&] {
            const auto end = endLoop();
            auto *form = static_cast<TTestMemberSearchForm *>(dlg.SearchForm());
            QVERIFY(form->LastnameEdit->Text().isEmpty()); // fresh controls
            // The first search is kept in the history; the fresh one comes after it and counts
            // as a row of it.
            QVERIFY(form->SearchNavigator->isVisible());
            QCOMPARE(form->CountLabel->Caption() + " of " + form->TotCountLabel->Caption(),
                     QStringLiteral("2 of 2"));
            QTest::keyClicks(form->LastnameEdit, QStringLiteral("brown"));
            QTest::mouseClick(form->SearchBtn, Qt::LeftButton);
            QCOMPARE(form->MessageText(), SMoreThanOne);
            QVERIFY(form->zbvdbGrid1->isVisible());
            // Moves the current record to BOB, since the OK button takes the record the query
            // stands on and ANN matches the same search.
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
        // BOB is left from the previous selection; cancelling must not re-query or close the
        // caller.
        QCOMPARE(rows(), QStringList{"BOB"});
        QVERIFY(m_errors.isEmpty());
    }

    void matchChoiceMenu()
    {
        Fixture f;
        TMenuItem *items = f.form->MatchChoicePopupMenu->Items();
        // Puts each menu item into one string: a star marks a checked item and a trailing minus a
        // disabled one, so a single comparison covers text, order and state.
        auto captions = [items] {
            QStringList list;
            for (int i = 0; i < items->Count(); ++i)
                list << items->Items(i)->Caption() + (items->Items(i)->Checked() ? "*" : "") +
                            (items->Items(i)->Enabled() ? "" : "-");
            return list;
        };
        f.dlg.SetUseZBVDefaults(false);
        f.dlg.SetShowFieldMatchChoice(false);
        // Returns false when there is no menu to show, here because the choice per field is
        // switched off.
        QVERIFY(!f.form->BuildMatchChoiceMenu(f.form->LastnameEdit)); // nothing offered

        f.dlg.SetShowFieldMatchChoice(true);
        f.dlg.SetShowDefaultMatchChoice(true);
        QVERIFY(f.form->BuildMatchChoiceMenu(f.form->ZipEdit));
        // Items 0 to 4 set the default match type, item 5 is the heading for the field and items 6
        // to 10 set the field's own type. ZIP is fixed to an exact match, so its half of the menu
        // is shown but disabled.
        QCOMPARE(captions(),
                 QStringList({"Match from beginning*", "Match exactly", "Match anywhere",
                              "Match with a pattern", "Match case insensitive from beginning",
                              "Match Type for Field ZIP (User cannot change)-",
                              "Match from beginning-", "Match exactly*-", "Match anywhere-",
                              "Match with a pattern-", "Match case insensitive from beginning-"}));

        // Set before the menu is built, so the test can see that the match text is added behind
        // the form's own hint and does not replace it.
        f.form->LastnameEdit->SetHint(QStringLiteral("Type the last name"));
        QVERIFY(f.form->BuildMatchChoiceMenu(f.form->LastnameEdit));
        QCOMPARE(items->Items(5)->Caption(), QStringLiteral("Match Type for Field LAST_NAME:"));
        // The field's choices begin at 6, so 8 is the third of them.
        items->Items(8)->Click(); // the field's "Match anywhere"
        QCOMPARE(f.dlg.GetMatchType(QStringLiteral("LAST_NAME")), fmtContaining);
        QCOMPARE(f.form->LastnameEdit->Hint(),
                 QStringLiteral("Type the last name. Search for matches with LAST_NAME -- Match "
                                "anywhere. "));
        items->Items(1)->Click(); // the default "Match exactly"
        QCOMPARE(f.dlg.DefaultMatchType(), dmtExact);
        // FIRST_NAME has no choice of its own and so follows the new default. LAST_NAME was given
        // one above.
        QCOMPARE(f.dlg.GetMatchType(QStringLiteral("FIRST_NAME")), fmtExact);
    }

    void sortByTitleClick()
    {
        Fixture f;
        f.form->LastnameEdit->SetText(QStringLiteral("BROWN"));
        f.form->SearchBtnClick(nullptr);
        // Walks the query as it currently stands, so the list shows the sort order in force.
        auto firstNames = [&f] {
            QStringList names;
            TDataSet *ds = f.form->LocalSearchQuery;
            for (ds->First(); !ds->Eof(); ds->Next())
                names << ds->FieldByName(QStringLiteral("FIRST_NAME"))->AsString();
            return names;
        };
        QCOMPARE(firstNames(), QStringList({"ANN", "BOB"}));
        // The first click sorts ascending, which is the order already on screen; the second click
        // on the same title reverses it, and CurrentSortOrder is then 2.
        f.form->TitleButtonClick(QStringLiteral("FIRST_NAME"));
        QCOMPARE(firstNames(), QStringList({"ANN", "BOB"}));
        f.form->TitleButtonClick(QStringLiteral("FIRST_NAME"));
        QCOMPARE(firstNames(), QStringList({"BOB", "ANN"}));
        QCOMPARE(f.form->CurrentSortOrder, 2);
        // A new search sorts as the search says again.
        f.form->SearchBtnClick(nullptr);
        // Zero means that no title sort is in force, so the reversed order of the last click must
        // not survive a new search.
        QCOMPARE(f.form->CurrentSortOrder, 0);
        QCOMPARE(firstNames(), QStringList({"ANN", "BOB"}));
    }

    void selfTestSwitchCancels()
    {
        TFormUtility utility;
        // The global now points at a local object, so it has to be cleared before this function
        // ends.
        FormUtility = &utility;
        utility.CommandLine = QStringList{QStringLiteral("SelfTest")};
        TzbvDBLookupDlg dlg;
        dlg.SetSearchFormClassName(testFormClass);
        int selfTests = 0;
        // Preparing the form before Execute gives the test a place to hang its handler; Execute
        // then uses that same form.
        dlg.PrepareSearchForm()->OnSelfTest = [&selfTests](TObject *) { ++selfTests; };
        QVERIFY(!dlg.Execute()); // returns without an answer from anyone
        FormUtility = nullptr;
        QCOMPARE(selfTests, 1);
        QVERIFY(!dlg.SearchForm()->isVisible());
    }

    void programmerErrors()
    {
        TzbvDBLookupDlg unknown;
        unknown.SetSearchFormClassName(QStringLiteral("TNoSuchSearchForm"));
        // The call must throw, and QFAIL is reached only when it does not. The message is compared
        // in full because it tells the programmer which class is missing and where to register it.
        try {
            unknown.Execute();
            QFAIL("an unregistered class must raise");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("TNoSuchSearchForm is not a registered search "
                                                 "form. Make sure the Unit SearchFormReg is in "
                                                 "the uses clause of your app and the form you "
                                                 "have referred to is in the SearchFormReg"));
        }
        // A failed look-up must leave the dialog without a form.
        QVERIFY(!unknown.SearchForm());

        // This fixture sets neither an insert event nor a data source, which is the state both of
        // the next calls have to reject.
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
        // With a handler in place the same click no longer raises, even though there is still no
        // data source; the event alone is enough.
        f.dlg.OnInsertBtnClick = [&inserts](TObject *) { ++inserts; };
        f.form->InsertBtnClick(nullptr);
        QCOMPARE(inserts, 1);
    }
};

// The real key presses and clicks above need a QApplication, which this main function creates. The
// .moc include below is required because both Q_OBJECT classes live in this .cpp file.
QTEST_MAIN(SearchLookupDlgTest)
#include "tst_search_lookupdlg.moc"
