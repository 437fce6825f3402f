// The form utility and the scaled form base on real (offscreen) forms: one instance brought
// forward, several for a multiple-instance class, lookup by class name, saved placement restored
// and saved, close questions answered by the scripted prompt, posting errors on close, and the
// scaled form's zoom, fixed border and designed-size switch.

#include "controls/DPIUtil.h"
#include "framework/Formutil.h"
#include "framework/core/Ini.h"
#include "framework/csPropertySaver.h"
#include "framework/zbvScaledForm.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace framework;

namespace {
// The form asks with this text and the tests script their answers for the same text, so the two
// must stay equal.
const QString SCloseQuestion = QStringLiteral("Close the sample form?");
}

/// A single-instance form that asks before closing and lets the form utility place it.
class TSampleForm : public TForm
{
    Q_OBJECT
public:
    explicit TSampleForm(QWidget *AOwner = nullptr) : TForm(AOwner)
    {
        SetCaption(QStringLiteral("Sample"));
        // These designed bounds of (30, 40), 600 x 400 are what a test sees when no saved
        // placement has been applied.
        move(30, 40);
        resize(600, 400);
        Data = new TClientDataSet(this);
        Data->setObjectName(QStringLiteral("Data"));
        // CODE is a required field, NAME is not. The test of posting errors relies on this to make
        // a record that cannot be posted.
        Data->FieldDefs().Add(QStringLiteral("CODE"), ftString, 10, true);
        Data->FieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
        Source = new TDataSource(this);
        Source->setObjectName(QStringLiteral("Source"));
        Source->SetDataSet(Data);
    }
    int Creates = 0;
    TClientDataSet *Data;
    TDataSource *Source;

protected:
    void FormCreate() override
    {
        ++Creates;
        // The dataset has to exist before a test can insert into it, so it is created with the
        // form and not on first show.
        Data->CreateDataSet();
    }
    void FormShow() override
    {
        // Only the first show places the form. A later one, after hiding, leaves it where the user
        // moved it.
        if (!m_placed) {
            m_placed = true;
            FormUtility->SetFormSizeAndPos(this);
        }
    }
    void FormCloseQuery(bool &CanClose) override
    {
        // The question comes first, and a No ends the check there: OkToClose is not called, so
        // nothing is posted and the saved row stays as it was.
        CanClose = MessageDlg(SCloseQuestion, mtConfirmation, mbYesNo) == mrYes &&
                   FormUtility->OkToClose(this);
    }

private:
    bool m_placed = false;
};

/// A form of which several may be open.
class TSampleListForm : public TForm
{
    Q_OBJECT
public:
    // Registered with FormInstances::Multiple in initTestCase, which is what lets a second one
    // open beside the first.
    explicit TSampleListForm(QWidget *AOwner = nullptr) : TForm(AOwner) {}
};

/// Stands in for the entry-form base, which registers its classes in the form registry.
class TSampleEntryBase : public TForm
{
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TEntryForm")
public:
    explicit TSampleEntryBase(QWidget *AOwner = nullptr) : TForm(AOwner) {}
};

// Has no ClassName entry of its own; its registry row is still expected under TSampleEntryForm and
// not under the name of its base.
class TSampleEntryForm : public TSampleEntryBase
{
    Q_OBJECT
public:
    explicit TSampleEntryForm(QWidget *AOwner = nullptr) : TSampleEntryBase(AOwner) {}
};

/// A scaled dialog with one child box and a property saver.
class TSampleDialog : public TScaledForm
{
    Q_OBJECT
public:
    explicit TSampleDialog(QWidget *AOwner = nullptr) : TScaledForm(AOwner)
    {
        move(30, 40);
        resize(600, 400);
        Box = new QWidget(this);
        Box->setObjectName(QStringLiteral("Box"));
        // These are the bounds at 100 percent, from which the zoom test works out its expected
        // rectangles.
        Box->setGeometry(10, 30, 80, 24);
        Saver = new TcsPropertySaver(this);
        Saver->setObjectName(QStringLiteral("Saver"));
        // With automatic loading and storing off, the saver has no part in the bounds; the tests
        // look only at the flag the dialog hands to it.
        Saver->SetAutoLoad(TcsAutoLoad::alNone);
        Saver->SetAutoStore(TcsAutoSave::asNone);
    }
    QWidget *Box;
    TcsPropertySaver *Saver;
};

// Every test gets its own settings folder, INIForm and FormUtility from init, and cleanup takes
// them down again in reverse. The form types, the scripted prompts and the exception handler are
// set up once for the whole run. Tests open forms through TFormUtility, then compare the forms'
// bounds and state with the rows in INIForm.
class FormsUtilityTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void openFormIsBroughtForward();
    void multipleInstanceFormOpensTwice();
    void formsFoundByClassName();
    void entryFormClassGetsRegistryRow();
    void savedPlacementRestoredAndSavedOnClose();
    void postingErrorOnCloseIsReportedAndKeepsForm();

    void scaledFormFollowsZoom_data();
    void scaledFormFollowsZoom();
    void fixedBorderNeverSizedOrSaved();
    void designedSizeSwitchActsOnce();
    void secondShowDoesNotRestoreAgain();
    void dontShowModal();

private:
    void setRow(const QString &className, const QRect &bounds);
    int closeAll();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettableEnvironment> m_environment;
    // Refers to the environment above it, hence declared after it and reset before it.
    std::unique_ptr<EnvironmentScope> m_scope;
    ScriptedPromptService m_prompts;
    // Messages of exceptions that reached the application handler, emptied before each test.
    QStringList m_errors;
};

void FormsUtilityTest::initTestCase()
{
    RegisterFormType<TSampleForm>();
    RegisterFormType<TSampleListForm>(FormInstances::Multiple);
    RegisterFormType<TSampleEntryForm>();
    RegisterFormType<TSampleDialog>();
    InitializeDPIUtil();
    // The globals stay as each test sets them.
    SetDPIVariablesUpdater({});
    SetPromptService(&m_prompts);
    // An error raised while a form closes arrives here instead of in the test, so tests check this
    // list and do not expect Close to throw.
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };
}

void FormsUtilityTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The storage folder and the program file must be set before INIForm is created, so that it
    // works on the test's own folder.
    TRegistry::SetStorageDirectory(m_dir->path());
    m_environment = std::make_unique<SettableEnvironment>();
    m_environment->setProgramFile(m_dir->filePath(QStringLiteral("tallyhall")));
    m_scope = std::make_unique<EnvironmentScope>(*m_environment);
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    // Plain 96 pixels per inch without zoom. These are globals and the zoom test changes them, so
    // they are set again for each test.
    DPIMode = dmWindows;
    ActualWindowsDPI = 96;
    AdditionalZoomPercent = 100;
    m_prompts.clear();
    m_errors.clear();
}

void FormsUtilityTest::cleanup()
{
    // The open forms go first, while FormUtility and INIForm still exist for them.
    closeAll();
    // A question no test had scripted an answer for counts as a failure.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    delete FormUtility;
    delete INIForm;
    m_scope.reset();
    m_environment.reset();
    // The registry lets go of the folder before the folder is deleted.
    TRegistry::SetStorageDirectory(QString());
    m_dir.reset();
}

int FormsUtilityTest::closeAll()
{
    int count = 0;
    for (TForm *form : Screen->Forms()) {
        if (form == FormUtility)
            continue;
        // Deleted and not closed, so FormCloseQuery asks nothing and no answer has to be scripted.
        delete form;
        ++count;
    }
    return count;
}

void FormsUtilityTest::setRow(const QString &className, const QRect &bounds)
{
    // Zoom and density keep the defaults of the struct; the tests that use this row at 96 and 100
    // get its bounds back unscaled.
    SavedFormPlacement placement;
    placement.bounds = bounds;
    SaveFormRow(*INIForm, className, placement);
}

void FormsUtilityTest::openFormIsBroughtForward()
{
    bool created = false;
    TForm *first =
        TFormUtility::CreateOrShowForm(FormTypeOf<TSampleForm>(), wsNormal, true, created);
    QVERIFY(created);
    QVERIFY(first->isVisible());
    QCOMPARE(first->Name(), QStringLiteral("SampleForm"));
    QCOMPARE(static_cast<TSampleForm *>(first)->Creates, 1);

    // Minimised first, to show that bringing the form forward also restores its normal window
    // state.
    first->SetWindowState(wsMinimized);
    TForm *second =
        TFormUtility::CreateOrShowForm(FormTypeOf<TSampleForm>(), wsNormal, true, created);
    QVERIFY(!created);
    QCOMPARE(second, first);
    QCOMPARE(second->WindowState(), wsNormal);
    QCOMPARE(static_cast<TSampleForm *>(first)->Creates, 1);

    // Creating a second instance directly is the class library's duplicate name error.
    QVERIFY_THROWS_EXCEPTION(Exception, TFormUtility::CreateOrReadForm(FormTypeOf<TSampleForm>()));
    QCOMPARE(TFormUtility::GetForm<TSampleForm>(), first);
}

void FormsUtilityTest::multipleInstanceFormOpensTwice()
{
    TForm *a = TFormUtility::ShowForm(FormTypeOf<TSampleListForm>());
    TForm *b = TFormUtility::ShowForm(FormTypeOf<TSampleListForm>());
    QVERIFY(a != b);
    QVERIFY(a->isVisible() && b->isVisible());
    QCOMPARE(a->Name(), QStringLiteral("SampleListForm"));
    // The second instance gets a numbered name, because two forms may not share one.
    QCOMPARE(b->Name(), QStringLiteral("SampleListForm_2"));
}

void FormsUtilityTest::formsFoundByClassName()
{
    const TFormType type = FindFormType(QStringLiteral("TSampleForm"));
    QVERIFY(type);
    // Class names must match in case too; this one differs only in the small f.
    QVERIFY(!FindFormType(QStringLiteral("TSampleform")));
    QVERIFY(!TFormUtility::IsFormOpen(type));
    QCOMPARE(TFormUtility::GetForm(QStringLiteral("TSampleForm")), nullptr);

    TForm *form = TFormUtility::ShowForm(type, wsNormal, false);
    // A form counts as open once it exists, even while hidden: the lookups below find it.
    QVERIFY(!form->isVisible());
    QCOMPARE(TFormUtility::GetForm(QStringLiteral("TSampleForm")), form);
    TForm *found = nullptr;
    QVERIFY(TFormUtility::IsFormOpen(type, found));
    QCOMPARE(found, form);
    QVERIFY(TFormUtility::BringThisFormToFront(type));
    // No list form has been created here, so there is nothing to bring forward and the answer is
    // false.
    QVERIFY(!TFormUtility::BringThisFormToFront(FormTypeOf<TSampleListForm>()));
}

void FormsUtilityTest::entryFormClassGetsRegistryRow()
{
    const int count = INIForm->FormCount();
    TFormUtility::ShowForm(FormTypeOf<TSampleEntryForm>(), wsNormal, false);
    // The row is there as soon as the form is created, although the form was neither shown nor
    // closed.
    QCOMPARE(FindFormRow(*INIForm, QStringLiteral("TSampleEntryForm")), 0);
    QCOMPARE(INIForm->FormCount(), count + 1);
    // Other classes get their row only when they are saved.
    TFormUtility::ShowForm(FormTypeOf<TSampleForm>(), wsNormal, false);
    QCOMPARE(FindFormRow(*INIForm, QStringLiteral("TSampleForm")), -1);
}

void FormsUtilityTest::savedPlacementRestoredAndSavedOnClose()
{
    // The row must be in place before the form is shown, since FormShow restores from it. 650 x
    // 480 is not below the 640 x 480 minimum, so the size comes back unchanged.
    setRow(QStringLiteral("TSampleForm"), QRect(100, 50, 650, 480));
    auto *form = TFormUtility::ShowForm<TSampleForm>();
    QCOMPARE(QRect(form->Left(), form->Top(), form->Width(), form->Height()),
             QRect(100, 50, 650, 480));

    form->move(120, 60);
    form->resize(660, 490);
    m_prompts.expectMessage(mrNo, SCloseQuestion);
    form->Close();
    QVERIFY(form->isVisible());
    const int row = FindFormRow(*INIForm, QStringLiteral("TSampleForm"));
    // After a No the row still has the old position, although the form has already moved to (120,
    // 60).
    QCOMPARE(INIForm->FormPositions()[row], QString::number(PackFormPosition(100, 50)));

    m_prompts.expectMessage(mrYes, SCloseQuestion);
    form->Close();
    QVERIFY(!form->isVisible());
    QCOMPARE(INIForm->FormPositions()[row], QString::number(PackFormPosition(120, 60)));
    // Height comes first here as well: 490, then 660.
    QCOMPARE(INIForm->FormSizes()[row], QString::number(PackFormSize(490, 660)));
    QCOMPARE(m_prompts.pendingCount(), 0);
}

void FormsUtilityTest::postingErrorOnCloseIsReportedAndKeepsForm()
{
    auto *form = TFormUtility::ShowForm<TSampleForm>();
    // Leaves a new record pending without its required CODE, so closing has to post it and fails.
    form->Data->Insert();
    form->Data->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("No code"));
    m_prompts.expectMessage(mrYes, SCloseQuestion);
    form->Close();
    QCOMPARE(m_errors.size(), 1);
    QVERIFY(form->isVisible());
    QCOMPARE(form->Data->State(), dsInsert);
    // The error comes before the placement is saved, so a form that stays open leaves no row
    // behind.
    QCOMPARE(FindFormRow(*INIForm, QStringLiteral("TSampleForm")), -1);

    // With CODE filled in the same record can be posted. The second close then succeeds, adds no
    // further error and saves the row.
    form->Data->FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("A1"));
    m_prompts.expectMessage(mrYes, SCloseQuestion);
    form->Close();
    QCOMPARE(m_errors.size(), 1);
    QVERIFY(!form->isVisible());
    QCOMPARE(form->Data->State(), dsBrowse);
    QCOMPARE(form->Data->RecordCount(), 1);
    QVERIFY(FindFormRow(*INIForm, QStringLiteral("TSampleForm")) >= 0);
}

void FormsUtilityTest::scaledFormFollowsZoom_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QRect>("box");
    QTest::newRow("100") << 100 << QRect(10, 30, 80, 24);
    // 10 x 1.25 = 12.5 goes to the even 12 and 30 x 1.25 = 37.5 to the even 38; 80 and 24 come out
    // whole as 100 and 30.
    QTest::newRow("125: 37.5 to 38") << 125 << QRect(12, 38, 100, 30);
    QTest::newRow("150") << 150 << QRect(15, 45, 120, 36);
    // Here 17.5 goes up to 18 and 52.5 down to 52, again the even neighbour each time.
    QTest::newRow("175: 17.5 to 18, 52.5 to 52") << 175 << QRect(18, 52, 140, 42);
}

void FormsUtilityTest::scaledFormFollowsZoom()
{
    QFETCH(int, zoom);
    QFETCH(QRect, box);
    // Mode and zoom have to be set before the dialog is shown, because it scales itself from these
    // globals.
    DPIMode = dmAdditional;
    AdditionalZoomPercent = zoom;
    auto *dialog = TFormUtility::ShowForm<TSampleDialog>();
    QCOMPARE(dialog->Box->geometry(), box);
    // The dialog keeps the zoom it was scaled to in its Tag.
    QCOMPARE(dialog->Tag(), zoom);
    QCOMPARE(dialog->PopupParent(), nullptr);
}

void FormsUtilityTest::fixedBorderNeverSizedOrSaved()
{
    setRow(QStringLiteral("TSampleDialog"), QRect(100, 50, 650, 480));
    auto *dialog =
        static_cast<TSampleDialog *>(TFormUtility::CreateOrReadForm(FormTypeOf<TSampleDialog>()));
    // The border is set between creating and showing, because the dialog decides about sizing when
    // it is shown.
    dialog->SetBorderStyle(bsDialog);
    dialog->Show();
    QCOMPARE(dialog->Left(), 30);
    QCOMPARE(dialog->Width(), 600);
    QVERIFY(dialog->CancelFormSizing());
    dialog->move(10, 10);
    dialog->resize(700, 500);
    dialog->Close();
    const int row = FindFormRow(*INIForm, QStringLiteral("TSampleDialog"));
    // The row still has the position from setRow: neither the move to (10, 10) nor the close has
    // overwritten it.
    QCOMPARE(INIForm->FormPositions()[row], QString::number(PackFormPosition(100, 50)));
}

void FormsUtilityTest::designedSizeSwitchActsOnce()
{
    setRow(QStringLiteral("TSampleDialog"), QRect(100, 50, 650, 480));
    // Asks the next dialog to ignore its saved bounds. Showing the dialog takes the switch back
    // and passes the request on to the property saver.
    FormUtility->FSkipHeightWidthProperties = true;
    auto *dialog = TFormUtility::ShowForm<TSampleDialog>();
    QVERIFY(!FormUtility->FSkipHeightWidthProperties);
    QVERIFY(dialog->Saver->FSkipHeightWidth);
    QVERIFY(dialog->TempCancelFormSizing());
    QCOMPARE(QRect(dialog->Left(), dialog->Top(), dialog->Width(), dialog->Height()),
             QRect(30, 40, 600, 400));
    dialog->Close();
    const int row = FindFormRow(*INIForm, QStringLiteral("TSampleDialog"));
    // Closing still saves, so the designed 600 x 400 replaces the 650 x 480 in the row.
    QCOMPARE(INIForm->FormSizes()[row], QString::number(PackFormSize(400, 600)));
    // Deleted so that the next call creates a new dialog instead of bringing this one forward.
    delete dialog;

    // The next dialog takes the size saved by the first.
    auto *next = TFormUtility::ShowForm<TSampleDialog>();
    QVERIFY(!next->TempCancelFormSizing());
    // The saved 600 x 400 is below the minimum and is raised to 640 x 480 at the same corner. This
    // tells a restored dialog from one that merely kept its designed size.
    QCOMPARE(QRect(next->Left(), next->Top(), next->Width(), next->Height()),
             QRect(30, 40, 640, 480));
}

void FormsUtilityTest::secondShowDoesNotRestoreAgain()
{
    setRow(QStringLiteral("TSampleDialog"), QRect(100, 50, 650, 480));
    auto *dialog = TFormUtility::ShowForm<TSampleDialog>();
    // Set by the first show; it keeps the second one from going back to the saved (100, 50).
    QVERIFY(dialog->AlreadySized());
    QCOMPARE(dialog->Left(), 100);
    dialog->Hide();
    dialog->move(20, 25);
    dialog->resize(700, 500);
    dialog->Show();
    QCOMPARE(QRect(dialog->Left(), dialog->Top(), dialog->Width(), dialog->Height()),
             QRect(20, 25, 700, 500));
}

void FormsUtilityTest::dontShowModal()
{
    auto *dialog =
        static_cast<TSampleDialog *>(TFormUtility::CreateOrReadForm(FormTypeOf<TSampleDialog>()));
    dialog->SetDontShowModal(true);
    // Returns without showing the dialog or waiting for an answer; a real modal loop would hold up
    // the test here.
    QCOMPARE(dialog->ShowModal(), mrNone);
    // Finds the dialog that is already open and returns it, and the flag still keeps it hidden.
    QCOMPARE(TFormUtility::ShowFormModally(FormTypeOf<TSampleDialog>()), dialog);
    QVERIFY(!dialog->isVisible());
}

QTEST_MAIN(FormsUtilityTest)
#include "tst_forms_utility.moc"
