/*
 * Gives an entry form a query section, where a record holds either the name of a query file or its
 * own SQL text. At show, UpdateQueryControls derives the source from the text field and runs
 * QuerySourceGroupClick, which enables the matching controls and may turn a named file into text.
 * The buttons write to the record through storeField, which first puts the dataset into an editing
 * state. A close without a modal result posts the record, and TestClose then checks the query and
 * can refuse the close.
 */
#include "framework/DetailEntry.h"

#include "controls/CSPC.h"
#include "framework/CustMemoEdit.h"
#include "framework/core/DetailEntryQuery.h"
#include "framework/core/GenutilFiles.h"
#include "platform/core/ScopeGuards.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

using namespace framework;
using namespace detailentry_messages;

namespace {

// The parent goes to the constructor and owns the component, so callers keep the pointer without
// deleting it.
template <class T> T *named(QWidget *parent, const char *name)
{
    auto *component = new T(parent);
    component->setObjectName(QLatin1String(name));
    return component;
}

// The buttons share one row and a width of 70, so the left positions 200, 276 and 352 leave gaps
// of 6.
TBitBtn *queryButton(QWidget *parent, const char *name, const QString &caption, const QString &hint,
                     int left)
{
    auto *button = named<TBitBtn>(parent, name);
    button->SetCaption(caption);
    if (!hint.isEmpty())
        button->SetHint(hint);
    button->SetBounds(left, 88, 70, 25);
    return button;
}

} // namespace

TDetailEntryForm::TDetailEntryForm(QWidget *AOwner) : TEntryForm(AOwner)
{
    SetCaption(QStringLiteral("DetailEntryForm"));
    SetFormStyle(fsMDIChild);
    SetHelpContext(20740);

    DetailEditSource = new TDataSource(this);
    DetailEditSource->setObjectName(QStringLiteral("DetailEditSource"));
    QueryOpenDialog = new TOpenDialog(this);
    QueryOpenDialog->setObjectName(QStringLiteral("QueryOpenDialog"));
    QueryOpenDialog->SetFilter(SQueryFilter);
    QueryOpenDialog->SetTitle(SChooseQueryFile);

    TopPanel = named<TPanel>(this, "TopPanel");
    TopPanel->SetAlign(alTop);
    TopPanel->SetHeight(41);
    DBText1 = named<TDBText>(TopPanel, "DBText1");
    DBText1->SetBounds(8, 4, 300, 16);
    DBText1->SetDataSource(DetailEditSource);
    DBText2 = named<TDBText>(TopPanel, "DBText2");
    DBText2->SetBounds(8, 21, 300, 16);
    DBText2->SetDataSource(DetailEditSource);
    BitBtn1 = named<TBitBtn>(TopPanel, "BitBtn1");
    BitBtn1->SetKind(bkCancel);
    BitBtn1->SetBounds(440, 8, 85, 25);
    BitBtn2 = named<TBitBtn>(TopPanel, "BitBtn2");
    BitBtn2->SetKind(bkClose);
    // Closing through this button is an ordinary close, not one with a modal result.
    BitBtn2->SetModalResult(mrNone);
    BitBtn2->SetBounds(533, 8, 85, 25);

    PageControl1 = named<TcsPageControl>(this, "PageControl1");
    PageControl1->SetAlign(alClient);
    BasicSheet = new TcsTabSheet(PageControl1);
    BasicSheet->setObjectName(QStringLiteral("BasicSheet"));
    BasicSheet->SetCaption(QStringLiteral("&Basic"));
    PageControl1->SetActivePage(BasicSheet);

    QueryGroup = named<TGroupBox>(BasicSheet, "QueryGroup");
    QueryGroup->SetCaption(QStringLiteral("Query"));
    QueryGroup->SetBounds(8, 8, 600, 280);
    // Hidden until a form with a query shows it. queryGroupBound and TestClose take a hidden group
    // to mean that there is no query to handle.
    QueryGroup->SetVisible(false);
    QuerySourceGroup = named<TRadioGroup>(QueryGroup, "QuerySourceGroup");
    QuerySourceGroup->SetCaption(QStringLiteral("Source"));
    // The order must match the values of QuerySource, because the item index is converted to and
    // from that enum by number.
    QuerySourceGroup->SetItems({QStringLiteral("Query Builder"), QStringLiteral("Custom/Manual")});
    QuerySourceGroup->SetItemIndex(0);
    QuerySourceGroup->SetBounds(8, 18, 180, 62);
    QueryFileLabel = named<TLabel>(QueryGroup, "QueryFileLabel");
    QueryFileLabel->SetCaption(QStringLiteral("Query File"));
    QueryFileLabel->SetBounds(200, 20, 80, 16);
    QueryFileEdit = named<TDBEdit>(QueryGroup, "QueryFileEdit");
    QueryFileEdit->SetBounds(200, 38, 390, 23);
    BrowseQueryButton = queryButton(QueryGroup, "BrowseQueryButton", QStringLiteral("Browse"),
                                    QStringLiteral("Choose an existing query file"), 200);
    NewQueryButton = queryButton(QueryGroup, "NewQueryButton", QStringLiteral("New"),
                                 QStringLiteral("Create a new query"), 276);
    EditQueryButton =
        queryButton(QueryGroup, "EditQueryButton", QStringLiteral("Edit"), QString(), 352);
    CustomQueryLabel = named<TLabel>(QueryGroup, "CustomQueryLabel");
    CustomQueryLabel->SetCaption(QStringLiteral("Custom Query (double-click to edit)"));
    CustomQueryLabel->SetBounds(8, 120, 300, 16);
    CustomQueryLabel->SetVisible(false);
    CustomQueryMemo = named<TDBMemo>(QueryGroup, "CustomQueryMemo");
    // The memo only displays the text; a double-click hands it to UserFriendlyMemoEdit.
    CustomQueryMemo->SetReadOnly(true);
    CustomQueryMemo->SetBounds(8, 138, 584, 134);
    CustomQueryMemo->SetVisible(false);

    BitBtn1->OnClick = [this](TObject *Sender) { BitBtn1Click(Sender); };
    BitBtn2->OnClick = [this](TObject *Sender) { BitBtn2Click(Sender); };
    QuerySourceGroup->OnClick = [this](TObject *Sender) { QuerySourceGroupClick(Sender); };
    BrowseQueryButton->OnClick = [this](TObject *Sender) { BrowseQueryButtonClick(Sender); };
    NewQueryButton->OnClick = [this](TObject *Sender) { NewQueryButtonClick(Sender); };
    EditQueryButton->OnClick = [this](TObject *Sender) { EditQueryButtonClick(Sender); };
    CustomQueryMemo->OnDblClick = [this](TObject *Sender) { CustomQueryMemoDblClick(Sender); };

    // The result may be null: FormShow and QuerySourceGroupClick test for it, and the New and Edit
    // buttons go through requireQueryBuilder.
    m_queryBuilder = CreateEntryQueryBuilder();
}

TDetailEntryForm::~TDetailEntryForm() = default;

void TDetailEntryForm::SetQuerydirectory(const QString &Value)
{
    FQueryDirectory = QueryDirectoryWithSeparator(Value);
}

// Returns an empty string both for an edit without a field and for an empty field, so callers
// cannot tell the two apart.
QString TDetailEntryForm::storedQueryFileName() const
{
    TField *field = QueryFileEdit->Field();
    return field ? field->AsString() : QString();
}

QString TDetailEntryForm::GetFullQueryFileName(const QString &InputName) const
{
    return FullQueryFileName(storedQueryFileName(), FQueryDirectory, InputName);
}

// isHidden is used rather than isVisible because it reports only the group's own state: a group
// that has been shown counts even while its form or tab is not on the screen.
bool TDetailEntryForm::queryGroupBound() const
{
    return !QueryGroup->isHidden() && QueryFileEdit->Field() && CustomQueryMemo->Field();
}

// New and Edit cannot do anything without the query tool, so its absence is raised as an exception
// with a message instead of being passed over.
IEntryQueryBuilder &TDetailEntryForm::requireQueryBuilder()
{
    if (!m_queryBuilder)
        throw Exception(SQueryToolMissing);
    return *m_queryBuilder;
}

// A dataset already in edit or insert state is left alone, so several stores in a row belong to
// one edit that a single Post or Cancel ends.
void TDetailEntryForm::editDetail()
{
    TDataSet *dataSet = DetailEditSource->DataSet();
    if (dataSet && dataSet->State() != dsEdit && dataSet->State() != dsInsert)
        dataSet->Edit();
}

void TDetailEntryForm::storeField(TField *Field, const QString &Value)
{
    if (!Field)
        return;
    // An empty value is stored as null, not as an empty string, so TestClose later sees a missing
    // file name through IsNull.
    editDetail();
    if (Value.isEmpty())
        Field->Clear();
    else
        Field->SetAsString(Value);
}

void TDetailEntryForm::FormShow(TObject *Sender)
{
    TEntryForm::FormShow(Sender);
    // The order matters: the builder is initialized before its folder is read, and the folder is
    // set before UpdateQueryControls, which may need it to find the record's query file.
    if (m_queryBuilder) {
        if (const auto &initialize = GetEntryMainWindowServices().InitializeQueryBuilder)
            initialize(*m_queryBuilder);
        SetQuerydirectory(m_queryBuilder->QueryFolder());
    }
    UpdateQueryControls();
}

void TDetailEntryForm::UpdateQueryControls()
{
    if (!queryGroupBound())
        return;
    // The source is worked out from the custom text at each show. The click handler is then called
    // directly, so that the enabled controls match the index just set.
    const QuerySource source = QuerySourceForText(CustomQueryMemo->Field()->AsString());
    QuerySourceGroup->SetItemIndex(int(source));
    QuerySourceGroupClick(QuerySourceGroup);
    QueryOpenDialog->SetInitialDir(FQueryDirectory);
}

void TDetailEntryForm::QuerySourceGroupClick(TObject *)
{
    const bool custom = QuerySourceGroup->ItemIndex() == int(QuerySource::Custom);
    CustomQueryMemo->SetVisible(custom);
    CustomQueryLabel->SetVisible(custom);
    CustomQueryMemo->SetEnabled(custom);
    QueryFileEdit->SetEnabled(!custom);
    BrowseQueryButton->SetEnabled(!custom);
    NewQueryButton->SetEnabled(!custom);
    EditQueryButton->SetEnabled(!custom);

    TField *fileField = QueryFileEdit->Field();
    TField *textField = CustomQueryMemo->Field();
    // Conversion needs the custom source, both fields, a named file and an empty text, so existing
    // custom text is not overwritten.
    if (!custom || !fileField || !textField || fileField->AsString().isEmpty() ||
        !textField->AsString().isEmpty())
        return;
    // A record that named a query file takes that query's SQL as its custom text. Without the
    // query tool, or when anything goes wrong here, the record is left to the user as it stands.
    try {
        if (!m_queryBuilder)
            return;
        editDetail();
        const QString stored = fileField->AsString();
        // Judged by the name as stored in the record, not by the full name built from it on the
        // next line.
        m_queryBuilder->SetUsePathInFilename(QueryNameHasFolder(stored));
        const QString fullName = GetFullQueryFileName(stored);
        if (QueryFileExists(fullName)) {
            m_queryBuilder->SetFileName(fullName);
            textField->SetAsString(m_queryBuilder->GetSQLText());
        }
        // Comes after the SQL is stored, so an exception while reading it leaves the name in
        // place. It stands outside the existence test, so the name of a file that was not found is
        // cleared as well.
        fileField->Clear();
    } catch (...) {
        // Left as it stands (see above): the user still has the record to correct by hand.
    }
}

void TDetailEntryForm::BrowseQueryButtonClick(TObject *)
{
    QueryOpenDialog->SetInitialDir(FQueryDirectory);
    if (!QueryOpenDialog->Execute())
        return;
    // The default directory is taken off before storing; GetFullQueryFileName supplies it again
    // when the file itself is needed.
    storeField(QueryFileEdit->Field(),
               RemoveDefaultPath(FQueryDirectory, QueryOpenDialog->FileName()));
}

void TDetailEntryForm::NewQueryButtonClick(TObject *)
{
    IEntryQueryBuilder &builder = requireQueryBuilder();
    if (const auto &prepare = GetEntryMainWindowServices().InitializeZorvanForm)
        prepare();
    builder.SetUsePathInFilename(false);
    // The old name is cleared before the builder opens. If Activate returns an empty name, the
    // field stays null in the open edit, and cancelling that edit brings the old name back.
    storeField(QueryFileEdit->Field(), QString());
    builder.SetFileName(QString());
    const QString saved = builder.Activate(QString());
    if (!saved.isEmpty())
        storeField(QueryFileEdit->Field(), saved);
}

void TDetailEntryForm::EditQueryButtonClick(TObject *)
{
    IEntryQueryBuilder &builder = requireQueryBuilder();
    if (const auto &prepare = GetEntryMainWindowServices().InitializeZorvanForm)
        prepare();
    const QString stored = storedQueryFileName();
    builder.SetUsePathInFilename(QueryNameHasFolder(stored));
    // Cleared so that the builder takes the name from the record's file-name control.
    builder.SetFileName(QString());
    const QString saved =
        builder.Activate(stored.isEmpty() ? QString() : GetFullQueryFileName(stored));
    // An empty result leaves the record alone, and so does an unchanged name, so merely looking at
    // a query does not put the dataset into edit state.
    if (!saved.isEmpty() && saved != stored)
        storeField(QueryFileEdit->Field(), saved);
}

void TDetailEntryForm::CustomQueryMemoDblClick(TObject *)
{
    TDataSet *dataSet = DetailEditSource->DataSet();
    // Looked up by property name, so a dataset without such a property gives an invalid QVariant
    // and the editor receives an empty database name.
    const QVariant name = dataSet ? dataSet->property("DatabaseName") : QVariant();
    UserFriendlyMemoEdit(CustomQueryMemo, SEditCustomQuery,
                         name.isValid() ? name.toString() : QString(), true);
}

void TDetailEntryForm::BitBtn1Click(TObject *)
{
    // Cancelled before Close, so that FormClose, should it reach its IsEditing test, finds no
    // changes to post.
    if (TDataSet *dataSet = DetailEditSource->DataSet(); dataSet && dataSet->Active())
        dataSet->Cancel();
    Close();
}

void TDetailEntryForm::BitBtn2Click(TObject *)
{
    Close();
}

void TDetailEntryForm::FormClose(TObject *Sender, TCloseAction &Action)
{
    TEntryForm::FormClose(Sender, Action);
    // A close with a modal result skips both the post and TestClose.
    if (ModalResult() != mrNone)
        return;
    // A failed post or a question answered with Cancel keeps the form, and the record, open.
    th::ScopeGuard keepOpen([&Action] { Action = caNone; });
    TDataSet *dataSet = DetailEditSource->DataSet();
    if (dataSet && dataSet->IsEditing())
        dataSet->Post();
    // Works on the record as posted. Its EAbort, like an exception from Post, leaves before
    // dismiss is reached, so the guard's destructor sets Action to caNone.
    TestClose();
    keepOpen.dismiss();
}

// Copies the state of both query fields into plain values, lets DecideQueryClose judge them, and
// carries out the outcome: refuse the close, or clear one or both fields.
void TDetailEntryForm::TestClose()
{
    if (QueryGroup->isHidden() || !QueryFileEdit->Field())
        return;
    // A new record whose changes were cancelled is gone: there is no query left to ask about.
    if (TDataSet *record = DetailEditSource->DataSet();
        !record || !record->Active() || (record->IsEmpty() && record->State() == dsBrowse))
        return;
    TField *fileField = QueryFileEdit->Field();
    TField *textField = CustomQueryMemo->Field();
    QueryCloseState state;
    state.Source = QuerySourceGroup->ItemIndex() == int(QuerySource::Custom)
                       ? QuerySource::Custom
                       : QuerySource::QueryBuilder;
    state.FileNameNull = fileField->IsNull();
    state.FileName = fileField->AsString();
    // A missing text field counts as null text, so a form that binds only the file name is still
    // checked; queryGroupBound, by contrast, requires both fields.
    state.QueryTextNull = !textField || textField->IsNull();
    state.QueryText = textField ? textField->AsString() : QString();
    state.FileExists = QueryFileExists(GetFullQueryFileName(state.FileName));
    const QueryCloseOutcome outcome = DecideQueryClose(state);
    // Refusal is an exception because the method returns nothing; by VCL convention EAbort ends an
    // operation without an error message.
    if (!outcome.AllowClose)
        throw EAbort();
    TDataSet *dataSet = DetailEditSource->DataSet();
    // FormClose has already posted the record, so each clearing starts a new edit and posts it at
    // once. When both fields are cleared, the record is posted twice here.
    const auto clear = [&](TField *field) {
        editDetail();
        field->Clear();
        if (dataSet)
            dataSet->Post();
    };
    if (outcome.ClearFileName)
        clear(fileField);
    if (outcome.ClearQueryText && textField)
        clear(textField);
}
