/*
 * Settles the choices behind the entity searches as plain functions that keep no state of their
 * own. The country test picks the label, mask and hint of the ID field, while the batch functions
 * edit the caller's list of extra terms in place. For employers, EmployerWhereEntries gathers the
 * conditions and JoinWhereEntries makes one text of them.
 */
#include "framework/core/EntitySearchRules.h"

#include "framework/core/GenutilGovId.h"
#include "platform/core/Exception.h"

using namespace entitysearch_texts;

namespace entitysearch {

bool TransSearchIsCanada(const QString &MemberIDMask)
{
    const qsizetype at = MemberIDMask.indexOf(SCanadaMaskMarker);
    // The marker may start at index 0 to 3: "ab ### #" has it at 3 and passes, "abcd### #" has it
    // at 4 and does not.
    return at >= 0 && at < 4;
}

bool GrievSearchIsCanada(const QString &MemberIDMask)
{
    return MemberIDMask.startsWith(SCanadaMaskMarker);
}

TGovIdPresentation GovIdPresentation(bool IsCanada)
{
    if (IsCanada)
        return {SSINLabel, SCanadaPictureMask, SCanadaHint};
    return {SSSNLabel, SUSPictureMask, SUSHint};
}

namespace {

bool isBatchRestriction(const QString &line)
{
    // The equals sign is part of the match, so a field whose name merely begins the same way is
    // not taken for the restriction.
    return line.startsWith(SBatchRestrictionField + u'=', Qt::CaseInsensitive);
}

} // namespace

QString BatchRestrictionLine(const TStringList &ExtraFieldValues)
{
    for (int i = 0; i < ExtraFieldValues.Count(); ++i)
        if (isBatchRestriction(ExtraFieldValues[i]))
            return ExtraFieldValues[i];
    return QString();
}

void ApplyBatchRestriction(TStringList &ExtraFieldValues, bool SearchAll,
                           const QString &Restriction)
{
    if (SearchAll) {
        // Runs backwards because a deletion shifts the later lines down.
        for (int i = ExtraFieldValues.Count() - 1; i >= 0; --i)
            if (isBatchRestriction(ExtraFieldValues[i]))
                ExtraFieldValues.Delete(i);
        return;
    }
    if (!Restriction.isEmpty() && BatchRestrictionLine(ExtraFieldValues).isEmpty())
        ExtraFieldValues.Add(Restriction);
}

QStringList EmployerWhereEntries(bool SearchAll, const QStringList &ExtraWhere)
{
    QStringList entries;
    if (!SearchAll)
        entries << SActiveEmployersOnly;
    // Added in either case, so the list is never empty and the joined condition is always valid to
    // start from.
    entries << SAlwaysTrue;
    for (const QString &line : ExtraWhere)
        if (!line.trimmed().isEmpty())
            entries << line;
    return entries;
}

QString JoinWhereEntries(const QStringList &Entries)
{
    QString condition;
    // Brackets keep an "or" inside a later entry from spreading: "1=1" and "A=1 or B=2" become
    // "1=1 and (A=1 or B=2)".
    for (qsizetype i = 0; i < Entries.size(); ++i)
        condition += i == 0 ? Entries.at(i) : QStringLiteral(" and (") + Entries.at(i) + u')';
    return condition;
}

QString EncryptedSSNValue(bool EncryptedSSN, const QString &Value)
{
    if (!EncryptedSSN || Value.isEmpty())
        return QString();
    IGovIdService *service = GovIdService();
    if (!service)
        throw Exception(govid_messages::SNoGovIdService);
    return service->Encrypt(Value);
}

} // namespace entitysearch
