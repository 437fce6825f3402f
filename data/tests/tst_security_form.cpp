// Role rights applied to a form: rights rows in a real ZBV_ROLE_DATA, loaded for a role and
// applied to a fixture form with edits, buttons, an SQL dataset and its fields, a navigator,
// tab sheets and a menu.

#include "controls/CSPC.h"
#include "controls/zbvDBNav.h"
#include "data/core/zbvDataSource.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvRoleRights.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

using namespace facadetest;
using testsupport::TestDatabase;

namespace {

// The alias under which the test connection is registered. Datasets find their database by this
// name, so the fixture and the tests must all use the same constant.
const QString SecurityDb = QStringLiteral("Tallyhall32Q");
// Object name in the rows that address the form's own components. It is spelled like the fixture
// class, so rename both together.
const QString Form = QStringLiteral("TSecurityFixtureForm");

/// An edit whose ReadOnly cannot be changed: securing it fails.
class TBrokenEdit : public TEdit
{
    Q_OBJECT
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetBrokenReadOnly)
public:
    using TEdit::TEdit;
    // The redeclared ReadOnly property routes a write by property name to this throwing setter. A
    // direct call of the inherited setter would not fail, so the test depends on the security
    // writing through the property.
    void SetBrokenReadOnly(bool) { throw Exception(QStringLiteral("edit is sealed")); }
};

/// Stands for the data-aware list view: known to the security by class name and its EditDataset.
class TListViewDouble : public TControl<QWidget>
{
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TzbvDBListView")
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(QObject *EditDataset READ EditDataset WRITE SetEditDataset)
public:
    using TControl<QWidget>::TControl;
    QObject *EditDataset() const { return m_edit; }
    void SetEditDataset(QObject *v) { m_edit = v; }

private:
    // Does not own the dataset; the pointer turns null by itself if the dataset is destroyed
    // first.
    QPointer<QObject> m_edit;
};

} // namespace

// A form with one specimen of each kind of component the tests secure, all wired to a single
// dataset on MEMBER. The tests reach the parts through the public pointers or look them up by
// object name, so the names given in the constructor must agree with the names in the rights rows.
class TSecurityFixtureForm : public TForm
{
    Q_OBJECT
public:
    // The order of creation matters. The helpers use members made earlier: field() needs
    // qryMember, dbEdit() needs dsMember, menuItem() needs mnuMain, and twin() needs its menu
    // item.
    explicit TSecurityFixtureForm(QWidget *owner = nullptr) : TForm(owner)
    {
        qryMember = new TzbvSQLDataSet(this);
        qryMember->setObjectName(QStringLiteral("qryMember"));
        qryMember->SetDatabaseName(SecurityDb);
        qryMember->SQL().SetText(
            QStringLiteral("select MEMBER_TABLE_ID, LAST4 as SSN, LAST_NAME from MEMBER"));
        // The fields are made by hand, so they exist while the dataset is closed. The origin is
        // what ties them to table rights: SSN reads the column LAST4 but declares MEMBER.SSN, and
        // rows for MEMBER and SSN apply to it.
        fldId = field(new TIntegerField(this), "MEMBER_TABLE_ID", "MEMBER.MEMBER_TABLE_ID");
        fldSSN = field(new TStringField(this), "SSN", "MEMBER.SSN");
        fldName = field(new TStringField(this), "LAST_NAME", "MEMBER.LAST_NAME");
        dsMember = new TzbvDataSource(this);
        dsMember->setObjectName(QStringLiteral("dsMember"));
        dsMember->SetDataSet(qryMember);

        edtSSN = dbEdit("edtSSN", "SSN");
        edtName = dbEdit("edtName", "LAST_NAME");
        edtPhone = new TMaskEdit(this);
        edtPhone->setObjectName(QStringLiteral("edtPhone"));
        // The mask is switched on so that a test can see it dropped while the edit is read-only
        // and put back afterwards.
        edtPhone->SetPictureMask(QStringLiteral("###-####"));
        edtPhone->SetUsePictureMask(true);
        btnDelete = button("btnDelete");
        btnSave = button("btnSave");
        lblInfo = new TLabel(this);
        lblInfo->setObjectName(QStringLiteral("lblInfo"));
        navMember = new TzbvDBNavigator(this);
        navMember->setObjectName(QStringLiteral("navMember"));
        navMember->SetDataSource(dsMember);

        // Two kinds of page control are needed because their sheets differ: the sheets of pcMain
        // are checked through TabVisible and TabEnabled, the sheet of pgOther through TabVisible
        // and Enabled.
        pcMain = new TcsPageControl(this);
        pcMain->setObjectName(QStringLiteral("pcMain"));
        tsGeneral = new TcsTabSheet(pcMain);
        tsGeneral->setObjectName(QStringLiteral("tsGeneral"));
        tsHistory = new TcsTabSheet(pcMain);
        tsHistory->setObjectName(QStringLiteral("tsHistory"));
        pgOther = new TPageControl(this);
        pgOther->setObjectName(QStringLiteral("pgOther"));
        tsNotes = new TTabSheet(pgOther);
        tsNotes->setObjectName(QStringLiteral("tsNotes"));

        mnuMain = new TMainMenu(this);
        mnuMain->setObjectName(QStringLiteral("mnuMain"));
        mnuFile = menuItem("mnuFile");
        mnuReports = menuItem("mnuReports");
        mnuAdmin = menuItem("mnuAdmin");
        mnuAdmin->SetTag(1); // stays hidden when menus are reset
        mnuAdmin->SetVisible(false);
        // Tool-bar twins: buttons that follow a menu item.
        tbFile = twin("tbFile", mnuFile);
        tbReports = twin("tbReports", mnuReports);
    }

    // The form or one of its page controls is the parent of these objects, so the pointers are
    // valid only as long as the form lives and must not be deleted separately.
    TzbvSQLDataSet *qryMember;
    TField *fldId, *fldSSN, *fldName;
    TzbvDataSource *dsMember;
    TDBEdit *edtSSN, *edtName;
    TMaskEdit *edtPhone;
    TButton *btnDelete, *btnSave;
    TLabel *lblInfo;
    TzbvDBNavigator *navMember;
    TcsPageControl *pcMain;
    TcsTabSheet *tsGeneral, *tsHistory;
    TPageControl *pgOther;
    TTabSheet *tsNotes;
    TMainMenu *mnuMain;
    TMenuItem *mnuFile, *mnuReports, *mnuAdmin;
    TToolButton *tbFile, *tbReports;

private:
    // Builds a field of qryMember. The object name joins both names, for example qryMemberSSN,
    // which keeps it distinct from the edits and the dataset when a test searches by name.
    TField *field(TField *f, const char *name, const char *origin)
    {
        f->setObjectName(QStringLiteral("qryMember") + QLatin1String(name));
        f->SetFieldName(QLatin1String(name));
        f->SetOrigin(QLatin1String(origin));
        // Strings get a length of 50; other types take no size and get 0.
        f->SetSize(f->DataType() == ftString ? 50 : 0);
        // Attached last, when name, origin and size are already in place.
        f->SetDataSet(qryMember);
        return f;
    }
    TDBEdit *dbEdit(const char *name, const char *fieldName)
    {
        auto *e = new TDBEdit(this);
        e->setObjectName(QLatin1String(name));
        e->SetDataSource(dsMember);
        e->SetDataField(QLatin1String(fieldName));
        return e;
    }
    TButton *button(const char *name)
    {
        auto *b = new TButton(this);
        b->setObjectName(QLatin1String(name));
        return b;
    }
    // The button takes the menu item as its action and so follows the item's visible and enabled
    // state. Rights rows name the item, and the button shows the result without a row of its own.
    TToolButton *twin(const char *name, TMenuItem *item)
    {
        auto *b = new TToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->SetAction(item);
        return b;
    }
    TMenuItem *menuItem(const char *name)
    {
        auto *m = new TMenuItem(this);
        m->setObjectName(QLatin1String(name));
        mnuMain->Items()->Add(m);
        return m;
    }
};

// Runs role rights from the stored row to the component. A typical test writes rows with right(),
// reads them for a role with load(), applies them with secure() and then looks at the fixture
// form. The database and connection are shared by all tests, while the rows, the rights object and
// the form are made anew for each one.
class TestSecurityForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void defaultHidesAndOwnRowShowsAgain();
    void admUnchangedUnlessInDebug();
    void formFlags_data();
    void formFlags();
    void pictureMaskDroppedAndRestored();
    void navigatorFollowsDatasetRights_data();
    void navigatorFollowsDatasetRights();
    void fieldRows_data();
    void fieldRows();
    void listViewEditDataset();
    void unnamedComponentsOfTheForm();
    void administratorSkipsDefault();
    void tabSheetsAndClearAll();
    void menusAndResetMenu();
    void anotherRoleRestoresWhatSecurityChanged_data();
    void anotherRoleRestoresWhatSecurityChanged();
    void applicationTypeFilter();
    void hostileRoleLoadsNothing_data();
    void hostileRoleLoadsNothing();
    void subRoleFallsBackToMaster();
    void missingSubRoleTable();
    void customSecurity();
    // Qt Test runs the slots in the order of declaration, and this one leaves the application
    // terminated. Declare new tests above it.
    void errorWhileSecuringAsksContinueOrExit();

private:
    // The default application type equals the one set in init(), so rows written without it pass
    // the filter.
    void right(const QString &role, const QString &object, const QString &sub, int flags,
               const QString &app = QStringLiteral("DUES"));
    void load(const QString &role);
    // Applies the rights loaded last. With clearAll the restrictions are taken off even though the
    // loaded rows still demand them.
    void secure(bool clearAll = false, bool readOnly = false)
    {
        m_rights->SetDataControls(m_form, clearAll, readOnly);
    }

    std::unique_ptr<TestDatabase> m_db;
    // Built on m_db, so it must be released before it.
    std::unique_ptr<Connected> m_c;
    ScriptedPromptService m_prompts;
    // Routes prompts to m_prompts while it lives; it is therefore declared after m_prompts and
    // released first.
    std::unique_ptr<PromptServiceScope> m_scope;
    std::unique_ptr<TzbvRoleRights> m_rights;
    // Turns null when the form is deleted, so cleanup() cannot delete it twice.
    QPointer<TSecurityFixtureForm> m_form;
    // Filled by LoadRoles with the master role: empty when SUB_ROLE has no entry for the role, the
    // role itself when the table does not exist.
    QString m_master;
};

// Creating the database once keeps the tests fast, but whatever a test changes beyond the rows
// emptied in init() stays for the next one.
void TestSecurityForm::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_c = std::make_unique<Connected>(*m_db, SecurityDb);
    m_scope = std::make_unique<PromptServiceScope>(m_prompts);
}

void TestSecurityForm::cleanupTestCase()
{
    m_scope.reset();
    m_c.reset();
    m_db.reset();
}

// Gives each test empty rights tables and no scripted prompts. Both tables must exist here, which
// is why a test that drops SUB_ROLE has to put it back.
void TestSecurityForm::init()
{
    m_prompts.clear();
    run(*m_db, QStringLiteral("delete from ZBV_ROLE_DATA"));
    run(*m_db, QStringLiteral("delete from SUB_ROLE"));
    m_rights = std::make_unique<TzbvRoleRights>(m_c->database.get());
    m_rights->ApplicationTypeString = QStringLiteral("DUES");
    // Created without an owner, so cleanup() has to delete it.
    m_form = TForm::Create<TSecurityFixtureForm>(nullptr);
}

void TestSecurityForm::cleanup()
{
    delete m_form.data();
    m_rights.reset();
    // Checked after the releases because a failing QVERIFY2 returns at once. A message that no
    // test announced with expectMessage counts as a failure, even if all other checks passed.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

// Writes one rights row on an attachment of its own. The application type goes into
// SUPEROBJECT_NAME, so the value order differs from the parameter order.
void TestSecurityForm::right(const QString &role, const QString &object, const QString &sub,
                             int flags, const QString &app)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    a.execute(
        t,
        QStringLiteral("insert into ZBV_ROLE_DATA (ZBV_ROLE_DATA_ID, ROLE_NAME, "
                       "SUPEROBJECT_NAME, OBJECT_NAME, SUBOBJECT_NAME, FLAGS) values "
                       "(next value for ZBV_ROLE_DATA_ID, ?, ?, ?, ?, ?)"),
        {fb::Value(role), fb::Value(app), fb::Value(object), fb::Value(sub), fb::Value(flags)});
    // The rights are read over another connection, which sees the row only after this commit.
    t.commit();
}

// Takes the rows as they are now. A row written later has no effect until the next load, so tests
// load again after each change and then secure again.
void TestSecurityForm::load(const QString &role)
{
    m_rights->LoadRoles(role, m_master);
}

// The Tag marker is what separates the security's doing from the form's own. btnDelete carries it
// and is shown again; btnSave was hidden by the form, carries none and stays hidden.
void TestSecurityForm::defaultHidesAndOwnRowShowsAgain()
{
    right(QStringLiteral("DEFAULT"), Form, QStringLiteral("btnDelete"), 1);
    m_form->btnSave->SetVisible(false); // the form's own choice, never the security's
    load(QStringLiteral("CLERK"));
    QCOMPARE(m_master, QStringLiteral(""));
    secure();
    QVERIFY(!m_form->btnDelete->Visible());
    QVERIFY(BitIsSet(m_form->btnDelete->Tag(), ctSetHidden));

    // A row with flags 0 is a real answer, "no restriction", and ends the look-up before DEFAULT's
    // 1 is reached. Leaving the row out would let DEFAULT hide the button.
    right(QStringLiteral("OFFSHORE_REMOTE"), Form, QStringLiteral("btnDelete"), 0);
    load(QStringLiteral("OFFSHORE_REMOTE"));
    secure();
    QVERIFY(m_form->btnDelete->Visible());
    QVERIFY2(!m_form->btnSave->Visible(), "a property the security never changed is left alone");
    QCOMPARE(m_form->btnSave->Tag(), 0);
}

void TestSecurityForm::admUnchangedUnlessInDebug()
{
    right(QStringLiteral("DEFAULT"), Form, QStringLiteral("btnDelete"), 1);
    right(QStringLiteral("ADM"), Form, QStringLiteral("btnSave"), 1);
    load(QStringLiteral("ADM"));
    QVERIFY(m_rights->IsAdminRole());
    secure();
    QVERIFY(m_form->btnSave->Visible());
    QVERIFY(m_form->btnDelete->Visible());

    // Takes effect on the next secure() without loading again, since ADM's rows were read all
    // along and merely not applied.
    m_rights->InDebug = true;
    secure();
    QVERIFY2(!m_form->btnSave->Visible(), "InDebug applies ADM's own rows");
    QVERIFY2(m_form->btnDelete->Visible(), "an administrator never takes DEFAULT's rows");
}

void TestSecurityForm::formFlags_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("readOnly");
    // The value 2 is the read-only bit alone and changes nothing on the datasets; with bit 0
    // added, 3, updates, inserts and deletes are all refused.
    QTest::newRow("$FORM 2 leaves datasets alone") << 2 << false;
    QTest::newRow("$FORM 3 makes them read-only") << 3 << true;
}

void TestSecurityForm::formFlags()
{
    QFETCH(int, flags);
    QFETCH(bool, readOnly);
    right(QStringLiteral("DEFAULT"), Form, QStringLiteral("$FORM"), flags);
    load(QStringLiteral("CLERK"));
    secure();
    QCOMPARE(m_form->qryMember->AllowUpdates(), !readOnly);
    QCOMPARE(m_form->qryMember->AllowInserts(), !readOnly);
    QCOMPARE(m_form->qryMember->AllowDeletes(), !readOnly);
    // The refusal reaches down from the dataset to its fields and to the edits bound to them.
    QCOMPARE(m_form->fldName->ReadOnly(), readOnly);
    QCOMPARE(m_form->edtName->ReadOnly(), readOnly);
    QVERIFY2(!m_form->qryMember->Active(), "securing a closed dataset leaves it closed");
}

void TestSecurityForm::pictureMaskDroppedAndRestored()
{
    right(QStringLiteral("DEFAULT"), Form, QStringLiteral("edtPhone"), 2);
    load(QStringLiteral("CLERK"));
    secure();
    QVERIFY(m_form->edtPhone->ReadOnly());
    QVERIFY(!m_form->edtPhone->UsePictureMask());

    // The 0 row lifts DEFAULT's read-only for this role, and the mask has to return together with
    // the right to type.
    right(QStringLiteral("CLERK"), Form, QStringLiteral("edtPhone"), 0);
    load(QStringLiteral("CLERK"));
    secure();
    QVERIFY(!m_form->edtPhone->ReadOnly());
    QVERIFY(m_form->edtPhone->UsePictureMask());
}

void TestSecurityForm::navigatorFollowsDatasetRights_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("insert");
    QTest::addColumn<bool>("del");
    QTest::addColumn<bool>("postCancel");
    // Each value takes one right: 8 update, 16 insert, 32 delete. Post and Cancel serve editing
    // and inserting as well as the rest, so they go only at 56 = 8 + 16 + 32.
    QTest::newRow("no delete") << 32 << true << true << false << true;
    QTest::newRow("no insert") << 16 << true << false << true << true;
    QTest::newRow("no update") << 8 << false << true << true << true;
    QTest::newRow("none of the three") << 56 << false << false << false << false;
}

void TestSecurityForm::navigatorFollowsDatasetRights()
{
    QFETCH(int, flags);
    QFETCH(bool, edit);
    QFETCH(bool, insert);
    QFETCH(bool, del);
    QFETCH(bool, postCancel);
    right(QStringLiteral("DEFAULT"), QStringLiteral("MEMBER"), QStringLiteral("$MASTER"), flags);
    load(QStringLiteral("CLERK"));
    secure();
    const TzbvButtonSet b = m_form->navMember->VisibleButtons();
    QCOMPARE(b.contains(nbEdit), edit);
    QCOMPARE(b.contains(nbInsert), insert);
    QCOMPARE(b.contains(nbDelete), del);
    QCOMPARE(b.contains(nbPost), postCancel);
    QCOMPARE(b.contains(nbCancel), postCancel);
    // Moving through the records needs no right, so these buttons stay.
    QVERIFY(b.contains(nbFirst));

    // A role with every right gets back exactly the buttons the security took.
    right(QStringLiteral("CLERK"), QStringLiteral("MEMBER"), QStringLiteral("$MASTER"), 0);
    load(QStringLiteral("CLERK"));
    secure();
    QVERIFY(m_form->qryMember->AllowDeletes() && m_form->qryMember->AllowInserts() &&
            m_form->qryMember->AllowUpdates());
    // Compares the whole set, so a button that is lost or added by taking and giving back is
    // noticed, not just the five checked above.
    QVERIFY(m_form->navMember->VisibleButtons() == TzbvButtonSet::range(nbFirst, nbLoadFilter));
}

void TestSecurityForm::fieldRows_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("sub");
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("ssnVisible");
    QTest::addColumn<bool>("ssnReadOnly");
    QTest::newRow("table and field") << "MEMBER"
                                     << "SSN" << 1 << false << false;
    QTest::newRow("names ignore case") << "member"
                                       << "ssn" << 1 << false << false;
    // For $FIELD the object column holds table and field together; with a plain field name in the
    // second column the first holds the table only.
    QTest::newRow("$FIELD by whole origin") << "MEMBER.SSN"
                                            << "$FIELD" << 2 << true << true;
    // A read-only table makes its fields read-only but does not hide them.
    QTest::newRow("$MASTER read-only") << "MEMBER"
                                       << "$MASTER" << 2 << true << true;
    QTest::newRow("other table") << "EMPLOYER"
                                 << "SSN" << 1 << true << false;
}

void TestSecurityForm::fieldRows()
{
    QFETCH(QString, object);
    QFETCH(QString, sub);
    QFETCH(int, flags);
    QFETCH(bool, ssnVisible);
    QFETCH(bool, ssnReadOnly);
    right(QStringLiteral("DEFAULT"), object, sub, flags);
    load(QStringLiteral("CLERK"));
    secure();
    // Field and edit are checked as a pair because the row names only the field; the edit must
    // follow through its data source.
    QCOMPARE(m_form->fldSSN->Visible(), ssnVisible);
    QCOMPARE(m_form->edtSSN->Visible(), ssnVisible);
    QCOMPARE(m_form->fldSSN->ReadOnly(), ssnReadOnly);
    QCOMPARE(m_form->edtSSN->ReadOnly(), ssnReadOnly);

    // Cleared for a role without any rows, the field and its edit are as designed again.
    load(QStringLiteral("OFFSHORE_REMOTE"));
    // The rights already read are kept in memory, so the rows are deleted and the role loaded once
    // more before clearing.
    run(*m_db, QStringLiteral("delete from ZBV_ROLE_DATA"));
    load(QStringLiteral("OFFSHORE_REMOTE"));
    secure(true);
    QVERIFY(m_form->fldSSN->Visible() && m_form->edtSSN->Visible());
    QVERIFY(!m_form->fldSSN->ReadOnly() && !m_form->edtSSN->ReadOnly());
}

void TestSecurityForm::listViewEditDataset()
{
    auto *notes = new TzbvSQLDataSet(m_form);
    notes->setObjectName(QStringLiteral("qryNotes"));
    notes->SetDatabaseName(SecurityDb);
    notes->SQL().SetText(QStringLiteral("select * from MEMBER_STATUS_CODE"));
    auto *view = new TListViewDouble(m_form);
    view->setObjectName(QStringLiteral("lvNotes"));
    view->SetEditDataset(notes);
    // 48 = 16 + 32 refuses inserts and deletes and leaves updates. The dataset is reached through
    // the view's EditDataset and, unlike qryMember, has no fields made by hand.
    right(QStringLiteral("DEFAULT"), QStringLiteral("MEMBER_STATUS_CODE"),
          QStringLiteral("$MASTER"), 48);
    load(QStringLiteral("CLERK"));
    secure();
    QVERIFY(!notes->AllowDeletes() && !notes->AllowInserts());
    QVERIFY(notes->AllowUpdates());
    QVERIFY2(m_form->qryMember->AllowDeletes(), "another table's rights");
    QVERIFY(!notes->Active());
}

void TestSecurityForm::unnamedComponentsOfTheForm()
{
    // Made in code without names: the form still owns them, so they are secured.
    auto *other = new TzbvSQLDataSet(m_form);
    other->setObjectName(QStringLiteral("qryOther"));
    other->SetDatabaseName(SecurityDb);
    other->SQL().SetText(QStringLiteral("select LAST4 as SSN from MEMBER"));
    auto *ssn = new TStringField(m_form);
    ssn->SetFieldName(QStringLiteral("SSN"));
    ssn->SetOrigin(QStringLiteral("MEMBER.SSN"));
    ssn->SetSize(50);
    ssn->SetDataSet(other);
    // Neither this source nor the field and the navigator gets an object name; a pass that looked
    // components up by name would miss them.
    auto *source = new TzbvDataSource(m_form);
    source->SetDataSet(other);
    auto *edit = new TDBEdit(m_form);
    edit->setObjectName(QStringLiteral("edtOther"));
    edit->SetDataSource(source);
    edit->SetDataField(QStringLiteral("SSN"));
    auto *navigator = new TzbvDBNavigator(m_form);
    navigator->SetDataSource(source);
    right(QStringLiteral("DEFAULT"), QStringLiteral("MEMBER"), QStringLiteral("SSN"), 1);
    right(QStringLiteral("DEFAULT"), QStringLiteral("MEMBER"), QStringLiteral("$MASTER"), 32);
    load(QStringLiteral("CLERK"));
    secure();
    // The edit has no row of its own: it is hidden by way of the unnamed source and the unnamed
    // field whose origin is MEMBER.SSN.
    QVERIFY(!edit->Visible());
    QVERIFY(!other->AllowDeletes());
    QVERIFY(!navigator->VisibleButtons().contains(nbDelete));
    QVERIFY(navigator->VisibleButtons().contains(nbInsert));
}

void TestSecurityForm::administratorSkipsDefault()
{
    right(QStringLiteral("DEFAULT"), Form, QStringLiteral("btnDelete"), 1);
    // This row makes CLERK an administrator by its presence, although the role is not called ADM.
    right(QStringLiteral("CLERK"), QStringLiteral("OPTION"), QStringLiteral("$ADMINOPTION"), 0);
    // A field grant of exactly 0 gives the update right back over a table-wide refusal.
    right(QStringLiteral("CLERK"), QStringLiteral("MEMBER"), QStringLiteral("$MASTER"), 8);
    right(QStringLiteral("CLERK"), QStringLiteral("MEMBER.SSN"), QStringLiteral("$FIELD"), 0);
    load(QStringLiteral("CLERK"));
    QVERIFY(m_rights->IsAdminRole());
    // DEFAULT does hold a row with 1 for the button, but it is not consulted for an administrator,
    // so the answer is "not found".
    QCOMPARE(m_rights->GetRoleProps(Form, QStringLiteral("btnDelete")), -1);
    secure();
    QVERIFY(m_form->btnDelete->Visible());
    QVERIFY(m_form->qryMember->AllowUpdates());

    // The next role is no administrator: DEFAULT counts again without asking IsAdminRole first.
    load(QStringLiteral("OFFSHORE_REMOTE"));
    QCOMPARE(m_rights->GetRoleProps(Form, QStringLiteral("btnDelete")), 1);
}

void TestSecurityForm::tabSheetsAndClearAll()
{
    // The tab bits act on the tab itself. On tsNotes, an ordinary sheet, the disabled-tab bit
    // shows up as Enabled being false.
    right(QStringLiteral("DEFAULT"), Form, QStringLiteral("tsHistory"), 1 << spCSTabHidden);
    right(QStringLiteral("DEFAULT"), Form, QStringLiteral("tsGeneral"), 1 << spCSTabDisabled);
    right(QStringLiteral("DEFAULT"), Form, QStringLiteral("tsNotes"),
          (1 << spCSTabHidden) | (1 << spCSTabDisabled));
    right(QStringLiteral("DEFAULT"), Form, QStringLiteral("lblInfo"),
          (1 << spDisabled) | (1 << spHidden));
    right(QStringLiteral("DEFAULT"), QStringLiteral("MEMBER"), QStringLiteral("$MASTER"), 32);
    load(QStringLiteral("CLERK"));
    secure();
    QVERIFY(!m_form->tsHistory->TabVisible());
    QVERIFY(m_form->tsHistory->TabEnabled());
    QVERIFY(!m_form->tsGeneral->TabEnabled());
    QVERIFY(!m_form->tsNotes->TabVisible());
    QVERIFY(!m_form->tsNotes->Enabled());
    QVERIFY(!m_form->lblInfo->Enabled() && !m_form->lblInfo->Visible());
    QVERIFY(!m_form->qryMember->AllowDeletes());

    // Nothing is loaded in between: DEFAULT's rows are still in force, and clear-all must undo
    // their effect regardless.
    secure(true);
    QVERIFY(m_form->tsHistory->TabVisible());
    QVERIFY(m_form->tsGeneral->TabEnabled());
    QVERIFY(m_form->tsNotes->TabVisible() && m_form->tsNotes->Enabled());
    QVERIFY(m_form->lblInfo->Enabled() && m_form->lblInfo->Visible());
    QVERIFY(m_form->qryMember->AllowDeletes());
    QVERIFY(m_form->navMember->VisibleButtons().contains(nbDelete));
}

void TestSecurityForm::menusAndResetMenu()
{
    right(QStringLiteral("DEFAULT"), Form, QStringLiteral("mnuFile"), 1);
    right(QStringLiteral("DEFAULT"), Form, QStringLiteral("mnuReports"), 1 << spDisabled);
    load(QStringLiteral("CLERK"));
    secure();
    QVERIFY(!m_form->mnuFile->Visible());
    QVERIFY(m_form->mnuReports->Visible() && !m_form->mnuReports->Enabled());

    // Undoes what the rows did to the items although the rights stay loaded. An item hidden by
    // design needs Tag bit 0 set, or it would be shown here as well.
    m_rights->ResetMenu(m_form->mnuMain);
    QVERIFY(m_form->mnuFile->Visible() && m_form->tbFile->Visible());
    QVERIFY2(m_form->mnuReports->Enabled() && m_form->tbReports->Enabled(),
             "what the security disabled is enabled again");
    QVERIFY2(!m_form->mnuAdmin->Visible(), "Tag bit 0 keeps an item hidden");
}

// Role A's row changes one property; role B (no rows at all), the administrator and clear-all
// each give the form back as designed, and role A again takes it away again.
void TestSecurityForm::anotherRoleRestoresWhatSecurityChanged_data()
{
    QTest::addColumn<QString>("object"); // empty: the form
    QTest::addColumn<QString>("sub");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("probe");
    QTest::addColumn<QString>("property");
    // The value before any security. It is false for the ReadOnly rows and true for the others,
    // and the restricted state is expected to be its opposite.
    QTest::addColumn<bool>("designed");

    const int hidden = 1 << spHidden;
    const int readOnly = 1 << spReadOnly;
    const int disabled = 1 << spDisabled;
    // An empty object stands for the form and is replaced by its name in the test. The probe may
    // differ from the secured component, as for the tool-bar twins.
    auto row = [](const char *name, const char *object, const char *sub, int flags,
                  const char *probe, const char *property, bool designed) {
        QTest::newRow(name) << QString::fromLatin1(object) << QString::fromLatin1(sub) << flags
                            << QString::fromLatin1(probe) << QString::fromLatin1(property)
                            << designed;
    };
    row("menu item hidden", "", "mnuFile", hidden, "mnuFile", "Visible", true);
    row("menu item disabled", "", "mnuReports", disabled, "mnuReports", "Enabled", true);
    row("tool-bar twin of a hidden item", "", "mnuFile", hidden, "tbFile", "Visible", true);
    row("tool-bar twin of a disabled item", "", "mnuReports", disabled, "tbReports", "Enabled",
        true);
    row("dataset read-only", "", "qryMember", readOnly, "qryMember", "ReadOnly", false);
    row("button hidden", "", "btnSave", hidden, "btnSave", "Visible", true);
    row("button disabled", "", "btnSave", disabled, "btnSave", "Enabled", true);
    row("edit read-only", "", "edtName", readOnly, "edtName", "ReadOnly", false);
    // The general hidden bit works on a sheet's tab as well, not only the special tab bit.
    row("page-control tab sheet, bit 0", "", "tsHistory", hidden, "tsHistory", "TabVisible", true);
    row("tab sheet, bit 0", "", "tsNotes", hidden, "tsNotes", "TabVisible", true);
    // Two bits lead to the same property here; giving the sheet back once must be enough to undo
    // both.
    row("tab sheet, bit 0 and its tab bit", "", "tsNotes", hidden | (1 << spCSTabHidden), "tsNotes",
        "TabVisible", true);
    row("tab sheet disabled", "", "tsNotes", disabled, "tsNotes", "Enabled", true);
    row("table without deletes", "MEMBER", "$MASTER", 1 << spnoDelete, "qryMember", "AllowDeletes",
        true);
    row("field hidden", "MEMBER", "SSN", hidden, "edtSSN", "Visible", true);
}

void TestSecurityForm::anotherRoleRestoresWhatSecurityChanged()
{
    QFETCH(QString, object);
    QFETCH(QString, sub);
    QFETCH(int, flags);
    QFETCH(QString, probe);
    QFETCH(QString, property);
    QFETCH(bool, designed);
    QObject *target = m_form->findChild<QObject *>(probe);
    QVERIFY(target);
    // Reads by property name so that one body serves all rows. An unknown property would read as
    // false, but the test would still fail, since it expects to see both true and false.
    auto value = [&] { return target->property(property.toLatin1().constData()).toBool(); };
    QCOMPARE(value(), designed);
    right(QStringLiteral("CLERK"), object.isEmpty() ? Form : object, sub, flags);

    load(QStringLiteral("CLERK"));
    secure();
    QCOMPARE(value(), !designed);
    // Each way of giving back starts from a freshly restricted form. The repeated CLERK passes
    // also show that restoring clears the bookkeeping, so the same property can be taken again.
    load(QStringLiteral("OFFSHORE_REMOTE"));
    secure();
    QVERIFY2(value() == designed, "role B has no row");

    load(QStringLiteral("CLERK"));
    secure();
    QCOMPARE(value(), !designed);
    load(QStringLiteral("ADM"));
    secure();
    QVERIFY2(value() == designed, "the administrator");

    load(QStringLiteral("CLERK"));
    secure();
    QCOMPARE(value(), !designed);
    secure(true);
    QVERIFY2(value() == designed, "clear-all");
}

void TestSecurityForm::applicationTypeFilter()
{
    right(QStringLiteral("DEFAULT"), Form, QStringLiteral("btnDelete"), 1,
          QStringLiteral("REFERRAL"));
    load(QStringLiteral("CLERK"));
    // The row belongs to REFERRAL while the rights are set to DUES, so it is left out and the
    // look-up finds nothing.
    QCOMPARE(m_rights->GetRoleProps(Form, QStringLiteral("btnDelete")), -1);
    // An empty application type means no filter. It applies while loading, hence the second load.
    m_rights->ApplicationTypeString.clear();
    load(QStringLiteral("CLERK"));
    QCOMPARE(m_rights->GetRoleProps(Form, QStringLiteral("btnDelete")), 1);
}

void TestSecurityForm::hostileRoleLoadsNothing_data()
{
    QTest::addColumn<QString>("role");
    // These texts break the rules for role names, so the role's own and master rows must stay
    // empty.
    QTest::newRow("apostrophes") << "X' OR '1'='1";
    QTest::newRow("double quotes") << "X\" OR \"1\"=\"1";
    QTest::newRow("comment") << "CLERK' --";
    QTest::newRow("empty") << "";
}

void TestSecurityForm::hostileRoleLoadsNothing()
{
    QFETCH(QString, role);
    // The rows are laid out so that a wrong match shows: ADM's would make the role an
    // administrator, and CLERK's 0 would keep btnSave visible against DEFAULT's 1.
    run(*m_db,
        QStringLiteral("insert into SUB_ROLE (SUB_ROLE_NAME, ROLE_NAME) values ('NIGHT', 'ADM')"));
    right(QStringLiteral("ADM"), QStringLiteral("OPTION"), QStringLiteral("$ADMINOPTION"), 0);
    right(QStringLiteral("CLERK"), Form, QStringLiteral("btnSave"), 0);
    right(QStringLiteral("DEFAULT"), Form, QStringLiteral("btnSave"), 1);
    load(role);
    // A refused name does not change what is known about the table; DEFAULT's rows are loaded as
    // usual too.
    QVERIFY(m_rights->HasSubRoleTable());
    QCOMPARE(m_rights->RightsData().Own.Count(), 0);
    QCOMPARE(m_rights->RightsData().Master.Count(), 0);
    QVERIFY(!m_rights->IsAdminRole());
    QVERIFY(m_master.isEmpty());
    QCOMPARE(m_rights->GetRoleProps(Form, QStringLiteral("btnSave")), 1);
    secure();
    QVERIFY2(!m_form->btnSave->Visible(), "only DEFAULT's rights apply");
}

void TestSecurityForm::subRoleFallsBackToMaster()
{
    run(*m_db, QStringLiteral(
                   "insert into SUB_ROLE (SUB_ROLE_NAME, ROLE_NAME) values ('NIGHT', 'CLERK')"));
    // The two roles disagree on btnSave, 0 for the master and 1 for the sub-role, while only the
    // master has a row for btnDelete. One load therefore shows both precedence and fallback.
    right(QStringLiteral("CLERK"), Form, QStringLiteral("btnDelete"), 1);
    right(QStringLiteral("CLERK"), Form, QStringLiteral("btnSave"), 0);
    right(QStringLiteral("NIGHT"), Form, QStringLiteral("btnSave"), 1);
    load(QStringLiteral("NIGHT"));
    QCOMPARE(m_master, QStringLiteral("CLERK"));
    QCOMPARE(m_rights->CurrentMasterRole(), QStringLiteral("CLERK"));
    QCOMPARE(m_rights->CurrentRole(), QStringLiteral("NIGHT"));
    secure();
    QVERIFY2(!m_form->btnSave->Visible(), "the sub-role's own row wins");
    QVERIFY2(!m_form->btnDelete->Visible(),
             "the master role's row applies where the sub-role has none");
}

void TestSecurityForm::missingSubRoleTable()
{
    right(QStringLiteral("CLERK"), Form, QStringLiteral("btnDelete"), 1);
    right(QStringLiteral("NIGHT"), Form, QStringLiteral("btnSave"), 1);
    // The engine keeps a table in use while an attachment has seen it: DDL runs disconnected.
    auto ddl = [this](const QStringList &statements) {
        m_c->database->Close();
        for (const QString &sql : statements) {
            try {
                run(*m_db, sql);
            } catch (const Exception &e) {
                // A failed statement is only reported, so the ones after it still run. The restore
                // relies on this when there is no table left to drop.
                qWarning("%s", qPrintable(e.Message()));
            }
        }
        m_c->database->Open();
    };
    ddl({QStringLiteral("drop table SUB_ROLE")});
    // Runs on every way out, including a failed check that returns early. Without it init() of the
    // following tests would fail on the missing table.
    auto restoreTable = qScopeGuard([&] {
        ddl({QStringLiteral("drop table SUB_ROLE"),
             QStringLiteral(
                 "CREATE TABLE SUB_ROLE (SUB_ROLE_NAME VARCHAR(63) NOT NULL, ROLE_NAME VARCHAR(63) "
                 "NOT NULL, CONSTRAINT PK_SUB_ROLE PRIMARY KEY (SUB_ROLE_NAME))")});
    });

    load(QStringLiteral("NIGHT"));
    QVERIFY(!m_rights->HasSubRoleTable());
    // With no table to ask, the role counts as its own master, so NIGHT's rows are found in the
    // master table.
    QCOMPARE(m_master, QStringLiteral("NIGHT"));
    secure();
    QVERIFY2(!m_form->btnSave->Visible(),
             "without SUB_ROLE the role's own rows are its master rows");
    // CLERK's row must not apply, as nothing links NIGHT to CLERK any more.
    QVERIFY(m_form->btnDelete->Visible());

    // A SUB_ROLE that exists but cannot be read is an error, not "no sub-roles".
    ddl({QStringLiteral("CREATE TABLE SUB_ROLE (X INTEGER)")});
    // The table is there but lacks the expected columns. Treating that as "no sub-roles" would
    // silently apply the wrong rights, so the exception has to reach the caller.
    QVERIFY_THROWS_EXCEPTION(Exception, load(QStringLiteral("NIGHT")));
}

void TestSecurityForm::customSecurity()
{
    right(QStringLiteral("DEFAULT"), Form, QStringLiteral("btnDelete"), 1);
    load(QStringLiteral("CLERK"));
    // In custom mode the loaded rows are not applied. Without a handler the user gets a message
    // and the form stays as it was, which is why btnDelete is still visible despite DEFAULT's row.
    m_rights->SecurityType = stCustom;
    m_prompts.expectMessage(
        mrOk, QStringLiteral("Programmer error: Custom security requires OnCustomSetDataControls "
                             "event procedure."));
    secure();
    QVERIFY(m_form->btnDelete->Visible());

    QObject *seen = nullptr;
    bool seenClear = false;
    m_rights->OnCustomSetDataControls = [&](QObject *form, bool clearAll) {
        seen = form;
        seenClear = clearAll;
    };
    // The handler must get the form and the clearAll flag unchanged, and nothing table-driven may
    // run beside it.
    secure(true);
    QCOMPARE(seen, static_cast<QObject *>(m_form.data()));
    QVERIFY(seenClear);
    QVERIFY(m_form->btnDelete->Visible());

    TMainMenu *menuSeen = nullptr;
    // Hidden by hand as a trace: the table-driven reset would show the item again, as its Tag bit
    // 0 is clear.
    m_form->mnuFile->SetVisible(false);
    m_rights->OnCustomResetMenu = [&](TMainMenu *menu) { menuSeen = menu; };
    m_rights->ResetMenu(m_form->mnuMain);
    QCOMPARE(menuSeen, m_form->mnuMain);
    QVERIFY2(!m_form->mnuFile->Visible(), "custom reset replaces the table-driven one");
}

void TestSecurityForm::errorWhileSecuringAsksContinueOrExit()
{
    auto *broken = new TBrokenEdit(m_form);
    broken->setObjectName(QStringLiteral("edtBroken"));
    right(QStringLiteral("DEFAULT"), Form, QStringLiteral("edtBroken"), 2);
    right(QStringLiteral("DEFAULT"), Form, QStringLiteral("btnDelete"), 1);
    load(QStringLiteral("CLERK"));
    const QString text = QStringLiteral(
        "An error occurred in SetDataControls. \rThe specific error was: edit is sealed\r"
        "Please contact your administrator\rContinue (Yes) or Exit (Cancel)?");
    // Yes means go on, so the failing edit costs one message and the other components are still
    // secured.
    m_prompts.expectMessage(mrYes, text);
    secure();
    QCOMPARE(m_prompts.messageTexts(), QStringList{text});
    QVERIFY2(!m_form->btnDelete->Visible(), "Yes goes on with the other components");
    QVERIFY(!Application->Terminated());

    // Cancel ends the program (kept last: the application stays terminated).
    m_form->btnDelete->SetVisible(true);
    // The first pass hid the button and marked it. Both are undone by hand, so that a visible
    // button after the second pass proves it was not secured again.
    m_form->btnDelete->SetTag(0);
    auto *late = new TButton(m_form);
    late->setObjectName(QStringLiteral("btnLate"));
    // A part of the message is enough for the script; the full wording was compared in the first
    // pass.
    m_prompts.expectMessage(mrCancel, QStringLiteral("edit is sealed"));
    secure();
    QVERIFY(Application->Terminated());
    QVERIFY2(m_form->btnDelete->Visible(), "nothing after the failing component is secured");
}

// The fixture builds real widgets, so this test needs a full application object.
QTEST_MAIN(TestSecurityForm)
#include "tst_security_form.moc"
