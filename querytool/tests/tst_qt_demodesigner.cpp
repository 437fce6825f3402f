// The query designer on the demo office's data model: an embedded demo database, its MEMBER
// and EMPLOYER tables bound through the data model and joined on EMPLOYER_CODE, as the
// program's data model offers them.

#include "controls/core/DpiScaling.h"
#include "controls/frmValidatedPopup.h"
#include "data/tests/FacadeTestSupport.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/Menus.h"
#include "querytool/core/kqb_BDE.h"
#include "querytool/kqbField.h"
#include "querytool/kqbMenu.h"
#include "querytool/kqbModel.h"
#include "querytool/kqbQBE.h"
#include "querytool/kqbTable.h"
#include "querytool/kqbUtilUI.h"
#include "testsupport/TestDatabase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace tst_qt_demodesigner {

const QString kDemoDatabase = QStringLiteral("Tallyhall32Q");

/// MEMBER and EMPLOYER of the demo database, joined Member -> Employer on EMPLOYER_CODE.
std::unique_ptr<TkqbDataModel> demoModel()
{
    auto model = std::make_unique<TkqbDataModel>();
    model->SetDatabaseType(kqbInterBase);
    model->ShowError = false;
    for (const char *table : {"MEMBER", "EMPLOYER"}) {
        if (model->AddTable(kDemoDatabase, QLatin1String(table), false) < 0)
            qFatal("demo table %s: %s", table, qPrintable(model->ErrorMessage));
    }
    TkqbJoin *join =
        model->GetJoins(model->AddJoin("Member", kqbJoinInner, "Employer", 0, "", false));
    join->AddField("EMPLOYER_CODE", kqbJoinEqual, "EMPLOYER_CODE");
    return model;
}

/// The query component as the step sees it.
class DemoOwner : public QObject, public querytool::QueryOwner
{
public:
    explicit DemoOwner(TkqbModel *model) : m_model(model) {}
    TkqbModel *QueryDataModel() const override { return m_model; }
    void LoadQuery(TkqbQuery *) override {}

private:
    TkqbModel *m_model;
};

/// The names a list's rows stand for (a row that shows a caption keeps its name beside it).
QStringList rows(const QListWidget *list)
{
    QStringList texts;
    for (int r = 0; r < list->count(); ++r) {
        const QVariant name = list->item(r)->data(Qt::UserRole);
        texts << (name.isValid() ? name.toString() : list->item(r)->text());
    }
    return texts;
}

/// What a list's rows show.
QStringList shownRows(const QListWidget *list)
{
    QStringList texts;
    for (int r = 0; r < list->count(); ++r)
        texts << list->item(r)->text();
    return texts;
}

QStringList headers(const TkqbValueGridModel *values)
{
    QStringList texts;
    for (int c = 1; c <= values->ValueColumns(); ++c) {
        if (!values->Cell(c, kqbGridRowIndex).isEmpty())
            texts << values->Cell(c, kqbGridRowHeader);
    }
    return texts;
}

/// Headers as the step makes them from field aliases.
QStringList proper(const QStringList &aliases)
{
    QStringList made;
    for (const QString &alias : aliases)
        made << ProperCaseAlias(alias);
    return made;
}

QStringList visibleCaptions(const TPopupMenu *menu)
{
    QStringList captions;
    for (int i = 0; i < menu->Items()->Count(); ++i) {
        const TMenuItem *item = menu->Items()->Items(i);
        if (item->Visible())
            captions << item->Caption();
    }
    return captions;
}

void savePicture(QWidget *widget, const QString &name)
{
    const QPixmap picture = widget->grab();
    QVERIFY(!picture.isNull());
    const QString folder = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        QVERIFY(picture.save(QDir(folder).filePath(name)));
}

/// Runs `answer` on the modal window of type T once it shows (fails the test when none does).
template <typename T> void whenModal(std::function<void(T *)> answer)
{
    QTimer::singleShot(0, qApp, [answer] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog)
            qFatal("no modal %s", T::staticMetaObject.className());
        answer(dialog);
        // A failed check must not leave the test waiting on the window.
        if (QTest::currentTestFailed()) {
            if constexpr (std::is_same_v<T, TfrmKqbField>)
                dialog->IsChanged = false;
            dialog->SetModalResult(mrCancel);
        }
    });
}

} // namespace tst_qt_demodesigner

using namespace tst_qt_demodesigner;

class DemoDesignerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<facadetest::Connected> m_connection;
    std::unique_ptr<TkqbDataModel> m_model;
    ScriptedPromptService m_prompts;

private slots:
    void initTestCase()
    {
        SetPromptService(&m_prompts);
        RegisterKqbDataModel();
        m_db = std::make_unique<testsupport::TestDatabase>(
            testsupport::TestDatabase::Where::Embedded, true);
        m_connection = std::make_unique<facadetest::Connected>(*m_db);
        m_model = demoModel();
    }

    void cleanupTestCase()
    {
        m_model.reset();
        m_connection.reset();
        m_db.reset();
        SetPromptService(nullptr);
    }

    void init() { m_prompts.clear(); }

    void cleanup()
    {
        QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
        QCOMPARE(m_prompts.pendingCount(), 0);
    }

    /// The designer window's panel with the two demo tables, joined by the model, and three
    /// values: boxes cascade, the join line runs from Member's edge to Employer's, the fields
    /// used carry check marks and the grid shows the values.
    void panelWithTwoDemoTables()
    {
        DemoOwner owner(m_model.get());
        TkqbQuery step;
        step.fParent = &owner;
        QMainWindow window;
        window.resize(1000, 760);
        auto *central = new QWidget(&window);
        auto *layout = new QVBoxLayout(central);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *panel = new TkqbQueryEditor(central);
        auto *menu = new TkqbMenu(central);
        menu->QueryEditor = panel;
        window.setMenuBar(menu->CreateMenuBar(&window));
        layout->addWidget(menu->panToolbar);
        layout->addWidget(panel, 1);
        window.setCentralWidget(central);
        panel->SetQuery(&step, m_model.get());
        menu->SetToolbarMode(kqbToolbarQuery);
        TkqbTableForm *member = panel->Joins->AddTable("Member", true, 10, 10, 0, 0);
        TkqbTableForm *employer = panel->Joins->AddTable("Employer", true, 10, 10, 0, 0);
        QVERIFY(member && employer);
        QCOMPARE(member->Caption(), QStringLiteral("Member_1"));
        QCOMPARE(employer->pos(), QPoint(30, 30));
        // MEMBER has more than 12 fields: its box opens at the height cap.
        QCOMPARE(member->height(), ScaleIntegerBeforeShow(250));
        QCOMPARE(step.GetJoinCount(), 1);
        employer->move(320, 16);
        panel->Joins->boxMoved(employer);
        step.AddValue("Member_1", "LAST_NAME", "");
        step.AddValue("Member_1", "FIRST_NAME", "");
        step.AddValue("Employer_1", "EMPLOYER_NAME", "");
        panel->LoadQuery();
        member = panel->Joins->GetTableForm("Member_1");
        employer = panel->Joins->GetTableForm("Employer_1");
        QCOMPARE(headers(panel->Values), proper({"LAST_NAME", "FIRST_NAME", "EMPLOYER_NAME"}));
        const int lastName = rows(member->lstTable).indexOf("LAST_NAME");
        QCOMPARE(member->lstTable->FieldStatus.at(lastName - 1), u'1');
        QCOMPARE(employer->lstTable->FieldStatus.left(3), QStringLiteral("010"));
        // A clerk reads captions: the box's title and its rows; the names stay behind them.
        QCOMPARE(member->findChild<QLabel *>(QStringLiteral("Caption"))->text(),
                 QStringLiteral("Member 1"));
        const QStringList shown = shownRows(member->lstTable);
        QCOMPARE(shown.at(lastName), QStringLiteral("Last Name (upper case)"));
        QCOMPARE(shown.at(rows(member->lstTable).indexOf("LAST_NAME_MIXED")),
                 QStringLiteral("Last Name"));
        QCOMPARE(shown.at(rows(member->lstTable).indexOf("MEMBER_TABLE_ID")),
                 QStringLiteral("Member No"));
        QCOMPARE(shown.first(), QStringLiteral("*"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        panel->Joins->CalcJoins();
        const TkqbJoinField *pair = step.GetJoins(0)->GetFields(0);
        QCOMPARE(pair->JoinPoints[0].x(), member->geometry().right() + 1);
        QCOMPARE(pair->JoinPoints[3].x(), employer->x());
        QVERIFY(!panel->IsChanged());
        savePicture(&window, QStringLiteral("query-designer-demo.png"));
    }

    /// The grid on the demo tables: "*" of EMPLOYER's fields, the same field twice, one of
    /// two EMPLOYER_CODE columns deleted, a duplicate header deleted from the left, and the
    /// step written and read back.
    void valuesGridOnDemoTables()
    {
        DemoOwner owner(m_model.get());
        TkqbQuery step;
        step.fParent = &owner;
        TkqbQueryEditor panel;
        panel.SetQuery(&step, m_model.get());
        TkqbTableForm *member = panel.Joins->AddTable("Member", true, 10, 10, 0, 0);
        TkqbTableForm *employer = panel.Joins->AddTable("Employer", true, 10, 10, 0, 0);
        const int fieldCount = m_model->TableByName("EMPLOYER")->GetFieldCount();
        QVERIFY(fieldCount >= 12);

        employer->lstTable->setCurrentRow(0);
        QCOMPARE(panel.Values->DropFields(step, 0, "Employer_1",
                                          employer->lstTable->SelectedFields(),
                                          [&](const QString &t, const QString &f, bool on) {
                                              panel.Joins->UpdateFieldStatus(t, f, on);
                                          }),
                 fieldCount);
        QStringList employerFields = rows(employer->lstTable).mid(1);
        QCOMPARE(headers(panel.Values), proper(employerFields));
        QCOMPARE(employer->lstTable->FieldStatus.left(fieldCount + 1),
                 QString(fieldCount, u'1') + u'0');

        // Member's EMPLOYER_CODE by a double-click, twice: drops at the grid's corner, each
        // under a header of its own.
        const int memberCode = rows(member->lstTable).indexOf("EMPLOYER_CODE");
        for (int twice = 0; twice < 2; ++twice) {
            member->lstTable->setCurrentRow(memberCode);
            panel.Joins->OnDblClickField(member->lstTable);
        }
        const QString code = ProperCaseAlias("EMPLOYER_CODE");
        QCOMPARE(headers(panel.Values).mid(fieldCount), QStringList({code + "_1", code + "_2"}));
        QCOMPARE(member->lstTable->FieldStatus.at(memberCode - 1), u'1');
        // Three columns show EMPLOYER_CODE: deleting Employer's keeps both tables' marks.
        panel.Grid->setCurrentIndex(panel.Values->index(0, 1));
        panel.DeleteValue();
        QCOMPARE(employer->lstTable->FieldStatus.at(0), u'1');
        QCOMPARE(member->lstTable->FieldStatus.at(memberCode - 1), u'1');

        // A duplicated header: OK deletes the left one and the save goes on.
        panel.Values->SetCell(2, kqbGridRowHeader, QStringLiteral("Owner"));
        QCOMPARE(panel.Values->Cell(4, kqbGridRowHeader), ProperCaseAlias("OWNER"));
        m_prompts.expectMessage(mrOk, QStringLiteral("Error: The [Owner] Header is duplicated."));
        QVERIFY(panel.SaveQuery());
        QStringList saved = headers(panel.Values);
        QCOMPARE(std::count_if(saved.cbegin(), saved.cend(),
                               [](const QString &header) {
                                   return header.compare(u"owner", Qt::CaseInsensitive) == 0;
                               }),
                 1);

        // Round trip: what was written comes back in the same columns.
        panel.LoadQuery();
        QCOMPARE(headers(panel.Values), saved);
        QCOMPARE(panel.Values->Cell(1, kqbGridRowTable), QStringLiteral("Employer_1"));
        QCOMPARE(panel.Values->Cell(1, kqbGridRowShow), QStringLiteral("Show"));
        QCOMPARE(panel.Values->Cell(saved.size(), kqbGridRowTable), QStringLiteral("Member_1"));
    }

    /// Add Table lists the demo model's tables; the ninth table added opens at (350, 10), each
    /// under its default alias; dropping Employer's field on Member's adds the pair to the
    /// model's join with Member's field on the left; "*" makes no join.
    void addTablesAndJoinFields()
    {
        DemoOwner owner(m_model.get());
        TkqbQuery step;
        step.fParent = &owner;
        TkqbJoinsEditor diagram;
        diagram.resize(800, 400);
        diagram.SetDataModel(m_model.get());
        diagram.SetSchema(&step);
        QStringList listed;
        whenModal<TfrmKqbAddTable>([&listed](TfrmKqbAddTable *dialog) {
            listed = rows(dialog->lstTables);
            QCOMPARE(dialog->cmbDatabase->Items(), QStringList{"Data Model"});
            QVERIFY(dialog->rgpShow->isHidden());
            dialog->lstTables->setCurrentRow(listed.indexOf("Member"));
            dialog->cmdAdd->click();
            dialog->lstTables->setCurrentRow(listed.indexOf("Employer"));
            for (int i = 0; i < 8; ++i)
                dialog->cmdAdd->click();
            dialog->cmdClose->click();
        });
        diagram.ShowAddTableDialog();
        QCOMPARE(listed, QStringList({"Employer", "Member"}));
        QCOMPARE(step.GetTableCount(), 9);
        TkqbTableForm *ninth = diagram.GetTableForm("Employer_8");
        QVERIFY(ninth);
        QCOMPARE(ninth->pos(), QPoint(350, 10));
        QCOMPARE(diagram.GetTableForm("Employer_7")->pos(), QPoint(150, 150));
        // Each Employer box joined to Member by the model's join.
        QCOMPARE(step.GetJoinCount(), 8);

        TkqbTableList *member = diagram.GetTableForm("Member_1")->lstTable;
        TkqbTableList *employer = diagram.GetTableForm("Employer_1")->lstTable;
        const int name = rows(employer).indexOf("EMPLOYER_NAME");
        const int lastName = rows(member).indexOf("LAST_NAME");
        employer->setCurrentRow(0);
        diagram.FieldDropped(employer, member, lastName);
        employer->setCurrentRow(name);
        diagram.FieldDropped(employer, member, 0);
        TkqbJoin *join = step.GetJoins(0);
        QCOMPARE(join->GetFieldCount(), 1);
        diagram.FieldDropped(employer, member, lastName);
        QCOMPARE(join->GetLeftTableAlias(), QStringLiteral("Member_1"));
        QCOMPARE(join->GetFieldCount(), 2);
        QCOMPARE(join->GetFields(1)->GetLeftFieldAlias(), QStringLiteral("LAST_NAME"));
        QCOMPARE(join->GetFields(1)->GetRightFieldAlias(), QStringLiteral("EMPLOYER_NAME"));
        // The same pair dropped the other way round adds nothing.
        member->setCurrentRow(lastName);
        diagram.FieldDropped(member, employer, name);
        QCOMPARE(join->GetFieldCount(), 2);
    }

    /// The Edit Fields window on the demo model's EMPLOYER: its rows, a field added, one moved
    /// by dragging, one removed at once, the check on closing, and the save into the model in
    /// the new order.
    void editFieldsWindow()
    {
        TkqbDataModel model;
        model.Assign(m_model.get());
        TkqbJoinsEditor diagram;
        diagram.SetIsDataModel(true);
        diagram.SetDataModel(&model);
        diagram.SetSchema(&model);
        TkqbTableForm *box = diagram.GetTableForm("Employer");
        QVERIFY(box);
        TkqbTable *table = model.GetTables(box->TableIndex);
        const int n = table->GetFieldCount();
        m_prompts.expectMessage(mrOk, QStringLiteral("Select a table to edit fields"));
        diagram.ShowFieldsEditor();

        box->lstTable->setCurrentRow(1);
        bool shown = false;
        whenModal<TfrmKqbField>([&](TfrmKqbField *dialog) {
            shown = true;
            TkqbStringGrid *grid = dialog->grdFields;
            QCOMPARE(dialog->Caption(), QStringLiteral("Edit Fields: Employer"));
            QCOMPARE(grid->RowCount(), n + 1);
            QCOMPARE(grid->Cells(TfrmKqbField::colAlias, 1), QStringLiteral("EMPLOYER_CODE"));
            QCOMPARE(grid->Cells(TfrmKqbField::colType, 1), QStringLiteral("String"));
            QCOMPARE(grid->Cells(TfrmKqbField::colAlignment, 1), QStringLiteral("Left"));
            QVERIFY(grid->isColumnHidden(TfrmKqbField::colFieldIndex));
            QCOMPARE(grid->currentRow(), 1);
            QVERIFY(!dialog->IsChanged);
            savePicture(dialog, QStringLiteral("edit-fields.png"));
            // The type cell takes its drop-down; the hidden number columns refuse the cursor.
            grid->setCurrentCell(3, TfrmKqbField::colType);
            QVERIFY(dialog->cmbType->isVisible());
            dialog->ChooseType(int(ftInteger));
            QCOMPARE(grid->Cells(TfrmKqbField::colTypeIndex, 3), QString::number(ftInteger));
            grid->setCurrentCell(3, TfrmKqbField::colAlignIndex);
            QCOMPARE(grid->currentColumn(), int(TfrmKqbField::colAlias));
            QVERIFY(!dialog->cmbType->isVisible());

            // Row 4 dragged onto row 2.
            const QString fourth = grid->Cells(TfrmKqbField::colAlias, 4);
            dialog->DropRow(4, 2);
            QCOMPARE(grid->Cells(TfrmKqbField::colAlias, 2), fourth);

            // A new field after the last: a string of 25, left aligned; its size cleared.
            grid->setCurrentCell(n, TfrmKqbField::colAlias);
            dialog->cmdAddField->click();
            QCOMPARE(grid->currentRow(), n + 1);
            QCOMPARE(grid->Cells(TfrmKqbField::colSize, n + 1), QStringLiteral("25"));
            QCOMPARE(grid->Cells(TfrmKqbField::colType, n + 1), QStringLiteral("String"));
            grid->SetCells(TfrmKqbField::colSize, n + 1, QString());

            // Removing a saved field asks, and takes it out of the model at once.
            grid->setCurrentCell(n, TfrmKqbField::colAlias);
            const QString removed = grid->Cells(TfrmKqbField::colAlias, n);
            const TkqbField *removedField = table->FieldByAlias(removed);
            m_prompts.expectMessage(mrYes, QStringLiteral("Remove [") + removed +
                                               QStringLiteral("] from the [Employer] table?"));
            dialog->cmdRemoveField->click();
            QVERIFY(removedField->IsDeleted);

            // Closing: the new row's blank alias stops it; then the alias of another row is
            // made a duplicate in other case, which stops it too.
            m_prompts.expectMessage(
                mrOk, QStringLiteral("Error: Row %1 contains a blank field alias.").arg(n));
            QVERIFY(!dialog->CloseQuery());
            QCOMPARE(grid->Cells(TfrmKqbField::colSize, n), QStringLiteral("25"));
            grid->SetCells(TfrmKqbField::colAlias, n, QStringLiteral("Steward"));
            grid->SetCells(TfrmKqbField::colName, n, QStringLiteral("STEWARD"));
            grid->SetCells(TfrmKqbField::colAlias, 5, QStringLiteral("steward"));
            m_prompts.expectMessage(mrOk, QStringLiteral("alias is not unique"));
            QVERIFY(!dialog->CloseQuery());
            grid->SetCells(TfrmKqbField::colAlias, 5, QStringLiteral("Employer Owner"));
            m_prompts.expectMessage(mrYes, QStringLiteral("Save changes to the [Employer] table?"));
            dialog->SetModalResult(mrOk);
        });
        diagram.ShowFieldsEditor();
        QVERIFY(shown);
        QVERIFY(diagram.IsChanged);
        QStringList inOrder;
        for (int p = 0; p < n; ++p) {
            for (int i = 0; i < table->GetFieldCount(); ++i) {
                const TkqbField *field = table->GetFields(i);
                if (!field->IsDeleted && field->Position() == p)
                    inOrder << field->FieldAlias();
            }
        }
        QCOMPARE(inOrder, rows(box->lstTable).mid(1));
        QCOMPARE(inOrder.size(), n);
        QCOMPARE(inOrder.constLast(), QStringLiteral("Steward"));
        const TkqbField *steward = table->FieldByAlias("Steward");
        QCOMPARE(steward->FieldName(), QStringLiteral("STEWARD"));
        QCOMPARE(steward->DataSize(), 25);
        QCOMPARE(steward->DataType(), ftString);
        QCOMPARE(table->FieldByAlias("Employer Owner")->FieldName(), QStringLiteral("OWNER"));
        QCOMPARE(table->GetFields(2)->DataType(), ftInteger);
    }

    /// The diagram's popup: its items in both modes, sorting a box's fields, the parameter
    /// list, finding a table; none while read-only. The grid's popup inserts, removes and
    /// hands a value to the value editor.
    void popupMenus()
    {
        DemoOwner owner(m_model.get());
        TkqbQuery step;
        step.fParent = &owner;
        TkqbQueryEditor panel;
        panel.resize(800, 500);
        panel.SetQuery(&step, m_model.get());
        TkqbJoinsEditor *diagram = panel.Joins;
        TkqbTableForm *member = diagram->AddTable("Member", true, 10, 10, 0, 0);
        TkqbTableForm *employer = diagram->AddTable("Employer", true, 10, 10, 0, 0);
        diagram->ShowPopupMenu(diagram, QPoint(5, 5));
        QCOMPARE(visibleCaptions(diagram->PopupMenu),
                 QStringList({"&Add Table", "&Remove Table", "Rename &Table", "-", "&Edit Join",
                              "Remove &Join", "-", "&Find Table", "&Help", "Set Parameter List"}));
        diagram->PopupMenu->Items()->SubMenu()->hide();
        m_prompts.expectMessage(mrOk, QStringLiteral("Select a stored procedure first."));
        diagram->mnuParameterList->trigger();

        // Sorting the selected box: alphabetical, checked; back to the schema's order.
        const QStringList schemaOrder = rows(employer->lstTable);
        const int name = schemaOrder.indexOf("EMPLOYER_NAME");
        employer->lstTable->setCurrentRow(name);
        step.AddValue("Employer_1", "EMPLOYER_NAME", "");
        diagram->UpdateFieldStatus("Employer_1", "EMPLOYER_NAME", true);
        diagram->ShowPopupMenu(employer->lstTable, QPoint(5, 5));
        QVERIFY(diagram->mnuSortFields->Visible());
        QVERIFY(!diagram->mnuSortFields->Checked());
        savePicture(diagram->PopupMenu->Items()->SubMenu(), QStringLiteral("diagram-popup.png"));
        diagram->PopupMenu->Items()->SubMenu()->hide();
        diagram->mnuSortFields->trigger();
        QStringList sorted = schemaOrder.mid(1);
        sorted.sort(Qt::CaseInsensitive);
        QCOMPARE(rows(employer->lstTable), QStringList{"*"} + sorted);
        QVERIFY(step.GetTables(1)->Sorted());
        QVERIFY(diagram->mnuSortFields->Checked());
        const int sortedName = sorted.indexOf("EMPLOYER_NAME") + 1;
        QCOMPARE(employer->lstTable->FieldStatus.at(sortedName - 1), u'1');
        QCOMPARE(employer->lstTable->currentRow(), sortedName);
        diagram->mnuSortFields->trigger();
        QCOMPARE(rows(employer->lstTable), schemaOrder);
        QVERIFY(!step.GetTables(1)->Sorted());

        // The parameter list: asked over the table's text, stored on OK.
        whenModal<TfrmValidatedPopup>([](TfrmValidatedPopup *popup) {
            auto *edit = popup->findChild<QLineEdit *>(QStringLiteral("edtParameterList"));
            QVERIFY(edit);
            QCOMPARE(popup->Caption(), QStringLiteral("Parameter List"));
            edit->setText(QStringLiteral("(1, 'A')"));
            popup->SetModalResult(mrOk);
        });
        diagram->mnuParameterList->trigger();
        QCOMPARE(step.GetTables(1)->ParameterList(), QStringLiteral("(1, 'A')"));
        // Cancel ends silently and keeps the list.
        whenModal<TfrmValidatedPopup>([](TfrmValidatedPopup *popup) {
            popup->findChild<QLineEdit *>(QStringLiteral("edtParameterList"))->setText("(2)");
            popup->SetModalResult(mrCancel);
        });
        diagram->mnuParameterList->trigger();
        QCOMPARE(step.GetTables(1)->ParameterList(), QStringLiteral("(1, 'A')"));

        // Find Table: the chosen box comes forward with its "*" row selected.
        whenModal<TfrmKqbChooseTable>([](TfrmKqbChooseTable *dialog) {
            QCOMPARE(dialog->TableNameCombo->Items(), QStringList({"Employer_1", "Member_1"}));
            dialog->TableNameCombo->SetItemIndex(1);
            dialog->cmdOK->click();
        });
        diagram->mnuFindTable->trigger();
        QCOMPARE(member->lstTable->currentRow(), 0);
        QCOMPARE(diagram->GetSelectedTableForm(), member);

        // Read-only: no popup at all, and Delete on a box closes nothing (nor asks).
        diagram->IsReadOnly = true;
        diagram->ShowPopupMenu(employer->lstTable, QPoint(5, 5));
        QVERIFY(!diagram->PopupMenu->Items()->SubMenu()->isVisible());
        QTest::keyClick(employer->lstTable, Qt::Key_Delete);
        QCOMPARE(diagram->TableForms().size(), 2);
        diagram->IsReadOnly = false;
        member = nullptr;

        // The grid's popup.
        QCOMPARE(visibleCaptions(panel.GridPopupMenu),
                 QStringList({"&Insert Value", "&Remove Value", "Edit Properties", "-", "&Help"}));
        panel.LoadQuery();
        employer = diagram->GetTableForm("Employer_1");
        QCOMPARE(headers(panel.Values), proper({"EMPLOYER_NAME"}));
        panel.Grid->setCurrentIndex(panel.Values->index(kqbGridRowShow, 1));
        QList<QPoint> edited;
        panel.OnShowValueEditor = [&edited](int column, int row) { edited << QPoint(column, row); };
        panel.mnuEditProperties->trigger();
        QCOMPARE(edited, QList<QPoint>{QPoint(1, kqbGridRowShow)});
        panel.mnuInsertValue->trigger();
        QVERIFY(panel.Values->Cell(1, kqbGridRowIndex).isEmpty());
        QCOMPARE(panel.Values->Cell(2, kqbGridRowHeader), ProperCaseAlias("EMPLOYER_NAME"));
        panel.Grid->setCurrentIndex(panel.Values->index(0, 2));
        panel.mnuRemoveValue->trigger();
        QVERIFY(headers(panel.Values).isEmpty());
        QVERIFY(step.GetValues(0)->IsDeleted);
        QCOMPARE(employer->lstTable->FieldStatus.at(name - 1), u'0');
    }

    /// Renaming a box: in a query an input box for the alias, and the grid's columns follow;
    /// in the data model window "Rename Table" with the alias, table name and database, which
    /// stays open on a blank field, while the model refuses an alias another table has.
    void renameTableBothModes()
    {
        DemoOwner owner(m_model.get());
        TkqbQuery step;
        step.fParent = &owner;
        TkqbQueryEditor panel;
        panel.resize(800, 500);
        panel.SetQuery(&step, m_model.get());
        panel.Joins->AddTable("Member", true, 10, 10, 0, 0);
        step.AddValue("Member_1", "LAST_NAME", "");
        panel.LoadQuery();
        m_prompts.expectMessage(mrOk, QStringLiteral("Select a table to rename"));
        panel.ShowRenameEditor();
        QVERIFY(panel.Joins->FindTableForm("Member_1"));
        whenModal<TKzwScaledForm>([](TKzwScaledForm *box) {
            QCOMPARE(box->objectName(), QStringLiteral("MsgInputForm"));
            QCOMPARE(box->windowTitle(), QStringLiteral("Rename Table"));
            auto *edit = box->findChild<QLineEdit *>();
            QCOMPARE(edit->text(), QStringLiteral("Member_1"));
            edit->setText(QStringLiteral("People"));
            box->findChild<QAbstractButton *>(QStringLiteral("OKButton"))->click();
        });
        panel.ShowRenameEditor();
        QVERIFY(panel.Joins->GetTableForm("People"));
        QCOMPARE(step.GetTables(0)->TableAlias(), QStringLiteral("People"));
        QCOMPARE(panel.Values->Cell(1, kqbGridRowTable), QStringLiteral("People"));

        std::unique_ptr<TkqbDataModel> model = demoModel();
        TkqbDataModelDialog dialog;
        dialog.DataModel = model.get();
        // Each rename first meets the blank-alias check, then OK with `alias`.
        const auto rename = [this](TfrmKqbDataModel *window, const QString &alias, bool refused) {
            whenModal<TfrmKqbRename>([this, alias, refused](TfrmKqbRename *box) {
                QCOMPARE(box->Caption(), QStringLiteral("Rename Table"));
                QCOMPARE(box->txtTableAlias->text(), QStringLiteral("Member"));
                QCOMPARE(box->txtTableName->text(), QStringLiteral("MEMBER"));
                QCOMPARE(box->txtDatabase->text(), kDemoDatabase);
                box->txtTableAlias->clear();
                m_prompts.expectMessage(mrOk, QStringLiteral("Error: Table Alias cannot be blank"));
                box->cmdOK->click();
                QVERIFY(box->isVisible());
                QCOMPARE(box->ModalResult(), mrNone);
                if (refused)
                    m_prompts.expectMessage(mrOk, QStringLiteral("Error: Table Alias [") + alias +
                                                      QStringLiteral("] already exists"));
                box->txtTableAlias->setText(alias);
                box->cmdOK->click();
            });
            window->cmdRenameTable->click();
        };
        dialog.OnShowWindow = [&](TfrmKqbDataModel *window) {
            QTimer::singleShot(0, window, [&, window] {
                TkqbJoinsEditor *diagram = window->JoinsEditor;
                QVERIFY(diagram->FindTableForm("Member"));
                rename(window, QStringLiteral("Employer"), true);
                QVERIFY(diagram->GetTableForm("Member"));
                QVERIFY(!diagram->IsChanged);
                rename(window, QStringLiteral("Members"), false);
                QVERIFY(diagram->GetTableForm("Members"));
                QVERIFY(diagram->IsChanged);
                window->SetModalResult(mrOk);
            });
        };
        QVERIFY(dialog.Execute());
        QVERIFY(dialog.IsChanged);
        QStringList aliases;
        model->ListTables(aliases);
        aliases.sort();
        QCOMPARE(aliases, QStringList({"Employer", "Members"}));
        QCOMPARE(model->Table("Members")->TableName(), QStringLiteral("MEMBER"));
        QCOMPARE(model->GetJoins(0)->GetLeftTableAlias(), QStringLiteral("Members"));
    }

    /// In-place editing of the values grid: the header typed, show and sort from their lists
    /// (numbers written alongside), everything else read only; the step takes the edits.
    void valueCellEditors()
    {
        DemoOwner owner(m_model.get());
        TkqbQuery step;
        step.fParent = &owner;
        step.AddTable("Member", "", false);
        step.AddValue("Member_1", "LAST_NAME", "");
        TkqbQueryEditor panel;
        panel.resize(700, 400);
        panel.SetQuery(&step, m_model.get());
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        TkqbValueGridModel *values = panel.Values;
        const auto editable = [values](int column, int row) {
            return bool(values->flags(values->index(row, column)) & Qt::ItemIsEditable);
        };
        QVERIFY(editable(1, kqbGridRowHeader));
        QVERIFY(editable(1, kqbGridRowShow));
        QVERIFY(editable(1, kqbGridRowSort));
        QVERIFY(!editable(1, kqbGridRowTable));
        QVERIFY(!editable(1, kqbGridRowField));
        QVERIFY(!editable(1, kqbGridRowFilter1));
        QVERIFY(!editable(2, kqbGridRowHeader));
        QVERIFY(!editable(0, kqbGridRowHeader));
        QVERIFY(!(values->flags(values->index(kqbGridRowIndex, 1)) & Qt::ItemIsSelectable));

        // The header typed into its cell.
        panel.Grid->setCurrentIndex(values->index(kqbGridRowHeader, 1));
        panel.Grid->setFocus();
        QTest::keyClick(panel.Grid, Qt::Key_F2);
        auto *line = panel.Grid->findChild<QLineEdit *>();
        QVERIFY(line);
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("Surname"));
        QTest::keyClick(line, Qt::Key_Return);
        // The view commits an editor through a queued call and deletes it later.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(values->Cell(1, kqbGridRowHeader), QStringLiteral("Surname"));
        QVERIFY(!values->setData(values->index(kqbGridRowHeader, 1), QStringLiteral(" "),
                                 Qt::EditRole));

        // Show and sort from their lists; "List" only where the database can give it.
        const auto chooseIn = [&panel, values](int row, const QString &choice) {
            panel.Grid->setCurrentIndex(values->index(row, 1));
            QTest::keyClick(panel.Grid, Qt::Key_F2);
            auto *list = panel.Grid->findChild<QComboBox *>(QStringLiteral("cmbValueCell"));
            QVERIFY(list);
            QCOMPARE(list->findText(QStringLiteral("List")) >= 0, panel.CanShowList);
            if (row == kqbGridRowSort)
                QCOMPARE(list->currentText(), QStringLiteral("Unsorted"));
            list->setCurrentIndex(list->findText(choice));
            QTest::keyClick(list, Qt::Key_Return);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        chooseIn(kqbGridRowShow, QStringLiteral("Count (Hide)"));
        QCOMPARE(values->Cell(1, kqbGridRowShow), QStringLiteral("Count (Hide)"));
        QCOMPARE(values->Cell(1, kqbGridRowShowNumber), QString::number(int(kqbHideCount)));
        chooseIn(kqbGridRowSort, QStringLiteral("Descending"));
        QCOMPARE(values->Cell(1, kqbGridRowSort), QStringLiteral("Descending"));
        QCOMPARE(values->Cell(1, kqbGridRowSortNumber), QStringLiteral("2"));
        QVERIFY(panel.IsChanged());
        QVERIFY(panel.SaveQuery());
        const TkqbQueryValue *value = step.GetValues(0);
        QCOMPARE(value->ValueAlias(), QStringLiteral("Surname"));
        QCOMPARE(value->Show(), kqbHideCount);
        QCOMPARE(value->Sort(), kqbSortDescending);
        // Unsorted again shows an empty cell.
        QVERIFY(values->setData(values->index(kqbGridRowSort, 1), QStringLiteral("Unsorted"),
                                Qt::EditRole));
        QCOMPARE(values->Cell(1, kqbGridRowSort), QString());
        QCOMPARE(values->Cell(1, kqbGridRowSortNumber), QStringLiteral("0"));
        // A double-click hands the cell to the value editor instead of editing it.
        int handedOver = 0;
        panel.OnShowValueEditor = [&handedOver](int, int) { ++handedOver; };
        const QRect cell = panel.Grid->visualRect(values->index(kqbGridRowHeader, 1));
        QTest::mouseDClick(panel.Grid->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(handedOver, 1);
        QVERIFY(!panel.Grid->findChild<QLineEdit *>() ||
                !panel.Grid->findChild<QLineEdit *>()->isVisible());

        // Going on from a box's list to the grid leaves no box chosen for the table commands.
        panel.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        TkqbTableList *list = panel.Joins->GetTableForm("Member_1")->lstTable;
        list->setFocus(Qt::MouseFocusReason);
        list->setCurrentRow(1);
        QCOMPARE(panel.Joins->GetSelectedTableForm(), panel.Joins->GetTableForm("Member_1"));
        panel.Grid->setFocus(Qt::MouseFocusReason);
        QVERIFY(!panel.Joins->GetSelectedTableForm());
    }
};

QTEST_MAIN(DemoDesignerTest)
#include "tst_qt_demodesigner.moc"
