/*
 * Drives the period edits, their button pair, the date auto-fill and the unfocused painting with
 * simulated keys, clicks and focus moves, then checks the text, caret, bound field, data set state
 * and raised events. init() pins the clock to 15 January 2024 and shows a fresh form before a test
 * runs, so results taken from today are fixed. spin() puts a focused, unbound edit on that form,
 * while the data-bound tests build their own controls over a ChargeData. Focus is part of the
 * input: moving it to m_other is what normalises a typed period.
 */
#include "controls/core/zbvAutoFillDate.h"
#include "controls/zbvDBPeriodSpin.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/MemoryProvider.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Forms.h"

#include <QtTest>

namespace {

/// Charges with a period end date (DUE_PERIOD), a quantity and a read-only total.
struct ChargeData
{
    // Declared in order of dependence. Members are destroyed in reverse, so source goes before the
    // data set it points to, and charges goes before its provider.
    TMemoryProvider provider;
    TClientDataSet charges;
    TDataSource source;

    ChargeData()
    {
        provider.AddField("ID", ftInteger, 0, TProviderFlags(pfInUpdate | pfInWhere | pfInKey));
        provider.AddField("DUE_PERIOD", ftDate);
        // The last day of March, which a monthly edit shows as 03/2024. The second row has no date
        // and gives the tests another record to move to.
        provider.AddRow({Variant(1), Variant(EncodeDate(2024, 3, 31))});
        provider.AddRow({Variant(2), Variant::null()});
        charges.SetProvider(&provider);
        source.SetDataSet(&charges);
        charges.Open();
    }
    TField *due() { return charges.FieldByName("DUE_PERIOD"); }
};

// Turns an expected exception into a string that QCOMPARE can check. Work that does not throw
// yields "no exception", so a missing error fails as a readable mismatch. Exceptions of types not
// derived from Exception pass through.
template <class F> QString spinMessageOf(F work)
{
    try {
        work();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QStringLiteral("no exception");
}

} // namespace

class TestPeriodSpin : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init() and cleanup() around each test function and each of its data rows. A
    // slot ending in _data is not a test itself but supplies the rows for the slot it is named
    // after.
    void init();
    void cleanup();

    void spinButtonGeometry();
    void stepKeys_data();
    void stepKeys();
    void emptySpinStartsFromToday();
    void typingIsMaskedAndSnappedOnExit();
    void impossibleMonthIsRefused_data();
    void impossibleMonthIsRefused();
    void boundsAndDates();
    void editorDisabledStillSteps();
    void boundEditWritesField();
    void autoEditOffDropsTyping();
    void autoFillDateParts_data();
    void autoFillDateParts();
    void autoFillDateByTyping();
    void keysHandedToGrid();
    void unfocusedColours_data();
    void unfocusedColours();
    void unfocusedEditDrawsAlignedText();

private:
    TzbvDBPeriodSpin *spin(TzbvPeriodType kind, const QString &text = QString());

    // Must outlive m_scope, which is built on a reference to it. Declaring it first ensures that,
    // because the scope is then destroyed first.
    SettableEnvironment m_environment;
    std::unique_ptr<EnvironmentScope> m_scope;
    // Owned by the test: created in init() and deleted in cleanup(). It is the parent of the
    // controls under test, which go with it.
    TForm *m_form = nullptr;
    // A second place for the focus. Focusing it makes the edit under test run its exit handling.
    TEdit *m_other = nullptr;
};

void TestPeriodSpin::init()
{
    // Source of expectations such as 01/2024 for an empty monthly spin and 01/15/2024 for a filled
    // date. Changing it means recomputing them.
    m_environment.setNow(QDateTime(QDate(2024, 1, 15), QTime(9, 0)));
    m_scope = std::make_unique<EnvironmentScope>(m_environment);
    m_form = new TForm;
    m_form->resize(400, 200);
    m_other = new TEdit(m_form);
    // Keeps it clear of the edits from spin(), which end at y = 34, and of the grid in
    // keysHandedToGrid(), which ends at 140.
    m_other->SetTop(150);
    m_form->Show();
    // Focus and input need a window that is on screen. If this fails, QtTest skips the test
    // function.
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void TestPeriodSpin::cleanup()
{
    // Takes the child controls with it while the pinned environment is still in place; the scope
    // is dropped afterwards.
    delete m_form;
    m_scope.reset();
}

// Returns an edit of the given kind showing text, with the caret at its end so that the next key
// is appended. The form owns it, so callers must not delete it. A second call in one test takes
// the focus from the earlier edit and places the new one over it, since the geometry is the same.
TzbvDBPeriodSpin *TestPeriodSpin::spin(TzbvPeriodType kind, const QString &text)
{
    auto *edit = new TzbvDBPeriodSpin(m_form);
    edit->SetPeriodType(kind);
    edit->Loaded();
    edit->setGeometry(10, 10, 160, 24);
    edit->show();
    edit->setText(text);
    edit->setFocus();
    edit->setCursorPosition(text.size());
    return edit;
}

void TestPeriodSpin::spinButtonGeometry()
{
    // A local with a parent: it is destroyed at the end of the test and leaves the form's child
    // list, so cleanup() does not delete it again.
    TzbvSpinButton button(m_form);
    button.SetBounds(0, 0, 10, 17);
    // The requested width of 10 is raised to 15. Of the height of 17, the upper button gets rows 0
    // to 7 and the lower one starts at 7 and takes 10, so they share one row and end exactly at
    // 17.
    QCOMPARE(button.width(), 15);
    QCOMPARE(button.UpButton()->geometry(), QRect(0, 0, 15, 8));
    QCOMPARE(button.DownButton()->geometry(), QRect(0, 7, 15, 10));
    QVERIFY(button.UpButton()->autoRepeat());
    // Holding the button repeats after 400 ms and then at intervals of 100 ms.
    QCOMPARE(button.UpButton()->autoRepeatDelay(), 400);
    QCOMPARE(button.UpButton()->autoRepeatInterval(), 100);
    int ups = 0, downs = 0;
    button.OnUpClick = [&](TObject *) { ++ups; };
    button.OnDownClick = [&](TObject *) { ++downs; };
    button.show();
    QTest::mouseClick(button.UpButton(), Qt::LeftButton);
    QTest::mouseClick(button.DownButton(), Qt::LeftButton);
    // Two clicks down against one up, so that swapped handlers would show in the counts.
    QTest::mouseClick(button.DownButton(), Qt::LeftButton);
    QCOMPARE(ups, 1);
    QCOMPARE(downs, 2);
}

// Keys pressed on a spin showing `start`, one after the other; `shown` after each.
void TestPeriodSpin::stepKeys_data()
{
    QTest::addColumn<TzbvPeriodType>("kind");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("monthly plus minus") << ptMonthly << "03/2024"
                                        << "+--" << QStringList{"04/2024", "03/2024", "02/2024"};
    // Y goes to the first period of the year, and from there to the first of the year before:
    // 07/2024, 01/2024, 01/2023. The mixed case shows that both letter forms work.
    QTest::newRow("monthly Y twice") << ptMonthly << "07/2024"
                                     << "yY" << QStringList{"01/2024", "01/2023"};
    // R mirrors Y: the last period of the year, then the last of the next year.
    QTest::newRow("monthly R twice") << ptMonthly << "07/2024"
                                     << "rR" << QStringList{"12/2024", "12/2025"};
    // Weekly periods are named by their Saturday. M goes to the first one of the month, 03/02, and
    // when already there to the first of the previous month, 02/03. H then goes to the last
    // Saturday of February, 02/24.
    QTest::newRow("weekly M twice, H")
        << ptWeekly << "03/16/2024"
        << "MmH" << QStringList{"03/02/2024", "02/03/2024", "02/24/2024"};
    QTest::newRow("weekly H twice") << ptWeekly << "03/16/2024"
                                    << "HH" << QStringList{"03/30/2024", "04/27/2024"};
    // P1 is already the first half of March, so M moves on to the first half of February. From P2,
    // in the next row, it stops at P1 of the same month.
    QTest::newRow("semi M") << ptSemiMonthly << "03/P1/2024"
                            << "M" << QStringList{"02/P1/2024"};
    QTest::newRow("semi M from P2") << ptSemiMonthly << "03/P2/2024"
                                    << "Mh" << QStringList{"03/P1/2024", "03/P2/2024"};
    // A quarter is longer than a month, so M and H act as one step back and one step forward.
    QTest::newRow("quarter M H") << ptQuarterly << "Q2/2024"
                                 << "mh" << QStringList{"Q1/2024", "Q2/2024"};
    QTest::newRow("yearly Y R") << ptYearly << "2024"
                                << "yrr" << QStringList{"2023", "2024", "2025"};
    // M and H step the number before the slash, while Y keeps the 4 and moves both years back by
    // one.
    QTest::newRow("fiscal month keys")
        << ptFiscalYearly << "4/2023-2024"
        << "mhy" << QStringList{"3/2023-2024", "4/2023-2024", "4/2022-2023"};
    QTest::newRow("half R") << ptBiAnnual << "1st HALF/2024"
                            << "R" << QStringList{"2nd HALF/2024"};
    // A count has no calendar, so M and H leave the 5 alone and are not typed either.
    QTest::newRow("count") << ptCount << "5"
                           << "+-mh-" << QStringList{"6", "5", "5", "5", "4"};
}

void TestPeriodSpin::stepKeys()
{
    QFETCH(TzbvPeriodType, kind);
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(QStringList, shown);
    TzbvDBPeriodSpin *edit = spin(kind, start);
    // The keys act on one edit in turn, so an expectation builds on the previous result. A row
    // needs one entry in shown for each character in keys.
    for (int i = 0; i < keys.size(); ++i) {
        QTest::keyClick(edit, keys.at(i).toLatin1());
        QCOMPARE(edit->text(), shown.at(i));
    }
}

void TestPeriodSpin::emptySpinStartsFromToday()
{
    TzbvDBPeriodSpin *edit = spin(ptMonthly);
    // Space on an empty spin enters the current period without stepping.
    QTest::keyClick(edit, Qt::Key_Space);
    QCOMPARE(edit->text(), QStringLiteral("01/2024"));
    edit->clear();
    // A step on an empty spin counts from the current period, so Up gives February, not January.
    QTest::mouseClick(edit->Button()->UpButton(), Qt::LeftButton);
    QCOMPARE(edit->text(), QStringLiteral("02/2024"));
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Down);
    // Two steps back from 02/2024 cross the year boundary.
    QCOMPARE(edit->text(), QStringLiteral("12/2023"));
    // Increment steps several periods per click.
    edit->SetIncrement(3);
    QTest::mouseClick(edit->Button()->UpButton(), Qt::LeftButton);
    // Three months on from 12/2023.
    QCOMPARE(edit->text(), QStringLiteral("03/2024"));
}

void TestPeriodSpin::typingIsMaskedAndSnappedOnExit()
{
    TzbvDBPeriodSpin *weekly = spin(ptWeekly);
    QTest::keyClicks(weekly, "3/15/2024");
    QCOMPARE(weekly->text(), QStringLiteral("3/15/2024"));
    // The typed text stays as it is until the focus leaves. Then 3/15/2024, a Friday, is padded
    // and moved forward to the Saturday that names its week.
    m_other->setFocus();
    QCOMPARE(weekly->text(), QStringLiteral("03/16/2024"));

    // The season mask fills in what only one season can continue with; R is typed, not a jump.
    TzbvDBPeriodSpin *season = spin(ptQuarterSeason);
    QCOMPARE(period_spin::KeyActionOf(u'R', "SP", ptQuarterSeason, Date()).kind,
             period_spin::KeyAction::NotHandled);
    // The letter w is enough to complete WINTER/, and the digits follow: five keys give eleven
    // characters.
    QTest::keyClicks(season, "w2024");
    QCOMPARE(season->text(), QStringLiteral("WINTER/2024"));
    // With the text complete, r neither adds a letter nor steps the season.
    QTest::keyClick(season, 'r');
    QCOMPARE(season->text(), QStringLiteral("WINTER/2024"));

    // Letters do not fit a monthly period.
    TzbvDBPeriodSpin *monthly = spin(ptMonthly);
    QTest::keyClicks(monthly, "x3/2024");
    QCOMPARE(monthly->text(), QStringLiteral("3/2024"));
    m_other->setFocus();
    QCOMPARE(monthly->text(), QStringLiteral("03/2024"));
}

void TestPeriodSpin::impossibleMonthIsRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // The 1 is accepted, the 3 is refused because there is no month 13, and the slash and year
    // follow as typed. Without the refusal per key, the 3 could spill into the year.
    QTest::newRow("13 keeps its digits out of the year") << "13/2026"
                                                         << "1/2026";
    QTest::newRow("19") << "19/2026"
                        << "1/2026";
    QTest::newRow("leading zero") << "09/2026"
                                  << "09/2026";
    QTest::newRow("12 is a month") << "12/2026"
                                   << "12/2026";
    QTest::newRow("10 is a month") << "10/2026"
                                   << "10/2026";
    // Compared while the edit still has the focus, so the month is not padded yet.
    QTest::newRow("one digit month") << "3/2026"
                                     << "3/2026";
}

void TestPeriodSpin::impossibleMonthIsRefused()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    TzbvDBPeriodSpin *monthly = spin(ptMonthly);
    QTest::keyClicks(monthly, typed);
    QCOMPARE(monthly->text(), shown);
}

void TestPeriodSpin::boundsAndDates()
{
    TzbvDBPeriodSpin *yearly = spin(ptYearly, "2024");
    // The maximum equals the current value, so the + below has nowhere to go and leaves the text
    // unchanged.
    yearly->SetMaxValue("2024");
    QCOMPARE(spinMessageOf([&] { yearly->SetMinValue("2025"); }),
             QStringLiteral("MinValue cannot be greater than MaxValue"));
    QTest::keyClick(yearly, '+');
    QCOMPARE(yearly->text(), QStringLiteral("2024"));
    yearly->SetMinValue("2020");
    QCOMPARE(spinMessageOf([&] { yearly->SetMaxValue("2019"); }),
             QStringLiteral("MaxValue cannot be less than MinValue"));
    // Unlike crossed bounds, a value outside the range does not throw: 2010 is raised to the
    // minimum, 2020.
    yearly->SetValue("2010");
    QCOMPARE(yearly->text(), QStringLiteral("2020"));

    TzbvDBPeriodSpin *monthly = spin(ptMonthly, "03/2024");
    // Bounds are normalised like typed text, so 3/2024 reads back as 03/2024.
    monthly->SetMinValue("3/2024");
    QCOMPARE(monthly->MinValue(), QStringLiteral("03/2024"));
    // With both bounds on the same month, neither + nor Up can move the value.
    monthly->SetMaxValue("03/2024");
    QTest::keyClick(monthly, '+');
    QTest::keyClick(monthly, Qt::Key_Up);
    QCOMPARE(monthly->text(), QStringLiteral("03/2024"));
    // A period converts to its last day. In the other direction a day within the period will do: 2
    // March gives 03/2024.
    QCOMPARE(monthly->PeriodDate().toDate(), QDate(2024, 3, 31));
    monthly->SetPeriodDate(EncodeDate(2024, 3, 2));
    QCOMPARE(monthly->text(), QStringLiteral("03/2024"));
    // Changing the kind clears the bounds.
    monthly->SetPeriodType(ptQuarterly);
    QVERIFY(monthly->MinValue().isEmpty() && monthly->MaxValue().isEmpty());
    monthly->clear();
    // An empty edit throws instead of returning a zero date.
    QCOMPARE(spinMessageOf([&] { monthly->PeriodDate(); }),
             QStringLiteral("Date conversion requires a value."));

    // A count is a plain number, so converting to or from a date is refused.
    TzbvDBPeriodSpin *count = spin(ptCount, "3");
    QCOMPARE(spinMessageOf([&] { count->PeriodDate(); }),
             QStringLiteral("Date requires appropriate period type."));
    QCOMPARE(spinMessageOf([&] { count->SetPeriodDate(EncodeDate(2024, 1, 1)); }),
             QStringLiteral("Setting date requires appropriate period type."));
    // A date value of zero is rejected as not being a valid date.
    QCOMPARE(spinMessageOf([&] { monthly->SetPeriodDate(0.0); }),
             QStringLiteral("Date conversion requires a valid Date/Time."));
    // This edit has been quarterly since the kind was changed above, which is why the message asks
    // for Q1/YYYY. Q7 fits the shape but not the range of quarters.
    QCOMPARE(spinMessageOf([&] { monthly->SetValue("Q7/2024"); }),
             QStringLiteral("Invalid format: Q7/2024. Should be of the form: Q1/YYYY"));
}

void TestPeriodSpin::editorDisabledStillSteps()
{
    TzbvDBPeriodSpin *edit = spin(ptMonthly, "03/2024");
    edit->SetEditorEnabled(false);
    // With everything selected, a digit, Backspace or Delete that got through would replace or
    // clear the text, so the comparison would catch it.
    edit->selectAll();
    QTest::keyClicks(edit, "05");
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Delete);
    QCOMPARE(edit->text(), QStringLiteral("03/2024"));
    QTest::mouseClick(edit->Button()->DownButton(), Qt::LeftButton);
    QCOMPARE(edit->text(), QStringLiteral("02/2024"));
    QTest::keyClick(edit, '+');
    QCOMPARE(edit->text(), QStringLiteral("03/2024"));
}

void TestPeriodSpin::boundEditWritesField()
{
    ChargeData data;
    auto *edit = new TzbvDBPeriodSpin(m_form);
    // The edit is bound before Loaded() and takes its text from the current record. No period type
    // is set, and the date appears as a month.
    edit->SetDataSource(&data.source);
    edit->SetDataField("DUE_PERIOD");
    edit->Loaded();
    edit->show();
    QCOMPARE(edit->text(), QStringLiteral("03/2024"));

    QStringList changes;
    edit->OnUserChangedPeriod = [&](TObject *, const QString &oldValue, const QString &newValue) {
        changes << oldValue + u'>' + newValue;
    };
    edit->setFocus();
    // One step puts the data set into edit mode, stores the last day of April in the field and
    // raises the event once with the old and new text.
    QTest::keyClick(edit, '+');
    QCOMPARE(data.charges.State(), dsEdit);
    QCOMPARE(edit->text(), QStringLiteral("04/2024"));
    QCOMPARE(data.due()->AsDateTime().toDate(), QDate(2024, 4, 30));
    QCOMPARE(changes, QStringList{"03/2024>04/2024"});

    // Typing a day of the same period writes nothing new.
    edit->selectAll();
    QTest::keyClicks(edit, "4/2024");
    // Leaving turns 4/2024 into 04/2024, the period already stored, so there is no second event
    // and the field keeps 30 April.
    m_other->setFocus();
    QCOMPARE(changes.size(), 1);
    QCOMPARE(data.due()->AsDateTime().toDate(), QDate(2024, 4, 30));
    // Makes April the saved value, which is what Escape has to bring back below.
    data.charges.Post();

    // Escape in a modified edit restores the field's value.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "6/20");
    QVERIFY(edit->isModified());
    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(edit->text(), QStringLiteral("04/2024"));
    QVERIFY(!edit->isModified());
    data.charges.Cancel();

    // The owner may switch the kind per record.
    edit->OverridePeriodType = [](TObject *, QString &code) { code = QStringLiteral("Q"); };
    // Leaving the record and returning makes the edit ask the handler again. The field still holds
    // 30 April, which reads as Q2/2024 under the new kind.
    data.charges.Next();
    data.charges.Prior();
    QCOMPARE(edit->PeriodType(), ptQuarterly);
    QCOMPARE(edit->text(), QStringLiteral("Q2/2024"));
}

void TestPeriodSpin::autoEditOffDropsTyping()
{
    ChargeData data;
    // The data set may now enter edit mode only when told to, so typing and stepping must both
    // leave the text and the browse state alone.
    data.source.SetAutoEdit(false);
    auto *edit = new TzbvDBPeriodSpin(m_form);
    edit->SetDataSource(&data.source);
    edit->SetDataField("DUE_PERIOD");
    edit->show();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "5/2024");
    QCOMPARE(edit->text(), QStringLiteral("03/2024"));
    QTest::keyClick(edit, '+');
    QCOMPARE(edit->text(), QStringLiteral("03/2024"));
    QCOMPARE(data.charges.State(), dsBrowse);
    // Once the data set is in edit mode by an explicit call, the same key works.
    data.charges.Edit();
    QTest::keyClick(edit, '+');
    QCOMPARE(edit->text(), QStringLiteral("04/2024"));
}

void TestPeriodSpin::autoFillDateParts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("resultCaret");
    const int date = int(auto_fill_date::Kind::Date);
    QTest::newRow("empty: month") << date << "mm/dd/yyyy"
                                  << "" << 0 << "01/" << 3;
    // The typed 3 is replaced by today's month, not completed to 03.
    QTest::newRow("typed month") << date << "mm/dd/yyyy"
                                 << "3" << 1 << "01/" << 3;
    QTest::newRow("day") << date << "mm/dd/yyyy"
                         << "03/" << 3 << "03/15/" << 6;
    // The partial year is replaced as a whole, and the caret ends after the last character.
    QTest::newRow("year") << date << "mm/dd/yyyy"
                          << "03/07/2" << 7 << "03/07/2024" << 10;
    QTest::newRow("day first") << date << "dd/mm/yyyy"
                               << "" << 0 << "15/" << 3;
    // The caret picks the part to fill: position 4 is just after the 9, so the day becomes 15
    // while month and year stay. The caret then moves past the second slash, to 6.
    QTest::newRow("middle part") << date << "mm/dd/yyyy"
                                 << "03/9/1999" << 4 << "03/15/1999" << 6;
    QTest::newRow("time hour") << int(auto_fill_date::Kind::Time) << "mm/dd/yyyy"
                               << "" << 0 << "09:" << 3;
    // The reference time is 9:05 in the morning, hence AM, even though the text says 10:30.
    QTest::newRow("time ampm") << int(auto_fill_date::Kind::Time) << "mm/dd/yyyy"
                               << "10:30:00 " << 9 << "10:30:00 AM" << 11;
    // The year is followed by a space, leaving the caret at 11, ready for the time.
    QTest::newRow("date-time") << int(auto_fill_date::Kind::DateTime) << "mm/dd/yyyy"
                               << "01/02/" << 6 << "01/02/2024 " << 11;
}

void TestPeriodSpin::autoFillDateParts()
{
    QFETCH(int, kind);
    QFETCH(QString, format);
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, result);
    QFETCH(int, resultCaret);
    const auto done =
        auto_fill_date::Complete(text, caret, QDateTime(QDate(2024, 1, 15), QTime(9, 5)),
                                 auto_fill_date::Kind(kind), format, u'/', u':', "AM", "PM");
    QCOMPARE(done.text, result);
    QCOMPARE(done.caret, resultCaret);
}

void TestPeriodSpin::autoFillDateByTyping()
{
    auto *edit = new TzbvDBCustomPeriodEdit(m_form);
    edit->Loaded();
    edit->SetAutoFillDate(true);
    edit->show();
    edit->setFocus();
    // The space replaces the 3 with the current month and adds the separator. The two spaces after
    // it fill the day and the year.
    QTest::keyClicks(edit, "3 ");
    QCOMPARE(edit->text(), QStringLiteral("01/"));
    QTest::keyClicks(edit, "  ");
    QCOMPARE(edit->text(), QStringLiteral("01/15/2024"));
    // Filled-in text must count as a user's change, just like typed text.
    QVERIFY(edit->isModified());
    // Ctrl+Space, a non-date edit and a self-filling picture mask leave the space alone.
    edit->clear();
    QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(edit->text(), QString());
    edit->SetDataType(wwDefault);
    QTest::keyClick(edit, Qt::Key_Space);
    QCOMPARE(edit->text(), QStringLiteral(" "));
    edit->clear();
    edit->SetDataType(wwEdtDate);
    edit->SetPictureMask("##/##/####");
    QTest::keyClick(edit, Qt::Key_Space);
    // The space neither fills in the month nor enters the text while this mask is set.
    QCOMPARE(edit->text(), QString());
    edit->SetAutoFillDate(false);
    edit->SetPictureMask(QString());
    QTest::keyClick(edit, Qt::Key_Space);
    QCOMPARE(edit->text(), QStringLiteral(" "));
}

void TestPeriodSpin::keysHandedToGrid()
{
    ChargeData data;
    auto *grid = new TDBGrid(m_form);
    grid->setGeometry(0, 0, 300, 140);
    grid->SetDataSource(&data.source);
    grid->show();
    // The edit sits in the grid's viewport, as an in-place editor does. Parentage is the sole link
    // the test sets up between the two.
    auto *edit = new TzbvDBCustomPeriodEdit(grid->viewport());
    edit->Loaded();
    edit->show();
    edit->setFocus();
    edit->setText("abc");
    edit->setCursorPosition(1);
    // Left inside the text stays in the edit; Down goes to the grid, which moves on a row.
    QTest::keyClick(edit, Qt::Key_Left);
    QCOMPARE(edit->cursorPosition(), 0);
    QCOMPARE(data.charges.RecNo(), 1);
    QTest::keyClick(edit, Qt::Key_Down);
    QCOMPARE(data.charges.RecNo(), 2);
    QVERIFY(!edit->hasFocus());

    // F2 goes through the grid's key handler; the edit keeps the focus and drops the selection.
    QList<int> gridKeys;
    // Attached after the Down key, so the list starts with F2.
    grid->OnKeyDown = [&gridKeys](TObject *, int &key, TShiftState) { gridKeys << key; };
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_F2);
    QCOMPARE(gridKeys, QList<int>{Qt::Key_F2});
    QVERIFY(edit->hasFocus());
    QVERIFY(!edit->hasSelectedText());
    // The caret ends up behind the last character of abc, which is why the x below is appended.
    QCOMPARE(edit->cursorPosition(), 3);
    // A key the edit keeps still reaches the grid's key-down event.
    QTest::keyClick(edit, Qt::Key_X);
    QCOMPARE(gridKeys.size(), 2);
    QCOMPARE(edit->text(), QStringLiteral("abcx"));
    QCOMPARE(data.charges.RecNo(), 2);
}

void TestPeriodSpin::unfocusedColours_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("inGrid");
    QTest::addColumn<bool>("gridFocused");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");
    QTest::newRow("plain") << true << false << false << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("disabled is grey")
        << false << false << false << QColor(Qt::white) << QColor(Qt::gray);
    QTest::newRow("grid's colours")
        << true << true << false << QColor(Qt::yellow) << QColor(Qt::darkBlue);
    QTest::newRow("focused grid highlights")
        << true << true << true << QColor(Qt::blue) << QColor(Qt::white);
}

void TestPeriodSpin::unfocusedColours()
{
    QFETCH(bool, enabled);
    QFETCH(bool, inGrid);
    QFETCH(bool, gridFocused);
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    // The text colours expected by the rows differ from one another, and so do the three
    // backgrounds, so a wrong role or colour group shows up.
    QPalette edit;
    edit.setColor(QPalette::Base, Qt::white);
    edit.setColor(QPalette::Active, QPalette::Text, Qt::black);
    edit.setColor(QPalette::Disabled, QPalette::Text, Qt::gray);
    QPalette grid;
    grid.setColor(QPalette::Base, Qt::yellow);
    grid.setColor(QPalette::Active, QPalette::Text, Qt::darkBlue);
    grid.setColor(QPalette::Active, QPalette::Highlight, Qt::blue);
    grid.setColor(QPalette::Active, QPalette::HighlightedText, Qt::white);
    const UnfocusedPaintColors colors =
        UnfocusedColors(enabled, edit, inGrid ? &grid : nullptr, gridFocused);
    QCOMPARE(colors.background, background);
    QCOMPARE(colors.text, text);
}

void TestPeriodSpin::unfocusedEditDrawsAlignedText()
{
    ChargeData data;
    // Set before binding, so that the edit takes the alignment over from its field.
    data.charges.FieldByName("ID")->SetAlignment(taRightJustify);
    auto *edit = new TzbvDBCustomPeriodEdit(m_form);
    edit->setGeometry(10, 10, 200, 24);
    edit->SetDataSource(&data.source);
    edit->SetDataField("ID");
    edit->Loaded();
    edit->show();
    m_other->setFocus();
    QCOMPARE(edit->Alignment(), taRightJustify);
    QCOMPARE(edit->text(), QStringLiteral("1"));
    // Not focused, the edit draws the field's text itself, on the right.
    const QImage image = edit->grab().toImage();
    const QColor base = edit->palette().color(QPalette::Base);
    // Starts at the image width, which means that no drawn pixel was found. The scan keeps 3
    // pixels away from the edges so that the frame is not mistaken for text.
    int leftmost = image.width();
    for (int x = 3; x < image.width() - 3; ++x)
        for (int y = 3; y < image.height() - 3; ++y)
            if (image.pixelColor(x, y) != base)
                leftmost = std::min(leftmost, x);
    // Without this check, an edit that draws nothing would pass the next one, as the start value
    // also lies right of the middle.
    QVERIFY(leftmost < image.width());
    QVERIFY2(leftmost > image.width() / 2, qPrintable(QString::number(leftmost)));
    // The frame is drawn.
    QVERIFY(image.pixelColor(0, image.height() / 2) != base);
}

// The .moc include after it is needed because the Q_OBJECT class is defined in a source file, not
// a header.
QTEST_MAIN(TestPeriodSpin)
#include "tst_periods_spin.moc"
