/*
 * Lets a user edit one filter of a query value as a plain value, a special token, a database
 * field, a question put to the user at run time, or a literal expression. LoadFilter decodes the
 * stored text into Row, ShowRow spreads Row over the controls, Accept gathers them back and checks
 * them when the dialog closes with OK, and FilterText encodes the result. Row is the state that
 * these steps share, and an empty FilterValue in it marks a question. DatabaseName, ValueDatatype
 * and FilterOperator must be set before ShowRow, because choosing the question page already
 * depends on them.
 */
#include "querytool/zbvEditFilter.h"

#include "controls/core/zbvNoticeEngine.h"
#include "data/core/NoBDE.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "querytool/core/kqbDataModelClasses.h"
#include "querytool/core/kqbUtil.h"
#include "querytool/core/kqbValueEdit.h"
#include "querytool/core/kqb_BDE.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace kqbvalue;

namespace {

// These numbers serve as the item index in rgpType and as the page index in pgcKind. The
// constructor must add captions and pages in this same order.
enum { kindValue, kindSpecial, kindField, kindQuestion, kindLiteral };
// Page indexes of pgcQuestion, in the order in which the constructor adds the pages. There are
// fewer pages than question types, so pageOfEntry maps one to the other.
enum { qBlank, qText, qDate, qPick, qLookup, qMember, qPeriod };

// The place of a text in this list is the entry number used by questionLetters, pageOfEntry,
// isPeriodEntry and Accept. Inserting or moving a text means changing all of them.
const QStringList &questionTexts()
{
    static const QStringList texts = {QStringLiteral("Text Box"),
                                      QStringLiteral("Date Picker"),
                                      QStringLiteral("Month Picker"),
                                      QStringLiteral("Pick List"),
                                      QStringLiteral("Lookup List from Table"),
                                      QStringLiteral("Yearly Period"),
                                      QStringLiteral("Quarterly Period"),
                                      QStringLiteral("Quarterly Season"),
                                      QStringLiteral("Fiscal Year"),
                                      QStringLiteral("Weekly Period"),
                                      QStringLiteral("Biweekly Period"),
                                      QStringLiteral("Semimonthly Period"),
                                      QStringLiteral("Member Search Dialog")};
    return texts;
}

// The letter at an entry's place is what Row.ControlType stores: entry 0, Text Box, is T, entry 4,
// the look-up list, is L, and entry 12, the member search, is X. Filters already stored hold these
// letters.
const QString questionLetters = QStringLiteral("TDMPLYQ4FWBSX");

// Runs parallel to specialTexts. ShowRow goes from token to text and Accept from text to token by
// the same index, so both lists must keep the same order and length.
const QStringList specialTokens = {QStringLiteral("@BLANK"), QStringLiteral("@NULL"),
                                   QStringLiteral("@BLANK_OR_NULL")};
const QStringList specialTexts = {QStringLiteral("Blank String"), QStringLiteral("Null Value"),
                                  QStringLiteral("Blank or Null (Empty) Value")};

// Month Picker (2) and the entries from Yearly to Semimonthly (5 to 11) have no case of their own
// and fall to the shared period page. With nothing chosen the combo box gives -1, which leads to
// the blank page.
int pageOfEntry(int entry)
{
    switch (entry) {
    case 0:
        return qText;
    case 1:
        return qDate;
    case 3:
        return qPick;
    case 4:
        return qLookup;
    case 12:
        return qMember;
    default:
        return entry < 0 ? qBlank : qPeriod;
    }
}

// Names the entries that pageOfEntry sends to the period page; Accept uses it to choose which
// default to store. A new period type has to be added in both places.
bool isPeriodEntry(int entry)
{
    return entry == 2 || (entry >= 5 && entry <= 11);
}

QLabel *stepLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// Gives an invalid QDate when the text is neither a date nor a date with a time, so callers must
// test isValid. When a time is present it is dropped.
QDate readDate(const QString &text)
{
    TDateTime value;
    if (TryStrToDate(text.trimmed(), value) || TryStrToDateTime(text.trimmed(), value))
        return value.toDate();
    return QDate();
}

} // namespace

// Builds the controls and their connections without reading a filter or a database. The order in
// which pages are added matters throughout, because they are later chosen by number.
TzbvEditFilterDlg::TzbvEditFilterDlg(QWidget *AOwner) : TKzwScaledForm(AOwner)
{
    setObjectName(QStringLiteral("zbvEditFilterDlg"));
    SetCaption(QStringLiteral("Edit Filter"));
    SetBorderStyle(bsDialog);
    SetPosition(poOwnerFormCenter);
    SetClientWidth(600);
    SetClientHeight(560);
    auto *layout = new QVBoxLayout(this);

    lblInfo = new QLabel(QStringLiteral("Filter Info"), this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    QFont bold = lblInfo->font();
    bold.setBold(true);
    lblInfo->setFont(bold);
    lblInfo->setStyleSheet(QStringLiteral("color: navy"));
    lblInfo->setWordWrap(true);
    layout->addWidget(lblInfo);

    rgpType = new TRadioGroup(this);
    rgpType->setObjectName(QStringLiteral("rgpType"));
    rgpType->SetCaption(QStringLiteral("Step 1: Type of Filter:"));
    rgpType->SetItems({QStringLiteral("Value"), QStringLiteral("Special"), QStringLiteral("Field"),
                       QStringLiteral("Question"), QStringLiteral("Literal")});
    rgpType->SetColumns(5);
    rgpType->setToolTip(QStringLiteral(
        "Value -- Simple text or number to select for; Special -- Blank or null values; Field -- "
        "Database field to match; Question -- User will supply the value."));
    rgpType->setMinimumHeight(48);
    layout->addWidget(rgpType);

    pgcKind = new QStackedWidget(this);
    layout->addWidget(pgcKind, 1);
    // Adds a page to pgcKind and hands back its layout, with the page widget in body. The calls
    // below must follow the order of the kind numbers. They share one sheet variable, so a page's
    // controls have to be created before the next call.
    const auto page = [this](const QString &step, QWidget *&body) {
        auto *sheet = new QWidget(pgcKind);
        auto *sheetLayout = new QVBoxLayout(sheet);
        sheetLayout->addWidget(stepLabel(step, sheet));
        body = sheet;
        pgcKind->addWidget(sheet);
        return sheetLayout;
    };
    QWidget *sheet = nullptr;
    QVBoxLayout *valueLayout = page(QStringLiteral("Step 2: Enter Filter Value:"), sheet);
    edtFilterValue = new TEdit(sheet);
    edtFilterValue->setObjectName(QStringLiteral("edtFilterValue"));
    valueLayout->addWidget(edtFilterValue);
    valueLayout->addStretch(1);

    QVBoxLayout *specialLayout = page(QStringLiteral("Step 2: Choose Special Value:"), sheet);
    cmbSpecial = new TComboBox(sheet);
    cmbSpecial->setObjectName(QStringLiteral("cmbSpecial"));
    // Editable so that a token outside the list can be shown and typed; Accept stores such a text
    // in upper case.
    cmbSpecial->setEditable(true);
    cmbSpecial->addItems(specialTexts);
    specialLayout->addWidget(cmbSpecial);
    specialLayout->addStretch(1);

    QVBoxLayout *fieldLayout = page(QStringLiteral("Step 2: Choose Database Field:"), sheet);
    FieldValueCombo = new TComboBox(sheet);
    FieldValueCombo->setObjectName(QStringLiteral("FieldValueCombo"));
    // In an editable box setCurrentText can show a stored field even when no entry matches it, and
    // ShowRow relies on that.
    FieldValueCombo->setEditable(true);
    fieldLayout->addWidget(FieldValueCombo);
    fieldLayout->addStretch(1);

    QVBoxLayout *questionLayout = page(QStringLiteral("Step 2: Enter Question Prompt:"), sheet);
    edtPrompt = new TEdit(sheet);
    edtPrompt->setObjectName(QStringLiteral("edtPrompt"));
    edtPrompt->setToolTip(QStringLiteral("This text appears as a question to the user."));
    questionLayout->addWidget(edtPrompt);
    questionLayout->addWidget(stepLabel(QStringLiteral("Step 3: Choose Type of Question:"), sheet));
    cmbQuestionType = new TComboBox(sheet);
    cmbQuestionType->setObjectName(QStringLiteral("cmbQuestionType"));
    cmbQuestionType->SetStyle(csDropDownList);
    cmbQuestionType->addItems(questionTexts());
    questionLayout->addWidget(cmbQuestionType);
    // The activated signal comes from a choice by the user and not from setCurrentIndex. ShowRow
    // and SelectQuestionPage can therefore set the entry without overwriting Row.ControlType.
    connect(cmbQuestionType, QOverload<int>::of(&QComboBox::activated), this, [this](int entry) {
        // The letter is stored first, because SelectQuestionPage proposes a type of its own when
        // it finds ControlType empty. Entry 3, for example, stores "P".
        Row.ControlType = questionLetters.mid(entry, 1);
        SelectQuestionPage();
    });
    pgcQuestion = new QStackedWidget(sheet);
    questionLayout->addWidget(pgcQuestion, 1);
    questionLayout->addWidget(stepLabel(QStringLiteral("Other Options: "), sheet));
    chkHideShowAll = new TCheckBox(sheet);
    chkHideShowAll->setObjectName(QStringLiteral("chkHideShowAll"));
    chkHideShowAll->setText(QStringLiteral("Hide Show All Choice"));
    chkShowAll = new TCheckBox(sheet);
    chkShowAll->setObjectName(QStringLiteral("chkShowAll"));
    chkShowAll->setText(QStringLiteral("Show All defaults to True"));
    // Hiding the choice greys out its default but leaves the tick in place, so it is still there
    // if the user changes back.
    connect(chkHideShowAll, &QCheckBox::toggled, this,
            [this](bool hidden) { chkShowAll->setEnabled(!hidden); });
    auto *options = new QHBoxLayout;
    options->addWidget(chkHideShowAll);
    options->addWidget(chkShowAll);
    options->addStretch(1);
    questionLayout->addLayout(options);

    QVBoxLayout *literalLayout = page(QStringLiteral("Step 2: Enter Literal Expression"), sheet);
    memLiteral = new QPlainTextEdit(sheet);
    memLiteral->setObjectName(QStringLiteral("memLiteral"));
    literalLayout->addWidget(memLiteral, 1);

    // Question pages: blank, text, date, pick list, look-up, member search, period.
    pgcQuestion->addWidget(new QWidget(pgcQuestion));
    // The blank page added just above has index 0, so this one becomes 1, which is qText. The
    // pages below follow the same count.
    auto *text = new QWidget(pgcQuestion);
    auto *textLayout = new QVBoxLayout(text);
    chkMultipleText = new TCheckBox(text);
    chkMultipleText->setObjectName(QStringLiteral("chkMultipleText"));
    chkMultipleText->setText(QStringLiteral("Step 4: Allow Multiple Values"));
    textLayout->addWidget(chkMultipleText);
    textLayout->addWidget(stepLabel(QStringLiteral("Step 5: Optional Default Answer:"), text));
    memDefault = new QPlainTextEdit(text);
    memDefault->setObjectName(QStringLiteral("memDefault"));
    textLayout->addWidget(memDefault, 1);
    // A question that takes several values has no default. The text stays in the disabled box, but
    // Accept stores an empty default while the tick is set.
    connect(chkMultipleText, &QCheckBox::toggled, this,
            [this](bool multiple) { memDefault->setEnabled(!multiple); });
    pgcQuestion->addWidget(text);

    auto *date = new QWidget(pgcQuestion);
    auto *dateLayout = new QVBoxLayout(date);
    chkMultipleDate = new TCheckBox(date);
    chkMultipleDate->setObjectName(QStringLiteral("chkMultipleDate"));
    chkMultipleDate->setText(QStringLiteral("Step 4: Allow Multiple Values"));
    dateLayout->addWidget(chkMultipleDate);
    dateLayout->addWidget(stepLabel(QStringLiteral("Step 5: Type of Default Answer: "), date));
    cmbDateDefault = new TComboBox(date);
    cmbDateDefault->setObjectName(QStringLiteral("cmbDateDefault"));
    cmbDateDefault->SetStyle(csDropDownList);
    // The entries match the pages of pgcDateDefault one for one: blank, date editor, special date.
    // That lets the index be passed straight on to the page stack further down.
    cmbDateDefault->addItems(
        {QStringLiteral("No Default"), QStringLiteral("One Date"), QStringLiteral("Special Date")});
    dateLayout->addWidget(cmbDateDefault);
    pgcDateDefault = new QStackedWidget(date);
    pgcDateDefault->addWidget(new QWidget(pgcDateDefault));
    auto *oneDate = new QWidget(pgcDateDefault);
    auto *oneDateLayout = new QFormLayout(oneDate);
    dtpDefault = new QDateEdit(oneDate);
    dtpDefault->setObjectName(QStringLiteral("dtpDefault"));
    dtpDefault->setCalendarPopup(true);
    // QDateEdit shows this text in place of the date when the date equals its minimum. The
    // minimum, set next, thus stands for "no date entered", and both SelectQuestionPage and Accept
    // test for it.
    dtpDefault->setSpecialValueText(QStringLiteral(" "));
    dtpDefault->setMinimumDate(QDate(1753, 1, 1));
    dtpDefault->setDate(dtpDefault->minimumDate());
    oneDateLayout->addRow(QStringLiteral("Enter Default Date:"), dtpDefault);
    pgcDateDefault->addWidget(oneDate);
    // Builds the form for a default relative to the run date or run period. The controls come back
    // through the reference arguments, so the same code fills the members for days and those for
    // periods.
    const auto specialPage = [this](QWidget *parent, const QString &relativeLabel,
                                    const QStringList &relatives, TComboBox *&relative,
                                    TComboBox *&plusMinus, QSpinBox *&count,
                                    const QString &countLabel, const QString &note) {
        auto *special = new QWidget(parent);
        auto *specialForm = new QFormLayout(special);
        relative = new TComboBox(special);
        relative->SetStyle(csDropDownList);
        relative->addItems(relatives);
        // Nothing is chosen at first. Accept composes a special default only when this index is 0
        // or more.
        relative->setCurrentIndex(-1);
        specialForm->addRow(relativeLabel, relative);
        plusMinus = new TComboBox(special);
        plusMinus->SetStyle(csDropDownList);
        plusMinus->addItems(PlusMinusTexts());
        plusMinus->setCurrentIndex(2);
        specialForm->addRow(QStringLiteral("Plus or Minus ..."), plusMinus);
        count = new QSpinBox(special);
        // The count carries no sign, since the direction is chosen in the box above. QSpinBox
        // limits values set from code as well: a stored count of 12000 would show as 9999.
        count->setRange(0, 9999);
        specialForm->addRow(countLabel, count);
        auto *explanation = new QLabel(note, special);
        QFont italic = explanation->font();
        italic.setItalic(true);
        explanation->setFont(italic);
        explanation->setWordWrap(true);
        specialForm->addRow(explanation);
        return special;
    };
    pgcDateDefault->addWidget(
        specialPage(pgcDateDefault, QStringLiteral("Relative Date:"), RelativeDateTexts(),
                    cmbRelativeDate, cmbPlusMinus, spnDays, QStringLiteral("Days"),
                    QStringLiteral("The default is worked out from the date the query runs.")));
    cmbRelativeDate->setObjectName(QStringLiteral("cmbRelativeDate"));
    cmbPlusMinus->setObjectName(QStringLiteral("cmbPlusMinus"));
    spnDays->setObjectName(QStringLiteral("spnDays"));
    dateLayout->addWidget(pgcDateDefault, 1);
    // Unlike activated, this signal also follows changes made from code, so the page changes when
    // SelectQuestionPage sets the entry.
    connect(cmbDateDefault, QOverload<int>::of(&QComboBox::currentIndexChanged), pgcDateDefault,
            &QStackedWidget::setCurrentIndex);
    // Going back to "No Default" also turns to the blank page through the connection above. Taking
    // the tick away enables the box again but does not bring back the earlier choice.
    connect(chkMultipleDate, &QCheckBox::toggled, this, [this](bool multiple) {
        if (multiple)
            cmbDateDefault->setCurrentIndex(0);
        cmbDateDefault->setEnabled(!multiple);
    });
    pgcQuestion->addWidget(date);

    auto *pick = new QWidget(pgcQuestion);
    auto *pickLayout = new QVBoxLayout(pick);
    pickLayout->addWidget(stepLabel(QStringLiteral("Step 4: Enter List of Choices:"), pick));
    PickListGrid = new QTableWidget(0, 1, pick);
    PickListGrid->setObjectName(QStringLiteral("PickListGrid"));
    PickListGrid->setHorizontalHeaderLabels({QStringLiteral("Choice")});
    PickListGrid->horizontalHeader()->setStretchLastSection(true);
    pickLayout->addWidget(PickListGrid, 1);
    auto *pickButtons = new QHBoxLayout;
    auto *addChoice = new QPushButton(QStringLiteral("&Insert"), pick);
    auto *removeChoice = new QPushButton(QStringLiteral("&Delete"), pick);
    // The new row goes to the end, wherever the cursor is. It has no cell item until something is
    // typed, which is why Accept tests for a null item.
    connect(addChoice, &QPushButton::clicked, this, [this] {
        PickListGrid->insertRow(PickListGrid->rowCount());
        PickListGrid->setCurrentCell(PickListGrid->rowCount() - 1, 0);
    });
    connect(removeChoice, &QPushButton::clicked, this, [this] {
        // The current row is -1 while no cell is current, as in an empty grid, and then nothing is
        // removed.
        if (PickListGrid->currentRow() >= 0)
            PickListGrid->removeRow(PickListGrid->currentRow());
    });
    pickButtons->addWidget(addChoice);
    pickButtons->addWidget(removeChoice);
    chkMultiplePick = new TCheckBox(pick);
    chkMultiplePick->setObjectName(QStringLiteral("chkMultiplePick"));
    chkMultiplePick->setText(QStringLiteral("Allow Multiple Choices"));
    pickButtons->addWidget(chkMultiplePick);
    pickButtons->addStretch(1);
    pickLayout->addLayout(pickButtons);
    pgcQuestion->addWidget(pick);

    auto *lookup = new QWidget(pgcQuestion);
    auto *lookupLayout = new QFormLayout(lookup);
    lookupLayout->addRow(
        stepLabel(QStringLiteral("Step 4: Enter Lookup Table and Fields"), lookup));
    cmbLookupTable = new TComboBox(lookup);
    cmbLookupTable->setObjectName(QStringLiteral("cmbLookupTable"));
    // Editable, so a table can be typed when the catalogue cannot be read or does not list it.
    cmbLookupTable->setEditable(true);
    rgpShowTables = new TRadioGroup(lookup);
    rgpShowTables->setObjectName(QStringLiteral("rgpShowTables"));
    rgpShowTables->SetCaption(QStringLiteral("Show:"));
    rgpShowTables->SetItems({QStringLiteral("Tables"), QStringLiteral("Stored Procs")});
    rgpShowTables->SetColumns(2);
    rgpShowTables->SetItemIndex(0);
    rgpShowTables->setMinimumHeight(44);
    // Assigned after the first choice is set, so building the dialog cannot start a catalogue read
    // from here. The tables are listed before the fields, and false keeps the fields and
    // conditions of the row.
    rgpShowTables->OnClick = [this](TObject *) {
        fillLookupTables();
        fillLookupFields(false);
    };
    auto *tableRow = new QHBoxLayout;
    tableRow->addWidget(cmbLookupTable, 1);
    tableRow->addWidget(rgpShowTables);
    lookupLayout->addRow(QStringLiteral("Choose Lookup Table:"), tableRow);
    // A table picked by the user makes the old fields, filter and order meaningless, so true
    // clears them. Setting the table from code does not raise this signal, and a loaded filter
    // keeps its fields.
    connect(cmbLookupTable, QOverload<int>::of(&QComboBox::activated), this,
            [this](int) { fillLookupFields(true); });
    cmbField1 = new TComboBox(lookup);
    cmbField1->setObjectName(QStringLiteral("cmbField1"));
    lookupLayout->addRow(QStringLiteral("Choose Filter Field:"), cmbField1);
    cmbField2 = new TComboBox(lookup);
    cmbField2->setObjectName(QStringLiteral("cmbField2"));
    lookupLayout->addRow(QStringLiteral("Optional Description Field:"), cmbField2);
    edtWhere = new TEdit(lookup);
    edtWhere->setObjectName(QStringLiteral("edtWhere"));
    edtWhere->setToolTip(QStringLiteral("This is SQL Where clause ( no \"WHERE\") that will "
                                        "restrict the lookup values shown"));
    lookupLayout->addRow(QStringLiteral("Optional Lookup Filter:"), edtWhere);
    edtOrder = new TEdit(lookup);
    edtOrder->setObjectName(QStringLiteral("edtOrder"));
    lookupLayout->addRow(QStringLiteral("Optional Field Order:"), edtOrder);
    chkMultipleLookup = new TCheckBox(lookup);
    chkMultipleLookup->setObjectName(QStringLiteral("chkMultipleLookup"));
    chkMultipleLookup->setText(QStringLiteral("Allow Multiple Choices"));
    lookupLayout->addRow(chkMultipleLookup);
    pgcQuestion->addWidget(lookup);

    auto *member = new QWidget(pgcQuestion);
    auto *memberLayout = new QVBoxLayout(member);
    auto *memberText = new QLabel(
        QStringLiteral("The user finds the member in the member search window; the member's "
                       "number is the answer."),
        member);
    memberText->setWordWrap(true);
    memberLayout->addWidget(memberText);
    memberLayout->addStretch(1);
    pgcQuestion->addWidget(member);

    // One page serves the month entry and the seven period entries; which of them applies is known
    // from Row.ControlType alone.
    auto *period = new QWidget(pgcQuestion);
    auto *periodLayout = new QVBoxLayout(period);
    periodLayout->addWidget(stepLabel(QStringLiteral("Step 4: Type of Default Answer: "), period));
    cmbPeriodDefault = new TComboBox(period);
    cmbPeriodDefault->setObjectName(QStringLiteral("cmbPeriodDefault"));
    cmbPeriodDefault->SetStyle(csDropDownList);
    cmbPeriodDefault->addItems({QStringLiteral("No Default"), QStringLiteral("One Period"),
                                QStringLiteral("Special Period")});
    periodLayout->addWidget(cmbPeriodDefault);
    pgcPeriodDefault = new QStackedWidget(period);
    pgcPeriodDefault->addWidget(new QWidget(pgcPeriodDefault));
    auto *onePeriod = new QWidget(pgcPeriodDefault);
    auto *onePeriodLayout = new QFormLayout(onePeriod);
    dtpPeriod = new QDateEdit(onePeriod);
    dtpPeriod->setObjectName(QStringLiteral("dtpPeriod"));
    // The minimum date shows as blank and means that no period was entered, as in dtpDefault.
    dtpPeriod->setSpecialValueText(QStringLiteral(" "));
    dtpPeriod->setMinimumDate(QDate(1753, 1, 1));
    dtpPeriod->setDate(dtpPeriod->minimumDate());
    onePeriodLayout->addRow(QStringLiteral("Enter Default Period:"), dtpPeriod);
    pgcPeriodDefault->addWidget(onePeriod);
    pgcPeriodDefault->addWidget(specialPage(
        pgcPeriodDefault, QStringLiteral("Relative to:"), {QStringLiteral("This Period")},
        cmbRelativePeriod, cmbPlusMinusPeriod, spnPeriods, QStringLiteral("Periods"),
        QStringLiteral("The default is worked out from the period the query runs in.")));
    periodLayout->addWidget(pgcPeriodDefault, 1);
    connect(cmbPeriodDefault, QOverload<int>::of(&QComboBox::currentIndexChanged), pgcPeriodDefault,
            &QStackedWidget::setCurrentIndex);
    pgcQuestion->addWidget(period);

    // The group gives -1 when nothing is selected; qMax then shows the first page instead of
    // passing on an invalid index.
    rgpType->OnClick = [this](TObject *) {
        pgcKind->setCurrentIndex(qMax(0, rgpType->ItemIndex()));
    };

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdOK = new TButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->SetCaption(QStringLiteral("OK"));
    cmdOK->SetDefault(true);
    // FormCloseQuery checks the controls only for mrOk. Cancel gives mrCancel, so an unfinished
    // filter does not hold the dialog open.
    cmdOK->SetModalResult(mrOk);
    cmdCancel = new TButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->SetCaption(QStringLiteral("Cancel"));
    cmdCancel->SetCancel(true);
    cmdCancel->SetModalResult(mrCancel);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    rgpType->SetItemIndex(kindQuestion);
    // The page is set here as well, so the start does not depend on whether setting the item from
    // code calls OnClick.
    pgcKind->setCurrentIndex(kindQuestion);
}

TzbvEditFilterDlg::~TzbvEditFilterDlg() = default;

// Replaces the whole of Row but touches no control, so ShowRow has to follow. The name "[Last
// name]" becomes "Last name", and FilterText puts the brackets back. A name with a bracket at one
// end only stays as it is.
void TzbvEditFilterDlg::LoadFilter(const QString &text)
{
    Row = ParamStringToStructure(text, true);
    // The codec keeps the brackets of a question's name; the prompt shows it without them.
    if (Row.ParamName.startsWith(u'[') && Row.ParamName.endsWith(u']'))
        Row.ParamName = Row.ParamName.mid(1, Row.ParamName.size() - 2);
}

// The kind comes from the data: an empty FilterValue is a question, and otherwise FilterKindOf
// tells the kind and gives the text to display. The page is chosen at the end, once the controls
// it reads have been filled.
void TzbvEditFilterDlg::ShowRow()
{
    int kind = kindQuestion;
    if (!Row.FilterValue.isEmpty()) {
        QString shown;
        switch (FilterKindOf(Row.FilterValue, shown)) {
        case fkField:
            kind = kindField;
            FieldValueCombo->setCurrentText(shown);
            break;
        case fkLiteral:
            kind = kindLiteral;
            memLiteral->setPlainText(shown);
            break;
        // A known token is shown by its text, so "@NULL" appears as "Null Value". An unknown one
        // has index -1 and is shown as it stands.
        case fkSpecial: {
            kind = kindSpecial;
            const int entry = int(specialTokens.indexOf(shown));
            if (entry >= 0)
                cmbSpecial->setCurrentIndex(entry);
            else
                cmbSpecial->setCurrentText(shown);
            Row.FilterValue = shown;
            break;
        }
        default:
            kind = kindValue;
            edtFilterValue->setText(shown);
            break;
        }
    } else {
        // Emptied first, so that showing a second filter does not add its choices below those of
        // the first.
        PickListGrid->setRowCount(0);
        QStringList choices;
        PutIntoStringList(Row.ValueList, choices);
        for (const QString &choice : std::as_const(choices)) {
            if (choice.isEmpty())
                continue;
            const int row = PickListGrid->rowCount();
            PickListGrid->insertRow(row);
            PickListGrid->setItem(row, 0, new QTableWidgetItem(choice));
        }
        // An "@" in the default marks a relative one, such as a number of days before or after the
        // run date. Its Period flag decides whether the period controls or the date controls
        // receive the three parts.
        if (Row.ParamValue.contains(u'@')) {
            const TzbvSpecialDefault special = ParseSpecialDefault(Row.ParamValue);
            TComboBox *relative = special.Period ? cmbRelativePeriod : cmbRelativeDate;
            TComboBox *plusMinus = special.Period ? cmbPlusMinusPeriod : cmbPlusMinus;
            QSpinBox *count = special.Period ? spnPeriods : spnDays;
            relative->setCurrentIndex(special.Relative);
            plusMinus->setCurrentIndex(special.PlusMinus);
            count->setValue(special.Count);
        }
    }
    edtPrompt->setText(Row.ParamName);
    // A relative default belongs to the date and period pages, so its coded form is kept out of
    // the text box.
    memDefault->setPlainText(Row.ParamValue.contains(u'@') ? QString() : Row.ParamValue);
    chkHideShowAll->setChecked(Row.HideShowAll);
    chkShowAll->setChecked(Row.ShowAll);
    // Set directly, because the toggled signal is not raised when setChecked leaves the box as it
    // was.
    chkShowAll->setEnabled(!Row.HideShowAll);
    cmbLookupTable->setCurrentText(Row.TableName);
    edtWhere->setText(Row.WhereClause);
    edtOrder->setText(Row.OrderByClause);
    // The row has one flag for multiple answers, while four pages have a box for it. All four are
    // set, so the user finds the same state after changing the question type.
    for (TCheckBox *box : {chkMultipleText, chkMultipleDate, chkMultiplePick, chkMultipleLookup})
        box->setChecked(Row.MultipleChoices);
    rgpType->SetItemIndex(kind);
    pgcKind->setCurrentIndex(kind);
    // Turns the stored letter back into an entry, "L" into 4 for example. Searching for an empty
    // string gives 0, which would pass for Text Box, so the next line tests for an empty type
    // itself.
    const int entry = int(questionLetters.indexOf(Row.ControlType.left(1).toUpper()));
    cmbQuestionType->setCurrentIndex(Row.ControlType.isEmpty() ? -1 : entry);
    // For the other kinds this is left out, since it could propose a question type, read the
    // catalogue or report an illegal default for a page that is not shown.
    if (kind == kindQuestion)
        SelectQuestionPage();
}

// Not every operator can take a list of answers. When this one cannot, the boxes are disabled and
// unticked and the flag in Row is cleared; the ticks do not return by themselves if a list is
// allowed later.
void TzbvEditFilterDlg::followOperator()
{
    const bool allowed = MultipleAllowed(FilterOperator);
    for (TCheckBox *box : {chkMultipleText, chkMultipleDate, chkMultiplePick, chkMultipleLookup}) {
        box->setEnabled(allowed);
        if (!allowed)
            box->setChecked(false);
    }
    if (!allowed)
        Row.MultipleChoices = false;
}

// Called by ShowRow for a loaded question and again when the user picks another type. It shows the
// page for the entry and sets its default controls from Row.ParamValue.
void TzbvEditFilterDlg::SelectQuestionPage()
{
    if (isVisible())
        pgcQuestion->setCurrentIndex(qBlank);
    int entry = cmbQuestionType->currentIndex();
    if (Row.ControlType.isEmpty() || entry < 0) {
        // A question without a type proposes one from the value's field type; the list shows
        // its first entry.
        if (Row.ControlType.isEmpty())
            Row.ControlType = ProposedControlType(ValueDatatype);
        entry = 0;
        // This does not raise activated, so the letter just proposed stays in Row.ControlType.
        cmbQuestionType->setCurrentIndex(0);
    }
    const int questionPageIndex = pageOfEntry(entry);
    pgcQuestion->setCurrentIndex(questionPageIndex);
    // Must come before the date and text branches: it may untick the boxes for multiple values,
    // and those branches read them.
    followOperator();
    if (questionPageIndex == qDate) {
        if (chkMultipleDate->isChecked()) {
            cmbDateDefault->setCurrentIndex(0);
            cmbDateDefault->setEnabled(false);
        } else {
            cmbDateDefault->setEnabled(true);
            // The form of the stored default chooses the entry: empty is "No Default", one with
            // "@" is "Special Date", and anything else is read as a date.
            if (Row.ParamValue.isEmpty()) {
                cmbDateDefault->setCurrentIndex(0);
            } else if (Row.ParamValue.contains(u'@')) {
                cmbDateDefault->setCurrentIndex(2);
            } else {
                cmbDateDefault->setCurrentIndex(1);
                // The stored text is read only while the editor is blank, so a date the user has
                // entered survives a change of type and back. A text that is no date is reported
                // and the editor stays blank.
                if (dtpDefault->date() == dtpDefault->minimumDate()) {
                    const QDate date = readDate(Row.ParamValue);
                    if (date.isValid())
                        dtpDefault->setDate(date);
                    else
                        MsgBox(SIllegalDefaultDate, mtError, TMsgDlgButtons(mbOK));
                }
            }
        }
        // When the entry already had this index no signal is raised, so the page is set here as
        // well.
        pgcDateDefault->setCurrentIndex(cmbDateDefault->currentIndex());
    } else if (questionPageIndex == qPeriod) {
        // The same choice as for dates, but without the test for multiple values, which periods do
        // not offer.
        if (Row.ParamValue.isEmpty()) {
            cmbPeriodDefault->setCurrentIndex(0);
        } else if (Row.ParamValue.contains(u'@')) {
            cmbPeriodDefault->setCurrentIndex(2);
        } else {
            cmbPeriodDefault->setCurrentIndex(1);
            if (dtpPeriod->date() == dtpPeriod->minimumDate()) {
                const QDate date = readDate(Row.ParamValue);
                if (date.isValid())
                    dtpPeriod->setDate(date);
                else
                    MsgBox(SIllegalDefaultPeriod, mtError, TMsgDlgButtons(mbOK));
            }
        }
        pgcPeriodDefault->setCurrentIndex(cmbPeriodDefault->currentIndex());
    } else if (questionPageIndex == qText) {
        memDefault->setEnabled(!chkMultipleText->isChecked());
    } else if (questionPageIndex == qLookup) {
        // The catalogue is read when this page is shown, so a question of another type costs no
        // database access. The tables come first because the fields are those of the table named
        // in the box.
        fillLookupTables();
        fillLookupFields(false);
    }
}

void TzbvEditFilterDlg::fillLookupTables()
{
    // Without a database there is nothing to list, and the entries and text of the box stay as
    // they are.
    if (DatabaseName.isEmpty())
        return;
    // Clearing an editable box also clears its text, so the name is kept and put back at the end,
    // even when the new list does not contain it.
    const QString current = cmbLookupTable->currentText();
    QStringList names;
    // A catalogue that cannot be read gives an empty list and no message; the table name can still
    // be typed.
    try {
        TkqbDataModel catalogue;
        catalogue.GetTableNames(DatabaseName, QString(), rgpShowTables->ItemIndex() == 1, false,
                                names);
    } catch (const Exception &) {
        names.clear();
    }
    cmbLookupTable->clear();
    cmbLookupTable->addItems(names);
    cmbLookupTable->setCurrentText(current);
}

// With clear the stored fields and conditions are dropped, for a newly picked table. Without it
// the fields saved in Row are selected again after the list has been rebuilt.
void TzbvEditFilterDlg::fillLookupFields(bool clear)
{
    const QString one = clear ? QString() : Row.Field1;
    const QString two = clear ? QString() : Row.Field2;
    if (clear) {
        Row.Field1.clear();
        Row.Field2.clear();
        edtWhere->clear();
        edtOrder->clear();
    }
    const bool procedures = rgpShowTables->ItemIndex() == 1;
    QStringList fields;
    // The catalogue is asked in upper case, so a table typed as "member" is looked up as "MEMBER".
    // The box, and with it Row.TableName, keeps the name as typed.
    const QString table = cmbLookupTable->currentText().trimmed().toUpper();
    if (!DatabaseName.isEmpty() && !table.isEmpty()) {
        // An unknown table or a failed connection leaves the field list empty, and the dialog
        // carries on.
        try {
            TkqbDataModel catalogue;
            for (const TkqbColumnDef &column :
                 catalogue.GetEmptyDataSet(DatabaseName, table, procedures))
                fields << column.Name;
        } catch (const Exception &) {
            fields.clear();
        }
    }
    for (TComboBox *box : {cmbField1, cmbField2}) {
        box->clear();
        // The fields of a table have to be picked from the list, while those of a stored procedure
        // can also be typed.
        box->setEditable(procedures);
        box->addItems(fields);
        // Adding entries to an empty box selects the first one. Without this a field nobody chose
        // would look like the answer.
        box->setCurrentIndex(-1);
    }
    cmbField1->setCurrentText(one);
    cmbField1->setCurrentIndex(int(fields.indexOf(one)));
    cmbField2->setCurrentIndex(int(fields.indexOf(two)));
    // A stored procedure's field may be missing from the list, where the index is -1. Writing the
    // names as text keeps them visible and lets Accept read them back.
    if (procedures) {
        cmbField1->setCurrentText(one);
        cmbField2->setCurrentText(two);
    }
}

// Runs the look-up once to find out whether the database accepts it. Failure comes out as an
// exception and not as false; Accept passes this method to CheckLookupQuery, which builds the
// statement from the row.
bool TzbvEditFilterDlg::TryLookup(const QStringList &sql, const QString &databaseName)
{
    TQuery lookup;
    lookup.SetDatabaseName(databaseName);
    TDatabase *database = lookup.Database();
    // Without a database object there is nothing to connect or to check the statement with, so
    // this test comes before both.
    if (!database)
        throw Exception(QStringLiteral("Error: The %1 database is not known").arg(databaseName));
    // The connection is opened before IsSelectStatement, which is given the database to judge the
    // text.
    database->CheckConnected();
    const QString text = sql.join(u'\n');
    // The author's WHERE and ORDER texts stand in the statement: it must read and nothing else.
    if (!IsSelectStatement(database, text))
        throw Exception(QStringLiteral("Error: Only a SELECT statement can run as a query"));
    lookup.SQL().SetText(text);
    // Opening makes the server run the statement, which brings out wrong fields or a faulty
    // condition. The rows are not needed, so it is closed at once.
    lookup.Open();
    lookup.Close();
    return true;
}

// The focus moves after the message box has closed, so it ends up on the control to be corrected.
// Pass null to leave it where it is.
void TzbvEditFilterDlg::error(const QString &message, QWidget *focus)
{
    MsgBox(message, mtError, TMsgDlgButtons(mbOK));
    if (focus)
        focus->setFocus();
}

// First copies the controls into Row, then checks what the chosen kind needs, and last stores the
// default or value in its coded form. On false Row has already changed in part; that does no harm
// to a second try, which reads the controls again.
bool TzbvEditFilterDlg::Accept()
{
    const int kind = rgpType->ItemIndex();
    const int entry = cmbQuestionType->currentIndex();
    // The controls into the row.
    Row.ParamName = edtPrompt->text();
    Row.HideShowAll = chkHideShowAll->isChecked();
    Row.ShowAll = chkShowAll->isChecked();
    Row.TableName = cmbLookupTable->currentText().trimmed();
    Row.Field1 = cmbField1->currentText().trimmed();
    Row.Field2 = cmbField2->currentText().trimmed();
    Row.WhereClause = edtWhere->text();
    Row.OrderByClause = edtOrder->text();
    const int page = pageOfEntry(entry);
    // Only the box on the page in use counts, since the others may hold a tick from another type.
    // Period and member questions have no such box and give false.
    Row.MultipleChoices = page == qText   ? chkMultipleText->isChecked()
                          : page == qDate ? chkMultipleDate->isChecked()
                          : page == qPick ? chkMultiplePick->isChecked()
                                          : page == qLookup && chkMultipleLookup->isChecked();
    if (page == qText)
        Row.ParamValue = chkMultipleText->isChecked() ? QString() : memDefault->toPlainText();
    if (kind == kindValue)
        Row.FilterValue = edtFilterValue->text();
    if (kind == kindSpecial) {
        // Turns the displayed text back into its token, "Null Value" into "@NULL". Other text was
        // typed by the user and is stored in upper case.
        const int special = int(specialTexts.indexOf(cmbSpecial->currentText()));
        Row.FilterValue =
            special >= 0 ? specialTokens.at(special) : cmbSpecial->currentText().toUpper();
    }
    QStringList choices;
    for (int r = 0; r < PickListGrid->rowCount(); ++r) {
        const QTableWidgetItem *item = PickListGrid->item(r, 0);
        // A row that was inserted but never filled has no item, and blank rows are passed over.
        // The other choices keep their spaces, as trimming serves only for the test.
        if (item && !item->text().trimmed().isEmpty())
            choices << item->text();
    }
    const QString type = Row.ControlType.left(1).toUpper();
    if (kind == kindQuestion) {
        if (Row.ParamName.trimmed().isEmpty()) {
            error(SNeedPrompt, edtPrompt);
            return false;
        }
        // The checks from here on go by the stored letter, whereas the page and the defaults go by
        // the entry in the list.
        if (type == u"P" && choices.isEmpty()) {
            error(SNeedChoices, PickListGrid);
            return false;
        }
        if (type == u"L") {
            if (Row.TableName.isEmpty()) {
                error(SNeedLookupTable, cmbLookupTable);
                return false;
            }
            if (Row.Field1.isEmpty()) {
                error(SNeedFilterField, cmbField1);
                return false;
            }
            // CheckLookupQuery takes a dataset, so Row is copied into one held in memory. The
            // fields must be defined before CreateDataSet, which builds the dataset from them, and
            // the row can be written only after that.
            TClientDataSet cds;
            DefineParamFields(cds, true);
            cds.CreateDataSet();
            ParamStructureToCDS(Row, cds);
            // Tested with the real database, so a look-up that fails is found now and not when the
            // user runs the query. The focus goes to the filter text, or to the order when there
            // is no filter.
            if (!CheckLookupQuery(&TzbvEditFilterDlg::TryLookup, DatabaseName, cds)) {
                (Row.WhereClause.isEmpty() ? edtOrder : edtWhere)->setFocus();
                return false;
            }
        }
        // An empty value is how ShowRow and FilterText recognise a question. Left in place, a
        // value from an earlier kind would win over the prompt.
        Row.FilterValue.clear();
    } else {
        // The reverse case: a filter with a fixed value must not carry a prompt, default or type
        // left over from a question.
        Row.ParamName.clear();
        Row.ParamValue.clear();
        Row.ControlType.clear();
    }
    // The choices "Yes" and "No" are stored as "Yes,No". For the other types ValueList stays as it
    // was loaded.
    if (kind == kindQuestion && type == u"P")
        Row.ValueList = choices.join(u',');
    // Entry 1 is the Date Picker. "No Default" empties the stored default, one date is written as
    // text, and a special date is composed from its three controls. A blank date or an unchosen
    // relative date leaves the default as it was.
    if (kind == kindQuestion && entry == 1) {
        const int defaultType = cmbDateDefault->currentIndex();
        if (defaultType == 0)
            Row.ParamValue.clear();
        else if (defaultType == 1 && dtpDefault->date() != dtpDefault->minimumDate())
            Row.ParamValue = DateTimeToStr(TDateTime::fromDate(dtpDefault->date()));
        else if (defaultType == 2 && cmbRelativeDate->currentIndex() >= 0)
            Row.ParamValue =
                ComposeSpecialDefault({cmbRelativeDate->currentIndex(),
                                       cmbPlusMinus->currentIndex(), spnDays->value(), false});
    } else if (kind == kindQuestion && isPeriodEntry(entry)) {
        // Works like the date default above, with true as the last part of the special default to
        // mark it as one of periods. ShowRow reads that mark back to choose between the two sets
        // of controls.
        const int defaultType = cmbPeriodDefault->currentIndex();
        if (defaultType == 0)
            Row.ParamValue.clear();
        else if (defaultType == 1 && dtpPeriod->date() != dtpPeriod->minimumDate())
            Row.ParamValue = DateToStr(TDateTime::fromDate(dtpPeriod->date()));
        else if (defaultType == 2 && cmbRelativePeriod->currentIndex() >= 0)
            Row.ParamValue = ComposeSpecialDefault({cmbRelativePeriod->currentIndex(),
                                                    cmbPlusMinusPeriod->currentIndex(),
                                                    spnPeriods->value(), true});
    }
    if (kind == kindField && !FieldValueCombo->currentText().trimmed().isEmpty())
        Row.FilterValue = FieldFilterValue(FieldValueCombo->currentText().trimmed());
    if (kind == kindLiteral && !memLiteral->toPlainText().isEmpty())
        Row.FilterValue = LiteralFilterValue(memLiteral->toPlainText());
    // A custom operator is exempt from the check against the field's type. For the others a fixed
    // value is checked itself; a question has no value yet, so its default is checked in its
    // place.
    if (FilterOperator != kqbFilterCustom) {
        if (!Row.FilterValue.isEmpty()) {
            if (!CheckFilterValue(Row.FilterValue, ValueDatatype))
                return false;
        } else if (!CheckFilterDefaultValue(Row.ParamValue, ValueDatatype)) {
            return false;
        }
    }
    return true;
}

// Works on a copy, so the brackets do not get into Row and a second call gives the same text. A
// question named "Last name" is encoded as "[Last name]"; a filter with a value has no name to put
// in brackets.
QString TzbvEditFilterDlg::FilterText() const
{
    TzbvParamStructure row = Row;
    if (row.FilterValue.isEmpty())
        row.ParamName = u'[' + row.ParamName + u']';
    return ParamStructureToString(row);
}

// Runs before the dialog closes. When Accept returns false the dialog stays open for correction;
// for other results CanClose keeps the value it came with.
void TzbvEditFilterDlg::FormCloseQuery(bool &CanClose)
{
    if (ModalResult() == mrOk)
        CanClose = Accept();
}
