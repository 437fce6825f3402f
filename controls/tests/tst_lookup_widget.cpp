// The multi-select lookup combo on screen: ticking rows in its dialog by clicking, OK giving the
// text and the IN condition, Cancel putting the ticks back, Select All / UnSelect All, a typed
// text ticking its rows, the caption of a built table, and the remembered layout.

#include "controls/zbvDBLookupComboDlg.h"
#include "platform/core/Registry.h"
#include "platform/dataset/ClientDataSet.h"

#include <QApplication>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// Builds the three-row table in memory with no row ticked. The caller owns it, and each test
// declares it before the combo, so the combo is destroyed first and does not outlive the table it
// points to.
std::unique_ptr<TClientDataSet> statuses()
{
    auto ds = std::make_unique<TClientDataSet>();
    ds->FieldDefs().Add(QStringLiteral("MEMBER_STATUS_CODE"), ftString, 5);
    ds->FieldDefs().Add(QStringLiteral("DESCRIPTION"), ftString, 40);
    ds->FieldDefs().Add(LookupSelectFieldName, ftBoolean);
    ds->CreateDataSet();
    const QList<QPair<QString, QString>> rows{
        {QStringLiteral("A"), QStringLiteral("Active")},
        {QStringLiteral("D"), QStringLiteral("Dead, retired")},
        {QStringLiteral("P"), QStringLiteral("Pending")}};
    for (const auto &r : rows) {
        ds->Append();
        ds->FieldByName(QStringLiteral("MEMBER_STATUS_CODE"))->SetAsString(r.first);
        ds->FieldByName(QStringLiteral("DESCRIPTION"))->SetAsString(r.second);
        ds->FieldByName(LookupSelectFieldName)->SetAsBoolean(false);
        ds->Post();
    }
    // Appending leaves the cursor on the last posted row, so it is moved back to the top.
    ds->First();
    return ds;
}

// Activates the combo last, once table, key, description and columns are known. The order of the
// Selected lines fixes the grid columns: 0 is the code, 1 the description, 2 the tick, and
// clickInclude and ticks rely on that 2.
void combo(TzbvDBLookupComboDlg &c, TDataSet *table)
{
    c.SetLookupTable(table);
    c.SetKeyFieldName(QStringLiteral("MEMBER_STATUS_CODE"));
    c.SetDescriptionFieldName(QStringLiteral("DESCRIPTION"));
    c.SetWhereAlias(QStringLiteral("M"));
    // Tab-separated parts: the field name, a width in characters, then the column title.
    c.Selected().Add(QStringLiteral("MEMBER_STATUS_CODE\t20\tCode\tF"));
    c.Selected().Add(QStringLiteral("DESCRIPTION\t30\tDescription\tF"));
    c.Selected().Add(QStringLiteral("Include\t5\tInclude\tF"));
    c.SetActive(true);
}

/// Runs `step` on the dialog once it is shown modally.
void onDialog(const std::function<void(TzbvLookupComboDialog *)> &step)
{
    // Must be called before DropDown, which blocks until the dialog closes. The zero timer waits
    // in the queue and fires inside the dialog's own event loop. The step therefore has to end by
    // clicking OK or Cancel, and it may capture the test's locals by reference because they are
    // still alive then.
    QTimer::singleShot(0, qApp, [step] {
        auto *dialog = qobject_cast<TzbvLookupComboDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            qFatal("no lookup dialog");
        step(dialog);
    });
}

// The item rectangle is in viewport coordinates, so the click goes to the viewport and not to the
// grid itself.
void clickInclude(TzbvLookupComboDialog *d, int row)
{
    QTableWidget *g = d->Grid;
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                      g->visualItemRect(g->item(row, 2)).center());
}

// Reads the check marks shown in the grid, one per row from the top, not the field in the table.
QList<bool> ticks(TzbvLookupComboDialog *d)
{
    QList<bool> r;
    for (int row = 0; row < d->Grid->rowCount(); ++row)
        r << (d->Grid->item(row, 2)->checkState() == Qt::Checked);
    return r;
}

} // namespace

class TestLookupWidget : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Keeps stored layouts in a temporary folder, so runs do not read or change the user's own
        // settings.
        TRegistry::SetStorageDirectory(m_dir.path());
    }
    void cleanupTestCase() { TRegistry::SetStorageDirectory(QString()); }

    void constructorSettings()
    {
        TzbvDBLookupComboDlg c;
        QCOMPARE(c.UserButton1Caption(), QStringLiteral("Select All"));
        QCOMPARE(c.UserButton2Caption(), QStringLiteral("UnSelect All"));
        QVERIFY(c.AutoDropDown());
        QVERIFY(c.ReadOnly());
        QVERIFY(!c.Active());
        QCOMPARE(c.DisplayMode(), ldmKey);
        QVERIFY(c.WhereCondition().isEmpty());
    }

    // Four clicks on rows 0, 2, 1 and 1 leave A and P ticked, since the second click on row 1
    // undoes the first. The later checks all derive from those two keys.
    void tickByClickingThenOk()
    {
        auto table = statuses();
        TzbvDBLookupComboDlg c;
        combo(c, table.get());
        c.SetCaption(QStringLiteral("Member Status"));
        int closeUps = 0;
        c.OnCloseUp = [&](TObject *) { ++closeUps; };
        QString caption;
        onDialog([&](TzbvLookupComboDialog *d) {
            caption = d->Caption();
            QCOMPARE(d->Grid->rowCount(), 3);
            QCOMPARE(d->Grid->item(1, 1)->text(), QStringLiteral("Dead, retired"));
            clickInclude(d, 0);
            clickInclude(d, 2);
            clickInclude(d, 1);
            clickInclude(d, 1); // clicked twice: unticked again
            QCOMPARE(ticks(d), (QList<bool>{true, false, true}));
            d->OKButton->Click();
        });
        // Returns after the queued step has closed the dialog, so the caption and the results can
        // be checked straight away.
        c.DropDown();
        QCOMPARE(caption, QStringLiteral("Member Status"));
        QVERIFY(!c.Canceled());
        QCOMPARE(c.Text(), QStringLiteral("A,P"));
        QCOMPARE(c.SelectedCount(), 2);
        QCOMPARE(c.WhereCondition(), QStringLiteral("(M.MEMBER_STATUS_CODE in ('A','P'))"));
        // With cpAnd the condition starts with " and ", ready to be appended to an existing where
        // clause.
        QCOMPARE(c.WhereCondition(cpAnd),
                 QStringLiteral(" and (M.MEMBER_STATUS_CODE in ('A','P'))"));
        QCOMPARE(c.InParameter(), QStringLiteral("'A','P'"));
        QCOMPARE(c.ZorvanFilterString(), QStringLiteral("A|P"));
        QCOMPARE(closeUps, 1);
    }

    // D is ticked through the text, the dialog moves the tick to A, and Cancel must bring back D
    // in the text, the count and the condition alike.
    void cancelRestoresTheTicks()
    {
        auto table = statuses();
        TzbvDBLookupComboDlg c;
        combo(c, table.get());
        c.SetText(QStringLiteral("D")); // an assigned text ticks its row
        QCOMPARE(c.SelectedCount(), 1);
        onDialog([&](TzbvLookupComboDialog *d) {
            QCOMPARE(ticks(d), (QList<bool>{false, true, false}));
            clickInclude(d, 0);
            clickInclude(d, 1);
            QCOMPARE(ticks(d), (QList<bool>{true, false, false}));
            d->CancelButton->Click();
        });
        c.DropDown();
        QVERIFY(c.Canceled());
        QCOMPARE(c.Text(), QStringLiteral("D"));
        QCOMPARE(c.SelectedCount(), 1);
        QCOMPARE(c.WhereCondition(), QStringLiteral("(M.MEMBER_STATUS_CODE in ('D'))"));
    }

    // The form's handler records how many rows are ticked when it is called. Both Select All
    // clicks start from no ticks, so it sees 0 twice; if the combo's own handler ran first it
    // would see 3.
    void selectAllAndUnselectAllRunAfterTheFormsHandler()
    {
        auto table = statuses();
        TzbvDBLookupComboDlg c;
        combo(c, table.get());
        c.SetDisplayMode(ldmDescription);
        QStringList order;
        // The form's handler: assigned before the combo chained its own, it runs first.
        int formHandlerCount = 0;
        // Unhooking and hooking again around the assignment makes the combo chain its handler
        // behind the one set here.
        c.UnHookEvents();
        c.OnUserButton1Click = [&](TObject *) {
            ++formHandlerCount;
            order << QString::number(c.SelectedCount());
        };
        c.HookEvents();
        QList<bool> afterAll, afterNone;
        onDialog([&](TzbvLookupComboDialog *d) {
            QCOMPARE(d->UserButton1->Caption(), QStringLiteral("Select All"));
            d->UserButton1->Click();
            afterAll = ticks(d);
            d->UserButton2->Click();
            afterNone = ticks(d);
            d->UserButton1->Click();
            d->OKButton->Click();
        });
        c.DropDown();
        QCOMPARE(afterAll, (QList<bool>{true, true, true}));
        QCOMPARE(afterNone, (QList<bool>{false, false, false}));
        QCOMPARE(formHandlerCount, 2);
        QCOMPARE(order, (QStringList{QStringLiteral("0"), QStringLiteral("0")}));
        // A description holding a comma is quoted, and the text ticks the same rows back.
        QCOMPARE(c.Text(), QStringLiteral("Active,\"Dead, retired\",Pending"));
        c.ClearAll();
        QCOMPARE(c.Text(), QString());
        QCOMPARE(c.SelectedCount(), 0);
        QVERIFY(c.WhereCondition().isEmpty());
        // The quotes keep the comma inside one entry, so a single row matches, and the IN list
        // still gives its key, D.
        c.SetText(QStringLiteral("\"Dead, retired\""));
        QCOMPARE(c.SelectedCount(), 1);
        QCOMPARE(c.InParameter(), QStringLiteral("'D'"));
    }

    void rememberedLayoutIsUsedWhenKeySet()
    {
        auto table = statuses();
        TzbvDBLookupComboDlg c;
        combo(c, table.get());
        c.SetGridLayoutKey(QStringLiteral("WidgetStatus"));
        // Both parts of the layout are stored under the combo's key before the dialog opens,
        // because they are to be used when it is shown.
        SaveLookupColumnWidths(QStringLiteral("WidgetStatus"),
                               {{QStringLiteral("DESCRIPTION"), 44}});
        SaveLookupDialogBounds(QStringLiteral("WidgetStatus"), QRect(20, 20, 333, 222), 96);
        QSize shown, expected, closedAt;
        int descPixels = 0, codePixels = 0;
        onDialog([&](TzbvLookupComboDialog *d) {
            shown = d->size();
            // The minimum size depends on font and style, so the expected size is worked out from
            // the live dialog rather than fixed at 333 by 222.
            expected = QSize(333, 222).expandedTo(d->minimumSizeHint());
            // The code column is 20 characters wide. A remembered 44 gives a ratio of 2.2 and
            // passes the check for more than double, while the field line's 30 would give 1.5 and
            // fail.
            codePixels = d->Grid->columnWidth(0);
            descPixels = d->Grid->columnWidth(1);
            d->resize(400, 300);
            // Read back after resizing, since the minimum size may have kept the dialog larger
            // than asked.
            closedAt = d->size();
            d->CancelButton->Click();
        });
        c.DropDown();
        QCOMPARE(shown, expected);
        // The remembered description width (44 characters) beats the field line's 30.
        QVERIFY(descPixels > codePixels * 2);
        // The dialog was closed with Cancel, so this also shows that Cancel drops the ticks but
        // still stores the layout.
        QCOMPARE(RegReadInt(LookupGridLayoutPath(QStringLiteral("WidgetStatus")),
                            QStringLiteral("Dialog.Width"), 0),
                 closedAt.width());
        QVERIFY(RegReadInt(LookupGridLayoutPath(QStringLiteral("WidgetStatus")),
                           QStringLiteral("DESCRIPTION"), 0) > 0);
    }
};

// The test class is declared in this source file, so its moc output has to be included here as
// well.
QTEST_MAIN(TestLookupWidget)
#include "tst_lookup_widget.moc"
