/*
 * Shows the documents of a date range in a grid and runs the open, zip, e-mail and list commands
 * on the ticked rows. The constructor builds the datasets and controls, FormCreate hands the
 * database alias to both queries, and FormShow loads the types, sets the default range and calls
 * LoadRange. LoadRange runs DocumentSDS and copies its rows into the in-memory DocumentList, which
 * feeds the grid and holds the ticks and the type filter. The commands therefore work on
 * DocumentList, not on the query.
 */
#include "documents/AllDocumentManager.h"

#include "controls/zbvDBGrid.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/core/zbvTableList.h"
#include "documents/core/DocumentManagerRules.h"
#include "framework/Formutil.h"
#include "framework/GenutilViews.h"
#include "framework/core/GenutilExport.h"
#include "framework/core/GenutilFiles.h"
#include "platform/core/TDateTime.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

/// The list's columns: field, title, width in characters, editable.
struct ListColumn
{
    // Names the field in DocumentList and also the query column it is copied from.
    const char *field;
    const char *title;
    // Zero hides the field from the grid; its value is still copied and can be read by code.
    int width;
    TFieldType type;
    // Length for string fields; the date and integer entries pass 0.
    int size;
};

// The order matters: SELECT must stay first, because the check box delegate is set on grid column
// 0 and LoadRange leaves just the first field editable. FILE joins the path and the name, so its
// size has to cover both: 255 + 64 = 319 fits into 320.
const ListColumn listColumns[] = {{"SELECT", "Select", 1, ftString, 1},
                                  {"DOCUMENT_DATE", "Document Date", 18, ftDateTime, 0},
                                  {"FILE", "File", 20, ftString, 320},
                                  {"DOCUMENT_TYPE_CODE", "Document Type", 20, ftString, 35},
                                  {"FIRST_NAME", "First Name", 20, ftString, 35},
                                  {"LAST_NAME", "Last Name", 20, ftString, 50},
                                  {"MEMBER_ID", "SSN", 11, ftString, 11},
                                  {"MEMBER_TYPE_CODE", "Member Type", 1, ftString, 35},
                                  {"CARD_NUMBER", "Card Number", 20, ftString, 20},
                                  {"EMPLOYER_NAME", "Employer", 25, ftString, 100},
                                  {"DOCUMENT_PATH", "", 0, ftString, 255},
                                  {"FILE_NAME", "", 0, ftString, 64},
                                  {"DOCUMENT_TABLE_ID", "", 0, ftInteger, 0}};

/// The Select column: a check box over "T" and "F", flipped by a click.
class TickDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // Works on a copy because the option is const and its text has to be removed.
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        // initStyleOption has filled in the cell's value, so without this the letter T or F would
        // be drawn beside the box. The selection and focus background is still painted.
        background.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &background, painter);
        QStyleOptionButton box;
        // The style is asked for the indicator's rectangle to get its size; the next line then
        // centres it in the cell.
        box.rect = QApplication::style()->subElementRect(QStyle::SE_CheckBoxIndicator, &box);
        box.rect.moveCenter(option.rect.center());
        box.state =
            QStyle::State_Enabled |
            (index.data().toString() == QLatin1String("T") ? QStyle::State_On : QStyle::State_Off);
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter);
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &,
                     const QModelIndex &index) override
    {
        // Returning true for a double click marks it as handled, and other events are left
        // unhandled. The flip waits for the button release, so one press and release changes the
        // value once.
        if (event->type() != QEvent::MouseButtonRelease)
            return event->type() == QEvent::MouseButtonDblClick;
        const bool ticked = index.data().toString() == QLatin1String("T");
        // Anything but "T" counts as unticked, so an empty value becomes "T" on the first click
        // and "F" on the second.
        return model->setData(index, ticked ? QStringLiteral("F") : QStringLiteral("T"));
    }

    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &,
                          const QModelIndex &) const override
    {
        // No editor means the letter cannot be typed over in the cell; editorEvent does the
        // changing.
        return nullptr;
    }
};

TButton *sideButton(QWidget *parent, QVBoxLayout *layout, const char *name, const QString &caption)
{
    auto *button = new TButton(parent);
    button->setObjectName(QLatin1String(name));
    button->SetCaption(caption);
    layout->addWidget(button);
    return button;
}

} // namespace

TCustAllDocumentManagerForm::TCustAllDocumentManagerForm(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("AllDocumentManagerForm"));
    SetCaption(QStringLiteral("Document Manager"));
    resize(1100, 640);

    DocumentSDS = new TzbvSQLDataSet(this);
    DocumentSDS->setObjectName(QStringLiteral("DocumentSDS"));
    // The inner join drops documents without a member row, while the left join keeps those whose
    // member has no matching employer. The FILE alias supplies the list's FILE column, and
    // LoadRange fills the two date parameters before each opening.
    DocumentSDS->SQL().SetText(
        QStringLiteral("select  d.*, m.*, e.employer_name, d.document_path || d.file_name FILE\n"
                       "from document d\n"
                       "join member m on m.member_table_id = d.member_table_id\n"
                       "left join employer e on e.employer_code = m.employer_code\n"
                       "where d.document_Date between :start_date and :end_date\n"
                       "order by d.document_date desc"));
    DocumentSDS->TableList().Add(QStringLiteral("DOCUMENT"))->SetGeneratorType(gtNoGenerator);
    DocumentSDS->TableList().Add(QStringLiteral("MEMBER"))->SetIgnoreTable(true);
    DocumentSDS->SetReadOnly(true);
    DocumentList = new TClientDataSet(this);
    DocumentList->setObjectName(QStringLiteral("DocumentList"));
    // Defines the structure once; LoadRange builds an empty dataset from it on every load.
    for (const ListColumn &column : listColumns)
        DocumentList->FieldDefs().Add(QLatin1String(column.field), column.type, column.size);
    DocumentSource = new TDataSource(this);
    DocumentSource->SetDataSet(DocumentList);
    DocumentTypeSDS = new TzbvSQLDataSet(this);
    DocumentTypeSDS->setObjectName(QStringLiteral("DocumentTypeSDS"));
    DocumentTypeSDS->SQL().SetText(QStringLiteral("select * from document_type"));

    auto *layout = new QHBoxLayout(this);
    DocumentGrid = new TzbvDBGrid(this);
    DocumentGrid->setObjectName(QStringLiteral("DocumentGrid"));
    DocumentGrid->SetDataSource(DocumentSource);
    DocumentGrid->setItemDelegateForColumn(0, new TickDelegate(DocumentGrid));
    layout->addWidget(DocumentGrid, 1);
    auto *side = new TPanel(this);
    side->setObjectName(QStringLiteral("ControlPanel"));
    side->setFixedWidth(260);
    auto *controls = new QVBoxLayout(side);
    auto *rangeLabel = new TLabel(side);
    rangeLabel->SetCaption(QStringLiteral("Date Range"));
    controls->addWidget(rangeLabel);
    // Looping over the addresses of the two members gives both pickers the same set-up; their
    // object names differ and are set after the loop.
    for (TDateTimePicker **picker : {&StartDatePicker, &EndDatePicker}) {
        *picker = new TDateTimePicker(side);
        (*picker)->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
        (*picker)->setCalendarPopup(true);
        // editingFinished comes when Enter is pressed or the focus leaves, so the query is not run
        // for each digit typed. Setting a date in code does not raise it, which is why FormShow
        // calls LoadRange itself.
        connect(*picker, &QDateTimeEdit::editingFinished, this,
                [this] { RunGuarded(this, [this] { LoadRange(); }); });
        controls->addWidget(*picker);
    }
    StartDatePicker->setObjectName(QStringLiteral("StartDatePicker"));
    EndDatePicker->setObjectName(QStringLiteral("EndDatePicker"));
    auto *typeLabel = new TLabel(side);
    typeLabel->SetCaption(QStringLiteral("Document Type"));
    controls->addWidget(typeLabel);
    DocumentTypeList = new TListView(side);
    DocumentTypeList->setObjectName(QStringLiteral("DocumentTypeList"));
    DocumentTypeList->SetCheckboxes(true);
    DocumentTypeList->AddColumn(QStringLiteral("Type"), 220);
    DocumentTypeList->setHeaderHidden(true);
    // itemChanged is also raised when code changes a check box, so loops over the items must block
    // this list's signals or they would refilter at every step.
    connect(DocumentTypeList, &QTreeWidget::itemChanged, this,
            [this] { RunGuarded(this, [this] { ApplyTypeFilter(); }); });
    controls->addWidget(DocumentTypeList, 1);
    CloseButton = sideButton(side, controls, "CloseButton", QStringLiteral("Close"));
    OpenFilesButton = sideButton(side, controls, "OpenFilesButton", QStringLiteral("Open File(s)"));
    ZipFilesButton = sideButton(side, controls, "ZipFilesButton", QStringLiteral("Zip Files"));
    EmailFilesButton =
        sideButton(side, controls, "EmailFilesButton", QStringLiteral("Email Files"));
    ListFilesButton = sideButton(side, controls, "ListFilesButton", QStringLiteral("List Files"));
    layout->addWidget(side);
    // Takes a pointer to a member function, so the four file commands share one way of being
    // attached to a button.
    const auto bind = [this](TButton *button, void (TCustAllDocumentManagerForm::*command)()) {
        button->OnClick = [this, command](TObject *) { (this->*command)(); };
    };
    CloseButton->OnClick = [this](TObject *) { Close(); };
    bind(OpenFilesButton, &TCustAllDocumentManagerForm::OpenFilesClick);
    bind(ZipFilesButton, &TCustAllDocumentManagerForm::ZipFilesClick);
    bind(EmailFilesButton, &TCustAllDocumentManagerForm::EmailFilesClick);
    bind(ListFilesButton, &TCustAllDocumentManagerForm::ListFilesClick);

    GridPopup = new TPopupMenu(this);
    auto *flip = new TMenuItem(GridPopup);
    flip->SetCaption(QStringLiteral("Select\\Unselect All"));
    flip->OnClick = [this](TObject *) { SelectUnselectAll(); };
    GridPopup->Items()->Add(flip);
    DocumentGrid->SetPopupMenu(GridPopup);
    TypePopup = new TPopupMenu(this);
    auto *clear = new TMenuItem(TypePopup);
    clear->SetCaption(QStringLiteral("Clear Selection"));
    clear->OnClick = [this](TObject *) { ClearTypeSelection(); };
    TypePopup->Items()->Add(clear);
    DocumentTypeList->SetPopupMenu(TypePopup);
}

// DatabaseName is copied into the datasets here, so another alias has to be set before this runs;
// a later change does not reach them.
void TCustAllDocumentManagerForm::FormCreate()
{
    TScaledForm::FormCreate();
    DocumentSDS->SetDatabaseName(DatabaseName);
    DocumentTypeSDS->SetDatabaseName(DatabaseName);
}

void TCustAllDocumentManagerForm::FormShow()
{
    TScaledForm::FormShow();
    // Closing first makes a second showing read the types again instead of keeping the old result.
    DocumentTypeSDS->Close();
    DocumentTypeSDS->Open();
    const auto range = documents::DefaultDocumentRange(QDate::currentDate());
    StartDatePicker->SetDate(TDateTime::fromDate(range.first));
    EndDatePicker->SetDate(TDateTime::fromDate(range.second));
    {
        // Filling and unticking would otherwise call ApplyTypeFilter through itemChanged, on the
        // first showing even before LoadRange has created DocumentList. The block ends with the
        // braces.
        const QSignalBlocker quiet(DocumentTypeList);
        Genutil::DepopulateListView(DocumentTypeList);
        Genutil::PopulateListView(DocumentTypeList, DocumentTypeSDS,
                                  QStringLiteral("DOCUMENT_TYPE_CODE"),
                                  QStringLiteral("DESCRIPTION"));
        DocumentTypeList->AlphaSort();
        for (int i = 0; i < DocumentTypeList->ItemCount(); ++i)
            DocumentTypeList->Items(i)->SetChecked(false);
    }
    // Has to come last, since it reads the dates set above.
    LoadRange();
}

void TCustAllDocumentManagerForm::LoadRange()
{
    // With either date blank the rows already shown stay as they are.
    if (StartDatePicker->IsBlank() || EndDatePicker->IsBlank())
        return;
    DocumentSDS->Close();
    DocumentSDS->QueryParams()
        .ParamByName(QStringLiteral("START_DATE"))
        .SetAsDateTime(StartDatePicker->Date());
    // The query's "between" includes both ends, so the end must reach to the close of its day.
    // Added to midnight, 0.99999 of a day is 86399.136 seconds, or about 23:59:59, so a document
    // filed that afternoon is included.
    DocumentSDS->QueryParams()
        .ParamByName(QStringLiteral("END_DATE"))
        .SetAsDateTime(EndDatePicker->Date() + 0.99999);
    DocumentSDS->Open();

    // The filter is remembered and switched off while rows are added, then put back below, so a
    // type choice survives a change of dates and does not interfere with the copying.
    const QString filter = DocumentList->Filter();
    const bool filtered = DocumentList->Filtered();
    DocumentList->SetFiltered(false);
    DocumentList->Close();
    // Starts again from an empty dataset, which is why ticks do not survive a reload.
    DocumentList->CreateDataSet();
    for (DocumentSDS->First(); !DocumentSDS->Eof(); DocumentSDS->Next()) {
        DocumentList->Append();
        for (const ListColumn &column : listColumns) {
            const QString name = QLatin1String(column.field);
            // A list column that the query does not return is skipped and stays empty rather than
            // raising an error.
            if (TField *from = DocumentSDS->FindField(name))
                DocumentList->FieldByName(name)->SetValue(from->Value());
        }
        // Set after the copying loop, so every row starts unticked whatever that loop did. The
        // delegate and the commands rely on "T" and "F" here.
        DocumentList->FieldByName(QStringLiteral("SELECT"))->SetAsString(QStringLiteral("F"));
        DocumentList->Post();
    }
    int position = 0;
    for (const ListColumn &column : listColumns) {
        TField *field = DocumentList->FieldByName(QLatin1String(column.field));
        field->SetVisible(column.width > 0);
        field->SetDisplayLabel(QLatin1String(column.title));
        field->SetDisplayWidth(column.width);
        // Position 0 is SELECT, the one field the user may change; the others are for display.
        field->SetReadOnly(position++ != 0);
    }
    DocumentList->FieldByName(QStringLiteral("DOCUMENT_DATE"))
        ->SetDisplayFormat(QStringLiteral("mm/dd/yyyy"));
    DocumentList->SetFilter(filter);
    DocumentList->SetFiltered(filtered);
    DocumentList->First();
    const int unit = DocumentGrid->fontMetrics().averageCharWidth();
    // Counts visible columns, not table entries: hidden ones are passed over without raising it,
    // so the number keeps matching the grid.
    int column = 0;
    for (const ListColumn &c : listColumns) {
        if (c.width <= 0)
            continue;
        // A width in characters may be too narrow for the title.
        DocumentGrid->setColumnWidth(
            column, qMax(qMax(3, c.width) * unit + 12, DocumentGrid->TitleWidth(column)));
        ++column;
    }
}

// Rebuilds the filter from nothing on each change, so types that were ticked earlier do not linger
// in it. It replaces the whole filter text, so a condition added elsewhere would be lost here.
void TCustAllDocumentManagerForm::ApplyTypeFilter()
{
    DocumentList->SetFiltered(false);
    DocumentList->SetFilter(QString());
    Genutil::AddListToFilter(DocumentTypeList, QStringLiteral("DOCUMENT_TYPE_CODE"), DocumentList);
    DocumentList->SetFiltered(true);
}

void TCustAllDocumentManagerForm::ClearTypeSelection()
{
    // With the signals blocked, clearing five ticked types filters the list once, through the call
    // at the end, instead of five times.
    const QSignalBlocker quiet(DocumentTypeList);
    for (int i = 0; i < DocumentTypeList->ItemCount(); ++i)
        DocumentTypeList->Items(i)->SetChecked(false);
    ApplyTypeFilter();
}

void TCustAllDocumentManagerForm::SelectUnselectAll()
{
    documents::FlipTicks(DocumentList);
}

// Reads the ticks from DocumentList, the one dataset that has them. Opening, zipping and e-mailing
// share this; an empty result makes them do nothing.
QStringList TCustAllDocumentManagerForm::TickedFiles()
{
    return documents::TickedFiles(DocumentList);
}

void TCustAllDocumentManagerForm::OpenFilesClick()
{
    const QStringList files = TickedFiles();
    if (!files.isEmpty())
        OpenFilesFromArray(files);
}

void TCustAllDocumentManagerForm::ZipFilesClick()
{
    const QStringList files = TickedFiles();
    if (!files.isEmpty())
        ZipListOfFiles(files);
}

void TCustAllDocumentManagerForm::EmailFilesClick()
{
    const QStringList files = TickedFiles();
    if (files.isEmpty())
        return;
    // The ticked files travel as one attachment. An empty name means there is no archive, and then
    // no mail is started.
    const QString archive = ZipListOfFiles(files);
    if (!archive.isEmpty())
        EmailFile(QString(), QString(), QString(), QString(), QString(), QString(), {archive});
}

// Lists the ticked rows by narrowing DocumentList itself for the length of the export, so the type
// filter has to be extended first and restored afterwards on both ways out.
void TCustAllDocumentManagerForm::ListFilesClick()
{
    const QString filter = DocumentList->Filter();
    DocumentList->SetFilter(documents::WithTickedFilter(filter));
    DocumentList->SetFiltered(true);
    try {
        // IsEmpty is asked with the narrowed filter in force, so no workbook is made when no row
        // is ticked.
        if (!DocumentList->IsEmpty())
            ExportDatasetToMSExcel(DocumentList, QString());
    } catch (...) {
        // Without this a failed export would leave the window showing just the ticked rows. The
        // exception is then passed on, so the failure is not hidden.
        DocumentList->SetFilter(filter);
        throw;
    }
    DocumentList->SetFilter(filter);
    DocumentList->SetFiltered(true);
}

// Adds no behaviour to its base class; it provides the distinct type that is registered below.
TAllDocumentManagerForm::TAllDocumentManagerForm(QWidget *AOwner)
    : TCustAllDocumentManagerForm(AOwner)
{
}

void InstallAllDocumentManagerForm()
{
    RegisterFormType<TAllDocumentManagerForm>();
}
