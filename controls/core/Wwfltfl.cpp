/*
 * Keeps named filters in a line-based text file and moves criteria between that file and the
 * attached dialog. Searching, listing and deleting go through blocks(), which checks the whole
 * file, so one damaged line stops them before anything is written. A save first runs the deletion
 * for that name, then rereads the file and appends its block. FCalledBySave tells the deletion
 * that it is part of a save and may ask the user.
 */
#include "controls/core/Wwfltfl.h"

#include "platform/core/PromptService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/core/SysUtils.h"

#include <QFileInfo>

using namespace wwfilterfile_messages;

namespace {

QString clean(const QString &value)
{
    // A tab or line break inside a value would split the line into the wrong fields.
    QString v = value;
    for (QChar &c : v)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return v;
}

} // namespace

TwwFilterFile::TwwFilterFile(QObject *AOwner) : TComponent(AOwner) {}

void TwwFilterFile::checkPath() const
{
    if (FFilePath.isEmpty())
        throw Exception(SMustSetFilePath);
}

TwwFieldFilter TwwFilterFile::ParseCriterionLine(const QString &Line, int LineNo) const
{
    // Empty fields are kept by the split, so a criterion without minimum or maximum still has
    // seven.
    const QStringList fields = Line.split(u'\t');
    if (fields.size() != 7)
        throw EFilterFileError(SDamagedFile.arg(FFilePath).arg(LineNo).arg(
            QStringLiteral("a filter line needs 7 tab-separated fields, it has %1")
                .arg(fields.size())));
    bool ok = false;
    const int match = fields[2].trimmed().toInt(&ok);
    if (!ok || match < int(fdMatchStart) || match > int(fdMatchRange))
        throw EFilterFileError(SDamagedFile.arg(FFilePath).arg(LineNo).arg(
            QStringLiteral("\"%1\" is not a match type").arg(fields[2])));
    TwwFieldFilter c;
    c.FieldName = fields[0];
    c.DisplayLabel = fields[1];
    c.MatchType = TwwFilterMatchType(match);
    c.FilterValue = fields[3];
    c.MinValue = fields[4];
    c.MaxValue = fields[5];
    // Only the exact text "True" counts; "true" or anything else reads as false without an error.
    c.CaseSensitive = fields[6] == QLatin1String("True");
    return c;
}

QString TwwFilterFile::CriterionLine(const TwwFieldFilter &c) const
{
    // The order must match the field indexes in ParseCriterionLine. The match type is stored as
    // its number, so renumbering the enumeration would change the meaning of saved files.
    return QStringList{clean(c.FieldName),
                       clean(c.DisplayLabel),
                       QString::number(int(c.MatchType)),
                       clean(c.FilterValue),
                       clean(c.MinValue),
                       clean(c.MaxValue),
                       c.CaseSensitive ? QStringLiteral("True") : QStringLiteral("False")}
        .join(u'\t');
}

std::vector<TwwFilterFile::Block> TwwFilterFile::blocks(const TStringList &Lines) const
{
    std::vector<Block> result;
    int count = Lines.Count();
    while (count > 0 && Lines[count - 1].trimmed().isEmpty()) // blank lines at the end do no harm
        --count;
    int i = 0;
    while (i < count) {
        const QString &name = Lines[i];
        if (name.isEmpty() || name == FDelimiter)
            throw EFilterFileError(SDamagedFile.arg(FFilePath).arg(i + 1).arg(
                QStringLiteral("a filter name was expected")));
        Block b{name, i, 0};
        int j = i + 1;
        // The parsed result is dropped; the call is there to raise on a bad line. Its second
        // argument is 1-based, hence j + 1.
        for (; j < count && Lines[j] != FDelimiter; ++j)
            ParseCriterionLine(Lines[j], j + 1);
        if (j >= count)
            throw EFilterFileError(SDamagedFile.arg(FFilePath).arg(count).arg(
                QStringLiteral("the filter \"%1\" has no closing \"%2\" line")
                    .arg(name, FDelimiter)));
        // With the name at index 4 and the delimiter at 7, the length is 4 and the next block
        // starts at 8.
        b.length = j - i + 1;
        result.push_back(b);
        i = j + 1;
    }
    return result;
}

bool TwwFilterFile::GetFilterInfo(TStringList &Lines, const QString &FilterName, int &Start,
                                  int &Length)
{
    Start = 0;
    Length = 0;
    // The first block with exactly this name wins, case included. Without a match `Lines` stays as
    // it was.
    for (const Block &b : blocks(Lines)) {
        if (b.name != FilterName)
            continue;
        Start = b.start;
        Length = b.length;
        TStringList criteria;
        for (int k = b.start + 1; k < b.start + b.length - 1; ++k)
            criteria.Add(Lines[k]);
        Lines.Assign(criteria);
        return true;
    }
    return false;
}

bool TwwFilterFile::DeleteFilter(const QString &FilterName)
{
    checkPath();
    TStringList lines;
    lines.LoadFromFile(FFilePath);
    // GetFilterInfo cuts its list down to the criteria, so it searches a copy and the full list
    // remains for writing back.
    TStringList scratch;
    scratch.Assign(lines);
    int start = 0, length = 0;
    if (!GetFilterInfo(scratch, FilterName, start, length))
        return false;
    if (FCalledBySave && FOverwriteMessage &&
        MessageDlg(SOverwrite.arg(FilterName), mtWarning, mbYesNo) != mrYes)
        return false;
    // Later lines move up after each removal, so the index stays the same.
    for (int k = 0; k < length; ++k)
        lines.Delete(start);
    lines.SaveToFile(FFilePath);
    return true;
}

void TwwFilterFile::SaveFilterToFile(const QString &FilterName)
{
    if (FilterName.isEmpty())
        return;
    checkPath();
    TStringList lines;
    if (FileExists(FFilePath) && QFileInfo(FFilePath).size() > 0) {
        {
            const th::ValueRollback<bool> calledBySave(FCalledBySave, true);
            DeleteFilter(FilterName);
        }
        // Read only after the deletion, which may have rewritten the file.
        lines.LoadFromFile(FFilePath);
    }
    lines.Add(clean(FilterName));
    // Without a dialog the block is just a name and a delimiter.
    if (FFilterDialog)
        for (const TwwFieldFilter &c : FFilterDialog->FieldInfo())
            lines.Add(CriterionLine(c));
    lines.Add(FDelimiter);
    lines.SaveToFile(FFilePath);
}

void TwwFilterFile::LoadFilterFromFile(const QString &FilterName)
{
    checkPath();
    if (!FileExists(FFilePath) || QFileInfo(FFilePath).size() == 0)
        return;
    TStringList lines;
    lines.LoadFromFile(FFilePath);
    int start = 0, length = 0;
    if (!GetFilterInfo(lines, FilterName, start, length) || !FFilterDialog)
        return;
    std::vector<TwwFieldFilter> criteria;
    for (int k = 0; k < lines.Count(); ++k)
        criteria.push_back(ParseCriterionLine(lines[k], start + k + 2));
    FFilterDialog->ClearFilter();
    FFilterDialog->FieldInfo() = criteria;
    FFilterDialog->ApplyFilter();
}

std::unique_ptr<TStringList> TwwFilterFile::GetFilterNames()
{
    checkPath();
    auto names = std::make_unique<TStringList>();
    if (!FileExists(FFilePath)) {
        // This entry and the empty one below are placeholders in the list, not names that can be
        // loaded.
        names->Add(SFileDoesNotExist);
        return names;
    }
    if (QFileInfo(FFilePath).size() == 0) {
        names->Add(QString());
        return names;
    }
    TStringList lines;
    lines.LoadFromFile(FFilePath);
    for (const Block &b : blocks(lines))
        names->Add(b.name);
    return names;
}
