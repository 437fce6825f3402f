/*
 * Asks the user for parameter values and writes the answers back into the parameter data set.
 * TkqbParamPrompter::Execute builds the form, SetUpObjects turns each record into a row with a
 * label, an input and a Show All box, and OK runs ReadAnswers over rows and records in the same
 * order. The first letter of ControlType picks the input, and the input's class then decides how
 * its value is set, read and saved. A property saver carries answers to later runs, while fLoading
 * keeps defaults and saved answers from counting as user changes.
 */
#include "querytool/kqbParam.h"

#include "controls/core/zbvPeriods.h"
#include "controls/zbvDBLookupComboDlg.h"
#include "controls/zbvDBPeriodSpin.h"
#include "data/core/NoBDE.h"
#include "framework/zbvDBLookupDlg.h"
#include "platform/core/Registry.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/Spin.h"
#include "querytool/core/kqbClass.h"
#include "querytool/core/kqbDataModelClasses.h"
#include "querytool/core/kqbUtil.h"
#include "querytool/kqbUtilUI.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>
#include <limits>

namespace {

// RestoreFormLayout reads this key and SaveFormLayout writes it, so the two have to share it.
const QString kLayoutKey = QStringLiteral("\\Software\\ZBV\\Tallyhall\\FilterValuesLayout");
// Width of the Show All column; layoutRows takes it off the width left for the inputs.
constexpr int kShowAllWidth = 84;
constexpr int kValueGridRows = 21;

// Expects an upper-case letter, as makeControl passes it. None of these characters is among the
// letters makeControl tests for its other inputs, so the period test can come first there without
// hiding them.
bool isPeriodType(const QString &type)
{
    return type.size() == 1 && QStringLiteral("MQ4YFWBSC").contains(type.at(0));
}

// Tests for ASCII letters only, where QChar::isLetter would also accept accented ones. Component
// names and layout keys are built with it and so stay plain ASCII.
bool isLetter(QChar ch)
{
    return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z');
}

} // namespace

// Joins both texts and drops each character that is not an ASCII letter, digit or underscore; a
// digit in the very first position is dropped too. For example "2nd Date" with "Rpt1" gives
// "ndDateRpt1". The property saver finds saved answers by this name, so a change to the rule loses
// touch with answers stored earlier.
QString GetComponentName(const QString &paramName, const QString &fileName)
{
    const QString text = paramName + fileName;
    QString name;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        const bool digit = ch >= u'0' && ch <= u'9';
        if (isLetter(ch) || ch == u'_' || (i > 0 && digit))
            name += ch;
    }
    return name;
}

// Builds the comma-separated list used as the answer for several values. Blank entries are
// skipped, and text is quoted with inner quotes doubled: " O'Hara ", "" and "Li" become
// 'O''Hara','Li'. If no entry is left the result is empty, which ReadAnswers treats as a blank
// answer.
QString GetFilterFromValues(const QStringList &values, bool numbers)
{
    QStringList items;
    for (const QString &value : values) {
        const QString text = value.trimmed();
        if (text.isEmpty())
            continue;
        if (numbers) {
            items << text;
        } else {
            QString quoted = text;
            quoted.replace(u'\'', QStringLiteral("''"));
            items << u'\'' + quoted + u'\'';
        }
    }
    return items.join(u',');
}

// Collects the first field of each row whose select field is true; with no select field named or
// found, each row counts. The caller must therefore put the key in column 0, as makeMultiSelect
// does. The walk moves the data set's cursor and leaves it on the first row.
QString GetFilterFromDataset(TDataSet &dataset, const QString &selectField)
{
    if (!dataset.Active() || dataset.FieldCount() == 0)
        return QString();
    TField *field = dataset.Fields()[0];
    TField *select = selectField.isEmpty() ? nullptr : dataset.FindField(selectField);
    bool numbers = false;
    // The key's field type decides the quoting: these numeric types go into the list bare, and the
    // rest, strings and dates included, are quoted.
    switch (field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftLargeint:
        numbers = true;
        break;
    default:
        break;
    }
    QStringList values;
    for (dataset.First(); !dataset.Eof(); dataset.Next()) {
        if (!select || select->AsBoolean())
            values << field->AsString();
    }
    dataset.First();
    return GetFilterFromValues(values, numbers);
}

// Reverses GetFilterFromValues: 'O''Hara, J','Li' comes back as the two values O'Hara, J and Li.
// Text without a quote is simply split at its commas, so an empty text gives one empty value, not
// an empty list.
QStringList SplitSavedAnswers(const QString &text)
{
    if (!text.contains(u'\''))
        return text.split(u',');
    // Quoted answers may hold commas and doubled quotes.
    QStringList values;
    QString value;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (quoted) {
            // A doubled quote has to be looked for before a closing one, or the first half of the
            // pair would end the value. The extra step of i skips the second half.
            if (ch == u'\'' && i + 1 < text.size() && text.at(i + 1) == u'\'') {
                value += ch;
                ++i;
            } else if (ch == u'\'') {
                quoted = false;
            } else {
                value += ch;
            }
        } else if (ch == u'\'') {
            quoted = true;
        } else if (ch == u',') {
            values << value;
            value.clear();
        } else {
            value += ch;
        }
    }
    // No comma follows the last value, so the loop has not added it yet.
    values << value;
    return values;
}

TkqbValueGrid::TkqbValueGrid(int rows, QWidget *parent) : QTableWidget(rows, 1, parent) {}

// The text is kept in either case, but the rows are filled from it only when Refill is set.
// makeControl turns that off for dates, whose grid then starts empty.
void TkqbValueGrid::SetGridChanges(const QString &text)
{
    m_changes = text;
    if (Refill)
        SetValues(SplitSavedAnswers(text));
}

// Returns one entry for each row, with an empty string where a cell was never filled.
// GetFilterFromValues drops those, so gaps between the typed values do no harm.
QStringList TkqbValueGrid::Values() const
{
    QStringList values;
    for (int r = 0; r < rowCount(); ++r) {
        const QTableWidgetItem *cell = item(r, 0);
        values << (cell ? cell->text() : QString());
    }
    return values;
}

// Adds rows when the list is longer than the grid but never removes any, so a short list leaves
// blank rows for typing. The table takes ownership of the new items.
void TkqbValueGrid::SetValues(const QStringList &values)
{
    clearContents();
    if (rowCount() < values.size())
        setRowCount(int(values.size()));
    for (int r = 0; r < values.size(); ++r)
        setItem(r, 0, new QTableWidgetItem(values.at(r).trimmed()));
}

TkqbComboDlg::TkqbComboDlg(QWidget *parent) : TEdit(parent)
{
    // The text cannot be typed, so it changes only through code, such as the handler behind the
    // button. That matters because the text is only a display; the answer itself is held in the
    // hint.
    SetReadOnly(true);
    DialogButton = addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                             QLineEdit::TrailingPosition);
    DialogButton->setToolTip(QStringLiteral("Choose an individual member"));
    connect(DialogButton, &QAction::triggered, this, [this] {
        if (OnCustomDlg)
            OnCustomDlg(this);
    });
}

// Replaces each character outside ASCII letters, digits, point and underscore by an underscore,
// then cuts the key to 200 characters. "Pick" with "Region #1" gives "KZW_Pick_Region__1".
QString GridLayoutKeyFor(const QString &kind, const QString &value)
{
    QString key = QStringLiteral("KZW_") + kind + u'_' + value;
    for (QChar &ch : key) {
        const bool digit = ch >= u'0' && ch <= u'9';
        if (!(isLetter(ch) || digit || ch == u'.' || ch == u'_'))
            ch = u'_';
    }
    return key.left(200);
}

// Scales a stored size to the current resolution, caps it to the work area and refuses what is
// then below 300 by 150. A size of 560 by 300 stored at 96 becomes 840 by 450 at 144. The refusal
// is an invalid QSize, which the caller must test for.
QSize RestoredLayoutSize(int width, int height, int storedPpi, int currentPpi,
                         const QRect &workArea)
{
    // A missing or senseless resolution means no scaling, and it also keeps the divisions below
    // from dividing by zero.
    if (storedPpi <= 0)
        storedPpi = currentPpi;
    // Multiplied in 64 bits before dividing, so the product cannot overflow an int and no
    // precision is lost early.
    int w = int(qint64(width) * currentPpi / storedPpi);
    int h = int(qint64(height) * currentPpi / storedPpi);
    w = qMin(w, workArea.width());
    h = qMin(h, workArea.height());
    if (w < 300 || h < 150)
        return {};
    return {w, h};
}

// Builds the fixed frame of the form: buttons, title, empty scroll area, property saver and member
// search. The rows come later from SetUpObjects, because they depend on the parameter data set.
TfrmKqbParams::TfrmKqbParams(QWidget *AOwner) : TKzwScaledForm(AOwner)
{
    setObjectName(QStringLiteral("frmKqbParams"));
    SetCaption(QStringLiteral(" Filter Values"));
    SetFormStyle(fsStayOnTop);
    SetKeyPreview(true);
    SetPosition(poMainFormCenter);
    SetClientWidth(560);
    SetClientHeight(300);

    ButtonPanel = new TPanel(this);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    ButtonPanel->SetBevelOuter(bvNone);
    ButtonPanel->SetWidth(112);
    ButtonPanel->SetAlign(alRight);
    const auto button = [this](const QString &name, const QString &caption, int top) {
        return MakeDialogButton(ButtonPanel, name, caption, QRect(12, top, 88, 25));
    };
    OKButton = button(QStringLiteral("OKButton"), QStringLiteral("&OK"), 32);
    OKButton->SetDefault(true);
    // OK does not close the form by itself; okClick does so once the answers have passed.
    OKButton->OnClick = [this](TObject *) { okClick(); };
    CancelButton = button(QStringLiteral("CancelButton"), QStringLiteral("&Cancel"), 64);
    CancelButton->SetCancel(true);
    // IsOK, not a modal result, is what TkqbParamPrompter::Execute returns, so it has to be reset
    // before closing.
    CancelButton->OnClick = [this](TObject *) {
        IsOK = false;
        Close();
    };
    HelpButton = button(QStringLiteral("HelpButton"), QStringLiteral("&Help"), 96);
    ValuesGroup = new TGroupBox(ButtonPanel);
    ValuesGroup->setObjectName(QStringLiteral("ValuesGroup"));
    ValuesGroup->SetCaption(QStringLiteral("Values: "));
    ValuesGroup->SetBounds(6, 132, 100, 124);
    const auto groupButton = [this](const QString &name, const QString &caption,
                                    const QString &hint, int top) {
        auto *made = new TButton(ValuesGroup);
        made->setObjectName(name);
        made->SetCaption(caption);
        made->SetHint(hint);
        made->SetBounds(6, top, 88, 25);
        return made;
    };
    DefaultsButton =
        groupButton(QStringLiteral("DefaultsButton"), QStringLiteral("Defaults"),
                    QStringLiteral("Reset values to original defaults in report template"), 22);
    DefaultsButton->OnClick = [this](TObject *) { ResetToDefaults(); };
    PreviousButton =
        groupButton(QStringLiteral("PreviousButton"), QStringLiteral("Previous"),
                    QStringLiteral("Use values from the last time you ran this report"), 56);
    PreviousButton->OnClick = [this](TObject *) {
        LoadSavedAnswers();
        if (!fRows.isEmpty())
            fRows.first().control->setFocus();
    };
    ClearButton = groupButton(QStringLiteral("ClearButton"), QStringLiteral("Clear"),
                              QStringLiteral("Clear all values"), 90);
    ClearButton->OnClick = [this](TObject *) { ClearValues(); };

    TitleLabel = new TLabel(this);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    TitleLabel->SetCaption(QStringLiteral("Enter or accept the following values:"));
    QFont bold = TitleLabel->font();
    bold.setBold(true);
    TitleLabel->setFont(bold);
    TitleLabel->SetHeight(TitleLabel->sizeHint().height() + 12);
    TitleLabel->SetAlign(alTop);
    TitleLabel->setContentsMargins(8, 6, 8, 6);

    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    // The scroll area leaves the size of panMain alone, so layoutRows has to resize it to fit the
    // rows; otherwise they could not be scrolled to.
    ScrollBox->setWidgetResizable(false);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    panMain = new QWidget;
    panMain->setObjectName(QStringLiteral("panMain"));
    ScrollBox->setWidget(panMain);
    auto *holder = new TPanel(this);
    holder->setObjectName(QStringLiteral("ScrollHolder"));
    holder->SetBevelOuter(bvNone);
    holder->SetAlign(alClient);
    auto *fill = new QVBoxLayout(holder);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(ScrollBox);
    // The rows take the width the scroll box has once it is laid out.
    ScrollBox->viewport()->installEventFilter(this);

    ParamPropertySaver = new TcsPropertySaver(this);
    ParamPropertySaver->setObjectName(QStringLiteral("ParamPropertySaver"));
    // Automatic loading and storing are off because the inputs to save are not known until
    // SetUpObjects has made them. LoadSavedAnswers loads explicitly and the destructor stores.
    ParamPropertySaver->SetAutoLoad(TcsAutoLoad::alNone);
    ParamPropertySaver->SetAutoStore(TcsAutoSave::asNone);
    ParamPropertySaver->SetAppCompany(QStringLiteral("ZBV"));
    ParamPropertySaver->SetAppFamily(QStringLiteral("Tallyhall"));
    ParamPropertySaver->SetAppName(QStringLiteral("General"));

    GenericMemberSearchDlg = new TzbvDBLookupDlg(this);
    GenericMemberSearchDlg->setObjectName(QStringLiteral("GenericMemberSearchDlg"));
    GenericMemberSearchDlg->SetCaption(QStringLiteral("Choose an individual member"));
    GenericMemberSearchDlg->SetDialogType(dtModal);
    GenericMemberSearchDlg->SetDefaultMatchType(dmtBeginning);
    GenericMemberSearchDlg->SetSearchAction(saDoNothing);
    GenericMemberSearchDlg->SetSearchFormClassName(
        QStringLiteral("TzbvZorvanMemberGenericSearchForm"));
    // The handler receives only the chosen record, so ComboDlgCustomDlg notes in CurrentComboDlg
    // which input the choice belongs to.
    GenericMemberSearchDlg->OnAfterRecordSelection = [this](TzbvDBLookupDlg *, TDataSet *member) {
        GenericMemberSearchDlgAfterRecordSelection(member);
    };
}

// The child inputs still exist while this body runs, so their values can be stored here.
// Exceptions are caught because one that left a destructor would end the program.
TfrmKqbParams::~TfrmKqbParams()
{
    // The answers of this run are kept, also after Cancel.
    try {
        ParamPropertySaver->Store();
    } catch (const Exception &) {
        // Answers that cannot be kept are only a convenience lost.
    }
    SaveFormLayout();
}

// Picks the input by the first letter of the control type, in either case, and falls through to a
// plain edit box when nothing matches. The order matters: the forms for several values are tried
// before the single ones for the same letter. The row is passed by reference because a look-up
// that fails for several values is marked as a single answer.
QWidget *TfrmKqbParams::makeControl(Row &row, const QString &valueList, TDataSet &params)
{
    const QString type = row.controlType.left(1).toUpper();
    QWidget *parent = panMain;
    if (isPeriodType(type)) {
        try {
            auto *spin = new TzbvDBPeriodSpin(parent);
            spin->SetPeriodType(StrToPeriodType(type));
            return spin;
        } catch (const Exception &) {
            // An unknown period letter falls back to an edit box below.
        }
    }
    if (row.multiple && (type == u"P" || type == u"L")) {
        if (QWidget *made = makeMultiSelect(row, valueList, params))
            return made;
        if (type == u"L")
            row.multiple = false;
    }
    if (type == u"X") {
        auto *member = new TkqbComboDlg(parent);
        member->OnCustomDlg = [this](TkqbComboDlg *control) { ComboDlgCustomDlg(control); };
        return member;
    }
    // The test for an empty type is needed because contains() is true for an empty string. Letter
    // T has no branch of its own below, so a single T becomes a plain edit box.
    if (row.multiple && QStringLiteral("DINT").contains(type) && !type.isEmpty()) {
        auto *grid = new TkqbValueGrid(kValueGridRows, parent);
        // Several dates are asked afresh each run.
        grid->Refill = type != u"D";
        grid->setHorizontalHeaderLabels({QStringLiteral("Enter Values:")});
        grid->verticalHeader()->hide();
        grid->horizontalHeader()->setStretchLastSection(true);
        grid->setToolTip(QStringLiteral(
            "Enter each value on a separate line. Ctrl-Ins: Insert; Ctrl-Del: Delete"));
        // A fixed height makes minimum and maximum equal, and layoutRows recognises the grid by
        // that.
        grid->setFixedHeight(150);
        return grid;
    }
    if (type == u"D") {
        auto *picker = new TDateTimePicker(parent);
        picker->setCalendarPopup(true);
        return picker;
    }
    if (type == u"I") {
        auto *spin = new TSpinEdit(parent);
        spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
        // The full int range is set so that the control's own limits do not clip an answer.
        spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        spin->setSingleStep(10);
        return spin;
    }
    if (type == u"P") {
        auto *combo = new TComboBox(parent);
        combo->setEditable(true);
        QStringList items;
        PutIntoStringList(valueList, items);
        combo->addItems(items);
        return combo;
    }
    // Each item shows the description, a tab and the value, or just the value without a second
    // field, and carries the value as item data. With a value of 1 described as "Open" the user
    // sees both, while controlValue returns "1".
    if (type == u"L") {
        try {
            TQuery lookup;
            lookup.SetDatabaseName(DatabaseName);
            lookup.SQL().SetText(LookupQuerySQL(params).join(u'\n'));
            lookup.Open();
            auto *combo = new TComboBox(parent);
            const QString field1 = params.FieldByName(QStringLiteral("Field1"))->AsString();
            const QString field2 = params.FieldByName(QStringLiteral("Field2"))->AsString();
            for (lookup.First(); !lookup.Eof(); lookup.Next()) {
                const QString value = lookup.FieldByName(field1)->AsString();
                const QString shown = field2.isEmpty()
                                          ? value
                                          : lookup.FieldByName(field2)->AsString() + u'\t' + value;
                combo->addItem(shown, value);
            }
            return combo;
        } catch (const Exception &) {
            // A look-up that cannot be read gives an edit box.
        }
    }
    // Reached for unmatched letters, for an empty type and after a period or look-up input could
    // not be made. Type N accepts an optional sign and one decimal separator, point or comma:
    // "-12,5" passes, "1.2.3" does not.
    auto *edit = new TEdit(parent);
    if (type == u"N")
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[-+]?[0-9]*[.,]?[0-9]*")), edit));
    return edit;
}

// Builds an in-memory table of choices with a tick for each, from the value list for type P or
// from a query for type L, and puts a selection dialog on it. Returns null when the table cannot
// be filled; makeControl then goes on to a single-answer input.
QWidget *TfrmKqbParams::makeMultiSelect(Row &row, const QString &valueList, TDataSet &params)
{
    const bool pick = row.controlType.left(1).toUpper() == u"P";
    // The choices with their "Include" ticks, the key first so that the answer is built from
    // it (GetFilterFromDataset).
    auto *table = new TClientDataSet(this);
    const QString field1 = params.FieldByName(QStringLiteral("Field1"))->AsString();
    const QString field2 = params.FieldByName(QStringLiteral("Field2"))->AsString();
    TStringList columns;
    try {
        if (pick) {
            // The choice column is a string, so picked values are quoted in the answer even when
            // they look like numbers.
            table->FieldDefs().Add(QStringLiteral("Choice"), ftString, 64);
            table->FieldDefs().Add(LookupSelectFieldName, ftBoolean);
            table->CreateDataSet();
            QStringList items;
            PutIntoStringList(valueList, items);
            for (const QString &item : std::as_const(items)) {
                table->Append();
                table->FieldByName(QStringLiteral("Choice"))->SetAsString(item);
                table->FieldByName(LookupSelectFieldName)->SetAsBoolean(false);
                table->Post();
            }
            columns.Add(QStringLiteral("Choice\t35\tChoice"));
        } else {
            TQuery lookup;
            lookup.SetDatabaseName(DatabaseName);
            lookup.SQL().SetText(LookupQuerySQL(params).join(u'\n'));
            lookup.Open();
            // These fields belong to the query and follow its current record, so the loop below
            // reads a new value from them after each Next.
            TField *key = lookup.FieldByName(field1);
            TField *description = field2.isEmpty() ? nullptr : lookup.FieldByName(field2);
            // The key keeps the type it has in the query, because GetFilterFromDataset decides
            // from it whether to quote the values.
            table->FieldDefs().Add(field1, key->DataType(), key->Size());
            if (description)
                table->FieldDefs().Add(field2, description->DataType(), description->Size());
            table->FieldDefs().Add(LookupSelectFieldName, ftBoolean);
            table->CreateDataSet();
            for (lookup.First(); !lookup.Eof(); lookup.Next()) {
                table->Append();
                table->FieldByName(field1)->SetValue(key->Value());
                if (description)
                    table->FieldByName(field2)->SetValue(description->Value());
                table->FieldByName(LookupSelectFieldName)->SetAsBoolean(false);
                table->Post();
            }
            // On screen the description comes before the code, while in the table the key stays
            // first. The two orders are independent: this list only sets what the grid shows.
            if (description)
                columns.Add(field2 + QStringLiteral("\t35\tDescription"));
            columns.Add(field1 + QStringLiteral("\t15\tCode"));
        }
    } catch (const Exception &) {
        // A look-up that cannot be read is asked as a single answer.
        delete table;
        return nullptr;
    }
    // Eight characters, so the check column shows its title whole.
    columns.Add(LookupSelectFieldName + QStringLiteral("\t8\tInclude"));
    table->First();
    // The table is parented to the form, so it is freed with the form and not with the dialog that
    // uses it.
    fChoiceTables << table;
    auto *dialog = new TzbvDBLookupComboDlg(panMain);
    dialog->SetCaption(QStringLiteral("Choose Value(s)"));
    // A pick list gets a layout key of its own by parameter name. Look-ups are keyed by table and
    // fields, so two parameters that use the same look-up share one grid layout.
    dialog->SetGridLayoutKey(
        pick ? GridLayoutKeyFor(QStringLiteral("Pick"), row.name)
             : GridLayoutKeyFor(QStringLiteral("Lookup"),
                                params.FieldByName(QStringLiteral("TableName"))->AsString() + u'_' +
                                    field1 + u'_' + field2));
    dialog->SetDatabaseName(DatabaseName);
    const QString key = pick ? QStringLiteral("Choice") : field1;
    dialog->SetKeyFieldName(key);
    if (!pick && !field2.isEmpty()) {
        dialog->SetDescriptionFieldName(field2);
        dialog->SetDisplayMode(ldmDescription);
    }
    dialog->SetLookupTable(table);
    dialog->SetLookupField(key);
    dialog->Selected().AddStrings(columns);
    return dialog;
}

// Runs the member search for one input. Giving up the search, or an error in it, empties the
// input, so an earlier choice does not survive.
void TfrmKqbParams::ComboDlgCustomDlg(TkqbComboDlg *control)
{
    CurrentComboDlg = control;
    // Filled in at first use, because DatabaseName is assigned only after the constructor has made
    // the search dialog.
    if (GenericMemberSearchDlg->DataBaseName().isEmpty())
        GenericMemberSearchDlg->SetDataBaseName(DatabaseName);
    bool chosen = false;
    try {
        chosen = GenericMemberSearchDlg->Execute();
    } catch (const Exception &error) {
        MsgBox(error.Message(), mtError, TMsgDlgButtons(mbOK));
    }
    // After a choice the input stays as GenericMemberSearchDlgAfterRecordSelection filled it.
    if (chosen)
        return;
    control->SetHint(QString());
    control->SetDataField(QString());
    control->SetText(QString());
}

// Splits the member into the id, kept in the hint as the real answer, and a name to show. "Lee",
// "Ann" and "B" are shown as "Lee, Ann B". A field the record lacks counts as empty. The name also
// goes into DataField, because that is the property the saver stores and LoadSavedAnswers shows
// again.
void TfrmKqbParams::GenericMemberSearchDlgAfterRecordSelection(TDataSet *member)
{
    TkqbComboDlg *control = CurrentComboDlg;
    if (!control || !member)
        return;
    const auto text = [member](const char *name) {
        TField *field = member->FindField(QString::fromLatin1(name));
        return field ? field->AsString() : QString();
    };
    control->SetHint(text("MEMBER_TABLE_ID"));
    const QString shown =
        text("LAST_NAME") + QStringLiteral(", ") + text("FIRST_NAME") + u' ' + text("MI");
    control->SetText(shown);
    control->SetDataField(shown);
}

// Puts a text value into whatever input the row has. Casts run from the special class to the
// general one: TkqbComboDlg is itself a TEdit, so it must be tested before the plain edit.
void TfrmKqbParams::setControlValue(const Row &row, const QString &value)
{
    QWidget *control = row.control;
    if (auto *spin = qobject_cast<TzbvDBPeriodSpin *>(control)) {
        try {
            spin->SetValue(value);
        } catch (const Exception &) {
            spin->SetValue(QString());
        }
    } else if (auto *picker = qobject_cast<TDateTimePicker *>(control)) {
        TDateTime date;
        // Text that is not a date leaves the picker as it was, which is why ClearValues sets dates
        // to 0 itself.
        if (TryStrToDate(value, date))
            picker->SetDateValue(double(date));
    } else if (auto *numberSpin = qobject_cast<TSpinEdit *>(control)) {
        bool ok = false;
        const int number = value.trimmed().toInt(&ok);
        numberSpin->SetValue(ok ? number : 0);
    } else if (auto *combo = qobject_cast<TComboBox *>(control)) {
        // Item data is searched before the shown text, since a look-up's text also holds the
        // description. A value found in neither can be shown only by an editable combo; others
        // keep their current item.
        int index = combo->findData(value);
        if (index < 0)
            index = combo->findText(value);
        if (index >= 0)
            combo->setCurrentIndex(index);
        else if (combo->isEditable())
            combo->setEditText(value);
    } else if (auto *member = qobject_cast<TkqbComboDlg *>(control)) {
        // A member cannot be found again from a default text, so the input is emptied whatever the
        // value is.
        member->SetHint(QString());
        member->SetDataField(QString());
        member->SetText(QString());
    } else if (auto *edit = qobject_cast<TEdit *>(control)) {
        // Also the multi-select dialog, whose ticks follow its text.
        edit->SetText(value);
    } else if (auto *grid = qobject_cast<TkqbValueGrid *>(control)) {
        // A grid has no single default either; it is emptied and the value is ignored.
        grid->clearContents();
    }
}

// Turns the row's input into the answer text, with an empty string meaning no answer. As in
// setControlValue, both dialog inputs are tested before the plain edit, whose text would be the
// display and not the answer.
QString TfrmKqbParams::controlValue(const Row &row) const
{
    const QString type = row.controlType.left(1).toUpper();
    QWidget *control = row.control;
    if (auto *spin = qobject_cast<TzbvDBPeriodSpin *>(control))
        return spin->GetValue();
    // A date value of 0 stands for an empty picker.
    if (auto *picker = qobject_cast<TDateTimePicker *>(control))
        return picker->DateValue() == 0 ? QString() : DateToStr(TDateTime(picker->DateValue()));
    if (auto *numberSpin = qobject_cast<TSpinEdit *>(control))
        return QString::number(numberSpin->Value());
    if (auto *combo = qobject_cast<TComboBox *>(control)) {
        // The item data counts only while the text is still that of the current item. Once the
        // user has typed something else into an editable combo, the typed text is the answer. Pick
        // list items carry no data and so give their text.
        const QVariant mapped = combo->currentData();
        return mapped.isValid() && combo->currentText() == combo->itemText(combo->currentIndex())
                   ? mapped.toString()
                   : combo->currentText();
    }
    if (auto *member = qobject_cast<TkqbComboDlg *>(control))
        return member->Text().isEmpty() ? QString() : member->Hint();
    if (auto *dialog = qobject_cast<TzbvDBLookupComboDlg *>(control)) {
        TDataSet *table = dialog->LookupTable();
        return table ? GetFilterFromDataset(*table, LookupSelectFieldName) : QString();
    }
    if (auto *edit = qobject_cast<TEdit *>(control))
        return edit->Text();
    if (auto *grid = qobject_cast<TkqbValueGrid *>(control))
        return GetFilterFromValues(grid->Values(), type == u"I" || type == u"N");
    return QString();
}

// Unticks the row's Show All box, since giving a value means the user does not want all of them.
// Changes made while fLoading is set are passed over, or loading defaults would untick boxes that
// are meant to stay ticked.
void TfrmKqbParams::controlChanged(int index)
{
    if (fLoading)
        return;
    if (index >= 0 && index < fRows.size() && fRows.at(index).showAll)
        fRows.at(index).showAll->SetChecked(false);
}

// Adds one row for each record, in record order, which ReadAnswers relies on. Each row gets its
// default first; saved answers may replace it afterwards, once the saver knows the names of the
// inputs.
void TfrmKqbParams::SetUpObjects(TDataSet &params, const QString &fileName)
{
    fFileName = fileName;
    // Putting in the defaults and the saved answers is no change by the user.
    fLoading = true;
    QStringList items;
    params.First();
    while (!params.Eof()) {
        Row row;
        row.name = params.FieldByName(QStringLiteral("ParamName"))->AsString();
        row.controlType = params.FieldByName(QStringLiteral("ControlType"))->AsString();
        row.defaultValue = params.FieldByName(QStringLiteral("ParamValue"))->AsString();
        row.defaultShowAll = params.FieldByName(QStringLiteral("ShowAll"))->AsBoolean();
        row.multiple = params.FieldByName(QStringLiteral("MultipleChoices"))->AsBoolean();
        const QString valueList = params.FieldByName(QStringLiteral("ValueList"))->AsString();
        row.control = makeControl(row, valueList, params);
        // The file name is part of the component name, so parameters of the same name in two files
        // keep separate saved answers.
        const QString name = GetComponentName(row.name, fileName);
        row.control->setObjectName(name);
        row.label = new TLabel(panMain);
        row.label->SetAutoSize(false);
        row.label->SetCaption(row.name);
        row.label->SetAlignment(taRightJustify);
        row.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row.showAll = new TCheckBox(panMain);
        row.showAll->setObjectName(QStringLiteral("cb") + name);
        row.showAll->SetCaption(QStringLiteral("Show All"));
        row.showAll->SetHint(QStringLiteral("Show all values of this field."));
        row.showAll->SetChecked(row.defaultShowAll);
        // A parameter that must not offer Show All has its box disabled, not hidden; ReadAnswers
        // words its message by this state.
        row.showAll->setEnabled(!params.FieldByName(QStringLiteral("HideShowAll"))->AsBoolean());
        // Taken before the row is appended, so it is the position the row is about to get. The
        // handlers keep this number rather than a pointer, because fRows may move its rows as it
        // grows.
        const int index = int(fRows.size());
        setControlValue(row, row.defaultValue);
        // Saved answers by the kind of input, as the property saver reads them by name.
        if (qobject_cast<TkqbComboDlg *>(row.control))
            items << name + QStringLiteral(".Hint") << name + QStringLiteral(".DataField");
        else if (qobject_cast<TkqbValueGrid *>(row.control))
            items << name + QStringLiteral(".GridChanges");
        else if (qobject_cast<TzbvDBPeriodSpin *>(row.control) ||
                 qobject_cast<TSpinEdit *>(row.control))
            items << name + QStringLiteral(".Value");
        else if (qobject_cast<TDateTimePicker *>(row.control))
            items << name + QStringLiteral(".Date");
        else if (qobject_cast<TComboBox *>(row.control))
            items << name + QStringLiteral(".ItemIndex");
        else if (qobject_cast<TEdit *>(row.control))
            items << name + QStringLiteral(".Text");
        items << QStringLiteral("cb") + name + QStringLiteral(".Checked");
        // Any change of an answer means the user wants that value, not all values.
        if (auto *edit = qobject_cast<TEdit *>(row.control))
            connect(edit, &QLineEdit::textEdited, this, [this, index] { controlChanged(index); });
        else if (auto *combo = qobject_cast<QComboBox *>(row.control))
            connect(combo, &QComboBox::currentTextChanged, this,
                    [this, index] { controlChanged(index); });
        else if (auto *spin = qobject_cast<QAbstractSpinBox *>(row.control))
            connect(spin, &QAbstractSpinBox::editingFinished, this,
                    [this, index] { controlChanged(index); });
        else if (auto *grid = qobject_cast<QTableWidget *>(row.control))
            connect(grid, &QTableWidget::itemChanged, this,
                    [this, index] { controlChanged(index); });
        // A member chosen or choices ticked change the shown text.
        if (qobject_cast<TkqbComboDlg *>(row.control) ||
            qobject_cast<TzbvDBLookupComboDlg *>(row.control))
            connect(static_cast<QLineEdit *>(row.control), &QLineEdit::textChanged, this,
                    [this, index] { controlChanged(index); });
        if (auto *period = qobject_cast<TzbvDBPeriodSpin *>(row.control))
            connect(period, &QLineEdit::textEdited, this, [this, index] { controlChanged(index); });
        fRows.append(row);
        params.Next();
    }
    // Has to come before RestoreFormLayout, which can go on to load the saved answers of these
    // items.
    ParamPropertySaver->SetItems(items);
    layoutRows();
    RestoreFormLayout();
    fLoading = false;
    if (!fRows.isEmpty())
        fRows.first().control->setFocus();
}

// Places the rows by hand and then sizes the panel under them. It runs again on each resize, so it
// must depend only on the current viewport width and the inputs' own heights.
void TfrmKqbParams::layoutRows()
{
    // The base form can be resized while the constructor is still at work, before there is a
    // scroll box.
    if (!ScrollBox)
        return;
    const int labelWidth = 150;
    // Below 300 the rows stop shrinking and the scroll area scrolls sideways. With a viewport of
    // 448 the input gets 448 - 150 - 84 = 214, less six margins.
    const int width = qMax(300, ScrollBox->viewport()->width());
    const int controlWidth = width - labelWidth - kShowAllWidth - 6 * ControlMargin;
    int top = ControlMargin;
    for (const Row &row : std::as_const(fRows)) {
        // A value grid has a fixed height; other inputs take the height their text needs.
        const QWidget *control = row.control;
        const int controlHeight =
            control->minimumHeight() == control->maximumHeight()
                ? control->minimumHeight()
                : qMax(control->sizeHint().height(), control->minimumHeight());
        // The margins and the 2 added here are taken off again for the input, so it gets exactly
        // controlHeight; only label and check box use the full row height.
        const int height = controlHeight + 2 * ControlMargin + 2;
        row.label->setGeometry(ControlMargin, top, labelWidth, height);
        row.control->setGeometry(labelWidth + 2 * ControlMargin, top + ControlMargin, controlWidth,
                                 height - 2 * ControlMargin - 2);
        row.showAll->setGeometry(width - kShowAllWidth, top, kShowAllWidth - ControlMargin, height);
        top += height + 2;
    }
    // At the end top is the height of all rows together, which gives the scroll area its range.
    panMain->resize(width, top);
}

// Writes each answer to its record and stops at the first one that may not be blank. Records up to
// and including that one are then already posted; the next OK starts again from the first record
// and overwrites them. Rows and records are matched by position only, so the data set must keep
// the order SetUpObjects saw.
bool TfrmKqbParams::ReadAnswers(TDataSet &params)
{
    params.First();
    for (const Row &row : std::as_const(fRows)) {
        if (params.Eof())
            break;
        QString answer;
        try {
            answer = controlValue(row);
            // Stores the answer in the properties the saver keeps, since neither a grid's cells
            // nor a member's text are saved themselves.
            if (auto *grid = qobject_cast<TkqbValueGrid *>(row.control))
                grid->KeepChanges(answer);
            else if (auto *member = qobject_cast<TkqbComboDlg *>(row.control))
                member->SetDataField(member->Text());
        } catch (const Exception &) {
            // An input that cannot be read counts as not answered.
        }
        const bool showAll = row.showAll->Checked();
        params.Edit();
        params.FieldByName(QStringLiteral("ParamValue"))->SetAsString(answer);
        params.FieldByName(QStringLiteral("ShowAll"))->SetAsBoolean(showAll);
        params.Post();
        // A blank answer is accepted when Show All is ticked, and also for a parameter without a
        // name.
        if (!row.name.isEmpty() && IsBlank(answer) && !showAll) {
            const QString message =
                row.showAll->isEnabled()
                    ? QStringLiteral("Error: The [") + row.name +
                          QStringLiteral("] parameter cannot be blank unless you check \"Show "
                                         "All\".")
                    : QStringLiteral("Error: The [") + row.name +
                          QStringLiteral("] parameter cannot be blank.");
            MsgBox(message, mtError, TMsgDlgButtons(mbOK));
            row.control->setFocus();
            return false;
        }
        params.Next();
    }
    return true;
}

// Puts back the defaults from the parameter records. With fLoading set the new values do not
// untick Show All, which gets its own default for each row.
void TfrmKqbParams::ResetToDefaults()
{
    fLoading = true;
    const auto done = qScopeGuard([this] { fLoading = false; });
    for (const Row &row : std::as_const(fRows)) {
        // Answer lists are not the template's: grids and multiple choices stay as they are.
        const bool list = qobject_cast<TkqbValueGrid *>(row.control) ||
                          qobject_cast<TzbvDBLookupComboDlg *>(row.control);
        const bool member = qobject_cast<TkqbComboDlg *>(row.control);
        if (!list && (!member || !row.defaultValue.isEmpty()))
            setControlValue(row, row.defaultValue);
        row.showAll->SetChecked(row.defaultShowAll);
    }
    if (!fRows.isEmpty())
        fRows.first().control->setFocus();
}

// Empties the inputs and unticks Show All, also where its box is disabled. Whole-number inputs
// cannot be blank and go to 0.
void TfrmKqbParams::ClearValues()
{
    for (const Row &row : std::as_const(fRows)) {
        if (auto *picker = qobject_cast<TDateTimePicker *>(row.control))
            picker->SetDateValue(0);
        else if (auto *combo = qobject_cast<TComboBox *>(row.control)) {
            // setControlValue would leave a fixed list on its current item when no item matches,
            // so the selection is removed directly.
            combo->setCurrentIndex(-1);
            if (combo->isEditable())
                combo->setEditText(QString());
        } else
            setControlValue(row, QString());
        row.showAll->SetChecked(false);
    }
    if (!fRows.isEmpty())
        fRows.first().control->setFocus();
}

void TfrmKqbParams::RestoreFormLayout()
{
    try {
        TRegistry registry;
        if (!registry.OpenKeyReadOnly(kLayoutKey))
            return;
        if (!registry.ValueExists(QStringLiteral("Width")) ||
            !registry.ValueExists(QStringLiteral("Height")))
            return;
        const int current = int(logicalDpiY());
        // Without a stored resolution the current one is used, and the size is then taken
        // unscaled.
        const int stored = registry.ValueExists(QStringLiteral("PPI"))
                               ? registry.ReadInteger(QStringLiteral("PPI"))
                               : current;
        const QScreen *screen = this->screen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
        const QSize size = RestoredLayoutSize(registry.ReadInteger(QStringLiteral("Width")),
                                              registry.ReadInteger(QStringLiteral("Height")),
                                              stored, current, area);
        if (size.isValid()) {
            // The centre is read before the resize so the form grows or shrinks around it. With a
            // centre of 500, 400 and a size of 840 by 450 the corner goes to 80, 175.
            const QPoint centre = geometry().center();
            resize(size);
            move(centre - QPoint(size.width() / 2, size.height() / 2));
        }
    } catch (const Exception &) {
        // A layout that cannot be read leaves the form as built.
    }
    LoadSavedAnswers();
}

// Called while the rows are being set up and again by the Previous button. The former state of
// fLoading is therefore put back instead of false, or the rest of the set-up would count as user
// changes.
void TfrmKqbParams::LoadSavedAnswers()
{
    const bool wasLoading = fLoading;
    fLoading = true;
    const auto done = qScopeGuard([this, wasLoading] { fLoading = wasLoading; });
    try {
        // Value grids refill themselves from their saved answer list as it is set.
        ParamPropertySaver->Load();
    } catch (const Exception &) {
        // Answers that cannot be read leave the defaults.
    }
    // The saver holds a member's id and DataField but not its text. The text has to be set again,
    // because controlValue returns no id while the text is empty.
    for (const Row &row : std::as_const(fRows)) {
        if (auto *member = qobject_cast<TkqbComboDlg *>(row.control))
            member->SetText(member->DataField());
    }
}

// Skipped when the form is minimized or maximized, as that size is not one to come back to; the
// values stored before are kept.
void TfrmKqbParams::SaveFormLayout()
{
    if (isMinimized() || isMaximized())
        return;
    try {
        TRegistry registry;
        if (!registry.OpenKey(kLayoutKey, true))
            return;
        registry.WriteInteger(QStringLiteral("Width"), width());
        registry.WriteInteger(QStringLiteral("Height"), height());
        registry.WriteInteger(QStringLiteral("LabelWidth"), 150);
        // Stored with the size so that RestoredLayoutSize can scale it on a screen of another
        // resolution.
        registry.WriteInteger(QStringLiteral("PPI"), int(logicalDpiY()));
    } catch (const Exception &) {
        // The layout is only a convenience.
    }
}

void TfrmKqbParams::resizeEvent(QResizeEvent *event)
{
    TKzwScaledForm::resizeEvent(event);
    layoutRows();
}

// The viewport also changes width when a scroll bar appears or goes, without any resize of the
// form itself. The event is passed on, so the scroll area still handles it.
bool TfrmKqbParams::eventFilter(QObject *watched, QEvent *event)
{
    if (ScrollBox && watched == ScrollBox->viewport() && event->type() == QEvent::Resize)
        layoutRows();
    return TKzwScaledForm::eventFilter(watched, event);
}

// Closes the form only after ReadAnswers has accepted each row. On a refusal the form stays open
// with the focus on the input at fault. Without a data set there is nowhere to write and OK does
// nothing.
void TfrmKqbParams::okClick()
{
    if (!fParams)
        return;
    if (!ReadAnswers(*fParams))
        return;
    IsOK = true;
    Close();
}

// The order counts: the database name must be set before SetUpObjects, which runs the look-up
// queries, and the data set before ShowModal, since OK writes into it. The result is true only
// after an accepted OK.
bool TkqbParamPrompter::Execute(TDataSet &params, const QString &databaseName)
{
    auto *form = TForm::Create<TfrmKqbParams>(nullptr);
    const th::FormGuard guard(form);
    form->DatabaseName = databaseName;
    form->SetUpObjects(params, m_fileName);
    form->SetParamsDataSet(&params);
    form->ShowModal();
    // The guard is tested before IsOK is read from the form.
    return guard && form->IsOK;
}

// The prompter is static, so the pointer handed over stays valid until the program ends. Calling
// this again registers the same object.
void InstallParamPrompter()
{
    static TkqbParamPrompter prompter;
    querytool::SetParamPrompter(&prompter);
}
