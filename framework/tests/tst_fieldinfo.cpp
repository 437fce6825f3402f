// The field and object information dialogs: the texts for each kind of control and field, the
// grid's column under the click, and the object lists.

#include "controls/zbvDBPhoneEdits.h"
#include "framework/GenutilFieldInfo.h"
#include "framework/core/FieldInfoTexts.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QHeaderView>
#include <QtTest>

#include <memory>

namespace {

using namespace genutil_fieldinfo;

// A shown, active form over a member-like dataset with stored, calculated and look-up fields.
struct FieldInfoFixture
{
    // Must stay the first member, because the initialisers below pass form.get() as owner. The
    // data set and the source are raw pointers that live as long as the form.
    std::unique_ptr<TForm> form = std::make_unique<TForm>();
    TClientDataSet *dataSet = new TClientDataSet(form.get());
    TDataSource *source = new TDataSource(form.get());

    FieldInfoFixture()
    {
        dataSet->FieldDefs().Add(QStringLiteral("LAST_NAME"), ftString, 35);
        dataSet->FieldDefs().Add(QStringLiteral("FULL_NAME"), ftString, 60);
        dataSet->FieldDefs().Add(QStringLiteral("EMPLOYER_NAME"), ftString, 40);
        dataSet->FieldDefs().Add(QStringLiteral("AGE"), ftInteger);
        dataSet->FieldDefs().Add(QStringLiteral("ZIP"), ftString, 5);
        dataSet->FieldDefs().Add(QStringLiteral("ZIP4"), ftString, 1);
        dataSet->CreateDataSet();
        // The table is in lower case on purpose: the expected texts say MEMBER, so the lookup has
        // to raise it to upper case.
        dataSet->FieldByName(QStringLiteral("LAST_NAME"))
            ->SetOrigin(QStringLiteral("member.LAST_NAME"));
        // No origin is set, which separates this field from AGE below: FULL_NAME yields only
        // SCalculatedNotStored, AGE also gets a table and field line.
        dataSet->FieldByName(QStringLiteral("FULL_NAME"))->SetFieldKind(fkCalculated);
        TField *employer = dataSet->FieldByName(QStringLiteral("EMPLOYER_NAME"));
        employer->SetFieldKind(fkLookup);
        // The origin differs from the field's own name, so the expected "NAME" in table "EMPLOYER"
        // can come only from the origin, not from EMPLOYER_NAME.
        employer->SetOrigin(QStringLiteral("EMPLOYER.NAME"));
        TField *age = dataSet->FieldByName(QStringLiteral("AGE"));
        age->SetFieldKind(fkInternalCalc);
        age->SetOrigin(QStringLiteral("MEMBER.AGE"));
        dataSet->FieldByName(QStringLiteral("ZIP"))->SetOrigin(QStringLiteral("MEMBER.ZIP"));
        // An origin without a dot has no table part. The text then shows SUnknown as the table and
        // the field's own name, ZIP4, instead of NONE.
        dataSet->FieldByName(QStringLiteral("ZIP4"))->SetOrigin(QStringLiteral("NONE"));
        // One record is needed: the grid tests select row 0, and the TDBText in
        // objectAndSpecialObjects shows "Brandt" from it.
        dataSet->Append();
        dataSet->FieldByName(QStringLiteral("LAST_NAME"))->SetAsString(QStringLiteral("Brandt"));
        dataSet->Post();
        source->SetDataSet(dataSet);
        form->resize(600, 400);
    }
    // The global may point at a control of this form. The destructor body runs before the members
    // are destroyed, so the pointer is reset while the control still exists.
    ~FieldInfoFixture() { AuditPopupWinControl = nullptr; }

    // The form owns the new control through the Qt parent, so callers must not delete the pointer.
    // The object name matters, since the object texts identify controls by it.
    template <class T> T *add(const QString &name)
    {
        auto *control = new T(form.get());
        control->setObjectName(name);
        return control;
    }
    // Call this after the controls are built. The form is shown and made the active window before
    // the control is set, and Screen is refreshed last so that it sees the result. A null control
    // leaves the form without a chosen one.
    void activate(QWidget *control)
    {
        form->show();
        QApplication::setActiveWindow(form.get());
        form->SetActiveControl(control);
        Screen->UpdateActiveForm();
    }
};

// Builds the tail of an expected text. The caller supplies the line break and "Field:" label
// inside fields, so several field lines can follow one table; an empty string leaves the table
// line alone.
QString fieldInfoLine(const QString &table, const QString &fields)
{
    return QStringLiteral("\r\n\r\nTable: \t") + table + fields;
}

} // namespace

class FieldInfoTest : public QObject
{
    Q_OBJECT

private slots:
    // MyPoint is a global shared by the tests. (-1, -1) is also the value WhatIsThisField leaves
    // behind, so a click point from gridColumnUnderClick cannot affect a later test.
    void init() { MyPoint = QPoint(-1, -1); }
    void noActiveForm();
    void controlTexts_data();
    void controlTexts();
    void gridColumnUnderClick();
    void typeTexts_data();
    void typeTexts();
    void reportAliasesAndDialog();
    void objectAndSpecialObjects();
};

void FieldInfoTest::noActiveForm()
{
    // Screen keeps its own idea of the active form, so it is refreshed before the test relies on
    // there being none.
    Screen->UpdateActiveForm();
    QVERIFY(!Screen->ActiveForm());
    QCOMPARE(WhatIsThisFieldText(), SNoFormActive);
    QVERIFY(WhatIsThisObjectText().startsWith(QStringLiteral("Object Name: No form is active")));
    QCOMPARE(GetCurrentAlignedControl(nullptr), static_cast<QWidget *>(nullptr));
    ScriptedPromptService prompts;
    SetPromptService(&prompts);
    prompts.expectMessage(mrOk, SSelectForm);
    ShowSpecialObjects(nullptr);
    // Reset before the checks: a failing QCOMPARE returns at once, and the global would keep
    // pointing at the local prompts object after it is gone.
    SetPromptService(nullptr);
    QCOMPARE(prompts.messageTexts(), QStringList{SSelectForm});
    QCOMPARE(prompts.unexpectedCount(), 0);
}

void FieldInfoTest::controlTexts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("dataField");
    QTest::addColumn<QString>("expected");
    const QString one = SConnectedOne;
    const QString name35 =
        QStringLiteral("\r\nField: \tLAST_NAME (Text field, size: 35 characters)");
    QTest::newRow("stored field") << "edit"
                                  << "LAST_NAME"
                                  << one + fieldInfoLine(QStringLiteral("MEMBER"), name35);
    // The whole text is the one sentence; no table or field line follows, as the data has no
    // stored source.
    QTest::newRow("calculated field") << "edit"
                                      << "FULL_NAME" << SCalculatedNotStored;
    QTest::newRow("look-up field")
        << "edit"
        << "EMPLOYER_NAME"
        << one +
               fieldInfoLine(QStringLiteral("EMPLOYER"),
                             QStringLiteral("\r\nField: \tNAME (Text field, size: 40 characters)"));
    // The match is exact: a lone carriage return precedes SModifiedForDisplay, the minus sign is
    // an en dash, and a tab stands before the closing bracket.
    QTest::newRow("calculated field with origin")
        << "edit"
        << "AGE"
        << one + QLatin1Char('\r') + SModifiedForDisplay +
               fieldInfoLine(QStringLiteral("MEMBER"),
                             QStringLiteral("\r\nField: \tAGE (Long integer, range "
                                            "\u20132,147,483,648..2,147,483,647\t)"));
    // Size 1 also checks the singular "character".
    QTest::newRow("origin without table")
        << "edit"
        << "ZIP4"
        << one + fieldInfoLine(SUnknown,
                               QStringLiteral("\r\nField: \tZIP4 (Text field, size: 1 character)"));
    QTest::newRow("edit without field") << "edit"
                                        << "NO_SUCH" << one + QLatin1Char('\r') + SCannotIdentify;
    // The same unknown field name gives a different answer for a memo than for an edit, so the two
    // kinds need separate rows.
    QTest::newRow("memo without field") << "memo"
                                        << "NO_SUCH" << SCalculatedNotInDatabase;
    QTest::newRow("memo") << "memo"
                          << "LAST_NAME" << one + fieldInfoLine(QStringLiteral("MEMBER"), name35);
    QTest::newRow("control without a field")
        << "plain"
        << "" << SNotConnected + QStringLiteral("\r\n") + SClickIntoField;
    QTest::newRow("no focused control") << "none"
                                        << "" << SNoObjectSelected;
    // With single cells selectable, the current cell decides. controlTexts sets it to column 0,
    // which is LAST_NAME.
    QTest::newRow("grid without row selection")
        << "grid"
        << "LAST_NAME" << one + fieldInfoLine(QStringLiteral("MEMBER"), name35);
    // Two fields share one table line. MEMBER comes from the origin of ZIP, because that of ZIP4
    // names no table.
    QTest::newRow("postal edit, two fields")
        << "postal"
        << ""
        << SConnectedTwo +
               fieldInfoLine(QStringLiteral("MEMBER"),
                             QStringLiteral("\r\nField: \tZIP (Text field, size: 5 characters)"
                                            "\r\nField: \tZIP4 (Text field, size: 1 character)"));
    QTest::newRow("popup control wins over the focus")
        << "popup"
        << "LAST_NAME" << one + fieldInfoLine(QStringLiteral("MEMBER"), name35);
}

void FieldInfoTest::controlTexts()
{
    QFETCH(QString, kind);
    QFETCH(QString, dataField);
    QFETCH(QString, expected);
    FieldInfoFixture f;
    auto *plain = f.add<TEdit>(QStringLiteral("PlainEdit"));
    // The "plain" kind matches no branch below and keeps this control, which has no data field.
    QWidget *control = plain;
    if (kind == QLatin1String("edit") || kind == QLatin1String("popup")) {
        auto *edit = f.add<TDBEdit>(QStringLiteral("DataEdit"));
        edit->SetDataSource(f.source);
        edit->SetDataField(dataField);
        control = edit;
    } else if (kind == QLatin1String("memo")) {
        auto *memo = f.add<TDBMemo>(QStringLiteral("DataMemo"));
        memo->SetDataSource(f.source);
        memo->SetDataField(dataField);
        control = memo;
    } else if (kind == QLatin1String("grid")) {
        auto *grid = f.add<TDBGrid>(QStringLiteral("Grid"));
        grid->SetDataSource(f.source);
        // Selecting items rather than rows makes the current column count; gridColumnUnderClick
        // covers row selection.
        grid->setSelectionBehavior(QAbstractItemView::SelectItems);
        grid->setCurrentIndex(grid->model()->index(0, 0));
        control = grid;
    } else if (kind == QLatin1String("postal")) {
        auto *postal = f.add<TzbvDBPostalEdit>(QStringLiteral("PostalEdit"));
        postal->SetDataSource(f.source);
        postal->SetDataFieldPostalCode(QStringLiteral("ZIP"));
        postal->SetDataFieldPlusFour(QStringLiteral("ZIP4"));
        control = postal;
    } else if (kind == QLatin1String("none")) {
        // Nothing on the form can take the focus.
        plain->setFocusPolicy(Qt::NoFocus);
        // With the only edit refusing focus, a null control is passed on to activate, giving the
        // case behind SNoObjectSelected.
        control = nullptr;
    }
    // The data edit goes into the global and the plain edit gets the focus. An answer about
    // LAST_NAME can then come only from AuditPopupWinControl, since the plain edit would give
    // SNotConnected.
    if (kind == QLatin1String("popup")) {
        AuditPopupWinControl = control;
        control = plain;
    }
    f.activate(control);
    // Without an active form the text would be SNoFormActive, so this check separates a window
    // activation problem from a wrong text.
    QCOMPARE(Screen->ActiveForm(), f.form.get());
    QCOMPARE(WhatIsThisFieldText(), expected);
}

void FieldInfoTest::gridColumnUnderClick()
{
    FieldInfoFixture f;
    auto *grid = f.add<TDBGrid>(QStringLiteral("Grid"));
    grid->SetDataSource(f.source);
    grid->setGeometry(0, 0, 590, 300);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The current column is LAST_NAME, so an answer of ZIP can come only from the click position.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    f.activate(grid);
    // The column under the click (ZIP, the fifth) counts, not the current one.
    const int zipColumn = 4;
    // Guards the constant above: columns follow the order of the field definitions, LAST_NAME 0,
    // FULL_NAME 1, EMPLOYER_NAME 2, AGE 3, ZIP 4.
    QCOMPARE(grid->Model()->fieldAt(zipColumn)->FieldName(), QStringLiteral("ZIP"));
    // The wide text columns before ZIP can push it out of view, and the centre of its cell has to
    // lie inside the viewport to stand for a click.
    grid->scrollTo(grid->model()->index(0, zipColumn));
    const QRect cell = grid->visualRect(grid->model()->index(0, zipColumn));
    // MyPoint holds screen coordinates, while visualRect answers in those of the viewport, hence
    // the mapping.
    MyPoint = grid->viewport()->mapToGlobal(cell.center());
    QCOMPARE(
        WhatIsThisFieldText(),
        SConnectedOne +
            fieldInfoLine(QStringLiteral("MEMBER"),
                          QStringLiteral("\r\nField: \tZIP (Text field, size: 5 characters)")));
    // Beside every column: no field, but the table of the grid's current field.
    MyPoint = grid->viewport()->mapToGlobal(QPoint(grid->viewport()->width() + 50, 5));
    // The point lies 50 pixels past the viewport's right edge. MEMBER now comes from LAST_NAME,
    // the current field, and the empty string means no field line may follow.
    QCOMPARE(WhatIsThisFieldText(),
             SNoFieldInGrid + fieldInfoLine(QStringLiteral("MEMBER"), QString()));
}

void FieldInfoTest::typeTexts_data()
{
    // The field type travels as an int, so the enum needs no metatype; typeTexts casts it back.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("expected");
    QTest::newRow("fixed char 1") << int(ftFixedChar) << 1 << "Text field, size: 1 character";
    QTest::newRow("string 2") << int(ftString) << 2 << "Text field, size: 2 characters";
    // This range uses a plain hyphen as its minus sign, unlike the long integer text in
    // controlTexts_data.
    QTest::newRow("smallint") << int(ftSmallint) << 0 << "Small integer, range -32,768..32,767";
    QTest::newRow("word") << int(ftWord) << 0 << "\"Word\" integer, range 0..65,535";
    QTest::newRow("float") << int(ftFloat) << 0 << "Decimal number";
    QTest::newRow("currency") << int(ftCurrency) << 0 << "Currency number";
    QTest::newRow("date") << int(ftDate) << 0 << "Date";
    QTest::newRow("time") << int(ftTime) << 0 << "Time";
    QTest::newRow("date time") << int(ftDateTime) << 0 << "Date/time";
    QTest::newRow("blob") << int(ftBlob) << 0 << "\"BLOB\" Binary Large Object, stores images";
    QTest::newRow("memo") << int(ftMemo) << 0 << "Memo";
    QTest::newRow("boolean") << int(ftBoolean) << 0 << "Logical, True or False";
    // A type without a wording of its own falls back to this text instead of an empty one.
    QTest::newRow("large integer") << int(ftLargeint) << 0 << "Unknown field type";
}

void FieldInfoTest::typeTexts()
{
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(QString, expected);
    // Created without an owner, so the unique_ptr alone deletes the field.
    std::unique_ptr<TField> field(CreateFieldOfType(TFieldType(type), nullptr));
    field->SetSize(size);
    QCOMPARE(FieldTypeText(field.get()), expected);

    // BCD reads "Currency" only with its currency switch on.
    std::unique_ptr<TField> bcd(CreateFieldOfType(ftBCD, nullptr));
    // The currency switch belongs to TCurrencyField, so the cast also checks that a BCD field
    // derives from it. A null result stops the test before the pointer is used.
    auto *numeric = qobject_cast<TCurrencyField *>(bcd.get());
    QVERIFY(numeric);
    numeric->SetCurrency(false);
    QCOMPARE(FieldTypeText(bcd.get()), QStringLiteral("Numeric/Decimal"));
    numeric->SetCurrency(true);
    QCOMPARE(FieldTypeText(bcd.get()), QStringLiteral("Currency"));
}

void FieldInfoTest::reportAliasesAndDialog()
{
    FieldInfoFixture f;
    auto *edit = f.add<TDBEdit>(QStringLiteral("DataEdit"));
    edit->SetDataSource(f.source);
    edit->SetDataField(QStringLiteral("LAST_NAME"));
    f.activate(edit);
    // The services are global. A copy is kept, one callback is replaced in a second copy, and the
    // first is put back before any check can leave the function.
    const TFieldInfoServices saved = GetFieldInfoServices();
    TFieldInfoServices services = saved;
    QString askedTable;
    // The callback receives the table and field names and fills the two aliases; returning true
    // reports that it found them. It captures askedTable by reference, so it must not stay
    // installed after this function ends.
    services.ReportAliases = [&](const QString &table, const QStringList &fields,
                                 QString &tableAlias, QStringList &fieldAliases) {
        askedTable = table + QLatin1Char('|') + fields.join(QLatin1Char(','));
        tableAlias = QStringLiteral("Members");
        fieldAliases = {QStringLiteral("Last Name")};
        return true;
    };
    SetFieldInfoServices(services);
    ScriptedPromptService prompts;
    SetPromptService(&prompts);
    // No text is given here, because only the end of the message matters and that is checked
    // below.
    prompts.expectMessage(mrOk);
    // Any value other than (-1, -1) will do: the check near the end proves that WhatIsThisField
    // resets the point.
    MyPoint = QPoint(10, 10);
    WhatIsThisField(nullptr);
    SetPromptService(nullptr);
    SetFieldInfoServices(saved);

    QCOMPARE(askedTable, QStringLiteral("MEMBER|LAST_NAME"));
    QCOMPARE(prompts.messageTexts().size(), 1);
    // The aliases were given as "Members" and "Last Name", so the dialog raises them to upper
    // case. Only the ending is compared, since the usual field text comes first.
    QVERIFY(prompts.messageTexts().first().endsWith(QStringLiteral(
        "\r\n\r\nIn Quick Reports (Zorvan):\r\n\r\nTable: \tMEMBERS\r\nField: \tLAST NAME")));
    QCOMPARE(MyPoint, QPoint(-1, -1));
    QCOMPARE(prompts.unexpectedCount(), 0);
}

void FieldInfoTest::objectAndSpecialObjects()
{
    FieldInfoFixture f;
    auto *panel = f.add<TPanel>(QStringLiteral("TopPanel"));
    panel->setGeometry(0, 0, 400, 100);
    panel->SetAlign(alTop);
    // The parent is the panel, not the form as with add(). That nesting produces the "on top of"
    // line in the object text.
    auto *edit = new TEdit(panel);
    edit->setObjectName(QStringLiteral("NameEdit"));
    auto *label = f.add<TLabel>(QStringLiteral("NameLabel"));
    label->SetCaption(QStringLiteral("Name"));
    label->setGeometry(0, 120, 80, 20);
    auto *hidden = f.add<TLabel>(QStringLiteral("HiddenLabel"));
    hidden->setGeometry(0, 150, 80, 20);
    auto *shape = f.add<TShape>(QStringLiteral("Box"));
    shape->setGeometry(100, 150, 30, 30);
    auto *dbText = f.add<TDBText>(QStringLiteral("LastNameText"));
    dbText->setGeometry(0, 200, 80, 20);
    dbText->SetDataSource(f.source);
    dbText->SetDataField(QStringLiteral("LAST_NAME"));
    f.activate(edit);
    // A label would normally be listed, so hiding this one shows that the list leaves out
    // invisible controls.
    hidden->hide();

    // The focused edit is named first, then the panel that holds it.
    QCOMPARE(WhatIsThisObjectText(),
             QStringLiteral("Object Name: TForm\r\n\r\nSubObjectName: NameEdit\r\n\r\n"
                            "This object is on top of SubObjectName: TopPanel"));
    const QString special = ShowSpecialObjectsText();
    QVERIFY(special.startsWith(QStringLiteral(
        "Object Name: TForm\r\n\r\nSubObject names for objects that cannot be selected:\r\n\r\n")));
    // Each entry pairs what the user sees with the object name. The label gives its caption, the
    // shape has none and gives its class in brackets, and the data text gives the field's current
    // value.
    QVERIFY(special.contains(QStringLiteral("Name:  NameLabel\r\n")));
    QVERIFY(special.contains(QStringLiteral("(TShape):  Box\r\n")));
    QVERIFY(special.contains(QStringLiteral("Brandt:  LastNameText\r\n")));
    QVERIFY(!special.contains(QStringLiteral("HiddenLabel")));
    // The edit can take the focus, so it does not belong in a list of objects that cannot be
    // selected.
    QVERIFY(!special.contains(QStringLiteral("NameEdit")));

    // The focused edit sits on the panel, and alTop makes that panel the answer. With alClient
    // below, the same panel no longer counts and the result is null.
    QCOMPARE(GetCurrentAlignedControl(nullptr), panel);
    panel->SetAlign(alClient);
    QCOMPARE(GetCurrentAlignedControl(nullptr), static_cast<QWidget *>(nullptr));
}

// Real widgets, focus and window activation need a QApplication, which this macro creates.
QTEST_MAIN(FieldInfoTest)
#include "tst_fieldinfo.moc"
