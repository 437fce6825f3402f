// The widget-free rules of notices and notes: look-up comparisons and their texts, display kinds,
// pop-up lines, the notes filter text, the names statements accept and the pop-up position.

#include "controls/core/zbvNoticeRules.h"
#include "platform/core/Exception.h"
#include "platform/dataset/FilterExpression.h"

#include <QtTest>

// Qt Test pairs each slot with the function of the same name ending in _data, running the slot
// once per row and handing it the row's columns through QFETCH. Slots without such a function run
// once. No test needs a window, so the program starts without a GUI application.
class TestNotesRules : public QObject
{
    Q_OBJECT

private slots:
    // An empty expected text marks a row where the notice must not appear. The notice appears when
    // the comparison holds, so its text names the opposite condition: with "<", 100 against 200
    // applies and the user is told the value should be greater than or equal to 200.
    void lookupComparison_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("lookup");
        QTest::addColumn<QString>("comparison");
        QTest::addColumn<QString>("expected");
        const QString msg = QStringLiteral("Rate differs");
        QTest::newRow("less applies")
            << "100"
            << "200"
            << "<" << msg + " (should be greater than or equal to \"200\")";
        // The bound itself is excluded: 200 < 200 is false, so there is no notice.
        QTest::newRow("less, equal values") << "200"
                                            << "200"
                                            << "<" << QString();
        QTest::newRow("equal") << "A"
                               << "A"
                               << "=" << msg + " (should be not equal to \"A\")";
        QTest::newRow("not equal") << "A"
                                   << "B"
                                   << "<>" << msg + " (should be equal to \"B\")";
        QTest::newRow("greater") << "B"
                                 << "A"
                                 << ">" << msg + " (should be less than or equal to \"A\")";
        QTest::newRow("greater or equal") << "B"
                                          << "B"
                                          << ">=" << msg + " (should be less than \"B\")";
        // A holds against B because it is smaller, not because it is equal; the row after this one
        // is the failing case, C against B.
        QTest::newRow("less or equal") << "A"
                                       << "B"
                                       << "<=" << msg + " (should be greater than \"B\")";
        QTest::newRow("less or equal fails") << "C"
                                             << "B"
                                             << "<=" << QString();
        // Texts compare ordinally, not as numbers and not ignoring case.
        QTest::newRow("ordinal digits") << "9"
                                        << "10"
                                        << ">" << msg + " (should be less than or equal to \"10\")";
        // By character code 'a' is 97 and 'B' is 66, so the source is greater. Ignoring case would
        // put it before B and the notice would vanish.
        QTest::newRow("ordinal case") << "a"
                                      << "B"
                                      << ">" << msg + " (should be less than or equal to \"B\")";
        // The values are equal, yet an operator outside the accepted set never applies; it is not
        // taken as a spelling of "=".
        QTest::newRow("unknown comparison") << "A"
                                            << "A"
                                            << "==" << QString();
        QTest::newRow("empty comparison") << "A"
                                          << "A"
                                          << "" << QString();
    }
    // The decision and the wording come from two separate functions, so both are checked against
    // the one expected column. The text is compared only where the notice applies, as the other
    // rows hold no wording.
    void lookupComparison()
    {
        QFETCH(QString, source);
        QFETCH(QString, lookup);
        QFETCH(QString, comparison);
        QFETCH(QString, expected);
        const bool applies = LookupComparisonApplies(source, lookup, comparison);
        QCOMPARE(applies, !expected.isEmpty());
        if (applies)
            QCOMPARE(LookupNoticeText(QStringLiteral("Rate differs"), comparison, lookup),
                     expected);
    }

    // A whole word and a lower-case letter both select the popup kind, and a null string falls
    // back to the memo kind.
    void displayTypes()
    {
        QCOMPARE(DisplayTypeOf(QStringLiteral("B")), dtBoth);
        QCOMPARE(DisplayTypeOf(QStringLiteral("Popup")), dtPopup);
        QCOMPARE(DisplayTypeOf(QStringLiteral("p")), dtPopup);
        QCOMPARE(DisplayTypeOf(QStringLiteral("M")), dtMemo);
        QCOMPARE(DisplayTypeOf(QString()), dtMemo);
    }

    // An empty line leaves the list untouched, so it produces no stray separator. A second line is
    // preceded by an empty entry, turning two additions into three entries.
    void popupLines()
    {
        QStringList popup;
        AddPopupLine(popup, QString());
        QVERIFY(popup.isEmpty());
        AddPopupLine(popup, QStringLiteral("first"));
        QCOMPARE(popup, QStringList{QStringLiteral("first")});
        AddPopupLine(popup, QStringLiteral("second"));
        QCOMPARE(popup,
                 (QStringList{QStringLiteral("first"), QString(), QStringLiteral("second")}));
        QCOMPARE(NoteLine(QStringLiteral("Call him"), QStringLiteral("JD"), true),
                 QStringLiteral("Call him (JD)"));
        // With nothing to put in the parentheses they are dropped altogether, even though the flag
        // asks for them.
        QCOMPARE(NoteLine(QStringLiteral("Call him"), QString(), true), QStringLiteral("Call him"));
        QCOMPARE(NoteLine(QStringLiteral("Call him"), QStringLiteral("JD"), false),
                 QStringLiteral("Call him"));
    }

    // A remembered coordinate is kept only while the box still fits from there, and each axis is
    // decided separately.
    void popupPosition()
    {
        const QSize screen(1000, 800);
        const QSize box(300, 200);
        // The middle for this screen and box: (1000 - 300) / 2 = 350 and (800 - 200) / 2 = 300.
        const QPoint centred(350, 300);
        // Zero counts as no remembered position, not as the top left corner.
        QCOMPARE(PopupPosition(0, 0, screen, box, centred), centred);
        QCOMPARE(PopupPosition(100, 50, screen, box, centred), QPoint(100, 50));
        // A box that would leave the screen from the remembered edge goes back to the default.
        QCOMPARE(PopupPosition(701, 601, screen, box, centred), centred);
        // 700 + 300 = 1000 just fits, so x is kept; 601 + 200 = 801 exceeds 800, so only y returns
        // to the default 300.
        QCOMPARE(PopupPosition(700, 601, screen, box, centred), QPoint(700, 300));
    }

    // The pixel figures follow from count times size times 1.4: 5 * 14 * 1.4 = 98 fits into 100,
    // while 6 * 14 * 1.4 = 117.6 does not. A count of zero needs no bar.
    void scrollBarRule()
    {
        QVERIFY(!NeedsVerticalScrollBar(100, 5, 14)); // 98 pixels needed
        QVERIFY(NeedsVerticalScrollBar(100, 6, 14));  // 117.6
        QVERIFY(!NeedsVerticalScrollBar(100, 0, 14));
    }

    // Each condition that is set adds one parenthesised term, and the terms are joined with "and"
    // in the order priority, hot, type, roles.
    void notesFilter_data()
    {
        QTest::addColumn<bool>("priority");
        QTest::addColumn<bool>("hot");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("roleSecurity");
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all three")
            << true << true << "GEN" << false << QStringList()
            << "(Priority = 'T') and (Hot = 'T') and (NOTE_TYPE_CODE = 'GEN')";
        // With no condition set the result is an empty text, not an expression that is true for
        // every row.
        QTest::newRow("nothing") << false << false << "" << false << QStringList() << "";
        QTest::newRow("hot only") << false << true << "" << false << QStringList() << "(Hot = 'T')";
        // The quote inside the value is doubled; otherwise it would end the literal early and
        // break the expression.
        QTest::newRow("type quoted")
            << false << false << "O'X" << false << QStringList() << "(NOTE_TYPE_CODE = 'O''X')";
        QTest::newRow("roles") << false << false << "" << true << QStringList{"A", "B"}
                               << "((NOTE_TYPE_CODE = 'A') or (NOTE_TYPE_CODE = 'B'))";
        // The chosen type does not replace the role's list. Both terms stay, and a list of one
        // keeps its outer parentheses.
        QTest::newRow("type and roles")
            << true << false << "A" << true << QStringList{"A"}
            << "(Priority = 'T') and (NOTE_TYPE_CODE = 'A') and ((NOTE_TYPE_CODE = 'A'))";
        // Role security with an empty list must hide every note. Leaving the term out, as for the
        // other unset parts, would show them all.
        QTest::newRow("role without types")
            << false << false << "" << true << QStringList() << NoRowsFilter;
    }
    void notesFilter()
    {
        QFETCH(bool, priority);
        QFETCH(bool, hot);
        QFETCH(QString, type);
        QFETCH(bool, roleSecurity);
        QFETCH(QStringList, roles);
        QFETCH(QString, expected);
        TNotesFilterParts parts;
        parts.Priority = priority;
        parts.Hot = hot;
        parts.TypeCode = type;
        parts.RoleSecurity = roleSecurity;
        parts.RoleTypes = roles;
        const QString text = NotesFilterText(parts);
        QCOMPARE(text, expected);
        // Every text the helper builds must be one the dataset layer can evaluate.
        if (!text.isEmpty()) {
            FilterExpression expression(text, 0);
            // Stands in for one record whose NOTE_TYPE_CODE is A and whose other fields all read
            // T, so the priority and hot terms hold.
            const bool passes = expression.matches([](const QString &name) -> QVariant {
                if (name.compare(QLatin1String("NOTE_TYPE_CODE"), Qt::CaseInsensitive) == 0)
                    return QStringLiteral("A");
                return QStringLiteral("T");
            });
            // Given that record, the text must fail only for the no-rows filter and for the two
            // rows asking for type GEN or O'X. The role rows pass because A is in their lists.
            QCOMPARE(passes, text != NoRowsFilter && !text.contains(QLatin1String("GEN")) &&
                                 !text.contains(QLatin1String("O''X")));
        }
    }

    // With the flag set the code appears twice, before the description and again after a tab;
    // without it the code stands alone and the description is ignored.
    void comboItems()
    {
        QCOMPARE(NoteTypeComboItem(QStringLiteral("GEN"), QStringLiteral("General"), true),
                 QStringLiteral("GEN -- General\tGEN"));
        QCOMPARE(NoteTypeComboItem(QStringLiteral("GEN"), QStringLiteral("General"), false),
                 QStringLiteral("GEN"));
    }

    // Table and column names become part of the statement text and cannot be bound as parameters,
    // so a name must be one plain identifier.
    void identifiers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "NOTE_TYPE_ROLE" << true;
        QTest::newRow("mixed case") << "Notice_Type" << true;
        // The dollar sign has to be accepted because system tables such as this one carry it.
        QTest::newRow("dollar") << "RDB$DATABASE" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("digit first") << "1ABC" << false;
        QTest::newRow("space") << "A B" << false;
        QTest::newRow("statement") << "T; DROP TABLE STAFF" << false;
        QTest::newRow("comment") << "T--" << false;
        QTest::newRow("quote") << "T'" << false;
        QTest::newRow("double quote") << "\"T\"" << false;
        QTest::newRow("non latin") << QString::fromUtf8("TÄBLE") << false;
        // 64 characters are too many; the rows do not pin down the longest length that is
        // accepted.
        QTest::newRow("too long") << QString(64, QLatin1Char('A')) << false;
    }
    // The check and the statement builder must agree on every row. The name goes in as the table
    // while the other two arguments are valid, so an exception can only be due to the name.
    void identifiers()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QCOMPARE(IsSqlIdentifier(name), valid);
        // Records that the throw happened; without it, a builder that silently accepted a bad name
        // would pass.
        bool raised = false;
        try {
            LookupSelectSQL(QStringLiteral("RATE"), name, QStringLiteral("CODE"));
        } catch (const Exception &e) {
            raised = true;
            QCOMPARE(e.Message(), notice_messages::SInvalidName.arg(name));
        }
        QCOMPARE(raised, !valid);
    }

    // Only names are written into the text. The values stay as named parameters, so whoever runs a
    // statement must bind LOOKUPKEY, or USERROLE and MASTERROLE, under exactly these names.
    void statements()
    {
        QCOMPARE(LookupSelectSQL(QStringLiteral("RATE"), QStringLiteral("RATES"),
                                 QStringLiteral("CODE")),
                 QStringLiteral("Select RATE from RATES where CODE=:LOOKUPKEY"));
        QCOMPARE(RoleSelectSQL(QStringLiteral("NOTE_TYPE_ROLE"), QStringLiteral("USER_ROLE"),
                               QStringLiteral("NOTE_TYPE_CODE")),
                 QStringLiteral(
                     "Select * from NOTE_TYPE_ROLE Where USER_ROLE = :USERROLE OR USER_ROLE = "
                     ":MASTERROLE Order by NOTE_TYPE_CODE"));
    }

    // A null string still yields a complete literal of two quotes, so a comparison built with it
    // stays well formed.
    void quoting()
    {
        QCOMPARE(QuotedFilterValue(QStringLiteral("O'NEIL")), QStringLiteral("'O''NEIL'"));
        QCOMPARE(QuotedFilterValue(QString()), QStringLiteral("''"));
    }
};

QTEST_GUILESS_MAIN(TestNotesRules)
#include "tst_notes_rules.moc"
