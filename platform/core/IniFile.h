#pragma once

#include "platform/core/StringList.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TDateTime.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

/// An INI file held in memory as its lines, written back only by UpdateFile (the class
/// library's TMemIniFile). Sections and keys match ignoring case; a value is the text after the
/// first '=' with surrounding blanks removed, otherwise as it stands (quotes are kept). Lines
/// starting with ';' or '#' are comments. Writing edits the lines in place, so comments, blank
/// lines, order and the spelling of existing keys survive; a new key goes after the last key of
/// its section, a new section at the end of the file.
/// The file is read by the shared text-file decoder (byte-order mark, else valid UTF-8, else
/// Windows-1252) and written back the same way. A line that was not changed is written back as
/// the bytes it was read from, with its own line break, so rewriting one key changes no other
/// byte (mixed line breaks, bytes Windows-1252 leaves undefined and invalid UTF-8 included); new
/// lines take the file's first line break. A new file is UTF-8 with LF.
/// An empty file name gives an in-memory file that UpdateFile does not write.
class TMemIniFile
{
public:
    /// Reads the file if it exists; a missing file is an empty one.
    explicit TMemIniFile(const QString &fileName);
    virtual ~TMemIniFile();
    TMemIniFile(const TMemIniFile &) = delete;
    TMemIniFile &operator=(const TMemIniFile &) = delete;

    QString FileName() const { return m_fileName; }

    QString ReadString(const QString &section, const QString &ident,
                       const QString &defaultValue) const;
    /// Decimal or hexadecimal ("0x1F", "$1F"); the default when missing or not a number.
    int ReadInteger(const QString &section, const QString &ident, int defaultValue) const;
    /// A number other than 0, or "True"/"False" in any case; the default otherwise.
    bool ReadBool(const QString &section, const QString &ident, bool defaultValue) const;
    double ReadFloat(const QString &section, const QString &ident, double defaultValue) const;
    /// A date-time in the program's short date format; the default when missing or unreadable.
    TDateTime ReadDateTime(const QString &section, const QString &ident,
                           TDateTime defaultValue) const;

    void WriteString(const QString &section, const QString &ident, const QString &value);
    void WriteInteger(const QString &section, const QString &ident, int value);
    /// Writes "1" or "0".
    void WriteBool(const QString &section, const QString &ident, bool value);
    void WriteFloat(const QString &section, const QString &ident, double value);
    void WriteDateTime(const QString &section, const QString &ident, TDateTime value);

    /// The key names of a section, in file order.
    QStringList ReadSection(const QString &section) const;
    void ReadSection(const QString &section, TStrings &strings) const;
    /// The section names, in file order.
    QStringList ReadSections() const;
    void ReadSections(TStrings &strings) const;
    /// "name=value" for every key of the section.
    QStringList ReadSectionValues(const QString &section) const;
    void ReadSectionValues(const QString &section, TStrings &strings) const;
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &ident) const;
    void DeleteKey(const QString &section, const QString &ident);
    void EraseSection(const QString &section);

    /// Writes the lines to the file. Raises Exception when the file cannot be written.
    virtual void UpdateFile();

    /// The whole text as it would be written.
    QString Text() const;
    TextEncoding Encoding() const { return m_encoding; }

protected:
    /// Called after every change; TIniFile writes the file from here.
    virtual void modified();

private:
    struct Range
    {
        int header = -1; ///< the "[section]" line; -1 when the section does not exist
        int end = 0;     ///< one past the section's last line
    };

    /// One line of the file: its text, the break that ended it (empty for a last line without
    /// one) and, until the line is changed, the bytes it was read from.
    struct Line
    {
        QString text;
        QString lineBreak;
        QByteArray original;
        bool changed = false;
    };

    Range findSection(const QString &section) const;
    int findKey(const Range &range, const QString &ident) const;
    int lineCount() const { return int(m_lines.size()); }
    const QString &lineText(int index) const { return m_lines[size_t(index)].text; }
    /// Inserts a new line before `index` (lineCount() appends); the line before a new last line
    /// gains a break when it had none.
    void insertLine(int index, const QString &text);
    void replaceLine(int index, const QString &text);

    /// Where the sections start, built when first needed after a change of the lines, so a
    /// look-up costs no walk over the whole file.
    struct SectionIndex
    {
        bool built = false;
        std::vector<int> headers;              ///< the "[section]" lines in file order
        QHash<QString, qsizetype> firstByName; ///< case-folded name to its first entry in headers
    };
    const SectionIndex &sectionIndex() const;
    /// To be called whenever lines are inserted or removed.
    void linesMoved() { m_sections.built = false; }

    QString m_fileName;
    std::vector<Line> m_lines;
    TextEncoding m_encoding = TextEncoding::Utf8;
    QByteArray m_byteOrderMark;
    QString m_lineBreak = QStringLiteral("\n");
    mutable SectionIndex m_sections;
};

/// The class library's TIniFile: the same INI file, written back after every change.
class TIniFile : public TMemIniFile
{
public:
    explicit TIniFile(const QString &fileName) : TMemIniFile(fileName) {}

protected:
    void modified() override;
};
