#pragma once

// The word processor's mail-merge fields («NAME» in the saved RTF) turned into the letter
// engine's own fields, and a letter prepared for the engine. RTF text is held one character per
// byte (Latin-1), as the engine reads it.

#include <QString>

class TDataSet;
class TField;

/// Finds, parses and rewrites the first merge field of an RTF text. Raises Exception with
/// SNoTrailingGuillemet or SNoTrailingHiddenEnd for a field it cannot parse.
class TRTFField
{
public:
    TRTFField() = default;

    QString RTF() const { return FRTF; }
    /// Stores the text and parses its first field at once.
    void SetRTF(const QString &Value);
    TDataSet *Dataset() const { return FDataset; }
    void SetDataset(TDataSet *Value) { FDataset = Value; }
    bool WordStyleFieldFound() const { return FWordStyleFieldFound; }
    /// The field found already carries the engine's hidden code.
    bool CzechStyleFieldFound() const { return FCzechStyleFieldFound; }
    bool EditingField() const { return FEditingField; }
    void SetEditingField(bool Value) { FEditingField = Value; }
    /// The editor tracks no selected field: always empty.
    QString GetFieldName() const { return QString(); }
    QString FieldName() const { return FFieldName; }
    void SetFieldName(const QString &Value) { FFieldName = Value; }
    QString FormatStr() const { return FFormatStr; }
    void SetFormatStr(const QString &Value) { FFormatStr = Value; }
    QString TextCase() const { return FTextCase; }
    /// "mixed", "upper" and "lower" become the format; an empty text empties it.
    void SetTextCase(const QString &Value);
    int SelectedStart() const { return FSelectedStart; }
    void SetSelectedStart(int Value) { FSelectedStart = Value; }
    int SelectedLength() const { return FSelectedLength; }
    void SetSelectedLength(int Value) { FSelectedLength = Value; }
    /// Position of the field's opening mark (from 1; 0 when none) and its length.
    int StartPos() const { return FStartPos; }
    int FieldLength() const { return FFieldLength; }
    TField *Field() const { return FField; }
    /// Where the last rewritten field ends (0-based).
    qsizetype FieldEnd() const { return FFieldEnd; }

    /// Parses the first field at or after position From (0-based).
    void ParseMailMergeData(qsizetype From = 0);
    void SaveFieldInfo(bool DeleteWordStyle) { JoinMailMergeData(DeleteWordStyle); }
    /// Rewrites the parsed field: the hidden engine form with DeleteWordStyle, else the visible.
    void JoinMailMergeData(bool DeleteWordStyle);
    /// What JoinMailMergeData puts in the parsed field's place, which runs from StartPos() for
    /// FieldSpan() characters; the field as it stands when only the case of letters differs.
    QString JoinedField(bool DeleteWordStyle) const;
    qsizetype FieldSpan() const { return FAllFieldData.size(); }
    /// The visible engine form (IncludeVisible) or the hidden one.
    static QString CreateFieldStr(const QString &Name, const QString &Format, bool IncludeVisible);

private:
    QString FRTF;
    TDataSet *FDataset = nullptr;
    TField *FField = nullptr;
    bool FWordStyleFieldFound = false;
    bool FCzechStyleFieldFound = false;
    bool FEditingField = false;
    QString FFieldName, FFormatStr, FTextCase;
    int FSelectedStart = 0, FSelectedLength = 0;
    int FStartPos = 0;
    int FFieldLength = 0;
    QString FAllFieldData;
    qsizetype FFieldEnd = 0;
    /// Group marks inside the field's span, given back after the rewritten field so the RTF's
    /// groups still pair when the word processor split the field into runs.
    QString FBraces;
};

inline const QString SNoTrailingGuillemet = QStringLiteral("no trailing >> for a field");
inline const QString SNoTrailingHiddenEnd = QStringLiteral("no trailing \\v0 for a field");

/// Wraps a letter without its own loop into one loop over dataset A (a page break closing
/// every pass) and rewrites every merge field into the engine's tag, preceded by one blank.
QString zbvPrepareRTFforPrint(const QString &RTF);
/// As above; a text held nowhere else with room at its end is changed where it stands.
QString zbvPrepareRTFforPrint(QString &&RTF);

namespace output {
/// The plain text of an RTF fragment: control words and group marks removed, "\\" "{" "}"
/// escapes kept as their characters.
QString RtfFragmentText(QStringView Fragment);
/// Where the document text of an RTF file begins (after the header groups) and where its last
/// group closes, as 0-based positions; -1 when the text is not an RTF document.
qsizetype RtfBodyStart(QStringView RTF);
/// Where `What` first stands in `Text` from `From` on, ignoring case; -1 when nowhere. Fast
/// over a long letter for a tag that starts with a character without case (a backslash).
qsizetype RtfIndexOf(QStringView Text, QStringView What, qsizetype From = 0);
} // namespace output
