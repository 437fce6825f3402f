#pragma once

// Text routines of the letter template engine: searches and replacements with a start position
// and an optional case flag. Positions count from 1; 0 means "not found". Without the
// case-sensitive flag the texts compare as upper-cased copies.

#include <QString>

int AnsiPosEx(const QString &SubStr, const QString &S, int StartPos, bool CaseSensitive);
/// The numbered part (from 1) between separators; empty when S is blank or has fewer parts. The
/// last part runs to the end of the text.
QString FindStrPart(const QString &S, const QString &Separator, int PartNo, bool CaseSensitive);
/// From StartMarker (included) to the next StopMarker after it (excluded); empty when either is
/// missing.
QString FindStrFromTo(const QString &StartMarker, const QString &StopMarker, const QString &S,
                      bool CaseSensitive);
QString ClearStr(const QString &SubStr, const QString &S, bool CaseSensitive);
/// The first (or every) occurrence replaced; the search goes on after the inserted text.
QString ReplaceStr(const QString &OldStr, const QString &NewStr, const QString &S,
                   bool CaseSensitive, bool All);
/// Each span from StartMarker to the following StopMarker (included with ReplaceStop) replaced
/// by NewStr; the first span only unless All.
QString ReplaceStrFromTo(const QString &StartMarker, const QString &StopMarker,
                         const QString &NewStr, bool CaseSensitive, bool All, bool ReplaceStop,
                         const QString &S);
/// The folder with a trailing separator; an empty text stays empty.
QString SetEndOfPath(const QString &Folder);
/// The program's folder with a trailing separator. Kept in its own case: file names are case
/// sensitive here.
QString GetAppPath();
