// The member window's letters and reports: the merge letter, the member report, the address
// label, the report codes, the other memberships, the unlocking of the two membership dates,
// the dues-letter opt-out, the vessel list, and the letters of recommendation with their
// counts.

#include "members/MemberLettersPage.h"
#include "controls/CSPC.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvDBNav.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/Qcklabel.h"
#include "framework/core/GenutilSql.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/core/PrinterRouting.h"
#include "members/EditReportCodesDlg.h"
#include "members/GetMeADuplicateMember.h"
#include "members/LetterNoteEditor.h"
#include "members/MemberExternalPanels.h"
#include "members/MemberNotesPage.h"
#include "members/MemberWindowServices.h"
#include "members/core/MemberLetterRules.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "shell/MAIN.h"
#include "framework/core/ReportServices.h"

#include <QFile>
#include <QKeyEvent>
#include <QTimer>

using namespace members;
using namespace members::memberletter_messages;

namespace {

// Letters of one member, newest first. The parameter is filled before the dataset opens, from the
// member the window holds, so a reopen follows a change of member. Inserts and edits are written
// by WriteMemberLetter before the post, and deletions by DeleteMemberLetter before the delete.
// Afterwards the counts go into a pending member edit and a window refresh is queued. The dataset
// itself is told to ignore the table, so a new column needs a place in those statements too.
const QString SLettersOfRecommendation =
    QStringLiteral("select * from member_letter where member_table_id = :member_Table_id\n"
                   "order by letter_Date desc");
const QString SLetterTypes = QStringLiteral("select * from letter_Type order by code asc");
const QString SMemberTableID = QStringLiteral("MEMBER_TABLE_ID");

// Gives an empty string for a null or closed dataset, an unknown field and a blank value alike, so
// a caller cannot tell these cases apart.
QString text(TDataSet *dataSet, const char *name)
{
    TField *field =
        dataSet && dataSet->Active() ? dataSet->FindField(QLatin1String(name)) : nullptr;
    return field ? field->AsString() : QString();
}

// Unlike text(), this needs a dataset that is not null. A field that is unknown or null gives an
// invalid QDate, and the callers pass that on as it is.
QDate date(TDataSet *dataSet, const char *name)
{
    TField *field = dataSet->FindField(QLatin1String(name));
    return field && !field->IsNull() ? field->AsDateTime().toDate() : QDate();
}

bool editing(const TDataSet *dataSet)
{
    return dataSet && dataSet->IsEditing();
}

// Adds a handler behind the one already in the slot. The earlier handler runs first, and if it
// throws, the new one does not run. Chaining the same handler twice would run it twice per event.
void chain(TDataSetNotifyEvent &slot, TDataSetNotifyEvent next)
{
    // The old handler is copied into the lambda before the slot is overwritten. A reference to the
    // slot instead would make the new handler call itself without end.
    slot = [previous = slot, next = std::move(next)](TDataSet *DataSet) {
        if (previous)
            previous(DataSet);
        next(DataSet);
    };
}

// Asks for the option's existence before reading it, so an option that is not defined reads as an
// empty string, the same as a blank one.
QString optionText(const QString &name)
{
    return OptionExists(name) ? GlobalOptionByName(name)->AsString().trimmed() : QString();
}

// Makes one caption and value row. The label sits 3 pixels lower than the edit, which centres its
// 16 pixels roughly on the edit's 21. Callers step top by 26, leaving 5 pixels between rows.
TDBEdit *countEdit(TGroupBox *group, const char *name, const QString &caption, TDataSource *source,
                   const char *field, int top)
{
    auto *label = new TLabel(group);
    label->setObjectName(QLatin1String(name) + QStringLiteral("Label"));
    label->SetAutoSize(false);
    label->SetCaption(caption);
    label->SetBounds(8, top + 3, 130, 16);
    auto *edit = new TDBEdit(group);
    edit->setObjectName(QLatin1String(name));
    edit->SetBounds(142, top, 60, 21);
    edit->SetDataSource(source);
    edit->SetDataField(QLatin1String(field));
    // The counts follow the letters; they are never typed.
    edit->SetReadOnly(true);
    return edit;
}

/// Hands the key presses of one control to OnKey first; true from OnKey consumes the key.
class KeyDownFilter : public QObject
{
public:
    using QObject::QObject;
    // May be left unset; key presses then take the normal path.
    std::function<bool(QKeyEvent *)> OnKey;

protected:
    // Returning true stops the key before the watched control sees it, and returning false lets
    // the control handle it as usual. Key releases and other events go to the base class.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && OnKey)
            return OnKey(static_cast<QKeyEvent *>(event));
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Building and wiring

TMemberLettersPage::TMemberLettersPage(TMemberForm *Form) : QObject(Form), m_form(Form) {}

// Has to run before the handlers are attached, because it creates the menu items, the note button
// and the report-code field they are attached to. The report-code grid, the letters grid with its
// dataset, and the notes page must exist by then.
void TMemberLettersPage::buildLetterControls()
{
    m_form->LetterBtn->SetCaption(QStringLiteral("Lette&r"));
    // The report-code field above the report-code grid.
    ReportCodeCustomEdit = new TDBEdit(m_form->ReportCodesTab);
    ReportCodeCustomEdit->setObjectName(QStringLiteral("ReportCodeCustomEdit"));
    ReportCodeCustomEdit->SetAlign(alTop);
    ReportCodeCustomEdit->SetDataSource(CodeGridRC->DataSource());
    ReportCodeCustomEdit->SetDataField(QStringLiteral("CATEGORY_CODE"));
    // The field is for display. Codes are changed in the dialog, which a double click or an
    // accepted key opens.
    ReportCodeCustomEdit->SetReadOnly(true);
    ReportCodeCustomEdit->SetPopupMenu(m_form->memberPage<TMemberNotesPage>()->ReportCodesPopup);

    // The two date unlocks.
    auto dateItem = [this](TPopupMenu *&menu, const char *menuName, TMenuItem *&item,
                           const char *itemName, const QString &caption) {
        // menu and item are references to the page's own pointers, so these assignments fill the
        // members that the lines below and the click handlers use.
        menu = new TPopupMenu(m_form);
        menu->setObjectName(QLatin1String(menuName));
        item = new TMenuItem(menu);
        item->SetName(QLatin1String(itemName));
        item->SetCaption(caption);
        menu->Items()->Add(item);
    };
    dateItem(MemberDatePopup, "MemberDatePopup", EditMemberDate, "EditMemberDate", SEditMemberDate);
    dateItem(ApplicantDatePopup, "ApplicantDatePopup", ApplicantDateEditMenuItem,
             "ApplicantDateEditMenuItem", SEditApplicantDate);
    m_form->MemberDateTimePicker->SetPopupMenu(MemberDatePopup);
    m_form->ApplicantDateEdit->SetPopupMenu(ApplicantDatePopup);
    // A locked (disabled) picker gets no mouse clicks; its caption offers the same menu.
    m_form->MemberDateLabel->SetPopupMenu(MemberDatePopup);
    m_form->ApplicantDateLabel->SetPopupMenu(ApplicantDatePopup);
    // Both dates start locked. The call also sets the menu item's tick, so the items must have
    // been created first.
    setDateUnlocked(m_form->MemberDateTimePicker, EditMemberDate, false);
    setDateUnlocked(m_form->ApplicantDateEdit, ApplicantDateEditMenuItem, false);

    // The letters of recommendation: their own statements write them.
    LettersOfRecommendationSDS->SQL().SetText(SLettersOfRecommendation);
    LettersOfRecommendationSDS->TableList()
        .Add(QStringLiteral("MEMBER_LETTER"))
        ->SetIgnoreTable(true);
    // The letter types are not opened here but together with the letters, in the after-open
    // handler.
    LetterTypeSDS = new TzbvSQLDataSet(m_form);
    LetterTypeSDS->setObjectName(QStringLiteral("LetterTypeSDS"));
    LetterTypeSDS->SetDatabaseName(Genutil::MainDatabaseName);
    LetterTypeSDS->SQL().SetText(SLetterTypes);
    LetterTypeSDS->TableList().Add(QStringLiteral("LETTER_TYPE"))->SetIgnoreTable(true);
    LetterTypeSDS->SetReadOnly(true);

    TDataSource *letters = LettersOfReccomendationGrid->DataSource();
    // Each entry holds the field name, the column width and the heading, separated by tabs.
    LettersOfReccomendationGrid->SetSelected(
        {QStringLiteral("LETTER_DATE\t12\tDate"), QStringLiteral("START_DATE\t12\tStart Date"),
         QStringLiteral("END_DATE\t12\tEnd Date"), QStringLiteral("DURATION\t8\tDuration"),
         QStringLiteral("LETTER_TYPE\t22\tType"), QStringLiteral("NOTES\t40\tNote(s)")});
    // The button bars go into the box that holds the grid, so they line up above it; the grid's
    // parent therefore has to be a widget.
    auto *letterBox = qobject_cast<QWidget *>(LettersOfReccomendationGrid->parent());
    auto *bar = new TPanel(letterBox);
    bar->setObjectName(QStringLiteral("LettersButtonPanel"));
    bar->SetAlign(alTop);
    bar->SetHeight(29);
    bar->SetBevelOuter(bvNone);
    LettersNavigator = new TzbvDBNavigator(bar);
    LettersNavigator->setObjectName(QStringLiteral("LettersNavigator"));
    LettersNavigator->SetDataSource(letters);
    LettersNavigator->SetAlign(alLeft);
    LettersNavigator->SetWidth(240);
    auto *typeSource = new TDataSource(m_form);
    typeSource->setObjectName(QStringLiteral("LetterTypeSource"));
    typeSource->SetDataSet(LetterTypeSDS);
    LetterTypeCombo = new TDBLookupComboBox(bar);
    LetterTypeCombo->setObjectName(QStringLiteral("LetterTypeCombo"));
    LetterTypeCombo->SetDataSource(letters);
    // The letter stores the type's CODE, while the list shows its DESCRIPTION.
    LetterTypeCombo->SetDataField(QStringLiteral("LETTER_TYPE"));
    LetterTypeCombo->SetListSource(typeSource);
    LetterTypeCombo->SetKeyField(QStringLiteral("CODE"));
    LetterTypeCombo->SetListField(QStringLiteral("DESCRIPTION"));
    LetterTypeCombo->SetAlign(alLeft);
    LetterTypeCombo->SetWidth(160);
    // The notes button on a row of its own: the letters box is narrower than the navigator,
    // the type list and the button side by side.
    auto *noteBar = new TPanel(letterBox);
    noteBar->setObjectName(QStringLiteral("LettersNoteButtonPanel"));
    noteBar->SetAlign(alTop);
    // Panels aligned to the top are stacked by their position, so this one is placed below the
    // first bar before it is shown.
    noteBar->SetTop(bar->y() + bar->height());
    noteBar->SetHeight(29);
    noteBar->SetBevelOuter(bvNone);
    LetterOfRecommendationNote = new TBitBtn(noteBar);
    LetterOfRecommendationNote->setObjectName(QStringLiteral("LetterOfRecommendationNote"));
    LetterOfRecommendationNote->SetCaption(QStringLiteral("Note(s)..."));
    LetterOfRecommendationNote->SetAlign(alLeft);
    // Side by side the three controls would need 240 + 160 + 88 = 488 pixels.
    LetterOfRecommendationNote->SetWidth(88);

    // The counts and the other membership requirements, kept on the member row.
    LettersOverviewGroup = new TGroupBox(m_form->MembershipTab);
    LettersOverviewGroup->setObjectName(QStringLiteral("LettersOverviewGroup"));
    LettersOverviewGroup->SetCaption(QStringLiteral("Letters Overview"));
    LettersOverviewGroup->SetAlign(alRight);
    LettersOverviewGroup->SetWidth(380);
    // The controls in this group are bound to the member row, not to a letter, so changes to the
    // dates and check boxes are saved with the member.
    TDataSource *member = m_form->PrimaryDataSource;
    NetLettersEdit = countEdit(LettersOverviewGroup, "NetLettersEdit",
                               QStringLiteral("Net Letters"), member, "REC_LETTER_COUNT", 20);
    QualifiedCountEdit =
        countEdit(LettersOverviewGroup, "QualifiedCountEdit", QStringLiteral("Qualified Count"),
                  member, "LETTERS_POSITIVE", 46);
    NotRecommendedEdit =
        countEdit(LettersOverviewGroup, "NotRecommendedEdit", QStringLiteral("Not Recommended"),
                  member, "LETTER_NEGATIVE", 72);
    NonQualifiedEdit = countEdit(LettersOverviewGroup, "NonQualifiedEdit",
                                 QStringLiteral("Non-Qualified "), member, "LETTERS_OTHER", 98);
    // The last count row ends at 98 + 21 = 119, so the dates begin a little below it, at 132 and
    // 158. That leaves top at 184 for the first check box, and the five boxes follow at 184, 206,
    // 228, 250 and 272.
    int top = 132;
    for (auto [name, field, caption] : {std::tuple{"OfcDateEdit", "OFC_DATE", "OFC Date"},
                                        std::tuple{"NsapDateEdit", "NSAP_DATE", "NSAP Date"}}) {
        auto *label = new TLabel(LettersOverviewGroup);
        label->setObjectName(QLatin1String(name) + QStringLiteral("Label"));
        label->SetAutoSize(false);
        label->SetCaption(QLatin1String(caption));
        label->SetBounds(8, top + 3, 130, 16);
        auto *picker = new TDBDateTimePicker(LettersOverviewGroup);
        picker->setObjectName(QLatin1String(name));
        picker->SetBounds(142, top, 110, 21);
        picker->SetDataSource(member);
        picker->SetDataField(QLatin1String(field));
        top += 26;
    }
    for (auto [name, field, caption] :
         {std::tuple{"cbOfcCompleted", "OFC_COMPLETED", "OFC completed"},
          std::tuple{"cbNsapCompleted", "NSAP_COMPLETED", "NSAP completed"},
          std::tuple{"cbTwoYearsGoodStanding", "TWOYEARSGOODSTANDING", "Two years good standing"},
          std::tuple{"cbTwoOrMoreQualLetters", "TWO_OR_MORE_QUAL_LETTERS",
                     "Qualified letters from TWO or more vessels"},
          std::tuple{"cbThreeOrMoreQualLetters", "THREE_OR_MORE_QUAL_LETTERS",
                     "THREE or more Qualified letters from a supervisor"}}) {
        auto *box = new TDBCheckBox(LettersOverviewGroup);
        box->setObjectName(QLatin1String(name));
        box->SetCaption(QLatin1String(caption));
        box->SetBounds(8, top, 364, 17);
        // These are plain fields of the member. The two boxes about qualified letters are not
        // derived from the letter counts here; the counting code does not touch them.
        box->SetDataSource(member);
        box->SetDataField(QLatin1String(field));
        top += 22;
    }
}

// Meant to run once per window. The click handlers replace what was there, while the letters'
// dataset events are chained behind the existing ones, so a second call would build the controls
// again and write each letter twice.
void TMemberLettersPage::wireLetterHandlers()
{
    buildLetterControls();
    m_form->LetterBtn->OnClick = GuardedClick(m_form, this, &TMemberLettersPage::LetterBtnClick);
    m_form->ReportButton->OnClick = GuardedClick(m_form, this, &TMemberLettersPage::ReportButtonClick);
    m_form->bbMultipleRecords->OnClick = GuardedClick(m_form, this, &TMemberLettersPage::bbMultipleRecordsClick);
    EditMemberDate->OnClick = GuardedClick(m_form, this, &TMemberLettersPage::EditMemberDateClick);
    ApplicantDateEditMenuItem->OnClick = GuardedClick(m_form, this, &TMemberLettersPage::ApplicantDateEditMenuItemClick);
    m_form->cbDuesOptOut->OnClick = GuardedClick(m_form, this, &TMemberLettersPage::cbDuesOptOutClick);
    m_form->VesselLookupCombo->OnDropDown =
        GuardedClick(m_form, this, &TMemberLettersPage::VesselLookupComboBeforeDropDown);
    // The vessel list keeps its division rule and, once it drops down for a member with an
    // employer, shows that employer's vessels; the code is compared, never put into filter text.
    m_form->VesselLookupBDS->OnFilterRecord =
        [this, rule = m_form->VesselLookupBDS->OnFilterRecord](TDataSet *DataSet, bool &Accept) {
            // Accept is set first because the earlier rule may do no more than clear it. The
            // employer test then narrows what that rule let through, so a vessel must pass both.
            // While FVesselEmployer is empty, which it is before the first drop-down and for a
            // member without an employer, the earlier rule decides alone.
            Accept = true;
            if (rule)
                rule(DataSet, Accept);
            if (Accept && !FVesselEmployer.isEmpty())
                Accept = text(DataSet, "EMPLOYER_CODE") == FVesselEmployer;
        };
    LetterOfRecommendationNote->OnClick = [this](TObject *) {
        RunGuarded(m_form, [this] { EditLetterNotes(); });
    };

    auto openCodes = [this](TObject *Sender) {
        RunGuarded(m_form, [this, Sender] { ReportCodeCustomEditButtonClick(Sender); });
    };
    CodeGridRC->OnDblClick = openCodes;
    ReportCodeCustomEdit->OnDblClick = openCodes;
    // Ahead of the field's own key handling, which would put the read-only codes in edit.
    auto *keys = new KeyDownFilter(ReportCodeCustomEdit);
    keys->OnKey = [this](QKeyEvent *Event) {
        // The handler gets a local copy of the key and sets it to 0 when it takes the key. The
        // filter then reports the press as consumed; a key left unchanged goes on to the field.
        int key = Event->key();
        RunGuarded(m_form, [&] {
            ReportCodeCustomEditKeyDown(ReportCodeCustomEdit, key,
                                        ShiftStateOf(Event->modifiers()));
        });
        return key == 0;
    };
    ReportCodeCustomEdit->installEventFilter(keys);

    TzbvSQLDataSet *letters = LettersOfRecommendationSDS;
    // Binds a method of this page to the plain function shape that the dataset events expect.
    auto event = [this](void (TMemberLettersPage::*method)(TDataSet *)) {
        return [this, method](TDataSet *DataSet) { (this->*method)(DataSet); };
    };
    chain(letters->BeforeOpen, event(&TMemberLettersPage::LettersOfRecommendationSDSBeforeOpen));
    chain(letters->AfterInsert, event(&TMemberLettersPage::LettersOfRecommendationSDSAfterInsert));
    // Before-post does the actual database write and after-post relies on it having happened, so
    // the counts are taken from stored letters.
    chain(letters->BeforePost, event(&TMemberLettersPage::LettersOfRecommendationSDSBeforePost));
    chain(letters->AfterPost, event(&TMemberLettersPage::LettersOfRecommendationSDSAfterPost));
    chain(letters->BeforeDelete,
          event(&TMemberLettersPage::LettersOfRecommendationSDSBeforeDelete));
    chain(letters->AfterDelete, event(&TMemberLettersPage::LettersOfRecommendationSDSAfterDelete));
    chain(letters->AfterOpen, [this](TDataSet *DataSet) {
        // The notes show as text in the grid.
        if (TField *notes = DataSet->FindField(QStringLiteral("NOTES")))
            notes->OnGetText = [](TField *Sender, QString &Text, bool) {
                // Line breaks and runs of spaces become single spaces, so a note of two lines such
                // as "Good" and "worker" shows as "Good worker" in one grid row. The note editor
                // reads the field's real value and keeps the line breaks.
                Text = Sender->AsString().simplified();
            };
        // Opened with the first letters and then left open, so reopening the letters for another
        // member does not read the types again.
        if (!LetterTypeSDS->Active())
            LetterTypeSDS->Open();
    });
}

// ---------------------------------------------------------------------------------------------
// Letters and reports

void TMemberLettersPage::LetterBtnClick(TObject *)
{
    // The merge form is shared through MergeProcessForm, and one that already exists is reused
    // without being marked as this window's own. Otherwise the main window makes it, or the
    // letters engine does when there is no main window.
    if (!MergeProcessForm) {
        if (MainForm)
            MainForm->InitializeMergeForm(true);
        else
            MergeProcessForm = LettersLabelsEngine().CreateMergeForm();
        // Only a form this window really made is freed with it.
        FWeMadeForm = bool(MergeProcessForm);
    }
    // An enabled save button stands for unsaved changes. They are saved first because the letter
    // finds its member by table id rather than taking values from this window.
    if (m_form->SaveButton->Enabled())
        m_form->SaveButtonClick(m_form->SaveButton);
    // For member 1234 the condition reads "Member.Member_Table_ID=1234".
    MergeProcessForm->ChooseAndPrintAutoLetter(QStringLiteral("M"),
                                               QStringLiteral("Member.Member_Table_ID=") +
                                                   QString::number(m_form->MemberTableID()),
                                               m_form->DocumentManager, false, false);
}

void TMemberLettersPage::PrintLetter()
{
    // This method does not create a merge form; one must already exist, for instance from the
    // letter button. It prints the letter whose code that form currently holds.
    if (!MergeProcessForm)
        throw Exception(custmain::SFeatureNotEnabled);
    MergeProcessForm->PrintAutoLetter(MergeProcessForm->AutoLetterCode(),
                                      QStringLiteral("Member.Member_Table_ID=") +
                                          QString::number(m_form->MemberTableID()),
                                      true, false, true);
}

void TMemberLettersPage::freeOwnMergeForm()
{
    // A merge form that was there before this window is left alone. The flag is cleared before
    // freeing, so a second call does nothing.
    if (!FWeMadeForm)
        return;
    FWeMadeForm = false;
    // Freeing follows the same split as creation: the main window frees its form, and without a
    // main window the pointer is reset here.
    if (MainForm)
        MainForm->FreeMergeForm();
    else
        MergeProcessForm.reset();
}

void TMemberLettersPage::ReportButtonClick(TObject *)
{
    // The printer is settled first, since RunMemberReport later asks for the current printer's
    // name. If none is chosen, nothing is loaded or printed.
    if (!SelectRoutedPrinter(zbv_printer_jobs::Reports, false))
        return;
    // The file depends on the member's division as well as the report directory. An undefined
    // directory option counts as an empty directory, and the check below then decides whether the
    // file can be found.
    const QString file =
        MemberReportFileName(optionText(QStringLiteral("StandardReportDirectory")),
                             m_form->memberValue(QStringLiteral("MEMBER_DIVISION_CODE")));
    if (!QFile::exists(file))
        throw Exception(SMissingReportFile + file);
    RunMemberReport(file);
}

void TMemberLettersPage::RunMemberReport(const QString &FileName)
{
    try {
        // The report object is kept for later runs, but the template is loaded again on every run
        // because the next member may belong to another division.
        if (!ppReport1)
            ppReport1 = ReportPackEngine().CreateReport();
        ppReport1->SetTemplateFileName(FileName);
        ppReport1->LoadTemplate();
    } catch (const EAbort &) {
        // An abort has to be caught ahead of the general handler, or a deliberate silent stop
        // would be shown as a missing report file.
        throw;
    } catch (const Exception &) {
        // A template the report engine cannot read is as good as missing.
        ppReport1.reset();
        // The report object has been dropped by now, so the next attempt starts with a new one
        // instead of one left half loaded.
        throw Exception(SMissingReportFile + FileName);
    }
    ppReport1->SetStandardPreview();
    ppReport1->SetPrinterName(ReportPrinting().CurrentPrinterName());
    ppReport1->SetShowPrintDialog(false);
    // In debug mode the report goes to the screen, otherwise straight to the printer without a
    // print dialog.
    ppReport1->SetDeviceType(MainDebugModeOn() ? QStringLiteral("Screen")
                                               : QStringLiteral("Printer"));
    // The template selects the member through this parameter, so it has to be set before printing.
    ppReport1->SetParameter(QStringLiteral("MTID"), QString::number(m_form->MemberTableID()));
    ppReport1->Print();
}

void TMemberForm::LabelButtonClick(TObject *)
{
    // Without a current member there is nothing to label, so the click has no effect.
    if (!MemberSDS->Active() || MemberSDS->IsEmpty())
        return;
    // A window that lists several members (its table after a filter) labels the members the
    // clerk narrowed it to: the wizard offers all of them, or the current one.
    if (MemberSDS->RecordCount() > 1) {
        MainRunIndLabel(MemberSDS, false, false, true,
                        optionText(QStringLiteral("MemberLabelReport")));
        return;
    }
    const QStringList lines = MemberLabelLines(
        memberValue(QStringLiteral("FIRST_NAME_MIXED")), memberValue(QStringLiteral("MI")),
        memberValue(QStringLiteral("LAST_NAME_MIXED")),
        memberValue(QStringLiteral("ADDRESS_1_MIXED")),
        memberValue(QStringLiteral("ADDRESS_2_MIXED")), memberValue(QStringLiteral("CITY_MIXED")),
        memberValue(QStringLiteral("STATE")), memberValue(QStringLiteral("POSTAL_CODE")));
    // Four lines are read by index, so MemberLabelLines must return at least four entries, with
    // blanks where a part of the address is absent.
    CreateAddressLabel(nullptr, lines.at(0), lines.at(1), lines.at(2), lines.at(3), false,
                       QString(), QString(), zbv_printer_jobs::IndividualLabels, false,
                       QStringLiteral("Times"), 12, false);
}

// ---------------------------------------------------------------------------------------------
// Report codes

void TMemberLettersPage::EditReportCodes(QChar FirstKey)
{
    // An unfinished edit is posted first, so that the dialog loads the codes as they stand and
    // closing the dataset below does not meet a pending edit.
    if (editing(m_form->MemberReportCodeSDS))
        m_form->MemberReportCodeSDS->Post();
    auto *dialog = TForm::Create<TMemberReportCodeDlg>(m_form);
    const th::FormGuard guard(dialog);
    dialog->SetCaption(SReportCodesCaption + m_form->GetFullName());
    // With no codes to choose from, the method throws before the dialog is shown.
    if (dialog->LoadCodes(m_form->MemberTableID()) == 0)
        throw Exception(SNoReportCodes);
    // The character that opened the dialog is passed on as its first key press, so what the clerk
    // typed is not lost. Opening by double click passes a null character and skips this.
    if (!FirstKey.isNull())
        dialog->GridKeyPress(FirstKey);
    // Cancel leaves the member's codes as they were.
    if (dialog->ShowModal() != mrOk || !guard)
        return;
    ApplyReportCodeChanges(m_form->MemberTableID(), dialog->Ticks());
    // The codes were written outside this dataset, so it is reopened to show them in the grid and
    // in the field above it.
    m_form->MemberReportCodeSDS->Close();
    m_form->MemberReportCodeSDS->Open();
}

void TMemberLettersPage::ReportCodeCustomEditButtonClick(TObject *)
{
    EditReportCodes();
}

void TMemberLettersPage::ReportCodeCustomEditKeyDown(TObject *, int &Key, TShiftState Shift)
{
    // Of the modifiers, Alt and Ctrl are passed on and Shift is dropped. The current code is an
    // empty string when the member has none.
    const TReportCodeKey action = ReportCodeKey(Key, Shift & (ssAlt | ssCtrl),
                                                text(m_form->MemberReportCodeSDS, "CATEGORY_CODE"));
    if (!action.Open)
        return;
    // Cleared before the dialog opens, so the key stays consumed even if EditReportCodes throws
    // and the guard around the call catches it.
    Key = 0;
    EditReportCodes(action.FirstKey);
}

// ---------------------------------------------------------------------------------------------
// Other memberships, dates, small field behaviours

void TMemberLettersPage::bbMultipleRecordsClick(TObject *)
{
    // Choosing another membership replaces the member in this window, so pending changes are saved
    // before the dialog opens.
    if (m_form->SaveButton->Enabled())
        m_form->SaveButtonClick(m_form->SaveButton);
    auto *dialog = TForm::Create<TGetMeADuplicateMemberRecordDlg>(m_form);
    const th::FormGuard guard(dialog);
    // The query is closed before its parameters change, so that the open below runs it for the
    // current member.
    m_form->MultipleRecordQuery->Close();
    m_form->MultipleRecordQuery->ParamByName(QStringLiteral("E_MEMBER_ID"))
        .SetValue(Variant(m_form->memberValue(QStringLiteral("E_MEMBER_ID"))));
    m_form->MultipleRecordQuery->ParamByName(SMemberTableID)
        .SetValue(Variant(m_form->MemberTableID()));
    m_form->MultipleRecordQuery->Open();
    dialog->SetMultipleRecordQuery(m_form->MultipleRecordQuery);
    dialog->MemberDataset = m_form->MemberSDS;
    dialog->MemberID = m_form->memberValue(QStringLiteral("MEMBER_ID"));
    dialog->MemberTableID = m_form->MemberTableID();
    // The dialog is still shown when there are no other memberships, with this message. Pressing
    // OK then does nothing, because the empty query is tested again below.
    if (m_form->MultipleRecordQuery->IsEmpty())
        dialog->PromptLabel->SetCaption(SNoOtherMembership);
    // The guard is tested after the modal call, before anything more is done with the result.
    if (dialog->ShowModal() != mrOk || !guard || m_form->MultipleRecordQuery->IsEmpty())
        return;
    // The id is copied out before the query closes, because text() gives an empty string for a
    // closed dataset. It comes from the row the query stands on when the dialog ends.
    const QString chosen = text(m_form->MultipleRecordQuery, "MEMBER_TABLE_ID");
    m_form->MultipleRecordQuery->Close();
    m_form->GetMemberRecord(chosen);
}

// Keeps the menu tick and the picker in step. The tick is the state the click handlers read to
// decide the next one, so lock and unlock through this method rather than on the picker directly.
void TMemberLettersPage::setDateUnlocked(TDBDateTimePicker *Picker, TMenuItem *Item, bool Unlocked)
{
    Item->SetChecked(Unlocked);
    Picker->SetEnabled(Unlocked);
    Picker->SetReadOnly(!Unlocked);
    // A locked picker also loses its calendar and arrow buttons, so it looks like a plain display
    // of the date.
    Picker->setCalendarPopup(Unlocked);
    Picker->setButtonSymbols(Unlocked ? QAbstractSpinBox::UpDownArrows
                                      : QAbstractSpinBox::NoButtons);
}

void TMemberLettersPage::EditMemberDateClick(TObject *)
{
    // The tick still shows the old state here, so its opposite is the wanted one: unticked means
    // locked, and the click unlocks.
    setDateUnlocked(m_form->MemberDateTimePicker, EditMemberDate, !EditMemberDate->Checked());
}

void TMemberLettersPage::ApplicantDateEditMenuItemClick(TObject *)
{
    setDateUnlocked(m_form->ApplicantDateEdit, ApplicantDateEditMenuItem,
                    !ApplicantDateEditMenuItem->Checked());
}

void TMemberLettersPage::cbDuesOptOutClick(TObject *)
{
    // The opt-out is a yes or no matter, so the in-between state is turned into unchecked. The
    // other two states are left as they are.
    if (m_form->cbDuesOptOut->checkState() == Qt::PartiallyChecked)
        m_form->cbDuesOptOut->SetChecked(false);
}

void TMemberLettersPage::VesselLookupComboBeforeDropDown(TObject *)
{
    // The employer is taken at the moment the list drops down. A later change of employer takes
    // effect at the next drop-down.
    FVesselEmployer = m_form->memberValue(QStringLiteral("EMPLOYER_CODE"));
    // The employer is not part of any filter text, so the dataset cannot notice that it changed.
    // Switching the filter off and on again makes it test the vessels anew.
    if (m_form->VesselLookupBDS->Filtered())
        m_form->VesselLookupBDS->SetFiltered(false);
    m_form->VesselLookupBDS->SetFiltered(true);
}

// ---------------------------------------------------------------------------------------------
// Letters of recommendation

void TMemberLettersPage::LettersOfRecommendationSDSBeforeOpen(TDataSet *)
{
    TParams &params = LettersOfRecommendationSDS->Params();
    // The parameter is created if the dataset does not have it yet; later opens find it and just
    // give it a new value.
    TParam *param = params.FindParam(QStringLiteral("member_Table_id"));
    if (!param)
        param = &params.CreateParam(ftInteger, QStringLiteral("member_Table_id"), ptInput);
    param->SetValue(Variant(m_form->MemberTableID()));
}

void TMemberLettersPage::LettersOfRecommendationSDSAfterInsert(TDataSet *DataSet)
{
    // A new letter gets its member and its id at once, because the write before the post reads the
    // id from the row.
    DataSet->FieldByName(SMemberTableID)->SetAsInteger(m_form->MemberTableID());
    DataSet->FieldByName(QStringLiteral("ID"))->SetAsInteger(NextMemberLetterID());
}

void TMemberLettersPage::CalculateDuration()
{
    TDataSet *letter = LettersOfRecommendationSDS;
    TField *duration = letter->FieldByName(QStringLiteral("DURATION"));
    // The namespace is spelled out because this method has the same name as the function and would
    // hide it.
    const int days =
        members::CalculateDuration(date(letter, "START_DATE"), date(letter, "END_DATE"));
    // An unchanged duration is not written again. Null is tested separately because it may read as
    // 0: a letter with a computed duration of 0 then still gets a stored 0 instead of staying
    // null.
    if (duration->IsNull() || duration->AsInteger() != days)
        duration->SetAsInteger(days);
}

// Writes the letter to the database while the row is still being posted. If the write throws, the
// post does not go through and the row stays open for correction.
void TMemberLettersPage::LettersOfRecommendationSDSBeforePost(TDataSet *DataSet)
{
    // The duration is part of the one write, not a second post of the letter.
    CalculateDuration();
    TMemberLetterValues values;
    values.ID = DataSet->FieldByName(QStringLiteral("ID"))->AsInteger();
    values.MemberTableID = m_form->MemberTableID();
    values.LetterDate = date(DataSet, "LETTER_DATE");
    values.StartDate = date(DataSet, "START_DATE");
    values.EndDate = date(DataSet, "END_DATE");
    values.LetterType = text(DataSet, "LETTER_TYPE");
    values.Notes = text(DataSet, "NOTES");
    // The state tells a new letter from a changed one. It has to be read here, since after the
    // post the row is no longer in insert state.
    WriteMemberLetter(values, DataSet->State() == dsInsert);
}

void TMemberLettersPage::LettersOfRecommendationSDSAfterPost(TDataSet *)
{
    // The counts come first and at once, so that a member edit still open holds the new ones
    // before the queued refresh runs.
    CalculateLetterCount();
    // The refresh reopens the letters, which must not happen inside their own post.
    QTimer::singleShot(0, this, [this] {
        RunGuarded(m_form, [this] { m_form->RefreshButtonClick(m_form->RefreshButton); });
    });
}

void TMemberLettersPage::LettersOfRecommendationSDSBeforeDelete(TDataSet *DataSet)
{
    // The row is deleted from the database before the dataset drops it, while its id can still be
    // read. If this throws, the letter stays in the list.
    DeleteMemberLetter(DataSet->FieldByName(QStringLiteral("ID"))->AsInteger(),
                       m_form->MemberTableID());
}

void TMemberLettersPage::LettersOfRecommendationSDSAfterDelete(TDataSet *)
{
    CalculateLetterCount();
    // Deferred for the same reason as after a post. The page is the timer's context, so the call
    // is dropped if the page is destroyed before it runs.
    QTimer::singleShot(0, this, [this] {
        RunGuarded(m_form, [this] { m_form->RefreshButtonClick(m_form->RefreshButton); });
    });
}

int TMemberLettersPage::GetQualifiedLetterCount()
{
    // Without the namespace this would call the method itself and never return; the two counts
    // below follow the same pattern.
    return members::GetQualifiedLetterCount(m_form->MemberTableID());
}

int TMemberLettersPage::GetNotRecommendedLetterCount()
{
    return members::GetNotRecommendedLetterCount(m_form->MemberTableID());
}

int TMemberLettersPage::GetNonQualifiedLetterCount()
{
    return members::GetNonQualifiedLetterCount(m_form->MemberTableID());
}

void TMemberLettersPage::CalculateLetterCount()
{
    // The row already holds the counts; a member edit still pending gets them too, so its save
    // does not write the old ones back.
    if (!editing(m_form->MemberSDS))
        return;
    // The values are matched by position, so their order must follow the fields of TLetterCounts.
    // A swap would compile and put the counts in the wrong columns.
    const TLetterCounts counts{GetQualifiedLetterCount(), GetNotRecommendedLetterCount(),
                               GetNonQualifiedLetterCount()};
    // REC_LETTER_COUNT takes the net figure worked out by Net(), while the other three columns
    // take the counts as they are.
    m_form->MemberSDS->FieldByName(QStringLiteral("REC_LETTER_COUNT"))->SetAsInteger(counts.Net());
    m_form->MemberSDS->FieldByName(QStringLiteral("LETTERS_POSITIVE"))
        ->SetAsInteger(counts.Qualified);
    m_form->MemberSDS->FieldByName(QStringLiteral("LETTER_NEGATIVE"))
        ->SetAsInteger(counts.NotRecommended);
    m_form->MemberSDS->FieldByName(QStringLiteral("LETTERS_OTHER"))
        ->SetAsInteger(counts.NonQualified);
}

void TMemberLettersPage::EditLetterNotes()
{
    TDataSet *letter = LettersOfRecommendationSDS;
    // An empty list has no letter to put a note on, except while the first one is being inserted.
    if (!letter->Active() || (letter->IsEmpty() && letter->State() != dsInsert))
        return;
    auto *editor = TForm::Create<TLetterNoteEditorForm>(m_form);
    // Frees the editor on every way out, including an exception from the post.
    const std::unique_ptr<TLetterNoteEditorForm> owner(editor);
    editor->MainMemo->SetText(text(letter, "NOTES"));
    // The editor reports saving as mrYes, not mrOk; any other result leaves the letter untouched.
    if (editor->ShowModal() != mrYes)
        return;
    // A letter already being edited keeps its pending changes and is not put in edit a second
    // time.
    if (!editing(letter))
        letter->Edit();
    letter->FieldByName(QStringLiteral("NOTES"))->SetAsString(editor->MainMemo->Text());
    // Posting runs the full chain of letter events: duration, database write, counts and the
    // queued refresh. Other pending changes to the same letter are saved along with the note.
    letter->Post();
}
