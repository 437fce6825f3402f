/*
 * Small decisions for form code: hint texts, scaling, dates and positions, two typed
 * confirmations, and a property copier built on Qt's meta-object system. The arithmetic functions
 * keep no state and work from their arguments alone, while the confirmations talk to the user
 * through the prompt functions. Both confirmations share one helper and differ only in their
 * texts, and panel widths end in the same rounding as plain values. The copier pairs properties by
 * name and lets a value filter decide what is written.
 */
#include "framework/core/GenutilControls.h"

#include "platform/core/PromptService.h"

#include <QMetaProperty>
#include <QObject>
#include <QVariant>
#include <cmath>

using namespace genutil_controls_messages;

namespace {

bool typedYes(const QString &prompt, const QString &canceled, const QString &wrongWord)
{
    QString answer;
    if (!InputQuery(SConfirmationCaption, prompt, answer)) {
        ShowMessage(canceled);
        return false;
    }
    // The comparison is exact: "yes", or "YES" with a trailing blank, is refused like any other
    // word.
    if (answer != QLatin1String("YES")) {
        ShowMessage(wrongWord);
        return false;
    }
    return true;
}

int roundHalfEven(double v)
{
    return int(std::nearbyint(v)); // the default rounding mode is to nearest, ties to even
}

// Zero, empty and null values are held back so that the slave keeps its own setting; a master's
// false therefore never clears a slave's true.
bool copyable(const QVariant &value, QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    case QMetaType::QString:
        return !value.toString().isEmpty();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::QChar:
    case QMetaType::Bool:
        return value.toLongLong() != 0;
    default:
        break;
    }
    // Enumerations and object pointers have type ids of their own, which the switch does not list,
    // so they are recognised by flag.
    if (type.flags() & QMetaType::IsEnumeration)
        return value.toLongLong() != 0;
    if (type.flags() & QMetaType::PointerToQObject)
        return value.value<QObject *>() != nullptr;
    return false;
}

} // namespace

QString GetHintImageStr(TzbvHintImage HintImage)
{
    return QString::number(int(HintImage) - 1);
}

QString StyledHintText(const QString &Hint, TzbvHintType HintType, TzbvHintImage HintImage)
{
    if (HintType == htDefault || Hint.isEmpty())
        return Hint;
    const qsizetype bars = Hint.count(QLatin1Char('|'));
    if (bars == 0)
        return QLatin1Char('|') + Hint + QLatin1Char('|') + GetHintImageStr(HintImage);
    if (bars == 1)
        return Hint + QLatin1Char('|') + GetHintImageStr(HintImage);
    return Hint;
}

int HintShowDelay(int Delay)
{
    return Delay == 0 ? 1500 : Delay;
}

bool ConfirmGeneric(const QString &ActionDescription)
{
    return typedYes(ActionDescription + SYesToConfirm, SActionCanceled, STypeYesToConfirm);
}

bool ConfirmDelete(const QString &RecordDescription)
{
    return typedYes(QStringLiteral("Delete ") + RecordDescription + SYesToConfirm, SDeleteCanceled,
                    STypeYesToDelete);
}

QDate GetLastWorkingDayOfMonth(const QDate &Date)
{
    // Steps back two days at most, since Qt numbers Saturday 6 and Sunday 7: a 31st on a Sunday
    // gives the 29th. An invalid date has weekday 0 and comes back invalid.
    QDate day(Date.year(), Date.month(), Date.daysInMonth());
    while (day.dayOfWeek() >= 6)
        day = day.addDays(-1);
    return day;
}

int ScaleByDPI(int Value, int NewDPI, int OldDPI)
{
    if (OldDPI == 0)
        return Value;
    // The product is formed in double, so the fraction survives until rounding: at 144 over 96, 5
    // becomes 7.5 and gives 8, while 3 becomes 4.5 and gives 4.
    return roundHalfEven(double(NewDPI) * Value / OldDPI);
}

QString ScaledPanelWidth(const QString &Width, int NewDPI, int OldDPI)
{
    if (Width.contains(QLatin1Char('%')))
        return Width;
    bool ok = false;
    const int value = Width.trimmed().toInt(&ok);
    if (!ok)
        return Width;
    return QString::number(ScaleByDPI(value, NewDPI, OldDPI));
}

QPoint CentredInWorkArea(const QRect &WorkArea, const QSize &FormSize)
{
    // A form wider than the area gets a negative offset and overhangs both sides: 1200 in 1000
    // starts 100 before the left edge.
    return {WorkArea.left() + (WorkArea.width() - FormSize.width()) / 2,
            WorkArea.top() + (WorkArea.height() - FormSize.height()) / 2};
}

void ConformProperties(const QObject *Master, QObject *Slave, const QString &PropertyName)
{
    if (!Master || !Slave)
        return;
    static const QStringList skipped{QStringLiteral("Owner"), QStringLiteral("Parent"),
                                     QStringLiteral("Name"),  QStringLiteral("Top"),
                                     QStringLiteral("Left"),  QStringLiteral("objectName")};
    const QMetaObject *mm = Master->metaObject();
    const QMetaObject *sm = Slave->metaObject();
    for (int i = 0; i < mm->propertyCount(); ++i) {
        const QMetaProperty mp = mm->property(i);
        const QString name = QString::fromLatin1(mp.name());
        if (!PropertyName.isEmpty()) {
            if (name.compare(PropertyName, Qt::CaseInsensitive) != 0)
                continue;
        } else if (skipped.contains(name, Qt::CaseInsensitive)) {
            continue;
        }
        int si = -1;
        for (int j = 0; j < sm->propertyCount() && si < 0; ++j)
            if (QString::fromLatin1(sm->property(j).name()).compare(name, Qt::CaseInsensitive) == 0)
                si = j;
        if (si < 0)
            continue;
        const QMetaProperty sp = sm->property(si);
        if (!sp.isWritable())
            continue;
        const QVariant value = mp.read(Master);
        if (copyable(value, mp.metaType()))
            sp.write(Slave, value);
    }
}
