// Grid and list-view helpers on real widgets (offscreen): key lists from chosen grid rows, the
// check-box code list and its IN list and filter, fields following a grid's columns, a refresh
// that keeps the record, and pictures stored in blob fields.

#include "controls/zbvDBGrid.h"
#include "framework/GenutilViews.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"

#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QtTest>

using namespace Genutil;

// Checks the Genutil view helpers on grids and list views bound to a small in-memory dataset. init
// builds four records and a data source for each test and data row, and the tests then connect
// their own local widgets to that source. Most checks follow a value from a record through the
// widget into the text or state a helper produces, such as a quoted key list, a filter or the
// dataset's current record. Since each test gets a new dataset, it may close it, move it or
// reorder its fields without putting anything back.
class TestSqlHelpersViews : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listFromGridInSelectionOrder();
    void listFromGridErrors_data();
    void listFromGridErrors();
    void checkBoxListAndFilter();
    void fieldsFollowGrid();
    void refreshKeepsRecord();
    void picturesInBlobFields();

private:
    std::unique_ptr<TClientDataSet> m_ds;
    std::unique_ptr<TDataSource> m_source;
};

void TestSqlHelpersViews::init()
{
    m_ds = std::make_unique<TClientDataSet>();
    m_ds->FieldDefs().Add(QStringLiteral("CODE"), ftString, 20);
    m_ds->FieldDefs().Add(QStringLiteral("DESCR"), ftString, 40);
    m_ds->CreateDataSet();
    // The records cover special cases: B has no description, O'C has an apostrophe in its code,
    // and their order gives the row numbers 0 to 3 that the tests select by.
    const QList<std::pair<QString, QString>> rows{
        {"A", "Apprentice"}, {"B", ""}, {"O'C", "Officer's code"}, {"D", "Dues"}};
    for (const auto &[code, descr] : rows) {
        m_ds->Append();
        m_ds->FieldByName(QStringLiteral("CODE"))->SetAsString(code);
        m_ds->FieldByName(QStringLiteral("DESCR"))->SetAsString(descr);
        m_ds->Post();
    }
    // Appending leaves the dataset on its last record, so it is moved back to give the tests a
    // known start.
    m_ds->First();
    m_source = std::make_unique<TDataSource>();
    m_source->SetDataSet(m_ds.get());
}

void TestSqlHelpersViews::cleanup()
{
    // The source holds a plain pointer to the dataset, so it has to go first.
    m_source.reset();
    m_ds.reset();
}

// Row 2 is chosen before row 0, and the list comes out as 'O''C','A': the order of choosing
// counts, not the order in the grid. By default each key is quoted and an inner apostrophe
// doubled.
void TestSqlHelpersViews::listFromGridInSelectionOrder()
{
    TDBGrid grid;
    grid.SetDataSource(m_source.get());
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    grid.setSelectionMode(QAbstractItemView::MultiSelection);
    QItemSelectionModel *selection = grid.selectionModel();
    selection->select(grid.model()->index(2, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(grid.model()->index(0, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(GetListFromGrid(&grid, QStringLiteral("CODE")), QStringLiteral("'O''C','A'"));
    // The grid follows the dataset to the last chosen row; choose again for the bare list.
    selection->clearSelection();
    selection->select(grid.model()->index(3, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(grid.model()->index(2, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // With the last argument true the keys are joined as they are, without quotes and without
    // doubling, so this form is not meant for an IN list.
    QCOMPARE(GetListFromGrid(&grid, QStringLiteral("CODE"), true), QStringLiteral("D,O'C"));
    selection->clearSelection();
    selection->select(grid.model()->index(0, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Called only for its side effect: the dataset ends on the chosen row.
    GetListFromGrid(&grid, QStringLiteral("CODE"));
    QCOMPARE(m_ds->FieldByName(QStringLiteral("CODE"))->AsString(), QStringLiteral("A"));
    selection->clearSelection();
    // Nothing chosen gives an empty string and not an error, so the caller has to check before
    // building a condition from it.
    QCOMPARE(GetListFromGrid(&grid, QStringLiteral("CODE")), QString());
}

// The setup number picks how far the grid is prepared: 0 has no source, 1 a source without
// dataset, 2 a closed dataset, and 3 is complete but asks for an unknown key field.
void TestSqlHelpersViews::listFromGridErrors_data()
{
    QTest::addColumn<int>("setup");
    QTest::addColumn<QString>("message");
    QTest::newRow("no data source") << 0 << genutil_views_messages::SGridNoDataSource;
    QTest::newRow("no dataset") << 1 << genutil_views_messages::SGridNoDataSet;
    QTest::newRow("inactive") << 2 << genutil_views_messages::SGridInactive;
    QTest::newRow("key field") << 3 << QStringLiteral("KeyField \"NOPE\" not found.");
}

void TestSqlHelpersViews::listFromGridErrors()
{
    QFETCH(int, setup);
    QFETCH(QString, message);
    TDBGrid grid;
    TDataSource empty;
    if (setup == 1)
        grid.SetDataSource(&empty);
    if (setup >= 2)
        grid.SetDataSource(m_source.get());
    // Closing the shared dataset does not affect the next row, since init builds a new one for it.
    if (setup == 2)
        m_ds->Close();
    try {
        GetListFromGrid(&grid, setup == 3 ? QStringLiteral("NOPE") : QStringLiteral("CODE"));
        QFAIL("no error");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), message);
    }
}

void TestSqlHelpersViews::checkBoxListAndFilter()
{
    TListView view;
    // The error checked at the end names the view by its object name, so it needs one.
    view.setObjectName(QStringLiteral("lvCodes"));
    view.SetCheckboxes(true);
    view.AddColumn(QStringLiteral("Description"));
    view.AddColumn(QStringLiteral("Code"));
    PopulateListView(&view, m_ds.get(), QStringLiteral("CODE"), QStringLiteral("DESCR"));
    QCOMPARE(view.ItemCount(), 4);
    // B has no description, so its code serves as the caption. The other items show the
    // description and keep the code in the first subitem.
    QCOMPARE(view.Items(1)->Caption(), QStringLiteral("B"));
    QCOMPARE(view.Items(2)->Caption(), QStringLiteral("Officer's code"));
    QCOMPARE(view.Items(2)->SubItems().value(0), QStringLiteral("O'C"));
    // Clears all boxes so that the checks below do not depend on the state in which the items were
    // added.
    for (int i = 0; i < view.ItemCount(); ++i)
        view.Items(i)->SetChecked(false);

    TClientDataSet target;
    target.SetFilter(QStringLiteral("STATUS = 'A'"));
    // With no box checked the list is an empty pair of brackets. AddListToFilter then leaves the
    // filter alone, as an IN condition without values would not be usable.
    QCOMPARE(GetSqlInList(&view), QStringLiteral("()"));
    AddListToFilter(&view, QStringLiteral("CODE"), &target);
    QCOMPARE(target.Filter(), QStringLiteral("STATUS = 'A'"));

    view.Items(0)->SetChecked(true);
    view.Items(2)->SetChecked(true);
    // Items 0 and 2 are checked, and the list takes their codes A and O'C, not the captions, with
    // the apostrophe doubled.
    QCOMPARE(GetSqlInList(&view), QStringLiteral("('A','O''C')"));
    AddListToFilter(&view, QStringLiteral("CODE"), &target);
    // The new condition is joined to the existing filter with AND. The two spaces after IN are
    // part of the text the helper produces.
    QCOMPARE(target.Filter(), QStringLiteral("STATUS = 'A' AND CODE IN  ('A','O''C')"));

    DepopulateListView(&view);
    QCOMPARE(view.ItemCount(), 0);
    QCOMPARE(GetSqlInList(&view), QStringLiteral("()"));

    try {
        PopulateListView(&view, m_ds.get(), QStringLiteral("NOPE"), QStringLiteral("DESCR"));
        QFAIL("no error");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Problem adding items for lvCodes ListView."));
    }
}

void TestSqlHelpersViews::fieldsFollowGrid()
{
    TzbvDBGrid grid;
    grid.SetDataSource(m_source.get());
    // Each entry holds field name, width and heading, separated by tabs. SetFieldsToMatchGrid
    // carries all three and the order over to the dataset, so DESCR moves from index 1 to 0.
    grid.SetSelected({QStringLiteral("DESCR\t25\tDescription"), QStringLiteral("CODE\t6\tCode")});
    SetFieldsToMatchGrid(&grid);
    TField *code = m_ds->FieldByName(QStringLiteral("CODE"));
    TField *descr = m_ds->FieldByName(QStringLiteral("DESCR"));
    QCOMPARE(m_ds->Fields().IndexOf(descr), 0);
    QCOMPARE(m_ds->Fields().IndexOf(code), 1);
    QCOMPARE(descr->DisplayLabel(), QStringLiteral("Description"));
    QCOMPARE(descr->DisplayWidth(), 25);
    QCOMPARE(code->DisplayWidth(), 6);
    QVERIFY(code->Visible() && descr->Visible());

    // A field that the grid no longer lists is hidden in the dataset, not removed.
    grid.SetSelected({QStringLiteral("CODE\t6\tCode")});
    SetFieldsToMatchGrid(&grid);
    QVERIFY(!descr->Visible());

    // A grid without a data source has no fields to adjust, and the call must simply return.
    TzbvDBGrid unbound;
    SetFieldsToMatchGrid(&unbound);
}

void TestSqlHelpersViews::refreshKeepsRecord()
{
    TDBGrid grid;
    grid.resize(300, 200);
    grid.SetDataSource(m_source.get());
    // Record 3 is neither the first nor the last, so a refresh that ended at either end would be
    // noticed.
    m_ds->SetRecNo(3);
    Refresh_PreservePosition(&grid);
    QCOMPARE(m_ds->RecNo(), 3);
    QCOMPARE(m_ds->FieldByName(QStringLiteral("CODE"))->AsString(), QStringLiteral("O'C"));
    // A helper that disables the controls while it moves must enable them again, or bound widgets
    // would stop following the dataset.
    QVERIFY(!m_ds->ControlsDisabled());
}

void TestSqlHelpersViews::picturesInBlobFields()
{
    TClientDataSet pictures;
    pictures.FieldDefs().Add(QStringLiteral("PHOTO"), ftBlob);
    pictures.CreateDataSet();
    // The new record is left unposted, because a field can only be written while its dataset is in
    // an edit or insert state.
    pictures.Append();
    auto *blob = qobject_cast<TBlobField *>(pictures.FieldByName(QStringLiteral("PHOTO")));
    QVERIFY(blob);

    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    CopyBitmapToBlobField(image, blob);
    const QByteArray stored = blob->Value().toBytes();
    // BMP files begin with the letters BM, which shows the format in which the picture was stored.
    QVERIFY(stored.startsWith("BM"));
    QCOMPARE(QImage::fromData(stored).size(), QSize(4, 3));

    QTemporaryDir dir;
    const QString jpg = dir.filePath(QStringLiteral("photo.jpg"));
    // A size other than the 4 by 3 picture already in the field, so the old content cannot pass
    // for the converted one.
    QImage(8, 5, QImage::Format_RGB32).save(jpg, "JPG");
    Jpeg2Bmp(blob, jpg);
    QVERIFY(blob->Value().toBytes().startsWith("BM"));
    QCOMPARE(QImage::fromData(blob->Value().toBytes()).size(), QSize(8, 5));
    QVERIFY_THROWS_EXCEPTION(Exception,
                             Jpeg2Bmp(blob, dir.filePath(QStringLiteral("missing.jpg"))));
}

// Widgets need a full application object, so this test uses QTEST_MAIN and not the variant without
// a GUI.
QTEST_MAIN(TestSqlHelpersViews)
#include "tst_sqlhelpers_views.moc"
