#pragma once

// Named filters kept in a text file: each filter is a block of a name line, one line per
// criterion (seven tab-separated fields: field name, display label, match-type number, value,
// minimum, maximum, "True"/"False" for case sensitivity) and a delimiter line. A new or
// replaced filter is always appended as the last block; the first block of a name is the one
// loaded. A file that does not follow this layout is refused with a message naming the line.

#include "controls/core/zbvFilterDialog.h"
#include "platform/core/Component.h"
#include "platform/core/Exception.h"
#include "platform/core/StringList.h"

#include <QPointer>
#include <QString>
#include <memory>

namespace wwfilterfile_messages {
inline const QString SFileDoesNotExist = QStringLiteral("File Does Not Exist");
inline const QString SOverwrite = QStringLiteral("\"%1\" already exists.  Overwrite?");
inline const QString SMustSetFilePath = QStringLiteral("Must set FilePath property first");
/// %1 the file, %2 the 1-based line, %3 what is wrong.
inline const QString SDamagedFile =
    QStringLiteral("The filter file \"%1\" is damaged at line %2: %3");
} // namespace wwfilterfile_messages

/// A damaged filter file.
class EFilterFileError : public Exception
{
public:
    using Exception::Exception;
};

class TwwFilterFile : public TComponent
{
    Q_OBJECT

public:
    explicit TwwFilterFile(QObject *AOwner = nullptr);

    const QString &FilePath() const { return FFilePath; }
    void SetFilePath(const QString &v) { FFilePath = v; }
    TzbvFilterDialog *wwFilterDialog() const { return FFilterDialog; }
    void SetwwFilterDialog(TzbvFilterDialog *v) { FFilterDialog = v; }
    const QString &Delimiter() const { return FDelimiter; }
    void SetDelimiter(const QString &v) { FDelimiter = v; }
    bool OverwriteMessage() const { return FOverwriteMessage; }
    void SetOverwriteMessage(bool v) { FOverwriteMessage = v; }

    /// Appends the dialog's criteria under `FilterName`, replacing an older block of that name
    /// (after the overwrite question when OverwriteMessage is set). An empty name does nothing.
    void SaveFilterToFile(const QString &FilterName);
    /// Puts the criteria saved under `FilterName` into the dialog and applies them (which ends
    /// in the dialog's silent abort). A name the file does not hold changes nothing.
    void LoadFilterFromFile(const QString &FilterName);
    /// The names in file order; "File Does Not Exist" without a file; one empty line for an
    /// empty file. The caller owns the list.
    std::unique_ptr<TStringList> GetFilterNames();
    /// Removes the block of `FilterName`; false when the file does not hold it or the user
    /// declined the overwrite question of a save.
    bool DeleteFilter(const QString &FilterName);
    /// Finds the block of `FilterName` in `Lines`: `Start` its first line, `Length` its lines
    /// with name and delimiter; on success `Lines` keeps only the block's criterion lines.
    bool GetFilterInfo(TStringList &Lines, const QString &FilterName, int &Start, int &Length);

    /// Reads one criterion line; raises EFilterFileError (line `LineNo`, 1-based) when it has
    /// not seven fields or its match type is not a known number.
    TwwFieldFilter ParseCriterionLine(const QString &Line, int LineNo) const;
    QString CriterionLine(const TwwFieldFilter &Criterion) const;

private:
    struct Block
    {
        QString name;
        int start = 0;
        int length = 0;
    };
    /// Every block of the file's lines; raises EFilterFileError at the first line out of place.
    std::vector<Block> blocks(const TStringList &Lines) const;
    void checkPath() const;

    QString FFilePath;
    QPointer<TzbvFilterDialog> FFilterDialog;
    QString FDelimiter = QStringLiteral("///");
    bool FOverwriteMessage = true;
    bool FCalledBySave = false;
};
