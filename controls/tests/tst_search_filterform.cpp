// The criteria window of the filter dialog, driven as a user would: the criteria it hands to the
// dialog and the rows the dataset keeps once the filter applies, opened directly and from the
// navigator's filter button.

#include "controls/zbvDBNav.h"
#include "controls/zbvFilterDialogForm.h"
#include "data/tests/FacadeTestSupport.h"

#include <QApplication>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

int formRowsOf(TDataSet &ds)
{
    int n = 0;
    for (ds.First(); !ds.Eof(); ds.Next())
        ++n;
    return n;
}

/// Runs `step` on the modal form once its loop runs; the form is found, never waited for.
void onFilterDialog(const std::function<void(TzbvFilterDialogForm *)> &step)
{
    QTimer::singleShot(0, qApp, [step] {
        auto *form = qobject_cast<TzbvFilterDialogForm *>(QApplication::activeModalWidget());
        if (!form)
            qFatal("the filter form is not shown");
        step(form);
        // A failed check leaves the form open: close it so the test never hangs on it.
        if (form->Modal() && form->ModalResult() == mrNone)
            form->SetModalResult(mrCancel);
    });
}

void pickField(TzbvFilterDialogForm *form, const QString &label)
{
    const auto items = form->lbFields->findItems(label, Qt::MatchExactly);
    QVERIFY(!items.isEmpty());
    const QRect r = form->lbFields->visualItemRect(items.first());
    QTest::mouseClick(form->lbFields->viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(form->lbFields->currentItem(), items.first());
}

void chooseMatch(TzbvFilterDialogForm *form, TwwFilterMatchType match)
{
    form->rgMatch->Buttons(int(match))->click();
    QCOMPARE(form->rgMatch->ItemIndex(), int(match));
}

/// Runs the dialog; an applied filter ends in the silent abort, which is the normal end here.
bool run(const std::function<bool()> &execute)
{
    try {
        return execute();
    } catch (const EAbort &) {
        return true;
    }
}

} // namespace

class TestSearchFilterForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<facadetest::Connected> m_c;

    std::unique_ptr<TzbvQuery> query(const QString &name)
    {
        auto q = std::make_unique<TzbvQuery>();
        q->SetName(name);
        q->SetDatabaseName(QStringLiteral("Tallyhall32Q"));
        q->SQL().SetText(QStringLiteral("select MEMBER_TABLE_ID, LAST_NAME, CITY from MEMBER"));
        q->Open();
        return q;
    }

    int expected(const QString &condition)
    {
        TQuery q;
        q.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
        q.SetCheckQuoteProblem(false);
        q.SQL().SetText(QStringLiteral("select count(*) from MEMBER where ") + condition);
        q.Open();
        return q.Fields()[0]->AsInteger();
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<testsupport::TestDatabase>(
            testsupport::TestDatabase::Where::Embedded, true, 300);
        m_c = std::make_unique<facadetest::Connected>(*m_db);
        UseFilterDialogForm();
    }

    void cleanupTestCase()
    {
        m_c.reset();
        m_db.reset();
    }

    void typedCriterionFiltersTheRows()
    {
        auto q = query(QStringLiteral("qryForm"));
        TDataSource source;
        source.SetDataSet(q.get());
        TzbvFilterDialog dialog;
        dialog.SetDataSource(&source);
        onFilterDialog([](TzbvFilterDialogForm *form) {
            pickField(form, QStringLiteral("LAST_NAME"));
            QTest::keyClicks(form->edValue, QStringLiteral("s"));
            chooseMatch(form, fdMatchExact);
            chooseMatch(form, fdMatchStart);
            QCOMPARE(form->lbCriteria->count(), 1);
            QVERIFY(form->cbCaseInsensitive->Checked()); // a new criterion ignores case
            QTest::mouseClick(form->btnOK, Qt::LeftButton);
        });
        QVERIFY(run([&] { return dialog.Execute(); }));
        QVERIFY(dialog.ExecuteResult());
        QCOMPARE(int(dialog.FieldInfo().size()), 1);
        const TwwFieldFilter &c = dialog.FieldInfo()[0];
        QCOMPARE(c.FieldName, QStringLiteral("LAST_NAME"));
        QCOMPARE(c.MatchType, fdMatchStart);
        QCOMPARE(c.FilterValue, QStringLiteral("s"));
        QVERIFY(!c.CaseSensitive);
        QVERIFY(!c.NonMatching);
        QVERIFY(FilterListManager().FilterOn(q.get()));
        const int filtered = expected(QStringLiteral("upper(LAST_NAME) starting with 'S'"));
        QVERIFY(filtered > 0 && filtered < expected(QStringLiteral("1=1")));
        QCOMPARE(formRowsOf(*q), filtered);
        dialog.DropFilter();
    }

    void navigatorButtonOpensTheForm()
    {
        auto q = query(QStringLiteral("qryNav"));
        TDataSource source;
        source.SetDataSet(q.get());
        TzbvDBNavigator nav;
        nav.SetDataSource(&source);

        // A non-matching range on a number, set from the navigator's filter button.
        onFilterDialog([](TzbvFilterDialogForm *form) {
            pickField(form, QStringLiteral("MEMBER_TABLE_ID"));
            chooseMatch(form, fdMatchRange);
            QVERIFY(!form->edValue->isEnabled());
            QTest::keyClicks(form->edMin, QStringLiteral("10"));
            QTest::keyClicks(form->edMax, QStringLiteral("20"));
            QTest::mouseClick(form->cbNonMatching, Qt::LeftButton);
            QTest::mouseClick(form->btnOK, Qt::LeftButton);
        });
        QVERIFY(run([&] {
            nav.BtnClick(nbFilter);
            return true;
        }));
        QVERIFY(nav.FilterDialog());
        QCOMPARE(int(nav.FilterDialog()->FieldInfo().size()), 1);
        QCOMPARE(nav.FilterDialog()->FieldInfo()[0].MatchType, fdMatchRange);
        QVERIFY(nav.FilterDialog()->FieldInfo()[0].NonMatching);
        const int outside = expected(QStringLiteral("MEMBER_TABLE_ID not between 10 and 20"));
        QCOMPARE(formRowsOf(*q), outside);

        // Opened again, the form shows the stored criterion; Cancel changes nothing.
        onFilterDialog([](TzbvFilterDialogForm *form) {
            QCOMPARE(form->lbCriteria->count(), 1);
            QVERIFY(form->lbCriteria->item(0)->text().contains(QStringLiteral("10 .. 20")));
            QTest::mouseClick(form->btnCancel, Qt::LeftButton);
        });
        QVERIFY(!run([&] { return nav.FilterDialog()->Execute(); }));
        QVERIFY(FilterListManager().FilterOn(q.get()));
        QCOMPARE(formRowsOf(*q), outside);

        // Clear and OK: no criteria left, so the filter goes and every row comes back.
        onFilterDialog([](TzbvFilterDialogForm *form) {
            QTest::mouseClick(form->btnClear, Qt::LeftButton);
            QCOMPARE(form->lbCriteria->count(), 0);
            QTest::mouseClick(form->btnOK, Qt::LeftButton);
        });
        QVERIFY(!run([&] { return nav.FilterDialog()->Execute(); }));
        QVERIFY(!FilterListManager().FilterOn(q.get()));
        QVERIFY(nav.FilterDialog()->FieldInfo().empty());
        QCOMPARE(formRowsOf(*q), expected(QStringLiteral("1=1")));
    }
};

QTEST_MAIN(TestSearchFilterForm)
#include "tst_search_filterform.moc"
