#include "dispatch/DispatchDialogSupport.h"

#include "platform/ui/StdCtrls.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QSettings>
#include <memory>

namespace dispatch {

namespace {
const QDateTime EmptyDate(QDate(1900, 1, 1), QTime(0, 0));

QString sortSettingKey(const QString &key)
{
    return QStringLiteral("Dispatch/SortByCode/") + key;
}
} // namespace

void FillCodeCombo(TComboBox *Combo, const QList<members::TDispatchRow> &Rows,
                   const QString &DisplayColumn, const QString &CodeColumn, bool AllowEmpty)
{
    const QString current = ComboCode(Combo);
    Combo->Clear();
    if (AllowEmpty)
        Combo->SetItemValue(Combo->AddItem(QString()), QString());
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
    edit->setSpecialValueText(QStringLiteral(" "));
    edit->setDateTime(EmptyDate);
    return edit;
}

void SetDateValue(QDateTimeEdit *Edit, const QVariant &Value)
{
    const QDateTime value = Value.isNull() ? QDateTime() : Value.toDateTime();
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
    for (QAction *action : {popup.ByCode, popup.ByDescription}) {
        action->setCheckable(true);
        Combo->addAction(action);
    }
    popup.ByCode->setChecked(byCode);
    popup.ByDescription->setChecked(!byCode);
    Combo->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Either item flips both ticks.
    auto state = std::make_shared<bool>(byCode);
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

} // namespace dispatch
