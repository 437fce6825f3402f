/*
 * Lets the user export the rows of a chosen mailing definition, read a returned table back into
 * member records, and edit the definitions. Both run buttons of the list start with
 * openDefinition, which turns the selected item into a MailingDefinition; MailingExport then does
 * the database and file work while the form supplies the dialogs, the confirmation and the
 * progress display. The export type letter picks either a table, written with the row hooks
 * active, or a delimited file. The editor binds its controls to one data source and asks for a
 * format and a source before a query is made or changed.
 */
#include "processes/AutoExportChoice.h"

#include "controls/frmProgress.h"
#include "controls/zbvDBListView.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "framework/ChoiceFormParts.h"
#include "framework/Formutil.h"
#include "framework/core/CustomForm.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/core/EnvironmentService.h"
#include "platform/dataset/Field.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"
#include "processes/DefinitionList.h"
#include "processes/ProcessConnection.h"

#include <QApplication>
#include <QScopeGuard>

using choiceparts::named;
namespace mmsg = processes::mailing_messages;

namespace {

// Gives an empty string when the option is not defined, so the file dialogs below are then set up
// with an empty initial folder instead of failing.
QString exportOption(const QString &name)
{
    return OptionExists(name) ? GlobalOptionByName(name)->AsString() : QString();
}

/// The hourglass for the lifetime of the object.
struct ExportWaitCursor
{
    // Qt keeps override cursors on a stack, so this push needs exactly one restore; the destructor
    // supplies it even when an exception leaves the scope.
    ExportWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~ExportWaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore a second time and pop a cursor set by some outer scope.
    ExportWaitCursor(const ExportWaitCursor &) = delete;
    ExportWaitCursor &operator=(const ExportWaitCursor &) = delete;
};

} // namespace

TCustomAutoExportChoiceForm::TCustomAutoExportChoiceForm(QWidget *AOwner)
    : TListChoiceEntryForm(AOwner)
{
    SetCaption(mmsg::SCaption);
    const processes::DefinitionList list = processes::SetupDefinitionList(
        *this, "ViewDataSet", QStringLiteral("AUTO_EXPORT"), QStringLiteral("AUTO_EXPORT_CODE"),
        {QStringLiteral("Description"), QStringLiteral("Next_Export_Date")},
        QStringLiteral("Export Process"), QStringLiteral("TAutoExportEditForm"));
    // Kept as members because openDefinition reads the selected record through EditDataSet.
    ViewDataSet = list.View;
    EditDataSet = list.Edit;
    CreateTB = processes::AddRunButton(*this, "CreateTB", QStringLiteral("Export"),
                                       mmsg::SExportHint, [this] { CreateTBClick(CreateTB); });
    UpdateTB = choiceparts::toolButton(ChoiceToolbar, "UpdateTB", QStringLiteral("Update"));
    UpdateTB->SetHint(mmsg::SUpdateHint);
    UpdateTB->OnClick = [this](TObject *Sender) { UpdateTBClick(Sender); };
    // Update follows the selection as Export does.
    auto exportSelect = DBListViewer->OnSelectItem;
    // The earlier handler is captured by value and called first, so replacing OnSelectItem here
    // does not drop what was installed with the Export button. UpdateButtons runs last and has the
    // final say on both buttons.
    DBListViewer->OnSelectItem = [this, exportSelect](TObject *Sender, TListItem *Item,
                                                      bool Selected) {
        if (exportSelect)
            exportSelect(Sender, Item, Selected);
        UpdateButtons();
    };
    SetFormStyle(fsMDIChild);
}

TCustomAutoExportChoiceForm::~TCustomAutoExportChoiceForm() = default;

void TCustomAutoExportChoiceForm::FormCreate(TObject *Sender)
{
    // The base class goes first; the buttons are then set from whatever selection the list has at
    // that point.
    TListChoiceEntryForm::FormCreate(Sender);
    UpdateButtons();
}

void TCustomAutoExportChoiceForm::SetShowAsNormal(bool Value)
{
    // Stored before the style is tried, so ShowAsNormal reports the requested value even when
    // SetFormStyle throws.
    FShowAsNormal = Value;
    // A style the window system refuses is of no consequence to the list.
    try {
        SetFormStyle(Value ? fsNormal : fsMDIChild);
    } catch (const Exception &) {
    }
}

void TCustomAutoExportChoiceForm::UpdateButtons()
{
    const bool selected = DBListViewer->Selected() != nullptr;
    CreateTB->setEnabled(selected);
    UpdateTB->setEnabled(selected);
}

void TCustomAutoExportChoiceForm::run(const QString &code)
{
    // The run goes through the same click path as the button, including its questions. When
    // SetSelection returns false nothing is exported and no message is shown here.
    if (SetSelection(code))
        CreateTBClick(CreateTB);
}

// Fills `definition` for the selected list item. It returns false, leaving `definition` untouched,
// when nothing is selected or when the code does not match exactly one record, for example after
// the record was deleted elsewhere. Both button handlers then stop silently.
bool TCustomAutoExportChoiceForm::openDefinition(processes::MailingDefinition &definition)
{
    TListItem *item = DBListViewer->Selected();
    if (!item)
        return false;
    // The data set is closed before its parameter changes so that Open runs the query again for
    // this code and does not keep the previous definition's record.
    EditDataSet->Close();
    EditDataSet->QueryParams()[0].SetAsString(item->Caption());
    EditDataSet->Open();
    if (EditDataSet->RecordCount() != 1)
        return false;
    // The definition itself is read through the update connection, the same one the export and the
    // update work on; EditDataSet serves here only to confirm that the record exists.
    processes::MailingExport reader(processes::UpdateConnection()->Attachment());
    definition = reader.ReadDefinition(item->Caption());
    return true;
}

void TCustomAutoExportChoiceForm::withProgress(const QString &caption, int count,
                                               processes::MailingExport &worker,
                                               QString (*text)(int, int),
                                               const std::function<void()> &work)
{
    // Cleared at the start, so after a run the list holds the texts of that run alone.
    ProgressTexts.clear();
    auto *progress = TForm::Create<TfrmProgress>(this);
    th::FormGuard guard(progress);
    progress->SetCaption(caption);
    progress->SetMax(count);
    progress->Show();
    // Declared after the form guard, so it is destroyed first: the cursor is restored before the
    // guard lets go of the dialog, also when `work` throws.
    ExportWaitCursor wait;
    // The callback must be in place before `work` starts. It captures the dialog pointer, so the
    // worker should report progress only from inside `work`.
    worker.Progress = [this, progress, text](int row, int total) {
        ProgressTexts << text(row, total);
        progress->SetComment(ProgressTexts.last());
        progress->SetPosition(row);
    };
    work();
}

// Carries out an export in a fixed order: load the definition, build the query, count the rows,
// ask, then write. Nothing is written before the user confirms the count. Types E and X go to
// exportTable, B and C to exportDelimited; with another letter the method ends after the question.
void TCustomAutoExportChoiceForm::CreateTBClick(TObject *)
{
    processes::MailingDefinition d;
    if (!openDefinition(d))
        return;
    processes::MailingExport exporter(processes::UpdateConnection()->Attachment());
    // A definition without query text stops here, before an empty statement could reach CountRows.
    const QString sql = processes::MailingExport::QueryText(d);
    if (sql.trimmed().isEmpty())
        return;
    int count = 0;
    {
        // The inner block ends the hourglass before the confirmation appears, so the user does not
        // answer it under a wait cursor.
        ExportWaitCursor wait;
        count = exporter.CountRows(sql);
    }
    if (MessageDlg(mmsg::ConfirmExport(count), mtConfirmation, mbOKCancel) != mrOk)
        return;
    if (d.ExportType == QLatin1Char('E') || d.ExportType == QLatin1Char('X'))
        exportTable(exporter, d, sql, count);
    else if (d.ExportType == QLatin1Char('B') || d.ExportType == QLatin1Char('C'))
        exportDelimited(exporter, d, sql);
}

// Writes the table, then moves the definition's schedule on and shows the new state in the list.
// `count` is the number the user confirmed and serves as the progress maximum. Cancelling the save
// dialog leaves both the file and the schedule alone.
void TCustomAutoExportChoiceForm::exportTable(processes::MailingExport &exporter,
                                              const processes::MailingDefinition &d,
                                              const QString &sql, int count)
{
    TSaveDialog dialog(this);
    dialog.SetInitialDir(exportOption(QStringLiteral("EMDirectory")));
    dialog.SetFilter(mmsg::SEMFilter);
    dialog.SetTitle(mmsg::SExportTitle);
    dialog.SetDefaultExt(QStringLiteral("dbf"));
    if (d.ExportType == QLatin1Char('X'))
        dialog.SetFileName(QStringLiteral("EM_Expanded.dbf"));
    dialog.SetOptions(ofOverwritePrompt | ofPathMustExist);
    if (!dialog.Execute())
        return;
    const QString path = dialog.FileName();

    // The hooks run in this order: indices, then field objects, both once before the write, then
    // SetAdditionalFieldValues from inside RowValues. An override can therefore prepare in the
    // first two what it needs for the rows.
    SetAdditionalIndices();
    SetAdditionalFieldObjects(d.ExportType, d.SourceType);
    // Gives the hook access to the current row through two member pointers. They point at the
    // exporter's arguments and are valid only during this call, so a hook must not keep them. `d`
    // is captured by reference and belongs to CreateTBClick, which outlives the export.
    exporter.RowValues = [this, &d](const fb::Row &source, std::vector<QVariant> &values) {
        CurrentSourceRow = &source;
        CurrentValues = &values;
        // Clears the pointers also when the hook throws, so they never outlast the row they refer
        // to.
        const auto clear = qScopeGuard([this] {
            CurrentSourceRow = nullptr;
            CurrentValues = nullptr;
        });
        SetAdditionalFieldValues(d.ExportType, d.SourceType);
    };
    // A table that cannot be made raises "Error attempting to create table ..." with the reason.
    withProgress(mmsg::SProgressCaption, count, exporter, mmsg::CreatingProgress, [&] {
        RowsDone = exporter.WriteTable(sql, d.SourceType, d.ExportType, path, count);
    });
    MessageDlg(mmsg::STableCreated, mtInformation, mbOK);
    // Reached only when WriteTable returned normally; an exception skips the message and this
    // step, so a failed export keeps its next date. The current date is passed without a time of
    // day.
    exporter.AdvanceSchedule(d.Code, TDateTime::fromDate(Environment().now().date()));
    RefreshDataProc(this);
    // The selection is restored by code after the refresh, and the buttons are set after that
    // because they depend on the selection.
    SetSelection(d.Code);
    UpdateButtons();
}

// Writes the rows as text, tab-separated for type B and otherwise comma-separated. Unlike
// exportTable it shows no progress dialog, calls no row hooks and does not advance the schedule or
// refresh the list.
void TCustomAutoExportChoiceForm::exportDelimited(processes::MailingExport &exporter,
                                                  const processes::MailingDefinition &d,
                                                  const QString &sql)
{
    const bool tab = d.ExportType == QLatin1Char('B');
    TSaveDialog dialog(this);
    dialog.SetInitialDir(exportOption(QStringLiteral("ImportExportDirectory")));
    dialog.SetFilter(tab ? mmsg::STabFilter : mmsg::SCommaFilter);
    dialog.SetTitle(mmsg::SDelimitedTitle);
    dialog.SetDefaultExt(tab ? QStringLiteral("txt") : QStringLiteral("csv"));
    if (!dialog.Execute())
        return;
    // Set only after the save dialog has closed, so the hourglass covers the writing alone.
    ExportWaitCursor wait;
    RowsDone = exporter.WriteDelimited(sql, d.ExportType, dialog.FileName());
}

// Loads the returned table fully before asking, so the question can state the number of rows and a
// cancel leaves the database unchanged. The next export date is not touched.
void TCustomAutoExportChoiceForm::UpdateTBClick(TObject *)
{
    processes::MailingDefinition d;
    if (!openDefinition(d))
        return;
    // The source is checked before the file dialog, so the user does not pick a file for a
    // definition that cannot take one. Employer and directory definitions, E and D, end here with
    // the exception.
    if (d.SourceType != QLatin1Char('M') && d.SourceType != QLatin1Char('A'))
        throw Exception(mmsg::SUpdateOnlyMembers);
    TOpenDialog dialog(this);
    dialog.SetInitialDir(exportOption(QStringLiteral("EMDirectory")));
    dialog.SetFilter(mmsg::SEMFilter);
    dialog.SetTitle(mmsg::SUpdateTitle);
    dialog.SetOptions(ofFileMustExist);
    if (!dialog.Execute())
        return;
    const QString path = dialog.FileName();
    processes::ReturnedMailingTable returned;
    try {
        returned = processes::MailingExport::OpenReturned(path, d.UpdateCode);
    } catch (const Exception &e) {
        // Puts the chosen path in front of the reader's own message, so the user sees both which
        // file failed and why.
        throw Exception(mmsg::OpenTableFailed(path) + QLatin1Char('\n') + e.Message());
    }
    const int count = int(returned.rows.size());
    if (MessageDlg(mmsg::ConfirmUpdate(count), mtConfirmation, mbOKCancel) != mrOk)
        return;

    processes::MailingExport updater(processes::UpdateConnection()->Attachment());
    // `returned` already holds the rows in memory, and its size is both the confirmed number and
    // the progress maximum. The source letter goes along so that UpdateMembers can tell M from A.
    withProgress(mmsg::SUpdatingCaption, count, updater, mmsg::UpdatingProgress,
                 [&] { RowsDone = updater.UpdateMembers(returned, d.SourceType); });
    MessageDlg(mmsg::SUpdated, mtInformation, mbOK);
}

namespace {

// Creates a data-bound control of type T with a fixed height of 23. `field` is the column of the
// definition record that the control shows and edits.
template <class T>
T *exportEditControl(QWidget *parent, const char *name, TDataSource *source, const char *field,
                     int left, int top, int width)
{
    auto *control = named<T>(parent, name);
    control->SetDataSource(source);
    control->SetDataField(QLatin1String(field));
    control->SetBounds(left, top, width, 23);
    return control;
}

// `focus` must already exist, which is why the constructor makes each label after its control.
void exportEditLabel(QWidget *parent, const char *name, const QString &text, int left, int top,
                     QWidget *focus)
{
    auto *label = named<TLabel>(parent, name);
    label->SetCaption(text);
    label->SetBounds(left, top, 160, 16);
    label->SetFocusControl(focus);
}

} // namespace

TCustomAutoExportEditForm::TCustomAutoExportEditForm(QWidget *AOwner) : TProcessEntryForm(AOwner)
{
    SetCaption(mmsg::SEditCaption);
    resize(640, 560);
    // The query group is switched on explicitly because this editor needs it, and the groups are
    // placed below the basic fields.
    QueryGroup->SetVisible(true);
    QueryGroup->SetBounds(8, 112, 600, 240);
    ReminderGroup->SetBounds(8, 360, 600, 112);
    QueryFileEdit->SetDataSource(DetailEditSource);
    QueryFileEdit->SetDataField(QStringLiteral("QUERY_FILE"));
    CustomQueryMemo->SetDataSource(DetailEditSource);
    CustomQueryMemo->SetDataField(QStringLiteral("SELECT_QUERY"));
    NextReminderDatePicker->SetDataField(QStringLiteral("NEXT_EXPORT_DATE"));

    CodeEdit = exportEditControl<TDBEdit>(BasicSheet, "CodeEdit", DetailEditSource,
                                          "AUTO_EXPORT_CODE", 8, 28, 120);
    exportEditLabel(BasicSheet, "CodeLabel", QStringLiteral("Code"), 8, 10, CodeEdit);
    DescriptionEdit = exportEditControl<TDBEdit>(BasicSheet, "DescriptionEdit", DetailEditSource,
                                                 "DESCRIPTION", 136, 28, 280);
    exportEditLabel(BasicSheet, "DescriptionLabel", QStringLiteral("Description"), 136, 10,
                    DescriptionEdit);
    SourceCombo = exportEditControl<TDBComboBox>(BasicSheet, "SourceCombo", DetailEditSource,
                                                 "SOURCE_TYPE", 8, 76, 180);
    // Each entry is the shown text, a tab and the letter stored in SOURCE_TYPE.
    // SetRequiredTablesAndFields compares the same letters, so a new source needs an entry here
    // and a branch there.
    SourceCombo->SetItems({QStringLiteral("Member Residence\tM"),
                           QStringLiteral("Member Mailing\tA"), QStringLiteral("Employer\tE"),
                           QStringLiteral("Directory\tD")});
    SourceCombo->SetMapList(true);
    SourceCombo->SetStyle(csDropDownList);
    exportEditLabel(BasicSheet, "SourceLabel", QStringLiteral("Source"), 8, 58, SourceCombo);
    ExportTypeCombo = exportEditControl<TDBComboBox>(BasicSheet, "ExportTypeCombo",
                                                     DetailEditSource, "EXPORT_TYPE", 196, 76, 240);
    // The letters after the tab are the ones CreateTBClick chooses its writer by; a format added
    // here does nothing until it is handled there.
    ExportTypeCombo->SetItems({QStringLiteral("Envelope Manager Standard Table\tE"),
                               QStringLiteral("Comma-Delimited \tC"),
                               QStringLiteral("Tab-Delimited\tB"),
                               QStringLiteral("Envelope Manager Extended Table\tX")});
    ExportTypeCombo->SetMapList(true);
    ExportTypeCombo->SetStyle(csDropDownList);
    exportEditLabel(BasicSheet, "ExportTypeLabel", QStringLiteral("Export Format"), 196, 58,
                    ExportTypeCombo);
    UpdateCodeEdit = exportEditControl<TDBEdit>(BasicSheet, "UpdateCodeEdit", DetailEditSource,
                                                "UPDATE_CODE", 444, 76, 120);
    UpdateCodeEdit->SetHint(QStringLiteral("Choose code to mark changed records in mailing file"));
    exportEditLabel(BasicSheet, "UpdateCodeLabel", QStringLiteral("Update Code"), 444, 58,
                    UpdateCodeEdit);

    // New and Edit query need the format and the source first.
    NewQueryButton->OnClick = [this](TObject *Sender) {
        if (CheckQueryChoices())
            NewQueryButtonClick(Sender);
    };
    EditQueryButton->OnClick = [this](TObject *Sender) {
        if (CheckQueryChoices())
            EditQueryButtonClick(Sender);
    };
}

void TCustomAutoExportEditForm::FormCreate(TObject *Sender)
{
    TProcessEntryForm::FormCreate(Sender);
    // The choice window's list makes this form with itself as the owner.
    m_list = qobject_cast<TzbvDBListView *>(parent());
}

void TCustomAutoExportEditForm::FormShow(TObject *Sender)
{
    // Attached before the base class handles the show, so its code finds the data set in place. A
    // data set that was already assigned is kept.
    if (m_list && !DetailEditSource->DataSet())
        DetailEditSource->SetDataSet(m_list->EditDataSet());
    TProcessEntryForm::FormShow(Sender);
}

// Checks the format first, so when both are blank the user sees only the format message. On
// success it also rebuilds RequiredTablesAndFields, so the list matches the current choices each
// time a query is opened.
bool TCustomAutoExportEditForm::CheckQueryChoices()
{
    if (ExportTypeCombo->CurrentValue().trimmed().isEmpty()) {
        MessageDlg(mmsg::SNeedExportFormat, mtError, mbOK);
        return false;
    }
    if (SourceCombo->CurrentValue().trimmed().isEmpty()) {
        MessageDlg(mmsg::SNeedSource, mtError, mbOK);
        return false;
    }
    SetRequiredTablesAndFields();
    return true;
}

// Puts the table name first and, for the table formats E and X, the fields after it. Source A with
// format E gives 13 entries: MEMBER, four name fields, seven address fields such as MAILING_CITY,
// and MEMBER_TABLE_ID. With format C the same source gives just MEMBER.
void TCustomAutoExportEditForm::SetRequiredTablesAndFields()
{
    const QString source = SourceCombo->CurrentValue().trimmed();
    const QString format = ExportTypeCombo->CurrentValue().trimmed();
    const bool table = format == QLatin1String("E") || format == QLatin1String("X");
    const QStringList name = {"FIRST_NAME", "LAST_NAME", "MI", "NAME_SUFFIX"};
    const QStringList address = {"ADDRESS_1", "ADDRESS_2", "CITY",         "STATE",
                                 "ZIP",       "PLUS_4",    "CARRIER_ROUTE"};
    // Without this, a second click would append to the entries of the previous choice.
    RequiredTablesAndFields.clear();
    if (source == QLatin1String("A") || source == QLatin1String("M")) {
        RequiredTablesAndFields << QStringLiteral("MEMBER");
        if (table) {
            RequiredTablesAndFields << name;
            for (const QString &a : address)
                RequiredTablesAndFields
                    << (source == QLatin1String("A") ? QStringLiteral("MAILING_") + a : a);
            RequiredTablesAndFields << QStringLiteral("MEMBER_TABLE_ID");
        }
    } else if (source == QLatin1String("D")) {
        RequiredTablesAndFields << QStringLiteral("DIRECTORY");
        // mid(0, 3) leaves out NAME_SUFFIX, so a directory query needs only the first name, last
        // name and middle initial fields.
        if (table)
            RequiredTablesAndFields << QStringLiteral("ORGANIZATION") << name.mid(0, 3) << address
                                    << QStringLiteral("DIRECTORY_TABLE_ID");
    } else if (source == QLatin1String("E")) {
        RequiredTablesAndFields << QStringLiteral("EMPLOYER");
        if (table)
            RequiredTablesAndFields << QStringLiteral("DESCRIPTION")
                                    << QStringLiteral("CONTACT_PERSON") << address
                                    << QStringLiteral("EMPLOYER_CODE");
    }
}

// The list refers to its editor by the text TAutoExportEditForm, so this must run before a
// definition is opened for editing.
void InstallAutoExportForms()
{
    RegisterFormType<TAutoExportChoiceForm>();
    RegisterFormType<TAutoExportEditForm>();
}
