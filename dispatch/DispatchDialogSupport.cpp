/*
 * Builds the controls shared by the dispatch dialogs and moves values between them and row copies.
 * A combo item carries its shown text, its code and, for employers and vessels, a separate name,
 * so a dialog can show one thing and store another. Blank choices, the date 1900-01-01 and empty
 * text all stand for null on the way back to a row. The employer and vessel loaders run their
 * query, refill the combo while keeping the chosen code, then attach the names by position, which
 * depends on the blank first item.
 */
#include "dispatch/DispatchDialogSupport.h"

#include "dispatch/core/RegistrationRules.h"
#include "framework/core/GenutilSql.h"
#include "members/core/MemberDispatchRules.h"
#include "platform/ui/StdCtrls.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QSettings>
#include <QVBoxLayout>
#include <memory>

namespace dispatch {

namespace {
// Serves as both the lowest date and the "no value" mark of the date edits. NewDateEdit,
// SetDateValue and DateValue must agree on it, so a real value of 1900-01-01 00:00 reads back as
// null.
const QDateTime EmptyDate(QDate(1900, 1, 1), QTime(0, 0));

// Holds the plain name beside the item's code. It must stay distinct from the role behind
// SetItemValue, or one would overwrite the other.
const int NameRole = Qt::UserRole + 7;

QString sortSettingKey(const QString &key)
{
    return QStringLiteral("Dispatch/SortByCode/") + key;
}
} // namespace

void FillCodeCombo(TComboBox *Combo, const QList<members::TDispatchRow> &Rows,
                   const QString &DisplayColumn, const QString &CodeColumn, bool AllowEmpty)
{
    // Clearing the combo loses the selection, so the code is taken first and looked up again after
    // the refill. If the code is gone from the new rows, nothing is chosen.
    const QString current = ComboCode(Combo);
    Combo->Clear();
    if (AllowEmpty)
        Combo->SetItemValue(Combo->AddItem(QString()), QString());
    // Only the shown text is trimmed. The code stays as the row gives it, because SetComboCode
    // compares it exactly.
    for (const members::TDispatchRow &row : Rows)
        Combo->SetItemValue(Combo->AddItem(RowText(row, DisplayColumn).trimmed()),
                            RowText(row, CodeColumn));
    SetComboCode(Combo, current);
}

QString ComboCode(const TComboBox *Combo)
{
    const int index = Combo->ItemIndex();
    return index < 0 ? QString() : Combo->ItemValue(index).toString();
}

void SetComboCode(TComboBox *Combo, const QString &Code)
{
    // The first match wins when a code occurs twice. An empty code picks the blank item if the
    // combo has one; otherwise the selection is cleared.
    for (int i = 0; i < Combo->count(); ++i)
        if (Combo->ItemValue(i).toString() == Code) {
            Combo->SetItemIndex(i);
            return;
        }
    Combo->SetItemIndex(-1);
}

QDateTimeEdit *NewDateEdit(QWidget *Parent, const QString &Name, bool WithTime)
{
    auto *edit = new QDateTimeEdit(Parent);
    edit->setObjectName(Name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(WithTime ? QStringLiteral("MM/dd/yyyy hh:mm")
                                    : QStringLiteral("MM/dd/yyyy"));
    edit->setMinimumDateTime(EmptyDate);
    // Qt shows this text in place of the date while the edit stands at its minimum. It has to be a
    // space, since an empty string turns the feature off.
    edit->setSpecialValueText(QStringLiteral(" "));
    edit->setDateTime(EmptyDate);
    return edit;
}

void SetDateValue(QDateTimeEdit *Edit, const QVariant &Value)
{
    const QDateTime value = Value.isNull() ? QDateTime() : Value.toDateTime();
    // Null and values that do not convert to a date both fall back to the empty mark.
    Edit->setDateTime(value.isValid() ? value : EmptyDate);
}

QVariant DateValue(const QDateTimeEdit *Edit)
{
    return Edit->dateTime() == EmptyDate ? QVariant() : QVariant(Edit->dateTime());
}

QString RowText(const members::TDispatchRow &Row, const QString &Column)
{
    const QVariant value = Row.value(Column);
    return value.isNull() ? QString() : value.toString();
}

QVariant TextOrNull(const QString &Text)
{
    return Text.isEmpty() ? QVariant() : QVariant(Text);
}

bool TSortPopup::byCode() const
{
    return ByCode && ByCode->isChecked();
}

TSortPopup AddSortPopup(QWidget *Combo, const QString &Key, bool DefaultByCode,
                        const std::function<void(bool ByCode)> &Changed)
{
    TSortPopup popup;
    popup.ByCode = new QAction(QStringLiteral("Sort By Code"), Combo);
    popup.ByDescription = new QAction(QStringLiteral("Sort By Description"), Combo);
    const bool byCode = QSettings().value(sortSettingKey(Key), DefaultByCode).toBool();
    // The combo owns both actions, and the context menu policy set below makes Qt build the popup
    // from them.
    for (QAction *action : {popup.ByCode, popup.ByDescription}) {
        action->setCheckable(true);
        Combo->addAction(action);
    }
    popup.ByCode->setChecked(byCode);
    popup.ByDescription->setChecked(!byCode);
    Combo->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Either item flips both ticks.
    auto state = std::make_shared<bool>(byCode);
    // Each connection keeps its own copy of this lambda, so the current choice sits behind a
    // shared pointer; a bool captured by value would drift apart between the two items. Starting
    // from description, a click on either item gives true, ticks "Sort By Code", saves it and then
    // reports it. Setting the ticks does not emit `triggered`, so the flip does not call itself.
    auto flip = [popup, Key, Changed, state] {
        *state = !*state;
        popup.ByCode->setChecked(*state);
        popup.ByDescription->setChecked(!*state);
        QSettings().setValue(sortSettingKey(Key), *state);
        if (Changed)
            Changed(*state);
    };
    QObject::connect(popup.ByCode, &QAction::triggered, Combo, flip);
    QObject::connect(popup.ByDescription, &QAction::triggered, Combo, flip);
    return popup;
}

TButton *NewDialogButton(QWidget *Parent, const char *Name, const QString &Caption,
                         TModalResult Result)
{
    auto *button = new TButton(Parent);
    button->setObjectName(QString::fromLatin1(Name));
    button->SetCaption(Caption);
    button->SetModalResult(Result);
    // The result also decides the keyboard role: an mrOk button is the default one, an mrCancel
    // button the cancel one, and mrNone is neither.
    button->SetDefault(Result == mrOk);
    button->SetCancel(Result == mrCancel);
    return button;
}

TLabel *NewNameLabel(QWidget *Parent)
{
    auto *label = new TLabel(Parent);
    label->setObjectName(QStringLiteral("NameLabel"));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

void LayOutDialog(QWidget *Dialog, const QList<QWidget *> &Top, QFormLayout *Form,
                  const QList<QWidget *> &Left, const QList<QWidget *> &Right)
{
    auto *buttons = new QHBoxLayout;
    for (QWidget *button : Left)
        buttons->addWidget(button);
    buttons->addStretch();
    for (QWidget *button : Right)
        buttons->addWidget(button);
    auto *layout = new QVBoxLayout(Dialog);
    for (QWidget *widget : Top)
        layout->addWidget(widget);
    layout->addLayout(Form);
    layout->addLayout(buttons);
}

void FillRegistrationStatuses(TComboBox *Combo)
{
    const QStringList names{QStringLiteral("Active"), QStringLiteral("Dispatched"),
                            QStringLiteral("Inactive"), QStringLiteral("Not Fit For Duty")};
    const QStringList codes{QStringLiteral("A"), QStringLiteral("D"), QStringLiteral("I"),
                            QStringLiteral("N")};
    // Names and codes pair up by position. Items are appended without clearing, so a second call
    // would list each status twice.
    for (int i = 0; i < names.size(); ++i)
        Combo->SetItemValue(Combo->AddItem(names[i]), codes[i]);
}

namespace {
// Row 0 belongs to item 1, row 1 to item 2, and so on. This holds only for a combo just filled
// from the same rows with `AllowEmpty` true.
void keepNames(TComboBox *combo, const QList<members::TDispatchRow> &rows, const QString &column)
{
    // Item 0 is the empty choice.
    for (int i = 1; i < combo->count() && i - 1 < rows.size(); ++i)
        combo->setItemData(i, RowText(rows[i - 1], column), NameRole);
}
} // namespace

QHash<QString, QString> LoadEmployerCombo(TComboBox *Combo, bool SortByCode)
{
    // "order by 4" means the display line, the fourth column selected. A column added before it
    // would change the sort without an error.
    const QList<members::TDispatchRow> rows = members::DispatchQuery(
        QStringLiteral("select EMPLOYER_CODE, EMPLOYER_NAME, COMPANY_REQUEST_REQUIRED,\n") +
            EmployerDisplayLine(SortByCode) +
            QStringLiteral("\nfrom EMPLOYER where COALESCE(INACTIVE_RECORD,'F') = 'F' and "
                           "DIVISION_CODE = '1' order by 4"),
        {}, Genutil::MainDatabaseName);
    FillCodeCombo(Combo, rows, QStringLiteral("DISPLAY_NAME"), QStringLiteral("EMPLOYER_CODE"),
                  true);
    keepNames(Combo, rows, QStringLiteral("EMPLOYER_NAME"));
    QHash<QString, QString> required;
    for (const members::TDispatchRow &row : rows)
        required.insert(RowText(row, QStringLiteral("EMPLOYER_CODE")),
                        RowText(row, QStringLiteral("COMPANY_REQUEST_REQUIRED")));
    return required;
}

// As with employers, the sort goes by position, here the third column.
void LoadVesselCombo(TComboBox *Combo, const QString &EmployerCode, bool SortByCode)
{
    // The employer travels as a parameter, never inside the statement.
    const QList<members::TDispatchRow> rows = members::DispatchQuery(
        QStringLiteral("select VESSEL_CODE, VESSEL_DESCRIPTION,\n") +
            VesselDisplayLine(SortByCode) +
            QStringLiteral("\nfrom EMPLOYER_VESSEL where EMPLOYER_CODE = :EMPLOYER_CODE and "
                           "COALESCE(INACTIVE_VESSEL,'F') = 'F' order by 3"),
        {{QStringLiteral("EMPLOYER_CODE"), Variant(EmployerCode)}}, Genutil::MainDatabaseName);
    FillCodeCombo(Combo, rows, QStringLiteral("DISPLAY_NAME"), QStringLiteral("VESSEL_CODE"), true);
    keepNames(Combo, rows, QStringLiteral("VESSEL_DESCRIPTION"));
}

QVariant ComboName(const TComboBox *Combo)
{
    const int index = Combo->ItemIndex();
    // Index 0 is the blank item and -1 is no choice; neither has a name, so both give null.
    return index > 0 ? TextOrNull(Combo->itemData(index, NameRole).toString()) : QVariant();
}

} // namespace dispatch
