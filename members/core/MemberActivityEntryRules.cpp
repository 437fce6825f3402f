/*
 * Pure rules for membership activities: they build the detail texts and the look-up filter, decide
 * when to ask about the employer, and choose the history grid's columns, text and colours. Nothing
 * here keeps state or reads the database; callers pass in the values and act on the result.
 */
#include "members/core/MemberActivityEntryRules.h"

#include "platform/core/SysUtils.h"

namespace members {

namespace {

QString sideText(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Blank") : trimmed;
}

} // namespace

QString ActivityChangeDetail(const QString &FromText, const QString &ToText)
{
    // For example, " 12 " and "" give "Changed from 12 to Blank".
    return QStringLiteral("Changed from ") + sideText(FromText) + QStringLiteral(" to ") +
           sideText(ToText);
}

QString EmployerClearedDetail(const QString &EmployerText)
{
    // Unlike the general change text, the employer text goes in untrimmed and the empty side is
    // spelled "BLANK".
    return QStringLiteral("Changed from ") + EmployerText + QStringLiteral(" to BLANK");
}

bool AsksToClearEmployer(const QString &ActivityType, const QString &PriorValue,
                         const QString &EmployerCode)
{
    // The prior value must be exactly "T", with no trimming, while an employer code of spaces
    // alone counts as no employer.
    return ActivityType == activityentry_types::SDues && PriorValue == QLatin1String("T") &&
           !EmployerCode.trimmed().isEmpty();
}

QString HideCurrentValueFilter(const QString &LookupField, const QString &CurrentValue)
{
    return LookupField + QStringLiteral(" <> ") + QuotedStr(CurrentValue);
}

bool RecordedByFormerSystem(bool TypeFound, const QString &InactiveRecord)
{
    // InactiveRecord matters only when the type was found; padding around the flag is ignored.
    return !TypeFound || InactiveRecord.trimmed() == QLatin1String("T");
}

QStringList ActivityGridColumns()
{
    return {QStringLiteral("ACTIVITY_DATE\t14\tEffective Date"),
            QStringLiteral("DESCRIPTION\t20\tActivity"),
            QStringLiteral("ACTIVITY_DETAIL_DESCRIPTION\t40\tDetails"),
            QStringLiteral("USER_CODE\t10\tStaff"),
            QStringLiteral("COMMENT\t30\tComment"),
            QStringLiteral("MEMBER_DIVISION_CODE\t8\tDivision"),
            QStringLiteral("CREATE_DATE\t20\tDate Entered")};
}

QString ActivityDetailDescription(const TActivityDetailSource &Row)
{
    // A null column and one holding only spaces both count as blank.
    const auto side = [](const std::optional<QString> &value) {
        const QString trimmed = value ? value->trimmed() : QString();
        return trimmed.isEmpty() ? QStringLiteral("BLANK") : trimmed;
    };
    QString text;
    if (!Row.DetailCodeDescription.isEmpty())
        text = Row.DetailCodeDescription;
    else if (Row.Detail)
        text = *Row.Detail;
    else if (Row.PriorValue)
        text = QStringLiteral("FROM ") + side(Row.PriorValue) + QStringLiteral(" TO ") +
               side(Row.NewValue);
    // "FROM " and " TO " take 9 of the 50 characters, leaving 41 for both sides; a longer text
    // loses its end, so the new value is cut first.
    return text.left(ActivityDetailDescriptionSize);
}

TCellColors ActivityCellColors(bool Deleted, bool OtherDivision, const QString &FieldName,
                               bool Highlighted)
{
    static const QStringList divisionCells{QStringLiteral("ACTIVITY_DATE"),
                                           QStringLiteral("MEMBER_DIVISION_CODE"),
                                           QStringLiteral("DESCRIPTION")};
    TCellColors colors;
    // Deletion greys every cell whatever the field; otherwise the field name must match one of the
    // three, in any case. Other cells keep the default TCellColors, even when highlighted.
    if (Deleted || (OtherDivision && divisionCells.contains(FieldName, Qt::CaseInsensitive))) {
        colors.Background = clBtnFace;
        if (Highlighted)
            colors.Font = clBlack;
    }
    return colors;
}

} // namespace members
