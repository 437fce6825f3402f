/*
 * Turns plain inputs into the letter list's SQL and menu states, the statements that repair its
 * table, and the editor's file names and problem text; it opens no table and shows no window
 * itself. For the repair, LacksFields is the test, while AddMissingColumnsSQL and
 * CreateLetterTableSQL only return text that the caller has to run. StoredSourceName and
 * FullSourceFileName work in opposite directions: one shortens a chosen path for storage, the
 * other completes it again. Nothing is kept between calls except one constant column table.
 */
#include "output/core/AutoLetterTemplates.h"

#include "output/core/LetterMerge.h"

#include <QDir>
#include <QFileInfo>

namespace autoletters {

// With `byType` the caller must bind TypeCodeParam before opening the statement. Without any
// condition the result is just the Select and the Order by line.
QString LetterDisplaySQL(bool byType, bool hideMergeType, MergeTypeFilter mergeType)
{
    QStringList conditions;
    // The chosen type travels as a parameter: a code is data, never statement text.
    if (byType)
        conditions << QStringLiteral("Auto_Letter_Type_Code = :") + TypeCodeParam;
    if (!hideMergeType) {
        // 'B' templates appear under both filters, and mtfBoth adds no condition at all. A row
        // whose Merge_Type is null matches neither list, so it shows only when this filter adds
        // nothing.
        if (mergeType == mtfGroup)
            conditions << QStringLiteral("Merge_Type in ('G', 'B')");
        else if (mergeType == mtfIndiv)
            conditions << QStringLiteral("Merge_Type in ('I', 'B')");
    }
    QStringList lines{QStringLiteral("Select * from Auto_Letter")};
    for (qsizetype i = 0; i < conditions.size(); ++i)
        lines << (i == 0 ? QStringLiteral("Where ") : QStringLiteral("and ")) + conditions[i];
    lines << QStringLiteral("Order by Auto_Letter_Code");
    return lines.join(u'\n');
}

// The third column has to go before the second. From a, b, c, d both switches leave a, d; in the
// opposite order b would go first and index 2 would then be d instead of c.
QStringList TrimDisplayFields(QStringList fields, bool hideReminder, bool hideType)
{
    // By position, as the list has always trimmed them: with both switches on, Description and
    // Next_Print_Date are left.
    if (hideReminder && fields.size() > 2)
        fields.removeAt(2);
    if (hideType && fields.size() > 1)
        fields.removeAt(1);
    return fields;
}

LetterMenuState LetterMenu(const TemplateFacts &facts, bool hideEmail, bool hideEMailMerge,
                           bool hideDocument)
{
    LetterMenuState state;
    // A document command needs both the query that supplies the records and the source that is
    // merged with them. Visibility depends on the hide switches alone, so a visible item can still
    // be disabled.
    const bool document = facts.HasQuery && facts.HasSource;
    state.Document = {!hideDocument, document};
    state.EmailMerge = {!hideDocument && !hideEMailMerge && !hideEmail,
                        document && facts.HasAddressField};
    // A plain message needs no source document, so it stays available under hideDocument and for a
    // template that has only message text.
    state.EmailMessage = {!hideEmail, facts.HasQuery && facts.HasMessage && facts.HasAddressField};
    return state;
}

// The types must stay equal to those in CreateLetterTableSQL, or a repaired table would differ
// from a newly created one. The reference stays valid until the program ends.
const std::vector<LetterColumn> &AddedLetterColumns()
{
    static const std::vector<LetterColumn> columns{
        {"EMAIL_AS_ATTACHMENT", "CHAR(1) DEFAULT 'F'"},
        {"CREATE_NOTE", "CHAR(1) DEFAULT 'F'"},
        {"METHOD", "VARCHAR(10)"},
        {"FREQUENCY", "VARCHAR(35)"},
        {"REMINDER_DAY", "VARCHAR(10)"},
        {"NEXT_PRINT_DATE", "TIMESTAMP"},
        {"MESSAGE_TEXT", "BLOB SUB_TYPE TEXT"},
        {"MERGE_TYPE", "CHAR(1)"},
        {"RECIPIENTS", "CHAR(1)"},
    };
    return columns;
}

// A name added here must also be in CreateLetterTableSQL, and in AddedLetterColumns if an older
// table may lack it, because the repair adds nothing else.
QStringList ListEditFields()
{
    return {QStringLiteral("AUTO_LETTER_CODE"),
            QStringLiteral("DESCRIPTION"),
            QStringLiteral("FREQUENCY"),
            QStringLiteral("REMINDER_DAY"),
            QStringLiteral("METHOD"),
            QStringLiteral("AUTO_LETTER_TYPE_CODE"),
            QStringLiteral("QUERY_FILE"),
            QStringLiteral("SOURCE_FILE"),
            QStringLiteral("DESTINATION_FILE"),
            QStringLiteral("EMAIL_ADDRESS_FIELDNAME"),
            QStringLiteral("EMAIL_SUBJECT_LINE"),
            QStringLiteral("EMAIL_AS_ATTACHMENT"),
            QStringLiteral("CREATE_NOTE"),
            QStringLiteral("NOTE_TYPE_CODE"),
            QStringLiteral("NOTE_TEXT"),
            QStringLiteral("MERGE_TYPE"),
            QStringLiteral("NEXT_PRINT_DATE"),
            QStringLiteral("SELECT_QUERY"),
            QStringLiteral("MESSAGE_TEXT")};
}

QString CreateLetterTableSQL()
{
    // The columns and types of the schema script, in the order an older program created them.
    return QStringLiteral("Create Table AUTO_LETTER (\n"
                          "AUTO_LETTER_CODE VARCHAR(35) NOT NULL,\n"
                          "DESCRIPTION VARCHAR(50),\n"
                          "FREQUENCY VARCHAR(35),\n"
                          "REMINDER_DAY VARCHAR(10),\n"
                          "NEXT_PRINT_DATE TIMESTAMP,\n"
                          "METHOD VARCHAR(10),\n"
                          "SELECT_QUERY BLOB SUB_TYPE TEXT,\n"
                          "QUERY_FILE VARCHAR(255),\n"
                          "SOURCE_FILE VARCHAR(255),\n"
                          "DESTINATION_FILE VARCHAR(255),\n"
                          "AUTO_LETTER_TYPE_CODE VARCHAR(35),\n"
                          "EMAIL_ADDRESS_FIELDNAME VARCHAR(80),\n"
                          "EMAIL_SUBJECT_LINE VARCHAR(50),\n"
                          "EMAIL_AS_ATTACHMENT CHAR(1) DEFAULT 'F',\n"
                          "CREATE_NOTE CHAR(1) DEFAULT 'F',\n"
                          "NOTE_TYPE_CODE VARCHAR(35),\n"
                          "NOTE_TEXT VARCHAR(255),\n"
                          "MESSAGE_TEXT BLOB SUB_TYPE TEXT,\n"
                          "MERGE_TYPE CHAR(1),\n"
                          "RECIPIENTS CHAR(1),\n"
                          "CONSTRAINT PK_AUTO_LETTER PRIMARY KEY (AUTO_LETTER_CODE))");
}

namespace {
bool hasField(const QStringList &present, const QString &name)
{
    return present.contains(name, Qt::CaseInsensitive);
}
} // namespace

// One statement is made for each missing column, for example "Alter Table Auto_Letter Add METHOD
// VARCHAR(10)". A table that has them all gives an empty list.
QStringList AddMissingColumnsSQL(const QStringList &presentFields)
{
    QStringList statements;
    for (const LetterColumn &column : AddedLetterColumns()) {
        const QString name = QLatin1String(column.Name);
        if (!hasField(presentFields, name))
            statements << QStringLiteral("Alter Table Auto_Letter Add ") + name + u' ' +
                              QLatin1String(column.Type);
    }
    return statements;
}

bool LacksFields(const QStringList &requiredFields, const QStringList &presentFields)
{
    for (const QString &name : requiredFields)
        if (!hasField(presentFields, name))
            return true;
    return false;
}

QString QualifyDirectory(const QString &folder)
{
    return lettermerge::WithTrailingSeparator(folder);
}

QString FullSourceFileName(const QString &documentDirectory, const QString &name)
{
    return lettermerge::FullFileName(documentDirectory, name);
}

QString NewDocumentName(const QString &typed, TMergeMethod method)
{
    // An extension of any kind is kept, whatever the method: "Dues.txt" stays as typed, while
    // "Dues" becomes "Dues.doc" for mmWord and "Dues.rtf" otherwise.
    if (!QFileInfo(typed).suffix().isEmpty())
        return typed;
    return typed + (method == mmWord ? QStringLiteral(".doc") : QStringLiteral(".rtf"));
}

QString StoredSourceName(const QString &chosenFile, const QString &documentDirectory)
{
    const QFileInfo chosen(chosenFile);
    // Cleaning both paths removes a trailing separator, so "C:/Letters/" equals the folder of
    // "C:/Letters/Dues.rtf" and "Dues.rtf" is stored. A file in a subfolder does not match and
    // keeps its full path.
    const QString folder = QDir::cleanPath(documentDirectory);
    if (!documentDirectory.isEmpty() &&
        QDir::cleanPath(chosen.absolutePath()).compare(folder, Qt::CaseInsensitive) == 0)
        return chosen.fileName();
    return chosenFile;
}

// An empty list still returns the heading, so the caller has to check for problems first.
QString ProblemMessage(const QStringList &problems)
{
    QString message = autoletter_messages::SCheckOKStart;
    for (const QString &problem : problems)
        message += QStringLiteral("\r\n\r\n-- ") + problem;
    return message;
}

} // namespace autoletters
