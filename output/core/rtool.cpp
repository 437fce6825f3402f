/*
 * Text helpers built on QString::indexOf for finding, cutting out, replacing and deleting, plus
 * two for folder paths. They keep no state, and an empty search text counts as nothing found or
 * nothing to replace.
 */
#include "output/core/rtool.h"

#include <QCoreApplication>
#include <QDir>

namespace {

Qt::CaseSensitivity sensitivity(bool CaseSensitive)
{
    return CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

} // namespace

// A StartPos below 1 counts as 1. For "b" in "abcb" from 3 the search starts at index 2, finds
// index 3 and returns 4; a miss gives -1 + 1 = 0.
int AnsiPosEx(const QString &SubStr, const QString &S, int StartPos, bool CaseSensitive)
{
    if (SubStr.isEmpty())
        return 0;
    const qsizetype from = qMax(StartPos, 1) - 1;
    if (from >= S.size())
        return 0;
    return int(S.indexOf(SubStr, from, sensitivity(CaseSensitive)) + 1);
}

QString FindStrPart(const QString &S, const QString &Separator, int PartNo, bool CaseSensitive)
{
    if (S.trimmed().isEmpty() || PartNo < 1 || Separator.isEmpty())
        return QString();
    qsizetype start = 0;
    // Each pass steps over one separator: part 2 of "a;b;c" starts at index 2 and ends before
    // index 3, giving "b".
    for (int part = 1; part < PartNo; ++part) {
        const qsizetype at = S.indexOf(Separator, start, sensitivity(CaseSensitive));
        if (at < 0)
            return QString();
        start = at + Separator.size();
    }
    const qsizetype end = S.indexOf(Separator, start, sensitivity(CaseSensitive));
    return end < 0 ? S.mid(start) : S.mid(start, end - start);
}

QString FindStrFromTo(const QString &StartMarker, const QString &StopMarker, const QString &S,
                      bool CaseSensitive)
{
    const qsizetype start = S.indexOf(StartMarker, 0, sensitivity(CaseSensitive));
    if (start < 0 || StartMarker.isEmpty())
        return QString();
    // Searching from behind the start marker lets both markers be the same text.
    const qsizetype stop =
        S.indexOf(StopMarker, start + StartMarker.size(), sensitivity(CaseSensitive));
    if (stop < 0 || StopMarker.isEmpty())
        return QString();
    return S.mid(start, stop - start);
}

// One pass only: taking "ab" out of "aabb" leaves "ab".
QString ClearStr(const QString &SubStr, const QString &S, bool CaseSensitive)
{
    return ReplaceStr(SubStr, QString(), S, CaseSensitive, true);
}

QString ReplaceStr(const QString &OldStr, const QString &NewStr, const QString &S,
                   bool CaseSensitive, bool All)
{
    // With All, an empty OldStr would match without moving the search on, and the loop would never
    // end.
    if (OldStr.isEmpty())
        return S;
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = S.indexOf(OldStr, from, sensitivity(CaseSensitive));
        if (at < 0)
            break;
        out += QStringView(S).mid(from, at - from);
        out += NewStr;
        from = at + OldStr.size();
        if (!All)
            break;
    }
    out += QStringView(S).mid(from);
    return out;
}

QString ReplaceStrFromTo(const QString &StartMarker, const QString &StopMarker,
                         const QString &NewStr, bool CaseSensitive, bool All, bool ReplaceStop,
                         const QString &S)
{
    if (StartMarker.isEmpty() || StopMarker.isEmpty())
        return S;
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = S.indexOf(StartMarker, from, sensitivity(CaseSensitive));
        if (start < 0)
            break;
        const qsizetype stop =
            S.indexOf(StopMarker, start + StartMarker.size(), sensitivity(CaseSensitive));
        // A start marker with no stop after it ends the work; the text from there on is kept as it
        // is.
        if (stop < 0)
            break;
        out += QStringView(S).mid(from, start - from);
        out += NewStr;
        // With markers "[" and "]" and new text "-", "a[x]b" becomes "a-b", or "a-]b" when the
        // stop marker is kept.
        from = ReplaceStop ? stop + StopMarker.size() : stop;
        if (!All)
            break;
    }
    out += QStringView(S).mid(from);
    return out;
}

QString SetEndOfPath(const QString &Folder)
{
    if (Folder.isEmpty() || Folder.endsWith(u'/') || Folder.endsWith(u'\\'))
        return Folder;
    return Folder + u'/';
}

QString GetAppPath()
{
    // applicationDirPath needs the application object to exist already.
    return SetEndOfPath(QCoreApplication::applicationDirPath());
}
