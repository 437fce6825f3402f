/*
 * Exercises the query tool's prompt forms and their text helpers with Qt Test. Most form tests
 * turn question definitions into rows of an in-memory dataset, hand it to a TfrmKqbParams, set
 * values through the row controls, and read the answers back from the same dataset. A scripted
 * prompt service, installed before each test and removed after it, answers message boxes and
 * records their texts, so a blocking message must be announced before the call that raises it.
 * Answers persist between forms under the query file name, so tests that depend on defaults or on
 * kept answers use freshly generated names.
 */
#include "controls/zbvDBLookupComboDlg.h"
#include "data/core/zbvQuery.h"
#include "members/zbvZorvanMemberGenericSearch.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Spin.h"
#include "querytool/core/kqbClass.h"
#include "querytool/core/kqbDataModelClasses.h"
#include "querytool/core/kqbQuery.h"
#include "querytool/kqbAbout.h"
#include "querytool/kqbParam.h"
#include "querytool/kqbSync.h"

#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QUuid>

namespace tst_qt_prompts {

struct Question
{
    QString definition; // as written in a filter: "Name=default\T//M"
};

/// The prompt's dataset with one row per definition.
void fillParams(TClientDataSet &params, const QStringList &definitions)
{
    // The field definitions must exist before CreateDataSet builds the dataset from them, and the
    // dataset must be open before rows can be added.
    DefineParamFields(params, false);
    params.CreateDataSet();
    // Rows are added in list order, and the tests rely on it: the form row at index n belongs to
    // definition n.
    for (const QString &definition : definitions)
        ParamStructureToCDS(ParamStringToStructure(definition, false), params);
}

// QVERIFY returns from this helper alone, so a failed grab marks the test as failed but the
// calling test still runs on to its next statement.
void savePromptPicture(QWidget *widget, const QString &name)
{
    const QPixmap picture = widget->grab();
    QVERIFY(!picture.isNull());
    // The grab is checked on every run, but a file is written only when this variable names a
    // folder. The folder must already exist, since QPixmap::save does not create it and the failed
    // save would fail the test. The name's suffix picks the image format.
    const QString folder = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        QVERIFY(picture.save(QDir(folder).filePath(name)));
}

} // namespace tst_qt_prompts

using namespace tst_qt_prompts;

// Qt Test runs the private slots: initTestCase once, then init and cleanup around each test
// function and each data row. The prompt service is a member, so it outlives every test that has
// it installed.
class PromptsTest : public QObject
{
    Q_OBJECT

    ScriptedPromptService m_prompts;

private slots:
    void initTestCase()
    {
        // Test mode comes first, so that paths resolved through QStandardPaths from here on are
        // test locations rather than the user's own.
        QStandardPaths::setTestModeEnabled(true);
        // Answers and layout left by an earlier run would stand in for the defaults.
        TRegistry registry;
        // The last of the three keys is built with the program's own helpers instead of a literal,
        // so it follows their naming. By the pattern checked in names(), the grid part for "Pick"
        // and "States" is KZW_Pick_States.
        registry.DeleteKey(QStringLiteral("\\Software\\ZBV\\Tallyhall\\General"));
        registry.DeleteKey(QStringLiteral("\\Software\\ZBV\\Tallyhall\\FilterValuesLayout"));
        registry.DeleteKey(LookupGridLayoutPath(GridLayoutKeyFor("Pick", "States")));
    }

    // Clearing drops replies and recorded texts left by the previous test, which would otherwise
    // turn up in this one's messageTexts().
    void init()
    {
        m_prompts.clear();
        SetPromptService(&m_prompts);
    }

    // Runs after a failed test too, so the global service pointer does not stay set between tests.
    void cleanup() { SetPromptService(nullptr); }

    void names()
    {
        // The question name and file name are joined, and characters that do not fit an identifier
        // fall out: here the space, both slashes and the dot.
        QCOMPARE(GetComponentName(QStringLiteral("Start Date"), QStringLiteral("/q/monthly.kqb")),
                 QStringLiteral("StartDateqmonthlykqb"));
        // An identifier cannot start with a digit, so the leading 1 is dropped: "1st" plus "a"
        // gives "sta".
        QCOMPARE(GetComponentName(QStringLiteral("1st"), QStringLiteral("a")),
                 QStringLiteral("sta"));
        // The flag selects numeric output. Without it values are quoted and inner quotes doubled;
        // with it they are joined bare. Blank entries, whether empty or a single space, leave no
        // stray comma in either case.
        QCOMPARE(GetFilterFromValues({"NY", " ", "O'B"}, false), QStringLiteral("'NY','O''B'"));
        QCOMPARE(GetFilterFromValues({"1", "", "2.5"}, true), QStringLiteral("1,2.5"));
        // Here unsuitable characters become underscores instead of vanishing, so the space and the
        // slash each leave one.
        QCOMPARE(GridLayoutKeyFor(QStringLiteral("Lookup"), QStringLiteral("MEMBER_A B/C")),
                 QStringLiteral("KZW_Lookup_MEMBER_A_B_C"));
        // Long names are cut: a 300-character name still gives a key of exactly 200, prefix
        // included.
        QCOMPARE(GridLayoutKeyFor(QStringLiteral("Pick"), QString(300, u'x')).size(), 200);
    }

    void layoutScaling_data()
    {
        // Column names and types must match the QFETCH calls in layoutScaling(), because Qt Test
        // looks the values up by name and checks the type.
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<int>("storedPpi");
        QTest::addColumn<int>("currentPpi");
        QTest::addColumn<QSize>("restored");
        // The stored size is scaled by current over stored density: 144 / 96 = 1.5, so 400 x 300
        // becomes 600 x 450.
        QTest::newRow("96 to 144 grows by half") << QSize(400, 300) << 96 << 144 << QSize(600, 450);
        QTest::newRow("same density") << QSize(400, 300) << 96 << 96 << QSize(400, 300);
        // A size that is too small is rejected, not enlarged. The expected value is a default
        // QSize, which is invalid (-1 x -1) and so differs from a real size.
        QTest::newRow("below 300 by 150 ignored") << QSize(200, 100) << 96 << 96 << QSize();
        // A stored density of 0 cannot serve as a divisor, so the size comes back unscaled even
        // though the current density is 144.
        QTest::newRow("no density stored") << QSize(500, 200) << 0 << 144 << QSize(500, 200);
        // Each side is limited separately: the width of 2000 drops to the screen's 1280 while the
        // height of 300 stays.
        QTest::newRow("capped at the screen") << QSize(2000, 300) << 96 << 96 << QSize(1280, 300);
    }

    void layoutScaling()
    {
        QFETCH(QSize, stored);
        QFETCH(int, storedPpi);
        QFETCH(int, currentPpi);
        // The screen rectangle is fixed at 1280 x 800, so the cap does not depend on the monitor
        // the test runs on. QTEST compares the result with the "restored" column of the current
        // row.
        QTEST(RestoredLayoutSize(stored.width(), stored.height(), storedPpi, currentPpi,
                                 QRect(0, 0, 1280, 800)),
              "restored");
    }

    /// The input each kind of question gets.
    void controlsByType_data()
    {
        // A backslash and letter give the question's type, braces give a list of choices, and a
        // trailing //M allows several answers. The backslash is doubled only because of C++ string
        // escaping.
        QTest::addColumn<QString>("definition");
        QTest::addColumn<QString>("widget");
        QTest::newRow("text") << "Name=SMITH\\T"
                              << "TEdit";
        QTest::newRow("hidden show-all kind H") << "Name=\\H"
                                                << "TEdit";
        QTest::newRow("date") << "From=01/02/2024\\D"
                              << "TDateTimePicker";
        QTest::newRow("integer") << "Count=5\\I"
                                 << "TSpinEdit";
        QTest::newRow("number") << "Rate=1.5\\N"
                                << "TEdit";
        QTest::newRow("pick list") << "State={NY,NJ}"
                                   << "TComboBox";
        // Adding //M changes the control: a text question moves from TEdit to a value grid, and a
        // braced list moves from a combo box to the lookup dialog control.
        QTest::newRow("several texts") << "Names=\\T//M"
                                       << "TkqbValueGrid";
        QTest::newRow("several picks") << "States={NY,NJ,CA}//M"
                                       << "TzbvDBLookupComboDlg";
        QTest::newRow("member") << "Member=\\X"
                                << "TkqbComboDlg";
        // The M after a backslash is a type and means a month period; it is unrelated to the //M
        // suffix above.
        QTest::newRow("month period") << "Month=\\M"
                                      << "TzbvDBPeriodSpin";
        QTest::newRow("count period") << "Periods=3\\C"
                                      << "TzbvDBPeriodSpin";
    }

    void controlsByType()
    {
        QFETCH(QString, definition);
        QFETCH(QString, widget);
        TClientDataSet params;
        fillParams(params, {definition});
        auto *form = TForm::Create<TfrmKqbParams>(nullptr);
        form->SetUpObjects(params, QStringLiteral("types.kqb"));
        // The count is checked first because first() must not be called on an empty list.
        QCOMPARE(form->Rows().size(), 1);
        // className() gives the exact class of the object, so a control of a derived class would
        // not match its base class name here.
        QCOMPARE(QString::fromLatin1(form->Rows().first().control->metaObject()->className()),
                 widget);
        form->Free();
    }

    /// Typing an answer unchecks "Show All"; a blank answer without it keeps the form with
    /// the message naming the question; answers come back per question.
    void answers()
    {
        TClientDataSet params;
        // Rows 0 to 3 in this order: a text with a default, a pick list that starts with Show All
        // ticked (//A), a blank text whose Show All box is disabled (//H), and a blank question
        // that takes several picks.
        fillParams(params, {"Last Name=SMITH\\T", "State={NY,NJ}//A", "Code=\\T//H",
                            "States={NY,NJ,CA}//M"});
        auto *form = TForm::Create<TfrmKqbParams>(nullptr);
        // A file of its own: answers saved by an earlier run would stand in for the defaults.
        form->SetUpObjects(params, QUuid::createUuid().toString(QUuid::Id128) + ".kqb");
        form->SetParamsDataSet(&params);
        form->Show();
        const QList<TfrmKqbParams::Row> &rows = form->Rows();
        QCOMPARE(rows.size(), 4);
        QVERIFY(rows.at(1).showAll->Checked());
        QVERIFY(!rows.at(2).showAll->isEnabled());
        auto *state = qobject_cast<TComboBox *>(rows.at(1).control);
        // Index 1 is NJ, the second choice in the braces. Choosing it must also untick Show All,
        // which the next check confirms.
        state->setCurrentIndex(1);
        QVERIFY(!rows.at(1).showAll->Checked());

        // The reply has to be queued before ReadAnswers, which raises the message during the call
        // and returns false for a blank answer.
        m_prompts.expectMessage(mrOk);
        QVERIFY(!form->ReadAnswers(params));
        // Code and States are both blank at this point, yet one message appears, for the earlier
        // row. Its text does not offer Show All because that box is disabled for Code.
        QCOMPARE(m_prompts.messageTexts(),
                 QStringList{"Error: The [Code] parameter cannot be blank."});
        QTest::keyClicks(rows.at(2).control, QStringLiteral("A1"));
        // Without this the first message would still be recorded and the next comparison would see
        // two texts.
        m_prompts.clear();
        m_prompts.expectMessage(mrOk);
        QVERIFY(!form->ReadAnswers(params));
        QCOMPARE(m_prompts.messageTexts(),
                 QStringList{"Error: The [States] parameter cannot be blank unless you check "
                             "\"Show All\"."});
        // The choices are ticked in the "Choose Value(s)" dialog as the user does.
        auto *states = qobject_cast<TzbvDBLookupComboDlg *>(rows.at(3).control);
        QVERIFY(states);
        // Ticked beforehand so that the check after DropDown can tell that choosing values clears
        // it.
        rows.at(3).showAll->SetChecked(true);
        // The timer must be set before DropDown, which does not return until the dialog closes;
        // the lambda then runs inside the dialog's event loop. A failing check in the lambda
        // leaves the lambda only, not the test.
        QTimer::singleShot(0, states, [states] {
            TzbvLookupComboDialog *dialog = states->Dialog();
            QVERIFY(dialog);
            QCOMPARE(dialog->Caption(), QStringLiteral("Choose Value(s)"));
            QCOMPARE(dialog->Grid->rowCount(), 3);
            // The tick column is the last one. Clicking it in rows 0 and 2 picks NY and CA and
            // leaves NJ out.
            const int include = dialog->Grid->columnCount() - 1;
            emit dialog->Grid->cellClicked(0, include);
            emit dialog->Grid->cellClicked(2, include);
            tst_qt_prompts::savePromptPicture(dialog, QStringLiteral("choose-values.png"));
            dialog->OKButton->click();
        });
        states->DropDown();
        QCOMPARE(states->Text(), QStringLiteral("NY,CA"));
        QVERIFY2(!rows.at(3).showAll->Checked(), "choosing values unchecks Show All");
        // No reply is queued this time, since every question now has an answer and no message is
        // expected.
        m_prompts.clear();
        QVERIFY(form->ReadAnswers(params));
        QStringList got;
        // A star would mark a row whose Show All is still on; none is expected. The States control
        // shows NY,CA, but its dataset value is the quoted list 'NY','CA', while single answers
        // such as SMITH stay unquoted.
        for (params.First(); !params.Eof(); params.Next())
            got << params.FieldByName("ParamName")->AsString() + u'=' +
                       params.FieldByName("ParamValue")->AsString() +
                       (params.FieldByName("ShowAll")->AsBoolean() ? "*" : "");
        QCOMPARE(got, QStringList({"Last Name=SMITH", "State=NJ", "Code=A1", "States='NY','CA'"}));
        form->Free();
    }

    /// The answers of a run come back for the same query file, not for another.
    void answersKeptPerFile()
    {
        // A new UUID gives a file name under which no earlier run can have kept answers.
        const QString kept = QUuid::createUuid().toString(QUuid::Id128) + ".kqb";
        {
            TClientDataSet params;
            fillParams(params, {"Last Name=SMITH\\T"});
            auto *form = TForm::Create<TfrmKqbParams>(nullptr);
            form->SetUpObjects(params, kept);
            // The form is freed without ReadAnswers being called, so the typed value has to be
            // kept by the time Free completes.
            qobject_cast<TEdit *>(form->Rows().first().control)->SetText(QStringLiteral("JONES"));
            form->Free();
        }
        // Each call builds a new dataset with the default SMITH, so JONES can come only from what
        // was kept under the file name.
        const auto shown = [](const QString &file) {
            TClientDataSet params;
            fillParams(params, {"Last Name=SMITH\\T"});
            auto *form = TForm::Create<TfrmKqbParams>(nullptr);
            form->SetUpObjects(params, file);
            const QString text = qobject_cast<TEdit *>(form->Rows().first().control)->Text();
            form->Free();
            return text;
        };
        QCOMPARE(shown(kept), QStringLiteral("JONES"));
        QCOMPARE(shown(QUuid::createUuid().toString(QUuid::Id128) + ".kqb"),
                 QStringLiteral("SMITH"));
    }

    /// The answer list of several choices: numbers bare, texts quoted with quotes doubled, blanks
    /// and unticked rows left out.
    void filterFromDataset()
    {
        TClientDataSet numbers;
        numbers.FieldDefs().Add(QStringLiteral("CODE"), ftInteger);
        numbers.FieldDefs().Add(QStringLiteral("Include"), ftBoolean);
        numbers.CreateDataSet();
        const QList<std::pair<int, bool>> rows{{1, true}, {2, true}, {3, false}};
        for (const auto &[code, ticked] : rows) {
            numbers.Append();
            numbers.FieldByName("CODE")->SetAsInteger(code);
            numbers.FieldByName("Include")->SetAsBoolean(ticked);
            numbers.Post();
        }
        // Naming the tick field filters the rows, so 3 is left out. Without the name every row
        // counts, and the Include column itself still adds nothing to the list.
        QCOMPARE(GetFilterFromDataset(numbers, QStringLiteral("Include")), QStringLiteral("1,2"));
        QCOMPARE(GetFilterFromDataset(numbers), QStringLiteral("1,2,3"));
        TClientDataSet texts;
        texts.FieldDefs().Add(QStringLiteral("Values"), ftString, 64);
        texts.CreateDataSet();
        // These cover the awkward values: a blank that must be skipped, a quote that must be
        // doubled, and a comma that must not look like a separator.
        for (const char *value : {"NY", " ", "O'Brien", "a,b"}) {
            texts.Append();
            texts.FieldByName("Values")->SetAsString(QString::fromLatin1(value));
            texts.Post();
        }
        const QString answer = GetFilterFromDataset(texts);
        QCOMPARE(answer, QStringLiteral("'NY','O''Brien','a,b'"));
        // Splitting reverses the quoting: doubled quotes become single again and the comma inside
        // 'a,b' does not split it, so three values come back.
        QCOMPARE(SplitSavedAnswers(answer), QStringList({"NY", "O'Brien", "a,b"}));
        QCOMPARE(SplitSavedAnswers(QStringLiteral("1,2")), QStringList({"1", "2"}));
    }

    /// Answers typed into value grids come back for the same question and query file (dates
    /// excepted), not for another file.
    void gridAnswersKept()
    {
        const QString kept = QUuid::createUuid().toString(QUuid::Id128) + ".kqb";
        // One grid each for texts, integers and dates. None has a default, so an unknown file must
        // show empty grids.
        const QStringList questions{"Names=\\T//M", "Counts=\\I//M", "Days=\\D//M"};
        {
            TClientDataSet params;
            fillParams(params, questions);
            auto *form = TForm::Create<TfrmKqbParams>(nullptr);
            form->SetUpObjects(params, kept);
            const auto grid = [form](int row) {
                return qobject_cast<TkqbValueGrid *>(form->Rows().at(row).control);
            };
            // The blank line in the middle is deliberate; it must not appear in the answer or
            // break the list.
            grid(0)->SetValues({"SMITH", "", "O'BRIEN"});
            grid(1)->SetValues({"1", "2"});
            grid(2)->SetValues({"01/02/2024"});
            QVERIFY(form->ReadAnswers(params));
            // The cursor is moved to the first row explicitly, so the checks do not depend on
            // where ReadAnswers left it.
            params.First();
            QCOMPARE(params.FieldByName("ParamValue")->AsString(),
                     QStringLiteral("'SMITH','O''BRIEN'"));
            params.Next();
            QCOMPARE(params.FieldByName("ParamValue")->AsString(), QStringLiteral("1,2"));
            form->Free();
        }
        const auto shown = [&questions](const QString &file) {
            TClientDataSet params;
            fillParams(params, questions);
            auto *form = TForm::Create<TfrmKqbParams>(nullptr);
            form->SetUpObjects(params, file);
            QStringList values;
            for (const TfrmKqbParams::Row &row : form->Rows()) {
                QStringList lines = qobject_cast<TkqbValueGrid *>(row.control)->Values();
                // Blank grid lines are removed before joining, so the result compares entered
                // values and not the number of spare lines.
                lines.removeAll(QString());
                values << lines.join(u'|');
            }
            form->Free();
            return values;
        };
        // The third entry is empty although a date was entered above, because date answers are not
        // restored.
        QCOMPARE(shown(kept), QStringList({"SMITH|O'BRIEN", "1|2", ""}));
        QCOMPARE(shown(QUuid::createUuid().toString(QUuid::Id128) + ".kqb"),
                 QStringList({"", "", ""}));
    }

    /// The member question opens the member search by its class name; a member chosen shows
    /// by name, answers with the member's table key and is shown again next time.
    void memberQuestion()
    {
        // Registration must come before PrepareSearchForm, which finds the search form by its
        // class name.
        RegisterZorvanMemberSearchForm();
        const QString kept = QUuid::createUuid().toString(QUuid::Id128) + ".kqb";
        TClientDataSet member;
        for (const char *name : {"MEMBER_TABLE_ID", "LAST_NAME", "FIRST_NAME", "MI"})
            member.FieldDefs().Add(QString::fromLatin1(name), ftString, 30);
        member.CreateDataSet();
        member.Append();
        member.FieldByName("MEMBER_TABLE_ID")->SetAsString(QStringLiteral("1017"));
        member.FieldByName("LAST_NAME")->SetAsString(QStringLiteral("YOUNG"));
        member.FieldByName("FIRST_NAME")->SetAsString(QStringLiteral("MICHAEL"));
        member.FieldByName("MI")->SetAsString(QStringLiteral("J"));
        member.Post();
        {
            TClientDataSet params;
            fillParams(params, {"Member=\\X"});
            auto *form = TForm::Create<TfrmKqbParams>(nullptr);
            form->DatabaseName = QStringLiteral("Tallyhall32Q");
            form->SetUpObjects(params, kept);
            QCOMPARE(form->GenericMemberSearchDlg->Caption(),
                     QStringLiteral("Choose an individual member"));
            TzbvSearchForm *search = form->GenericMemberSearchDlg->PrepareSearchForm();
            QVERIFY(qobject_cast<TzbvZorvanMemberGenericSearchForm *>(search));
            QCOMPARE(search->Caption(), QStringLiteral("Search for Member"));
            QVERIFY(search->LocalSearchQuery->SQL().Text().contains(
                QStringLiteral("MEMBER_TABLE_ID, NAME_SUFFIX, CITY, INACTIVE_RECORD FROM MEMBER")));
            auto *control = qobject_cast<TkqbComboDlg *>(form->Rows().first().control);
            QVERIFY(control->Text().isEmpty());
            // The selection handler writes to whichever control this points at. It is set by hand
            // because the test calls the handler directly instead of picking a record in the
            // dialog.
            form->CurrentComboDlg = control;
            form->GenericMemberSearchDlgAfterRecordSelection(&member);
            // The control shows last name, first name and initial, while the answer read below is
            // the MEMBER_TABLE_ID value 1017.
            QCOMPARE(control->Text(), QStringLiteral("YOUNG, MICHAEL J"));
            QVERIFY(form->ReadAnswers(params));
            params.First();
            QCOMPARE(params.FieldByName("ParamValue")->AsString(), QStringLiteral("1017"));
            form->Free();
        }
        // This second form receives no member record, so both the name it shows and the key it
        // answers with come from what was kept under the same file name.
        TClientDataSet params;
        fillParams(params, {"Member=\\X"});
        auto *form = TForm::Create<TfrmKqbParams>(nullptr);
        form->SetUpObjects(params, kept);
        auto *control = qobject_cast<TkqbComboDlg *>(form->Rows().first().control);
        QCOMPARE(control->Text(), QStringLiteral("YOUNG, MICHAEL J"));
        QVERIFY(form->ReadAnswers(params));
        params.First();
        QCOMPARE(params.FieldByName("ParamValue")->AsString(), QStringLiteral("1017"));
        // Clearing must also empty a value that was restored, not just one chosen in this form.
        form->ClearValues();
        QVERIFY(control->Text().isEmpty());
        form->Free();
    }

    /// The form as the user sees it, with a question of each common kind.
    void filterValuesPicture()
    {
        TClientDataSet params;
        fillParams(params, {"Last Name=SMITH\\T", "Paid From=01/01/2024\\D",
                            "Paid To=12/31/2024\\D//A", "State={NY,NJ,CA}", "Dues Periods=3\\I",
                            "Member Types=\\T//M", "Member=\\X", "States={NY,NJ,CA}//M",
                            "Month=\\M", "Rate=1.5\\N", "Periods=3\\C", "Code=\\T//H"});
        auto *form = TForm::Create<TfrmKqbParams>(nullptr);
        form->SetUpObjects(params, QStringLiteral("picture.kqb"));
        form->resize(620, 660);
        form->Show();
        // Waiting until the window is exposed lets the layout settle at 620 x 660 before positions
        // are measured.
        QVERIFY(QTest::qWaitForWindowExposed(form));
        // Checks that the top left corner of each Show All box, mapped to form coordinates, lies
        // inside the form, so a wide control cannot push the boxes out of view.
        for (const TfrmKqbParams::Row &row : form->Rows())
            QVERIFY(form->rect().contains(row.showAll->mapTo(form, QPoint(0, 0))));
        savePromptPicture(form, QStringLiteral("filter-values.png"));
        form->Free();
    }

    /// The about form shows the model's about texts; a blank help caption hides Help.
    void aboutForm()
    {
        TkqbModel model;
        // The texts are set before LoadFrom, which carries them into the form's labels.
        model.About()->Copyright = QStringLiteral("Copyright 2026 the union office");
        model.About()->Comments = QStringLiteral("Queries and reports on the office's records.");
        auto *form = TForm::Create<TfrmKqbAbout>(nullptr);
        form->LoadFrom(&model);
        QCOMPARE(form->Caption(), QStringLiteral(" About Zorvan"));
        QCOMPARE(form->VersionLabel->Caption(), QStringLiteral("Version 4.0"));
        QCOMPARE(form->CopyrightLabel->Caption(), model.About()->Copyright);
        QCOMPARE(form->HelpButton->Caption(), QStringLiteral("&Help"));
        // isHidden() is used because the form is never shown: isVisible() would be false for each
        // child, whereas isHidden() reflects an explicit hide.
        QVERIFY(!form->HelpButton->isHidden());
        model.About()->HelpCaption.clear();
        // The form has to be loaded again for the cleared caption to take effect on the button.
        form->LoadFrom(&model);
        QVERIFY(form->HelpButton->isHidden());
        form->Free();
    }

    /// ORDERS is now ORDER_HEADER; a vanished table used twice is listed twice; every
    /// unmatched name gets a row; OK wants a replacement for each.
    void remapping()
    {
        TkqbModel model;
        model.CreateTable(QStringLiteral("TALLY"), QStringLiteral("ORDER_HEADER"),
                          QStringLiteral("ORDER_HEADER"), false);
        model.CreateTable(QStringLiteral("TALLY"), QStringLiteral("MEMBER"),
                          QStringLiteral("MEMBER"), false);
        // The first cell is the old name and the second receives the replacement. ORDERS appears
        // twice on purpose, and with the 58 generated names the grid must have 60 rows.
        QList<QStringList> rows{{"ORDERS", "", "", ""}, {"ORDERS", "", "", ""}};
        for (int i = 0; i < 58; ++i)
            rows << QStringList{QStringLiteral("GONE_%1").arg(i), "", "", ""};
        auto *form = TForm::Create<TfrmKqbSync>(nullptr);
        form->SetRows(&model, nullptr, rows);
        QCOMPARE(form->Grid->rowCount(), 60);
        QVERIFY(form->MessageLabel->Caption().startsWith(
            QStringLiteral("Table aliases in the query do not match the Data Model.")));
        // The choices come from the model's tables, so ORDER_HEADER must be on offer before it can
        // be selected.
        QComboBox *first = form->Choice(0);
        QVERIFY(first->findText(QStringLiteral("ORDER_HEADER")) >= 0);
        first->setCurrentText(QStringLiteral("ORDER_HEADER"));
        m_prompts.expectMessage(mrOk);
        // Row 0 is assigned by now, so the ORDERS in the message is row 1: equal old names are not
        // filled in together and each needs its own choice.
        QVERIFY(!form->CheckReplacements());
        QCOMPARE(m_prompts.messageTexts(),
                 QStringList{"Error: The new name for [ORDERS] has not been assigned"});
        // Starts at 1 to keep the choice made in row 0. The two ORDERS rows therefore end with
        // different replacements, which the checks below confirm.
        for (int r = 1; r < 60; ++r)
            form->Choice(r)->setCurrentText(QStringLiteral("MEMBER"));
        QVERIFY(form->CheckReplacements());
        QCOMPARE(form->Rows().at(0).at(1), QStringLiteral("ORDER_HEADER"));
        QCOMPARE(form->Rows().at(1).at(1), QStringLiteral("MEMBER"));
        form->resize(form->width(), 330);
        form->Show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        savePromptPicture(form, QStringLiteral("data-model-synchronization.png"));
        form->Free();
    }
};

// Supplies main() with the application object the widgets need. The moc output is included after
// it because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(PromptsTest)
#include "tst_qt_prompts.moc"
