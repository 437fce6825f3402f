/*
 * Binds data-aware controls and a grid to small in-memory datasets and checks that values travel
 * both ways. Rows go from a memory provider to a client dataset, through a data source, and on to
 * the control. Changes made by the user put the dataset into edit state and reach the field when
 * the control is left, when the dataset posts or, for some controls, at once. Tests move the focus
 * to a spare edit to trigger the leaving step. Apart from the row number test, which fills its own
 * dataset, each test makes a fresh MemberData, so no edited record carries over to the next.
 */
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/MemoryProvider.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Forms.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QtTest>

namespace {

/// Members: ID, NAME, ACTIVE ('T'/'F'), STATUS (a code of the status list), DUE.
struct MemberData
{
    // Members are destroyed in reverse order, so the data sources go first, then the datasets,
    // then the providers they read from. Keep this order when adding members.
    TMemoryProvider provider;
    TMemoryProvider statusProvider;
    TClientDataSet members;
    TClientDataSet statuses;
    TDataSource source;
    TDataSource statusSource;

    MemberData()
    {
        // ID carries the key flag, which marks the column that identifies a row.
        provider.AddField("ID", ftInteger, 0, TProviderFlags(pfInUpdate | pfInWhere | pfInKey));
        provider.AddField("NAME", ftString, 30);
        provider.AddField("ACTIVE", ftString, 1);
        provider.AddField("STATUS", ftString, 1);
        provider.AddField("DUE", ftDate);
        // Null in all rows; the picture test fills it.
        provider.AddField("PHOTO", ftBlob);
        // The rows cover the special cases: the second has no due date, the third has a null
        // ACTIVE, and each has a different status code.
        provider.AddRow({Variant(1), Variant("Smith"), Variant("T"), Variant("A"),
                         Variant(EncodeDate(2026, 1, 31)), Variant::null()});
        provider.AddRow({Variant(2), Variant("Jones"), Variant("F"), Variant("P"), Variant::null(),
                         Variant::null()});
        provider.AddRow({Variant(3), Variant("Brown"), Variant::null(), Variant("X"),
                         Variant(EncodeDate(2026, 3, 1)), Variant::null()});
        members.SetProvider(&provider);
        source.SetDataSet(&members);

        statusProvider.AddField("CODE", ftString, 1,
                                TProviderFlags(pfInUpdate | pfInWhere | pfInKey));
        statusProvider.AddField("DESCRIPTION", ftString, 20);
        statusProvider.AddRow({Variant("A"), Variant("Active")});
        statusProvider.AddRow({Variant("P"), Variant("Pending")});
        statusProvider.AddRow({Variant("X"), Variant("Expelled")});
        statuses.SetProvider(&statusProvider);
        statusSource.SetDataSet(&statuses);
        // Opened last, once fields, rows and links are in place. The first row, Smith, is then
        // current, and the tests start from it.
        members.Open();
        statuses.Open();
    }
};

} // namespace

/// Data-aware controls and the grid over a client dataset.
class TestDBControls : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void editEditsFieldAndPosts();
    void editRefusesWithoutAutoEditAndUndoesWithEscape();
    void checkBoxStoresTF();
    void combosStoreValuesAndKeys();
    void lookupListFollowsFilteredRows();
    void dateAndTextFollowRecord();
    void gridShowsAndEditsDataSet();
    void gridIndicatorFitsRowNumbers();
    void propertiesByName();
    void imageStoresPicture();

private:
    ScriptedPromptService m_prompts;
    TForm *m_form = nullptr;
    // A second place for the focus, needed to make the tested control lose it.
    TEdit *m_other = nullptr;
};

void TestDBControls::init()
{
    SetPromptService(&m_prompts);
    m_prompts.clear();
    m_form = new TForm;
    m_form->resize(600, 400);
    m_other = new TEdit(m_form);
    // Placed low on the form, clear of the controls under test; the grids, for example, are 200
    // high from the top.
    m_other->SetTop(300);
    m_form->Show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

// The datasets are local to the tests and are already gone here, so the form's remaining controls
// outlive the data sources they were bound to.
void TestDBControls::cleanup()
{
    delete m_form;
    SetPromptService(nullptr);
}

void TestDBControls::editEditsFieldAndPosts()
{
    MemberData data;
    auto *edit = new TDBEdit(m_form);
    edit->SetDataSource(&data.source);
    edit->SetDataField("NAME");
    // The dataset was open before the edit was bound, so binding alone has to fetch the text.
    QCOMPARE(edit->Text(), QStringLiteral("Smith"));
    QCOMPARE(edit->Field(), data.members.FieldByName("NAME"));

    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "Smyth");
    // Typing starts the edit state right away, although the field itself still waits for its new
    // text.
    QCOMPARE(data.members.State(), dsEdit);
    // The field gets the text when the edit is left, before OnExit runs ...
    QString seenOnExit;
    // The handler reads the field and not the edit, which proves that the value was stored before
    // OnExit ran.
    edit->OnExit = [&](TObject *) { seenOnExit = data.members.FieldByName("NAME")->AsString(); };
    m_other->setFocus();
    QCOMPARE(seenOnExit, QStringLiteral("Smyth"));
    QCOMPARE(data.members.FieldByName("NAME")->AsString(), QStringLiteral("Smyth"));
    data.members.Post();
    QCOMPARE(data.members.State(), dsBrowse);
    QCOMPARE(data.members.FieldByName("NAME")->AsString(), QStringLiteral("Smyth"));

    // ... or when the dataset posts while the edit still has the focus.
    edit->setFocus();
    // The caret stands at the end of the text, so the one letter turns Smyth into Smythe. Post()
    // has to collect it from the edit, as the focus hasn't moved.
    QTest::keyClicks(edit, "e");
    data.members.Post();
    QCOMPARE(data.members.FieldByName("NAME")->AsString(), QStringLiteral("Smythe"));

    // Moving and changing the field in code show in the edit.
    data.members.Next();
    QCOMPARE(edit->Text(), QStringLiteral("Jones"));
    data.members.Edit();
    data.members.FieldByName("NAME")->SetAsString("Jonas");
    QCOMPARE(edit->Text(), QStringLiteral("Jonas"));
    // Cancelling drops Jonas and brings back the stored Jones, in the edit as well.
    data.members.Cancel();
    QCOMPARE(edit->Text(), QStringLiteral("Jones"));
    // The limit comes from the size given to the NAME field.
    QCOMPARE(edit->MaxLength(), 30);
}

// Covers three ways an input doesn't reach the field: the field refuses it, the data source
// doesn't allow editing, or the user takes it back with Escape.
void TestDBControls::editRefusesWithoutAutoEditAndUndoesWithEscape()
{
    {
        // A text the field refuses reaches the exception hook and the edit keeps the focus.
        MemberData data;
        auto *id = new TDBEdit(m_form);
        id->SetDataSource(&data.source);
        id->SetDataField("ID");
        QString reported;
        Application->OnException = [&reported](TObject *, Exception &e) { reported = e.Message(); };
        id->setFocus();
        // ID is an integer field, so a text with an x in it can't be converted when the edit is
        // left.
        QTest::keyClicks(id, "x");
        m_other->setFocus();
        // Handles pending events, so that a queued return of the focus has happened before it is
        // checked.
        QCoreApplication::processEvents();
        // The hook refers to the local string, so it is taken off before the checks, which may
        // return early and end that string's life.
        Application->OnException = nullptr;
        QVERIFY(!reported.isEmpty());
        QVERIFY(id->hasFocus());
        QCOMPARE(data.members.FieldByName("ID")->AsInteger(), 1);
        // Removes the edit with its refused text before its dataset goes, so it can't disturb the
        // second half of the test.
        delete id;
    }
    MemberData data;
    auto *edit = new TDBEdit(m_form);
    edit->SetDataSource(&data.source);
    edit->SetDataField("NAME");
    // Without automatic editing a key press may not start an edit, so the letters are refused and
    // the dataset keeps browsing.
    data.source.SetAutoEdit(false);
    edit->setFocus();
    QTest::keyClicks(edit, "xyz");
    QCOMPARE(edit->Text(), QStringLiteral("Smith"));
    QCOMPARE(data.members.State(), dsBrowse);

    data.source.SetAutoEdit(true);
    // Position 5 is behind the last letter of Smith, so the typed letters give Smithson.
    edit->setCursorPosition(5);
    QTest::keyClicks(edit, "son");
    QCOMPARE(edit->Text(), QStringLiteral("Smithson"));
    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(edit->Text(), QStringLiteral("Smith"));
    // Leaving after Escape must not write the discarded text.
    m_other->setFocus();
    QCOMPARE(data.members.FieldByName("NAME")->AsString(), QStringLiteral("Smith"));
}

void TestDBControls::checkBoxStoresTF()
{
    MemberData data;
    auto *check = new TDBCheckBox(m_form);
    check->SetCaption("Active");
    check->SetDataSource(&data.source);
    check->SetDataField("ACTIVE");
    QVERIFY(check->Checked());
    // A click starts the edit and stores the letter at once, without waiting for the focus to
    // move: T becomes F, and a second click makes it T again.
    QTest::mouseClick(check, Qt::LeftButton);
    QCOMPARE(data.members.State(), dsEdit);
    QCOMPARE(data.members.FieldByName("ACTIVE")->AsString(), QStringLiteral("F"));
    QTest::mouseClick(check, Qt::LeftButton);
    QCOMPARE(data.members.FieldByName("ACTIVE")->AsString(), QStringLiteral("T"));
    data.members.Post();
    data.members.Next();
    QVERIFY(!check->Checked());
    data.members.Next(); // null: unchecked, never grey
    QVERIFY(!check->Checked());
    // Checked() alone can't tell unchecked from the third, grey state, so the state is compared
    // too.
    QCOMPARE(check->State(), int(cbUnchecked));
}

void TestDBControls::combosStoreValuesAndKeys()
{
    MemberData data;
    auto *combo = new TDBComboBox(m_form);
    combo->SetStyle(csDropDownList);
    // Each item holds the shown text, a tab and the stored value. With SetMapList(true) the
    // field's "A" shows as Active.
    combo->SetItems({"Active\tA", "Pending\tP", "Expelled\tX"});
    combo->SetMapList(true);
    combo->SetDataSource(&data.source);
    combo->SetDataField("STATUS");
    QCOMPARE(combo->Text(), QStringLiteral("Active"));

    auto *lookup = new TDBLookupComboBox(m_form);
    // The lookup box takes its items from the second dataset: CODE is matched with the field,
    // DESCRIPTION is shown. Both boxes are bound to STATUS, so a change in one has to appear in
    // the other.
    lookup->SetListSource(&data.statusSource);
    lookup->SetKeyField("CODE");
    lookup->SetListField("DESCRIPTION");
    lookup->SetDataSource(&data.source);
    lookup->SetDataField("STATUS");
    QCOMPARE(lookup->Text(), QStringLiteral("Active"));
    QCOMPARE(lookup->count(), 3);

    combo->setFocus();
    // One step down goes from Active to Pending, and P is stored while the box still has the
    // focus.
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(data.members.FieldByName("STATUS")->AsString(), QStringLiteral("P"));
    QCOMPARE(lookup->Text(), QStringLiteral("Pending"));

    lookup->setFocus();
    QTest::keyClick(lookup, Qt::Key_Down);
    QCOMPARE(data.members.FieldByName("STATUS")->AsString(), QStringLiteral("X"));
    QCOMPARE(combo->Text(), QStringLiteral("Expelled"));
    QCOMPARE(lookup->KeyValue().toString(), QStringLiteral("X"));
    data.members.Post();
    // The list dataset keeps its position.
    QCOMPARE(data.statuses.RecNo(), 1);

    // Code that walks the list while the combo shows it reaches the end.
    QStringList codes;
    // The limit of 10 ends the loop if the combo box were to keep moving the record back; the
    // check below would then fail instead of the test hanging.
    for (data.statuses.First(); !data.statuses.Eof() && codes.size() < 10; data.statuses.Next())
        codes << data.statuses.FieldByName("CODE")->AsString();
    QCOMPARE(codes.size(), 3);
    QCOMPARE(lookup->count(), 3);
}

// Changes the rows of the list dataset step by step and checks that the box rebuilds its items and
// still shows the text for the field's code. Each step starts from the filter and the record left
// by the one before.
void TestDBControls::lookupListFollowsFilteredRows()
{
    MemberData data;
    auto *lookup = new TDBLookupComboBox(m_form);
    lookup->SetListSource(&data.statusSource);
    lookup->SetKeyField("CODE");
    lookup->SetListField("DESCRIPTION");
    lookup->SetDataSource(&data.source);
    lookup->SetDataField("STATUS");
    // Collects the texts the box really holds, so that a list not rebuilt would show up.
    const auto items = [lookup] {
        QStringList texts;
        for (int i = 0; i < lookup->count(); ++i)
            texts << lookup->itemText(i);
        return texts;
    };
    QCOMPARE(items(), (QStringList{"Active", "Pending", "Expelled"}));

    // Filtered for each record: fewer rows, the same rows again, then other rows.
    data.statuses.SetFilter(QStringLiteral("CODE <> 'P'"));
    data.statuses.SetFiltered(true);
    QCOMPARE(items(), (QStringList{"Active", "Expelled"}));
    QCOMPARE(lookup->Text(), QStringLiteral("Active"));
    data.members.Next();
    // The second member has status P, which the filter hides. The list stays the same, but nothing
    // in it matches, so the index is -1.
    data.statuses.Refilter();
    QCOMPARE(items(), (QStringList{"Active", "Expelled"}));
    QCOMPARE(lookup->currentIndex(), -1);
    data.members.Next();
    // The third member has status X, which is in the list, so a selection appears again.
    data.statuses.Refilter();
    QCOMPARE(lookup->Text(), QStringLiteral("Expelled"));
    QCOMPARE(lookup->KeyValue().toString(), QStringLiteral("X"));
    // Filtering is still on, so the new condition takes effect without a call to Refilter().
    data.statuses.SetFilter(QStringLiteral("CODE <> 'A'"));
    QCOMPARE(items(), (QStringList{"Pending", "Expelled"}));
    QCOMPARE(lookup->Text(), QStringLiteral("Expelled"));

    // The same keys with another text show the new text.
    data.statuses.SetFiltered(false);
    // The first row is the one with code A. Only its text changes, so a comparison of the keys
    // alone would miss it.
    data.statuses.First();
    data.statuses.Edit();
    data.statuses.FieldByName("DESCRIPTION")->SetAsString(QStringLiteral("Current"));
    data.statuses.Post();
    QCOMPARE(items(), (QStringList{"Current", "Pending", "Expelled"}));
    QCOMPARE(lookup->Text(), QStringLiteral("Expelled"));
}

void TestDBControls::dateAndTextFollowRecord()
{
    MemberData data;
    auto *date = new TDBDateTimePicker(m_form);
    date->SetDataSource(&data.source);
    date->SetDataField("DUE");
    auto *text = new TDBText(m_form);
    text->SetDataSource(&data.source);
    text->SetDataField("NAME");
    QCOMPARE(date->Date().toDate(), QDate(2026, 1, 31));
    QCOMPARE(text->Caption(), QStringLiteral("Smith"));
    // The second row has no due date, so the picker has to go blank and not keep the date of the
    // first.
    data.members.Next();
    QVERIFY(date->IsBlank());
    QVERIFY(date->text().trimmed().isEmpty());
    QCOMPARE(text->Caption(), QStringLiteral("Jones"));
    date->setFocus();
    // Qt's own setDate counts as a change by the user here: it starts the edit, and the date is
    // stored when the picker is left.
    date->setDate(QDate(2026, 6, 30));
    QCOMPARE(data.members.State(), dsEdit);
    m_other->setFocus();
    QCOMPARE(data.members.FieldByName("DUE")->AsDateTime().toDate(), QDate(2026, 6, 30));
    data.members.Post();

    // Erasing the date stores NULL.
    date->setFocus();
    date->selectAll();
    QTest::keyClick(date, Qt::Key_Delete);
    QVERIFY(date->IsBlank());
    m_other->setFocus();
    QCOMPARE(data.members.State(), dsEdit);
    QVERIFY(data.members.FieldByName("DUE")->IsNull());

    // Cancelling shows what is stored again.
    data.members.Cancel();
    QCOMPARE(date->Date().toDate(), QDate(2026, 6, 30));
    QVERIFY(!date->IsBlank());
    // Blank records in a row stay blank, and the next record's date shows after them.
    m_other->setFocus();
    data.members.First();
    data.members.Edit();
    data.members.FieldByName("DUE")->Clear();
    data.members.Post();
    QVERIFY(date->IsBlank());
    data.members.Next();
    data.members.Edit();
    data.members.FieldByName("DUE")->Clear();
    data.members.Post();
    QVERIFY(date->IsBlank());
    QVERIFY(date->text().trimmed().isEmpty());
    // The third row was left alone and still has its date, 1 March 2026.
    data.members.Last();
    QCOMPARE(date->Date().toDate(), QDate(2026, 3, 1));
    QCOMPARE(text->Caption(), QStringLiteral("Brown"));
}

// Checks that the column left of the rows is wide enough for the largest record number.
void TestDBControls::gridIndicatorFitsRowNumbers()
{
    TMemoryProvider provider;
    provider.AddField("ID", ftInteger, 0, TProviderFlags(pfInUpdate | pfInWhere | pfInKey));
    // With 150 rows the last number has three digits.
    for (int i = 1; i <= 150; ++i)
        provider.AddRow({Variant(i)});
    TClientDataSet ds;
    ds.SetProvider(&provider);
    TDataSource source;
    source.SetDataSet(&ds);
    auto *grid = new TDBGrid(m_form);
    grid->SetBounds(0, 0, 300, 200);
    grid->SetDataSource(&source);
    // Opened after the grid was bound, so the width has to follow rows that arrive later.
    ds.Open();
    ds.Last();
    grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    QHeaderView *indicator = grid->verticalHeader();
    // The header has to be wider than the bare text in its own font, so that the number isn't cut
    // off.
    QVERIFY(indicator->width() > indicator->fontMetrics().horizontalAdvance(QStringLiteral("150")));
}

void TestDBControls::gridShowsAndEditsDataSet()
{
    MemberData data;
    auto *grid = new TDBGrid(m_form);
    grid->SetBounds(0, 0, 560, 200);
    grid->SetDataSource(&data.source);
    // Watches the model for the rest of the test and reports inconsistent signals or indexes as
    // test failures. It is declared after the data, so it is destroyed before it.
    QAbstractItemModelTester tester(grid->Model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(grid->Model()->rowCount(), 3);
    QCOMPARE(grid->Model()->columnCount(), 6);
    // Rows and columns count from 0, so this is the NAME of the second record.
    QCOMPARE(grid->Model()->data(grid->Model()->index(1, 1)).toString(), QStringLiteral("Jones"));
    QCOMPARE(grid->currentIndex().row(), 0);

    // The dataset moves the grid, and the grid moves the dataset.
    data.members.Last();
    QCOMPARE(grid->currentIndex().row(), 2);
    grid->setFocus();
    const QRect cell = grid->visualRect(grid->Model()->index(1, 1));
    // Cell positions refer to the viewport, so the click has to go there and not to the grid
    // itself.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    // Record numbers start at 1, so grid row 1 is record 2.
    QCOMPARE(data.members.RecNo(), 2);
    QCOMPARE(grid->SelectedField(), data.members.FieldByName("NAME"));

    // Typing in a cell edits the field; leaving the row posts.
    QTest::keyClick(grid, Qt::Key_F2);
    // The cell editor takes the focus when it opens, which makes it reachable without asking the
    // grid.
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && editor != grid);
    auto *line = qobject_cast<QLineEdit *>(editor);
    QVERIFY(line);
    line->selectAll();
    QTest::keyClicks(line, "Johns");
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits in a queued call
    // Return stores the text in the field but doesn't post; only the step to the next row does
    // that.
    QCOMPARE(data.members.State(), dsEdit);
    QCOMPARE(data.members.FieldByName("NAME")->AsString(), QStringLiteral("Johns"));
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(data.members.RecNo(), 3);
    QCOMPARE(data.members.State(), dsBrowse);
    // Goes back to the changed record to see that the posted name stayed.
    data.members.SetRecNo(2);
    QCOMPARE(data.members.FieldByName("NAME")->AsString(), QStringLiteral("Johns"));

    // A refused value reaches the exception hook and leaves the dataset unchanged.
    QString reported;
    Application->OnException = [&reported](TObject *, Exception &e) { reported = e.Message(); };
    // Setting the value directly returns false and lets no exception out; the same refusal is then
    // tried through a cell editor.
    QVERIFY(!grid->Model()->setData(grid->Model()->index(1, 0), QStringLiteral("abc")));
    grid->setCurrentIndex(grid->Model()->index(1, 0));
    QTest::keyClick(grid, Qt::Key_F2);
    // The editor is fetched again because each edit of a cell opens its own.
    line = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(line);
    line->selectAll();
    QTest::keyClicks(line, "abc");
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY(!reported.isEmpty());
    QCOMPARE(data.members.FieldByName("ID")->AsInteger(), 2);
    Application->OnException = nullptr;
    // Escape ends whatever edit is still open, which leaves the dataset browsing.
    QTest::keyClick(grid, Qt::Key_Escape);
    QCOMPARE(data.members.State(), dsBrowse);
}

void TestDBControls::propertiesByName()
{
    MemberData data;
    auto *edit = new TDBEdit(m_form);
    // The data source is handed over as a plain QObject pointer, the form in which it is read back
    // below.
    QVERIFY(edit->setProperty("DataSource", QVariant::fromValue<QObject *>(&data.source)));
    QVERIFY(edit->setProperty("DataField", QStringLiteral("NAME")));
    // Qt's property names are case-sensitive, so this spelling with a small f has to be a property
    // of its own that gives the same value.
    QCOMPARE(edit->property("Datafield").toString(), QStringLiteral("NAME"));
    QCOMPARE(edit->property("DataSource").value<QObject *>(), &data.source);
    QVERIFY(edit->setProperty("ReadOnly", true));
    QVERIFY(edit->setProperty("UsePictureMask", false));
    QCOMPARE(edit->Text(), QStringLiteral("Smith"));
    // The security listing finds the control through its data source's links.
    bool found = false;
    for (TDataLink *link : data.source.DataLinks()) {
        // A data source can hold links of different kinds; the cast picks those that belong to a
        // control bound to a field.
        if (auto *fieldLink = dynamic_cast<TFieldDataLink *>(link))
            found = found || fieldLink->Control() == edit;
    }
    QVERIFY(found);
}

void TestDBControls::imageStoresPicture()
{
    MemberData data;
    auto *image = new TDBImage(m_form);
    image->SetDataSource(&data.source);
    image->SetDataField("PHOTO");
    QVERIFY(image->Picture().isNull());
    QPixmap picture(8, 6);
    picture.fill(Qt::red);
    // Storing a picture starts the edit by itself, without a call to Edit().
    image->StorePicture(picture);
    QCOMPARE(data.members.State(), dsEdit);
    // The field holds the picture as PNG data, whose first four bytes are compared. The hex escape
    // ends before the P because P isn't a hex digit.
    QVERIFY(data.members.FieldByName("PHOTO")->AsBytes().startsWith("\x89PNG"));
    data.members.Post();
    data.members.Next();
    // The next record has no picture, so the one just stored must not stay on show.
    QVERIFY(image->Picture().isNull());
    data.members.Prior();
    // Coming back, the picture is rebuilt from the stored bytes, and its size shows that it
    // survived.
    QCOMPARE(image->Picture().size(), QSize(8, 6));
    image->SetReadOnly(true);
    // A read-only image refuses with an exception and doesn't ignore the call silently.
    QVERIFY_THROWS_EXCEPTION(Exception, image->StorePicture(picture));
}

QTEST_MAIN(TestDBControls)
#include "tst_ui_dbctrls.moc"
