/*
 * Sets up the list and edit windows for the REMINDER_TYPE and NOTICE_TYPE tables, mostly by
 * binding inherited controls to columns in code. Each list window makes two datasets, one that
 * reads the whole ordered table for display and one that reads a single row by its code, and hands
 * both to the inherited DBListViewer with the class name of the matching editor. The editors bind
 * their fields to the inherited DetailEditSource and load their group combos in FormShow. The
 * notice editor also swaps between four type-dependent pages, and TypeChange and PageChange keep
 * those pages and the query group in step with the type combo.
 */
#include "processes/ReminderSetup.h"

#include "controls/CSPC.h"
#include "controls/zbvDBListView.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/ChoiceFormParts.h"
#include "framework/Formutil.h"
#include "framework/core/CustomForm.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "processes/FormParts.h"

using choiceparts::named;

namespace {

// Makes a dataset on the main database for a list window. The window's edit dataset passes the
// table it works on, while the view dataset leaves it out.
TzbvSQLDataSet *setupDataSet(QObject *owner, const char *name, const QString &sql,
                             const QString &table = QString())
{
    auto *sds = new TzbvSQLDataSet(owner);
    sds->setObjectName(QLatin1String(name));
    sds->SetDatabaseName(framework::MainDatabaseName);
    sds->SQL().SetText(sql);
    // Without a table name TableList stays empty, as it does for both view datasets here.
    if (!table.isEmpty())
        sds->TableList().Add(table);
    return sds;
}

} // namespace

TCustomReminderChoiceForm::TCustomReminderChoiceForm(QWidget *AOwner) : TListChoiceEntryForm(AOwner)
{
    SetCaption(QStringLiteral("Reminder Setup"));
    ViewDataSet =
        setupDataSet(this, "ViewDataSet",
                     QStringLiteral("SELECT * FROM REMINDER_TYPE\nORDER BY REMINDER_TYPE_CODE"));
    // The parameter bears the name of the key column, which is also the name given to
    // SetIndexField below. The three have to stay the same for the viewer's current code to lead
    // to this row.
    EditDataSet = setupDataSet(
        this, "EditDataSet",
        QStringLiteral("SELECT * FROM REMINDER_TYPE\nWHERE REMINDER_TYPE_CODE=:REMINDER_TYPE_CODE"),
        QStringLiteral("REMINDER_TYPE"));
    DBListViewer->SetDataSetDescription(QStringLiteral("Reminder Type"));
    DBListViewer->SetViewDataSet(ViewDataSet);
    DBListViewer->SetEditDataSet(EditDataSet);
    DBListViewer->SetIndexField(QStringLiteral("REMINDER_TYPE_CODE"));
    // The list shows group and description while the rows are sorted by type code, so reminders of
    // one group need not stand together.
    DBListViewer->SetDisplayFields(TStringList(
        QStringList{QStringLiteral("Reminder_Group_Code"), QStringLiteral("Description")}));
    // The editor is named by text, so renaming the class without changing this string would still
    // compile. The name is that of the registered subclass, not of its TCustom base.
    DBListViewer->SetEditFormType(QStringLiteral("TReminderEditForm"));
}

// Lays the nine fields out in three columns at 8, 156 and 364 and in rows 48 apart. With widths
// 140, 200 and 240 the gaps are 8: 8 + 140 + 8 = 156, and 156 + 200 + 8 = 364. The rows start at
// 8, 56 and 104, which leaves the space from 200 down to the query group.
TCustomReminderEditForm::TCustomReminderEditForm(QWidget *AOwner) : TDetailEntryForm(AOwner)
{
    SetCaption(QStringLiteral("Edit Reminder"));
    resize(640, 560);
    QueryGroup->SetVisible(true);
    QueryGroup->SetBounds(8, 200, 600, 260);
    QueryFileEdit->SetDataSource(DetailEditSource);
    QueryFileEdit->SetDataField(QStringLiteral("QUERY_FILE"));
    CustomQueryMemo->SetDataSource(DetailEditSource);
    // A reminder type can hold both a query file and its own query text. When the tree is built,
    // TReminderForm::ReminderSQL prefers the file, so text entered here takes effect while
    // QUERY_FILE is empty.
    CustomQueryMemo->SetDataField(QStringLiteral("REMINDER_QUERY"));
    QWidget *page = BasicSheet;
    TDataSource *s = DetailEditSource;
    CodeEdit = processes::LabelledControl<TDBEdit>(page, "CodeEdit", s, "REMINDER_TYPE_CODE",
                                                   QStringLiteral("Code"), 8, 8, 140);
    GroupCombo = processes::LabelledControl<TDBComboBox>(
        page, "GroupCombo", s, "REMINDER_GROUP_CODE", QStringLiteral("Group"), 156, 8, 200);
    GroupCombo->SetMapList(true);
    DescriptionEdit = processes::LabelledControl<TDBEdit>(
        page, "DescriptionEdit", s, "DESCRIPTION", QStringLiteral("Description"), 364, 8, 240);
    KeyFieldEdit = processes::LabelledControl<TDBEdit>(page, "KeyFieldEdit", s, "KEY_FIELD",
                                                       QStringLiteral("Key Field"), 8, 56, 140);
    DescriptionFieldEdit =
        processes::LabelledControl<TDBEdit>(page, "DescriptionFieldEdit", s, "DESCRIPTION_FIELD",
                                            QStringLiteral("Description Field"), 156, 56, 200);
    UserMatchFieldEdit =
        processes::LabelledControl<TDBEdit>(page, "UserMatchFieldEdit", s, "USER_MATCH_FIELD",
                                            QStringLiteral("User Match Field"), 364, 56, 240);
    FormNameCombo = processes::LabelledControl<TDBComboBox>(
        page, "FormNameCombo", s, "FORM_NAME", QStringLiteral("Form Name"), 8, 104, 140);
    // These are form class names, stored as they stand in FORM_NAME. A further target form has to
    // be added here to be offered.
    FormNameCombo->SetItems({QStringLiteral("TMemberForm"), QStringLiteral("TBatchNGoForm")});
    SearchFieldsEdit =
        processes::LabelledControl<TDBEdit>(page, "SearchFieldsEdit", s, "SEARCH_FIELD",
                                            QStringLiteral("Search Fields"), 156, 104, 200);
    FormActionCombo = processes::LabelledControl<TDBComboBox>(
        page, "FormActionCombo", s, "FORM_ACTION", QStringLiteral("Form Action"), 364, 104, 240);
    // The stored words are action names; SEARCH is also the action that the task window passes to
    // GetFormRecord.
    FormActionCombo->SetItems({QStringLiteral("SEARCH"), QStringLiteral("RECEIPT")});
}

// Reads the group codes when the window is shown rather than in the constructor, so groups added
// since the form was built are listed.
void TCustomReminderEditForm::FormShow(TObject *Sender)
{
    TDetailEntryForm::FormShow(Sender);
    GroupCombo->SetItems(processes::CodeItems(
        QStringLiteral("SELECT REMINDER_GROUP_CODE, DESCRIPTION FROM REMINDER_GROUP "
                       "ORDER BY REMINDER_GROUP_CODE"),
        false));
    GroupCombo->SetMapList(true);
}

// The list is sorted by group and then by code, yet the edit query looks a row up by NOTICE_CODE
// alone. A code therefore has to be unique across all groups, not just within its own.
TCustomNoticeChoiceForm::TCustomNoticeChoiceForm(QWidget *AOwner) : TListChoiceEntryForm(AOwner)
{
    SetCaption(QStringLiteral("Notice Types"));
    ViewDataSet = setupDataSet(
        this, "ViewDataSet",
        QStringLiteral("SELECT * FROM NOTICE_TYPE\nORDER BY NOTICE_GROUP_CODE, NOTICE_CODE"));
    EditDataSet =
        setupDataSet(this, "EditDataSet",
                     QStringLiteral("SELECT * FROM NOTICE_TYPE\nWHERE NOTICE_CODE=:NOTICE_CODE"),
                     QStringLiteral("NOTICE_TYPE"));
    DBListViewer->SetDataSetDescription(QStringLiteral("Notice Type"));
    DBListViewer->SetViewDataSet(ViewDataSet);
    DBListViewer->SetEditDataSet(EditDataSet);
    DBListViewer->SetIndexField(QStringLiteral("NOTICE_CODE"));
    DBListViewer->SetDisplayFields(
        TStringList(QStringList{QStringLiteral("Notice_Title"), QStringLiteral("Notice_Type"),
                                QStringLiteral("Notice_Group_Code")}));
    DBListViewer->SetEditFormType(QStringLiteral("TNoticeEditForm"));
}

// Puts the common fields on the basic page and builds one hidden page for each notice type. The
// order matters at the end: the sheets must exist before the query group can move onto one of them
// and before the change handlers are set.
TCustomNoticeEditForm::TCustomNoticeEditForm(QWidget *AOwner) : TDetailEntryForm(AOwner)
{
    SetCaption(QStringLiteral("Edit Notice Type"));
    resize(640, 520);
    QWidget *page = BasicSheet;
    TDataSource *s = DetailEditSource;
    CodeEdit = processes::LabelledControl<TDBEdit>(page, "CodeEdit", s, "NOTICE_CODE",
                                                   QStringLiteral("Code"), 8, 8, 140);
    DescriptionEdit = processes::LabelledControl<TDBEdit>(
        page, "DescriptionEdit", s, "NOTICE_TITLE", QStringLiteral("Description"), 156, 8, 300);
    TypeCombo = processes::LabelledControl<TDBComboBox>(page, "TypeCombo", s, "NOTICE_TYPE",
                                                        QStringLiteral("Type"), 8, 56, 140);
    // TypeChange compares against these same four letters. A letter added here without a branch
    // there would leave all four type pages hidden.
    TypeCombo->SetItems(
        {QStringLiteral("E"), QStringLiteral("L"), QStringLiteral("C"), QStringLiteral("Q")});
    NoticeGroupCombo =
        processes::LabelledControl<TDBComboBox>(page, "NoticeGroupCombo", s, "NOTICE_GROUP_CODE",
                                                QStringLiteral("Notice Group Code"), 156, 56, 200);
    DisplayTypeCombo = processes::LabelledControl<TDBComboBox>(
        page, "DisplayTypeCombo", s, "DISPLAY_TYPE", QStringLiteral("Display Type"), 364, 56, 140);
    DisplayTypeCombo->SetItems({QStringLiteral("M"), QStringLiteral("P"), QStringLiteral("B")});
    MessageTextMemo = processes::LabelledControl<TDBMemo>(
        page, "MessageTextMemo", s, "MESSAGE_TEXT", QStringLiteral("Message Text"), 8, 104, 600);
    // LabelledControl is given a left, a top and a width, so a memo's height is set separately.
    MessageTextMemo->setFixedHeight(60);

    // Each page starts with its tab hidden; TypeChange later reveals the one that fits the type.
    const auto sheet = [this](const char *name, const QString &caption) {
        auto *tab = new TcsTabSheet(PageControl1);
        tab->setObjectName(QLatin1String(name));
        tab->SetCaption(caption);
        tab->SetTabVisible(false);
        return tab;
    };
    LookupSheet = sheet("LookupSheet", QStringLiteral("Lookup Information"));
    int top = 8;
    // Stacks the six lookup edits 46 apart, at tops 8, 54, 100, 146, 192 and 238. The form keeps
    // no member pointers to them, as nothing here needs them after they are bound.
    for (const auto &[name, field, caption] :
         std::initializer_list<std::tuple<const char *, const char *, const char *>>{
             {"SourceKeyFieldEdit", "SOURCE_KEY_FIELD", "Source Key Field"},
             {"SourceMatchFieldEdit", "SOURCE_MATCH_FIELD", "Source Match Field"},
             {"LookupTableNameEdit", "LOOKUP_TABLE_NAME", "Lookup Table Name"},
             {"LookupKeyFieldEdit", "LOOKUP_KEY_FIELD", "Lookup Key Field"},
             {"LookupMatchFieldEdit", "LOOKUP_MATCH_FIELD", "Lookup Match Field"},
             {"ComparisonTypeEdit", "COMPARISON_TYPE", "Comparison Type"}}) {
        processes::LabelledControl<TDBEdit>(LookupSheet, name, s, field, QLatin1String(caption), 8,
                                            top, 300);
        top += 46;
    }
    ExpressionSheet = sheet("ExpressionSheet", QStringLiteral("Filter Expression"));
    processes::LabelledControl<TDBMemo>(ExpressionSheet, "FilterExpressionMemo", s,
                                        "FILTER_EXPRESSION", QStringLiteral("Filter Expression"), 8,
                                        8, 600)
        ->setFixedHeight(120);
    ContainsSheet = sheet("ContainsSheet", QStringLiteral("Dataset Name"));
    processes::LabelledControl<TDBEdit>(ContainsSheet, "DatasetNameEdit", s, "DATASET_NAME",
                                        QStringLiteral("Dataset Name"), 8, 8, 300);
    // The query group moves onto its own hidden page.
    QuerySheet = sheet("QuerySheet", QStringLiteral("Query"));
    // The new parent has to come before SetBounds, because a child's position is relative to its
    // parent. In Qt this call also makes the sheet the owner of the group and hides the group.
    QueryGroup->setParent(QuerySheet);
    QueryGroup->SetBounds(8, 8, 600, 260);
    QueryGroup->SetVisible(false);
    CustomQueryMemo->SetDataSource(s);
    // The same inherited memo serves both editors, but here it edits SELECT_QUERY instead of
    // REMINDER_QUERY.
    CustomQueryMemo->SetDataField(QStringLiteral("SELECT_QUERY"));
    // The handlers are set last because TypeChange touches all four sheets and would meet unset
    // pointers if a combo fired earlier.
    TypeCombo->OnChange = [this](TObject *Sender) { TypeChange(Sender); };
    DisplayTypeCombo->OnChange = [this](TObject *Sender) { TypeChange(Sender); };
    PageControl1->OnChange = [this](TObject *Sender) { PageChange(Sender); };
}

void TCustomNoticeEditForm::FormShow(TObject *Sender)
{
    TDetailEntryForm::FormShow(Sender);
    NoticeGroupCombo->SetItems(processes::CodeItems(
        QStringLiteral(
            "SELECT NOTICE_GROUP_CODE, DESCRIPTION FROM NOTICE_GROUP ORDER BY NOTICE_GROUP_CODE"),
        false));
    NoticeGroupCombo->SetMapList(true);
    // Brings up the page for the type already stored in the record, without waiting for the user
    // to change the combo.
    TypeChange(this);
}

// Maps the type letter to a page, shows that page's tab, hides the other three and refreshes the
// query group. For example, "l " becomes "L", so LookupSheet is shown and made active.
void TCustomNoticeEditForm::TypeChange(TObject *)
{
    const QString type = TypeCombo->CurrentValue().trimmed().toUpper();
    TcsTabSheet *page = nullptr;
    if (type == QStringLiteral("E"))
        page = ExpressionSheet;
    else if (type == QStringLiteral("L"))
        page = LookupSheet;
    else if (type == QStringLiteral("C"))
        page = ContainsSheet;
    else if (type == QStringLiteral("Q"))
        page = QuerySheet;
    // With an empty or unknown type, page is null and equals none of the sheets, so all four tabs
    // are hidden.
    for (TcsTabSheet *sheet : {LookupSheet, ExpressionSheet, ContainsSheet, QuerySheet})
        sheet->SetTabVisible(sheet == page);
    // The tab is made visible before it is activated. With no matching page, no page is activated
    // here.
    if (page)
        PageControl1->SetActivePage(page);
    // Called directly so that the query group is right even if the active page did not change and
    // no OnChange came.
    PageChange(PageControl1);
}

void TCustomNoticeEditForm::PageChange(TObject *)
{
    QueryGroup->SetVisible(PageControl1->ActivePage() == QuerySheet);
}

// Registers the four concrete subclasses; the two edit class names must match the strings the list
// windows pass to SetEditFormType.
void InstallReminderSetupForms()
{
    RegisterFormType<TReminderChoiceForm>();
    RegisterFormType<TReminderEditForm>();
    RegisterFormType<TNoticeChoiceForm>();
    RegisterFormType<TNoticeEditForm>();
}
