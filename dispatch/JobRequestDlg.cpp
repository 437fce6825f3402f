/*
 * Runs the job request list as a modal dialog, either as a job board or as a picker that hands a
 * chosen job back to its caller, plus a small dialog for changing a job's availability. One
 * read-only data set feeds two grids, and hidden or visible radio buttons decide which grid and
 * filter apply. Filtering, sorting, reports and button states all work on that set's single
 * cursor, so code that reopens or refilters it notes the current job's key first and goes back to
 * it afterwards. Status and availability changes are saved by separate functions, after which the
 * list is read again. FormShow opens the data, and the filter handlers do nothing until it has
 * finished.
 */
#include "dispatch/JobRequestDlg.h"

#include "controls/core/zbvLibUtils.h"
#include "controls/zbvDBGrid.h"
#include "data/core/zbvSQLDataSet.h"
#include "dispatch/DispatchDialogSupport.h"
#include "framework/core/GenutilSql.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "members/MemberWindowServices.h"
#include "members/core/MemberDispatchRules.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"
#include "shell/core/ReportMail.h"
#include "framework/core/ReportServices.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace dispatch;
namespace jmsg = dispatch::jobrequest_messages;

namespace {

// The key column for finding a row again and for deciding whether a row counts as a job. The
// one-job report filter spells the same name out, so both must change together.
const QString SJobKey = QStringLiteral("JOB_REQUEST_TABLE_ID");

// A missing column and a null value both come back as an empty string, so callers need no check of
// their own but cannot tell the two apart.
QString jobField(const TDataSet *set, const QString &name)
{
    const TField *field = set->FindField(name);
    return field && !field->IsNull() ? field->AsString() : QString();
}

// A missing or null date comes back as an invalid QVariant, which keeps "no date" distinct from
// any real date.
QVariant jobDate(const TDataSet *set, const QString &name)
{
    const TField *field = set->FindField(name);
    return field && !field->IsNull() ? QVariant(field->AsDateTime().toDateTime()) : QVariant();
}

TButton *jobButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new TButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->SetCaption(caption);
    return button;
}

/// Colours of the job grid: the Availability cell by its status, rows needing a flight aqua.
class JobGridDelegate : public QStyledItemDelegate
{
public:
    // The grid is both the Qt parent, which deletes the delegate, and the source of the model, so
    // the bare pointer does not outlive its target.
    explicit JobGridDelegate(TzbvDBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base class must fill the option first; called later, it would overwrite the colours
        // set below.
        QStyledItemDelegate::initStyleOption(option, index);
        DataSetTableModel *model = m_grid->Model();
        if (!model)
            return;
        // Finds another field of the same row by walking the model's columns, ignoring case. A
        // name with no column gives an empty string, so the FLY_OUT test below is then simply
        // false. It runs during painting, so it should stay cheap.
        auto value = [&](const QString &name) {
            for (int column = 0; column < model->columnCount(); ++column)
                if (TField *field = model->fieldAt(column);
                    field && field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
                    return model->data(index.sibling(index.row(), column)).toString();
            return QString();
        };
        const TField *field = model->fieldAt(index.column());
        const bool selected = option->state & QStyle::State_Selected;
        // The status cell is tested first, so its own colour wins over the flight colour in a row
        // that has both.
        if (field && field->FieldName() == QLatin1String("JOB_AVAILABILITY_STATUS")) {
            option->backgroundBrush =
                QBrush(ColorToQColor(AvailabilityColor(value(field->FieldName()))));
            // Without the selected state the highlight is not painted over this cell, so the
            // status colour stays readable on the current row too. The text is set to black to go
            // with it.
            option->state &= ~QStyle::State_Selected;
            option->palette.setColor(QPalette::Text, Qt::black);
        } else if (value(QStringLiteral("FLY_OUT")) == QLatin1String("T")) {
            // A selected row keeps its normal highlight and shows aqua in the text instead;
            // painting the background would make the selection hard to see.
            if (selected) {
                option->palette.setColor(QPalette::HighlightedText, ColorToQColor(clAqua));
            } else {
                option->backgroundBrush = QBrush(ColorToQColor(clAqua));
            }
        }
    }

private:
    TzbvDBGrid *m_grid;
};

} // namespace

// ---------------------------------------------------------------------------------------------

TJobDispatchDlg::TJobDispatchDlg(QWidget *AOwner) : TEntryForm(AOwner)
{
    setObjectName(QStringLiteral("JobDispatchDlg"));
    SetCaption(jmsg::SAvailableJobsCaption);
    resize(1000, 560);
    JobRequestSDS = new TzbvSQLDataSet(this);
    JobRequestSDS->setObjectName(QStringLiteral("JobRequestSDS"));
    JobRequestSDS->SetDatabaseName(Genutil::MainDatabaseName);
    JobRequestSDS->SQL().SetText(SJobRequestList);
    JobRequestSDS->TableList().Add(QStringLiteral("JOB_REQUEST"))->SetIgnoreTable(true);
    // Nothing is edited through this set. Changes go through SetJobAvailability and
    // SetJobRequestStatus and show up when RefreshList reads the rows again.
    JobRequestSDS->SetReadOnly(true);
    JobRequestSource = new TDataSource(this);
    JobRequestSource->SetDataSet(JobRequestSDS);
    PortSDS = new TzbvSQLDataSet(this);
    PortSDS->setObjectName(QStringLiteral("PortSDS"));
    PortSDS->SetDatabaseName(Genutil::MainDatabaseName);
    PortSDS->SQL().SetText(SOffshorePorts);
    PortSDS->TableList().Add(QStringLiteral("PORT_CODE"))->SetIgnoreTable(true);
    PortSDS->SetReadOnly(true);

    JobRequestsRB = new TRadioButton(this);
    JobRequestsRB->setObjectName(QStringLiteral("JobRequestsRB"));
    JobRequestsRB->SetCaption(QStringLiteral("Job Requests"));
    // The radio buttons hold the list kind even while hidden, because Kind() reads their checked
    // state. One is therefore checked from the start.
    JobRequestsRB->SetChecked(true);
    PRORequestsRB = new TRadioButton(this);
    PRORequestsRB->setObjectName(QStringLiteral("PRORequestsRB"));
    PRORequestsRB->SetCaption(QStringLiteral("PRO Requests"));
    CompanyRB = new TRadioButton(this);
    CompanyRB->setObjectName(QStringLiteral("CompanyRB"));
    CompanyRB->SetCaption(QStringLiteral("Company"));
    // ConfigureAsJobBoard shows them and ConfigureAsPicker hides them again. Their visibility
    // matters beyond looks, since ApplyFilter passes it on to JobRequestFilter.
    for (TRadioButton *button : {JobRequestsRB, PRORequestsRB, CompanyRB})
        button->setVisible(false);
    PortLabel = new TLabel(this);
    PortLabel->setObjectName(QStringLiteral("PortLabel"));
    PortLabel->SetCaption(QStringLiteral("Port"));
    PortCombo = new TComboBox(this);
    PortCombo->setObjectName(QStringLiteral("PortCombo"));
    PortCombo->SetStyle(csDropDownList);
    InstructionLabel = new TLabel(this);
    InstructionLabel->setObjectName(QStringLiteral("InstructionLabel"));
    InstructionLabel->SetCaption(jmsg::SPickInstruction);
    InstructionLabel->setVisible(false);

    JobGrid = new TzbvDBGrid(this);
    JobGrid->setObjectName(QStringLiteral("JobGrid"));
    // The text before the first tab is the field name. The first two entries are also the sort
    // keys, here EMPLOYER_NAME and then VESSEL_DESCRIPTION, so moving another column to the front
    // changes the sort order as well.
    JobGrid->SetSelected(
        {QStringLiteral("EMPLOYER_NAME\t20\tCompany"),
         QStringLiteral("VESSEL_DESCRIPTION\t18\tVessel"),
         QStringLiteral("RATING_DESCRIPTION\t16\tRating"),
         QStringLiteral("PORT_DESCRIPTION\t12\tPort"), QStringLiteral("START_DATE\t10\tPay Starts"),
         QStringLiteral("JOB_DURATION\t6\tDuration"), QStringLiteral("JOB_TYPE_CODE\t10\tType"),
         QStringLiteral("JOB_AVAILABILITY_STATUS\t10\tAvailability"),
         QStringLiteral("REQUEST_DATE\t10\tRequested"),
         QStringLiteral("JOB_REQUEST_ID\t8\tRequest ID"),
         QStringLiteral("PERSON_REPLACED\t14\tRelieving"),
         QStringLiteral("TRADE_ROUTE_DESCRIPTION\t12\tTrade Route"),
         QStringLiteral("JOB_NOTES\t30\tRemarks")});
    PROGrid = new TzbvDBGrid(this);
    PROGrid->setObjectName(QStringLiteral("PROGrid"));
    // The first two fields match those of JobGrid, so both grids share the same remembered sort
    // directions.
    PROGrid->SetSelected(
        {QStringLiteral("EMPLOYER_NAME\t20\tCompany"),
         QStringLiteral("VESSEL_DESCRIPTION\t18\tVessel"),
         QStringLiteral("PORT_DESCRIPTION\t12\tPort"), QStringLiteral("DOCK\t16\tDock"),
         QStringLiteral("VESSEL_LOCATION\t14\tVessel Location"),
         QStringLiteral("ETA_DOCK\t14\tETA Dock"), QStringLiteral("ETD\t14\tETD"),
         QStringLiteral("START_DATE\t10\tPay Starts"), QStringLiteral("FIRST_WATCH\t5\tFirst"),
         QStringLiteral("SECOND_WATCH\t5\tSecond"), QStringLiteral("DAY_WATCH\t5\tDay"),
         QStringLiteral("JOB_REQUEST_ID\t8\tRequest ID"),
         QStringLiteral("JOB_NOTES\t30\tRemarks")});
    for (TzbvDBGrid *grid : {JobGrid, PROGrid}) {
        // Both grids look at the same source and so share one cursor and one filter; switching
        // grids needs no second query.
        grid->SetDataSource(JobRequestSource);
        grid->SetReadOnly(true);
        // The grid's own sort buttons are off because header clicks go to sortTitleClicked, which
        // sorts through the data set.
        grid->SetSortButtons(false);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
                [this, grid](int column) { sortTitleClicked(grid, column); });
        // A double-click goes through the Select button, so it gets the same selection check and
        // closing result as a click there.
        grid->OnDblClick = [this](TObject *) {
            if (SelectBtn->isVisible())
                SelectBtn->Click();
        };
    }
    JobGrid->setItemDelegate(new JobGridDelegate(JobGrid));
    PROGrid->setVisible(false);

    SelectBtn = jobButton(this, "SelectBtn", QStringLiteral("&Select"));
    SelectBtn->SetDefault(true);
    CancelBtn = jobButton(this, "CancelBtn", QStringLiteral("&Cancel"));
    CancelBtn->SetModalResult(mrCancel);
    CancelBtn->SetCancel(true);
    AvailabilityBtn = jobButton(this, "AvailabilityBtn", QStringLiteral("Availability"));
    PrintOneBtn = jobButton(this, "PrintOneBtn", QStringLiteral("Print &One"));
    EmailOneBtn = jobButton(this, "EmailOneBtn", QStringLiteral("&E-Mail One"));
    PrintAllBtn = jobButton(this, "PrintAllBtn", QStringLiteral("Print &All"));
    EmailAllBtn = jobButton(this, "EmailAllBtn", QStringLiteral("E-&Mail All"));
    PreviewOneBtn = jobButton(this, "PreviewOneBtn", QStringLiteral("Preview &One"));
    PreviewAllBtn = jobButton(this, "PreviewAllBtn", QStringLiteral("Preview &All"));
    RefreshBtn = jobButton(this, "RefreshBtn", QStringLiteral("Refresh"));
    CloseJobBtn = jobButton(this, "CloseJobBtn", QStringLiteral("Close Job"));
    ReopenJobBtn = jobButton(this, "ReopenJobBtn", QStringLiteral("Re-Open Job"));
    EditReportBtn = jobButton(this, "EditReportBtn", QStringLiteral("Edit Report"));
    // These stay hidden until FormShow has looked at the user's role.
    for (TButton *button : {CloseJobBtn, ReopenJobBtn, EditReportBtn})
        button->setVisible(false);

    auto *top = new QHBoxLayout;
    // The list type is spelled out because the widgets are of different classes and the compiler
    // could not deduce a common one.
    for (QWidget *widget : std::initializer_list<QWidget *>{JobRequestsRB, PRORequestsRB, CompanyRB,
                                                            PortLabel, PortCombo})
        top->addWidget(widget);
    top->addStretch();
    auto *reports = new QHBoxLayout;
    for (TButton *button : {PrintOneBtn, PreviewOneBtn, EmailOneBtn, PrintAllBtn, PreviewAllBtn,
                            EmailAllBtn, RefreshBtn, CloseJobBtn, ReopenJobBtn, EditReportBtn})
        reports->addWidget(button);
    reports->addStretch();
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(AvailabilityBtn);
    bottom->addStretch();
    bottom->addWidget(SelectBtn);
    bottom->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(InstructionLabel);
    // Both grids get the same stretch, but just one is visible at a time, so that one takes all
    // the spare height.
    layout->addWidget(JobGrid, 1);
    layout->addWidget(PROGrid, 1);
    layout->addLayout(reports);
    layout->addLayout(bottom);

    // The dialog closes either way. On the job board the button stays enabled for an empty list,
    // and the result is then mrCancel, so a caller that sees mrOk can rely on a current job.
    SelectBtn->OnClick = [this](TObject *) {
        SetModalResult(GetValidSelection() ? mrOk : mrCancel);
    };
    AvailabilityBtn->OnClick = [this](TObject *) { ChangeAvailability(); };
    RefreshBtn->OnClick = [this](TObject *) { RefreshList(); };
    CloseJobBtn->OnClick = [this](TObject *) { CloseJob(false); };
    ReopenJobBtn->OnClick = [this](TObject *) { CloseJob(true); };
    // Action and scope are captured by value because these locals are gone by the time a button is
    // clicked.
    auto report = [this](TButton *button, TReportAction action, bool one) {
        button->OnClick = [this, action, one](TObject *) { RunReport(action, one); };
    };
    report(PrintOneBtn, TReportAction::Print, true);
    report(PrintAllBtn, TReportAction::Print, false);
    report(PreviewOneBtn, TReportAction::Preview, true);
    report(PreviewAllBtn, TReportAction::Preview, false);
    report(EmailOneBtn, TReportAction::Email, true);
    report(EmailAllBtn, TReportAction::Email, false);
    EditReportBtn->OnClick = [this](TObject *) {
        TRBDesignRequest request;
        // The template is worked out at the click, so the designer opens the one for the list kind
        // chosen at that moment.
        request.ReportFile = QDir(ReportFolder).filePath(JobReportTemplate(Kind()));
        ReportPackEngine().OpenDesigner(request);
    };
    // Filling the port list and configuring the radio buttons can happen before the jobs are open.
    // The flag holds back filtering until FormShow has done it once itself.
    auto refilter = [this](TObject *) {
        if (m_shown)
            ApplyFilter();
    };
    PortCombo->OnChange = refilter;
    for (TRadioButton *button : {JobRequestsRB, PRORequestsRB, CompanyRB})
        button->OnClick = refilter;
    // Each cursor move can land on a row without a key or leave the list empty, so the buttons are
    // checked again every time.
    JobRequestSDS->AfterScroll = [this](TDataSet *) { updateActions(); };
}

TJobDispatchDlg::~TJobDispatchDlg()
{
    // The data set is a child of the dialog and is destroyed after this body has run. Clearing the
    // handler keeps a late scroll event from reaching a dialog that is already partly gone.
    JobRequestSDS->AfterScroll = nullptr;
}

void TJobDispatchDlg::FormCreate(TObject *Sender)
{
    TEntryForm::FormCreate(Sender);
    FUserPort = members::DispatchUserPort();
    if (OptionExists(QStringLiteral("StandardReportDirectory")))
        ReportFolder = GlobalOptionByName(QStringLiteral("StandardReportDirectory"))->AsString();
    // This set stays open after the combo is filled, because FormShow and ApplyFilter use it to
    // translate between port codes and descriptions.
    PortSDS->Open();
    PortCombo->Clear();
    // This must stay the first entry: ApplyFilter takes index 0 to mean no port restriction.
    PortCombo->AddItem(jmsg::SAllPorts);
    for (PortSDS->First(); !PortSDS->Eof(); PortSDS->Next())
        PortCombo->AddItem(PortSDS->FieldByName(QStringLiteral("PORT_DESCRIPTION"))->AsString());
    PortCombo->SetItemIndex(0);
    // The main window's command opens the dialog as the job board; pickers change it after.
    ConfigureAsJobBoard();
}

void TJobDispatchDlg::FormShow(TObject *Sender)
{
    TEntryForm::FormShow(Sender);
    // The sort directions the user chose last time.
    for (TzbvDBGrid *grid : {JobGrid, PROGrid})
        for (const QString &line : grid->Selected().mid(0, 2)) {
            const QString field = line.section(QLatin1Char('\t'), 0, 0);
            // A field never saved before reads as false, which means ascending. For the company
            // column the settings key is "Dispatch/JobSortDescending/EMPLOYER_NAME".
            m_descending[field] =
                QSettings().value(QStringLiteral("Dispatch/JobSortDescending/") + field).toBool();
        }
    // Closing first makes each showing read the jobs afresh, even if the set was already open.
    JobRequestSDS->Close();
    JobRequestSDS->Open();
    // Starts the list on the user's own port, going from code to description to combo entry. A
    // picker that hides the combo skips this, as the user could not see or undo the restriction.
    // isVisibleTo answers for the dialog as if it were shown, so it works before the window is on
    // screen.
    if (PortCombo->isVisibleTo(this) && !FUserPort.isEmpty() &&
        PortSDS->Locate(QStringLiteral("PORT_CODE"), Variant(FUserPort)))
        PortCombo->SetItemIndex(PortCombo->IndexOf(
            PortSDS->FieldByName(QStringLiteral("PORT_DESCRIPTION"))->AsString()));
    // Both calls are needed: ApplyFilter returns before sorting when the filter has not changed,
    // yet the set has just been reopened.
    ApplyFilter();
    ApplySort();
    // The role is trimmed so that padding blanks do not defeat the exact comparison.
    const bool admin = members::MainDatabaseRole().trimmed() == QLatin1String("SUPER_ADMIN") ||
                       members::MainIsSysdba();
    for (TButton *button : {CloseJobBtn, ReopenJobBtn, EditReportBtn})
        button->setVisible(admin);
    // Set only after the data is open and filtered; from here on the port and radio buttons filter
    // straight away.
    m_shown = true;
    updateActions();
}

void TJobDispatchDlg::ShowJobs()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TJobDispatchDlg *dialog = nullptr;
    {
        // The inner block ends before ShowModal, so the wait cursor covers creation alone. The
        // guard also restores it when creation throws.
        const th::ScopeGuard restore([] { QApplication::restoreOverrideCursor(); });
        dialog = TForm::Create<TJobDispatchDlg>(QApplication::activeWindow());
    }
    const th::FormGuard guard(dialog);
    dialog->ConfigureAsJobBoard();
    dialog->ShowModal();
}

void TJobDispatchDlg::ConfigureAsJobBoard()
{
    SelectBtn->SetCaption(QStringLiteral("&OK"));
    CancelBtn->setVisible(false);
    // With Cancel hidden, OK has to work even when no job is listed, so its enabling no longer
    // depends on a selection.
    FButtonAlwaysEnabled = true;
    for (TRadioButton *button : {JobRequestsRB, PRORequestsRB, CompanyRB})
        button->setVisible(true);
}

void TJobDispatchDlg::ConfigureAsPicker(TJobListKind Kind, bool HidePortAndReports)
{
    SelectBtn->SetCaption(QStringLiteral("&Select"));
    CancelBtn->setVisible(true);
    FButtonAlwaysEnabled = false;
    // The parameter hides the method Kind() in here. Setting the buttons is what makes Kind()
    // return this value later on.
    JobRequestsRB->SetChecked(Kind == TJobListKind::JobRequests);
    PRORequestsRB->SetChecked(Kind == TJobListKind::ProRequests);
    CompanyRB->SetChecked(Kind == TJobListKind::Company);
    for (TRadioButton *button : {JobRequestsRB, PRORequestsRB, CompanyRB})
        button->setVisible(false);
    // Hiding the port combo also switches off its restriction, because ApplyFilter ignores a
    // hidden combo. The close, re-open and edit buttons are left out here since FormShow sets
    // their visibility by role.
    if (HidePortAndReports) {
        PortLabel->setVisible(false);
        PortCombo->setVisible(false);
        for (TButton *button : {PrintOneBtn, EmailOneBtn, PrintAllBtn, EmailAllBtn, PreviewOneBtn,
                                PreviewAllBtn, RefreshBtn})
            button->setVisible(false);
        InstructionLabel->setVisible(true);
    }
}

TJobListKind TJobDispatchDlg::Kind() const
{
    // Plain job requests are the fallback when neither of the other two buttons is checked.
    if (PRORequestsRB->Checked())
        return TJobListKind::ProRequests;
    return CompanyRB->Checked() ? TJobListKind::Company : TJobListKind::JobRequests;
}

TzbvDBGrid *TJobDispatchDlg::visibleGrid() const
{
    return Kind() == TJobListKind::ProRequests ? PROGrid : JobGrid;
}

void TJobDispatchDlg::RefreshList()
{
    // The key has to be read before closing, because the current row is lost with the old rows.
    const int key = GetJobRequestTableId();
    JobRequestSDS->Close();
    JobRequestSDS->Open();
    // Reopening brings the rows in the query's order, so the user's sort is applied again before
    // the cursor is moved back.
    ApplySort();
    relocate(key);
}

void TJobDispatchDlg::relocate(int key)
{
    // A key of 0 stands for no job, so there is nothing to look for and the cursor stays where it
    // is.
    if (key != 0)
        JobRequestSDS->Locate(SJobKey, Variant(key));
    // Called even when no row was looked for, so the buttons match whatever row is current now.
    updateActions();
}

// Builds the filter from port and list kind, puts it on the data set and switches to the matching
// grid. It can be called at any time after the port list is filled.
void TJobDispatchDlg::ApplyFilter()
{
    AvailabilityBtn->setVisible(Kind() != TJobListKind::ProRequests);
    QString port;
    // Index 0 is the "All Ports" entry and a negative index means no choice; both leave the port
    // empty.
    if (PortCombo->isVisibleTo(this) && PortCombo->ItemIndex() > 0) {
        // The combo holds descriptions only, so the code the filter needs is looked up in the port
        // set. Finding no match raises an error rather than silently listing every port.
        if (!PortSDS->Locate(QStringLiteral("PORT_DESCRIPTION"), Variant(PortCombo->Text())))
            throw Exception(jmsg::SNoPortData);
        port = PortSDS->FieldByName(QStringLiteral("PORT_CODE"))->AsString();
    }
    const QString filter = JobRequestFilter(
        port, Kind(), CompanyRB->isVisibleTo(this) && JobRequestsRB->isVisibleTo(this));
    // The same filter already in force means there is nothing to do, and the cursor is left alone.
    // Filtered() is checked as well because matching text has no effect while filtering is off.
    if (filter.compare(JobRequestSDS->Filter(), Qt::CaseInsensitive) == 0 &&
        JobRequestSDS->Filtered())
        return;
    // The grids are held still while the filter changes, and the guard lets them go again even if
    // one of these steps throws.
    JobRequestSDS->DisableControls();
    const th::ScopeGuard enable([this] { JobRequestSDS->EnableControls(); });
    // Filtering is switched off around the change of text, so the new filter takes effect in one
    // step at the end.
    JobRequestSDS->SetFiltered(false);
    JobRequestSDS->SetFilter(filter);
    JobRequestSDS->SetFiltered(true);
    const bool pro = Kind() == TJobListKind::ProRequests;
    PROGrid->setVisible(pro);
    JobGrid->setVisible(!pro);
    visibleGrid()->SetSelected(visibleGrid()->Selected());
    ApplySort();
    updateActions();
}

// Sorts by the first two columns of the visible grid, each in its remembered direction. A closed
// set or fewer than two columns leaves the order alone.
void TJobDispatchDlg::ApplySort()
{
    if (!JobRequestSDS->Active())
        return;
    const QStringList lines = visibleGrid()->Selected();
    if (lines.size() < 2)
        return;
    // For example "EMPLOYER_NAME\t20\tCompany" yields EMPLOYER_NAME. A field missing from
    // m_descending sorts ascending.
    const QString first = lines[0].section(QLatin1Char('\t'), 0, 0);
    const QString second = lines[1].section(QLatin1Char('\t'), 0, 0);
    JobRequestSDS->zbvSQLSort(first, m_descending.value(first), second, m_descending.value(second));
}

void TJobDispatchDlg::sortTitleClicked(TzbvDBGrid *grid, int column)
{
    const QStringList lines = grid->Selected();
    // Only the two sort key columns respond: a click on column 0 or 1 goes on, one on column 2 or
    // beyond is ignored.
    if (column > 1 || column >= lines.size())
        return;
    const QString field = lines[column].section(QLatin1Char('\t'), 0, 0);
    // A click reverses that column's direction but not the order of the keys. Clicking Vessel for
    // the first time sorts vessels descending within companies that stay as they were.
    m_descending[field] = !m_descending.value(field);
    // Saved at once, so FormShow finds the choice the next time the dialog is opened.
    QSettings().setValue(QStringLiteral("Dispatch/JobSortDescending/") + field,
                         m_descending.value(field));
    ApplySort();
}

void TJobDispatchDlg::updateActions()
{
    // In a picker the button needs a real job; on the job board the flag keeps it enabled
    // regardless.
    SelectBtn->setEnabled(GetValidSelection() || FButtonAlwaysEnabled);
    AvailabilityBtn->setEnabled(JobRequestSDS->Active() && !JobRequestSDS->IsEmpty());
}

bool TJobDispatchDlg::GetValidSelection() const
{
    // The order of the tests matters: the field is read only once the set is known to be open and
    // to have a row. A row with a null key does not count as a job.
    return JobRequestSDS->Active() && !JobRequestSDS->IsEmpty() &&
           !JobRequestSDS->FieldByName(SJobKey)->IsNull();
}

TJobOrder TJobDispatchDlg::CurrentJobOrder() const
{
    // Without a valid selection the caller gets this order untouched, so it should check
    // GetValidSelection or the dialog's result first.
    TJobOrder order;
    if (!GetValidSelection())
        return order;
    const TDataSet *set = JobRequestSDS;
    order.JobRequestTableId = set->FieldByName(SJobKey)->AsInteger();
    order.EmployerCode = jobField(set, QStringLiteral("EMPLOYER_CODE"));
    order.EmployerName = jobField(set, QStringLiteral("EMPLOYER_NAME"));
    order.VesselCode = jobField(set, QStringLiteral("VESSEL_CODE"));
    order.VesselDescription = jobField(set, QStringLiteral("VESSEL_DESCRIPTION"));
    order.RatingCode = jobField(set, QStringLiteral("RATING_CODE"));
    order.PortCode = jobField(set, QStringLiteral("PORT_CODE"));
    order.JobTypeCode = jobField(set, QStringLiteral("JOB_TYPE_CODE"));
    order.TerminationReasonCode = jobField(set, QStringLiteral("TERMINATION_REASON_CODE"));
    order.PersonReplaced = jobField(set, QStringLiteral("PERSON_REPLACED"));
    order.Notes = jobField(set, QStringLiteral("JOB_NOTES"));
    order.Dock = jobField(set, QStringLiteral("DOCK"));
    order.PayStarts = jobDate(set, QStringLiteral("START_DATE"));
    order.EtaDock = jobDate(set, QStringLiteral("ETA_DOCK"));
    order.Etd = jobDate(set, QStringLiteral("ETD"));
    // An empty or non-numeric duration becomes 0.
    order.Duration = jobField(set, QStringLiteral("JOB_DURATION")).toInt();
    return order;
}

QString TJobDispatchDlg::GetAssignmentType() const
{
    return AssignmentTypeOf(CurrentJobOrder().JobTypeCode);
}

QString TJobDispatchDlg::GetTermReason() const
{
    // The order is read once, so both codes come from the same row.
    const TJobOrder order = CurrentJobOrder();
    return TermReasonOf(order.JobTypeCode, order.TerminationReasonCode);
}

void TJobDispatchDlg::ChangeAvailability()
{
    if (!GetValidSelection())
        return;
    // Taken before the question is asked, so that the answer is saved for the job it was asked
    // about.
    const int key = GetJobRequestTableId();
    const QString status = ChangeAvailabilityStatus(
        jobField(JobRequestSDS, QStringLiteral("PORT_CODE")),
        jobField(JobRequestSDS, QStringLiteral("PORT_DESCRIPTION")),
        jobField(JobRequestSDS, QStringLiteral("COAST")),
        jobField(JobRequestSDS, QStringLiteral("JOB_AVAILABILITY_STATUS")));
    // Empty covers a change that is not allowed for this port as well as a cancelled dialog;
    // neither writes anything.
    if (status.isEmpty())
        return;
    SetJobAvailability(key, status, JobRequestSDS->DatabaseName());
    RefreshList();
}

void TJobDispatchDlg::CloseJob(bool Reopen)
{
    if (!GetValidSelection())
        return;
    const int key = GetJobRequestTableId();
    try {
        // The status as last read goes along with the new one, so that a change made meanwhile on
        // another workstation can be noticed.
        SetJobRequestStatus(key, jobField(JobRequestSDS, QStringLiteral("REQUEST_STATUS_CODE")),
                            Reopen ? QStringLiteral("ACTIVE") : QStringLiteral("CLOSED"),
                            JobRequestSDS->DatabaseName());
    } catch (const EJobRequestChanged &E) {
        // Not a fault to report to support: the other workstation's change stands.
        ShowMessage(E.Message());
    } catch (const Exception &E) {
        ShowMessage(jmsg::SCloseJobProblem + QStringLiteral("\r\n") + E.Message());
    }
    // Runs after a failure too, so the list shows the status that really stands.
    RefreshList();
}

void TJobDispatchDlg::RunReport(TReportAction Action, bool One)
{
    const QString templateName = JobReportTemplate(Kind());
    const QString path = QDir(ReportFolder).filePath(templateName);
    // The template and printer checks come before the filter is touched, so a failure here leaves
    // the list as it was.
    if (!QFileInfo::exists(path))
        throw Exception(jmsg::SReportNotFound + path);
    // Preview selects a printer just as printing does; only e-mail goes without one.
    if (Action != TReportAction::Email && !SelectRoutedPrinter(QStringLiteral("Reports"), true))
        throw Exception(jmsg::SCannotSetPrinter);

    const QString oldFilter = JobRequestSDS->Filter();
    const bool oldFiltered = JobRequestSDS->Filtered();
    const int key = GetJobRequestTableId();
    // Puts back the user's filter and current job on every way out, including the early returns
    // and exceptions below. The values are captured as copies taken before anything changed.
    const th::ScopeGuard restore([this, oldFilter, oldFiltered, key] {
        JobRequestSDS->DisableControls();
        JobRequestSDS->SetFiltered(false);
        JobRequestSDS->SetFilter(oldFilter);
        JobRequestSDS->SetFiltered(oldFiltered);
        JobRequestSDS->EnableControls();
        relocate(key);
    });
    if (One) {
        JobRequestSDS->DisableControls();
        JobRequestSDS->SetFiltered(false);
        // The key alone picks out the job, so this replaces the list filter instead of adding to
        // it: key 412 gives "JOB_REQUEST_TABLE_ID = 412". When One is false the report runs over
        // the rows as filtered on screen, not over the whole table.
        JobRequestSDS->SetFilter(QStringLiteral("JOB_REQUEST_TABLE_ID = %1").arg(key));
        JobRequestSDS->SetFiltered(true);
        JobRequestSDS->EnableControls();
    }

    std::shared_ptr<IReportPackReport> report = ReportPackEngine().CreateReport();
    report->SetTemplateFileName(path);
    report->LoadTemplate();
    report->SetDataSet(JobRequestSDS);
    report->SetDocumentName(templateName);
    // In debug mode both print and preview open the template in the designer and produce no
    // output.
    if (Action != TReportAction::Email && members::MainDebugModeOn()) {
        TRBDesignRequest design;
        design.ReportFile = path;
        ReportPackEngine().OpenDesigner(design);
        return;
    }
    if (Action != TReportAction::Email) {
        report->SetDeviceType(Action == TReportAction::Print ? QStringLiteral("Printer")
                                                             : QStringLiteral("Screen"));
        report->Print();
        return;
    }
    // The PDF goes to a folder of its own that only this user can read and that is removed
    // after the message is handed over, so workstations never share or leave a member's data.
    QTemporaryDir temporary(
        QDir(GetWindowsTempPath()).filePath(QStringLiteral("tallyhall-XXXXXX")));
    if (!temporary.isValid())
        throw Exception(temporary.errorString());
    const QString pdf = temporary.filePath(JobReportPdfName(templateName));
    report->SetDeviceType(QStringLiteral("PDF"));
    // Device type and file name must be set before Print, which is the step that writes the PDF to
    // be attached.
    report->SetTextFileName(pdf);
    report->Print();
    TReportMail mail;
    mail.Attachments = {pdf};
    mail.AllowUserEdit = true;
    mail.HTMLFormat = false;
    mail.BCCMode = false;
    MailReport(mail);
}

// ---------------------------------------------------------------------------------------------

TJobAvailabilityDlg::TJobAvailabilityDlg(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("JobAvailabilityDlg"));
    SetCaption(jmsg::SJobAvailabilityCaption);
    SetPosition(poMainFormCenter);
    HomePortRB = new TRadioButton(this);
    // The caption is left out here because it names the job's port; ChangeAvailabilityStatus sets
    // it before showing the dialog.
    HomePortRB->setObjectName(QStringLiteral("HomePortRB"));
    AllPortsRB = new TRadioButton(this);
    AllPortsRB->setObjectName(QStringLiteral("AllPortsRB"));
    AllPortsRB->SetCaption(jmsg::SAllPorts);
    OKBtn = jobButton(this, "OKBtn", QStringLiteral("OK"));
    // The modal results close the dialog by themselves, so neither button needs a click handler.
    OKBtn->SetModalResult(mrOk);
    OKBtn->SetDefault(true);
    CancelBtn = jobButton(this, "CancelBtn", QStringLiteral("Cancel"));
    CancelBtn->SetModalResult(mrCancel);
    CancelBtn->SetCancel(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(HomePortRB);
    layout->addWidget(AllPortsRB);
    layout->addLayout(buttons);
}

// Asks for the new availability and returns the status to save, without saving it. An empty result
// tells the caller to leave the job alone.
QString dispatch::ChangeAvailabilityStatus(const QString &OriginatingPort,
                                           const QString &OriginatingPortDescription,
                                           const QString &,
                                           const QString &CurrentAvailabilityStatus)
{
    // Checked before the dialog is created, so a user from a port that may not change this job
    // gets a message and no question.
    if (!AvailabilityChangeAllowed(members::DispatchUserPort(), OriginatingPort)) {
        ShowMessage(jmsg::SCannotChangeAvailability);
        return QString();
    }
    auto *dialog = TForm::Create<TJobAvailabilityDlg>(nullptr);
    const th::FormGuard guard(dialog);
    // Only the closing bracket is added here, so the text in SHomePortOnly has to supply the
    // opening one.
    dialog->HomePortRB->SetCaption(jmsg::SHomePortOnly + OriginatingPortDescription +
                                   QLatin1Char(')'));
    const bool all = AllPortsPreselected(CurrentAvailabilityStatus);
    dialog->AllPortsRB->SetChecked(all);
    // An empty status or "PORT" preselects the home port. Any other status that
    // AllPortsPreselected does not accept leaves both choices open.
    dialog->HomePortRB->SetChecked(!all && (CurrentAvailabilityStatus.isEmpty() ||
                                            CurrentAvailabilityStatus == QLatin1String("PORT")));
    if (dialog->ShowModal() != mrOk)
        return QString();
    // Only AllPortsRB is read for the answer, and the old status goes along so that the rule can
    // compare the two.
    return AvailabilityChange(CurrentAvailabilityStatus,
                              AvailabilityStatusOf(dialog->AllPortsRB->Checked()));
}
