/*
 * Moves rows between delimited text files and database tables, with some dialog, INI and file
 * helpers around that. An import settles the table and field names, copies the table's column
 * layout into a row dataset, then splits, checks and writes one line at a time through that
 * dataset's SQL writer. Accepted lines share one transaction, while rejected ones go to an error
 * file that is closed before the commit. An export asks for a folder, tables and row counts, then
 * dumps each table under a header line that the import can read back. Table names and look-up
 * fields pass the identifier check before they are joined into statement text.
 */
#include "framework/core/HarborneUtil.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/core/zbvSQLWriter.h"
#include "framework/core/LookupEntryRules.h"
#include "framework/core/GenutilExport.h"
#include "framework/core/GenutilFiles.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/Exception.h"
#include "platform/core/FileReaders.h"
#include "platform/core/IniFile.h"
#include "platform/core/ScopeGuards.h"
#include "platform/dataset/Field.h"
#include "platform/sql/TransactionScope.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <filesystem>
#include <memory>
#include <optional>

using namespace harborne_messages;

// Both hooks start out as empty functions. The code that calls them tests for that first and
// treats a missing hook like a user who cancelled.
TTableChooser ExportTableChooser;
TNumberDialog GetMeANumberDialog;

namespace {

const QString SExtensionMap = QStringLiteral(".map");

// Table and column names cannot be bound as query parameters, so they have to be joined into the
// statement text. Calling this first turns a bad name into an exception before any SQL is built
// from it.
void requireIdentifier(const QString &name)
{
    if (!IsPlainIdentifier(name))
        throw Exception(SBadIdentifier.arg(name));
}

/// The file name with its extension replaced (or added), as the program's file helpers do.
QString changeFileExt(const QString &fileName, const QString &extension)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    QString base = fileName;
    // Only the last suffix goes, together with its dot: "members.txt" loses 4 characters and
    // becomes "members_error.csv" with the error suffix. A name without a suffix is left whole and
    // just gets the new ending.
    if (!suffix.isEmpty())
        base.chop(suffix.size() + 1);
    return base + extension;
}

QStringList readLines(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(file.errorString());
    // The file is opened without text mode, so the decoder gets the bytes as they are on disk and
    // does the line splitting itself.
    return DecodeTextFileLines(file.readAll());
}

QStringList toList(const TStrings &strings)
{
    QStringList list;
    for (int i = 0; i < strings.Count(); ++i)
        list.append(strings[i]);
    return list;
}

QStringList splitLine(const QString &line, QChar delimiter, bool trim)
{
    // A fresh list with KeepLongest off means that no field of an earlier line can show up in the
    // result.
    TStringList fields;
    ParseStringIntoStringList(line, fields, delimiter, false, trim);
    return toList(fields);
}

QString errorLine(const QString &line, QChar delimiter, const QString &message)
{
    // One line per rejected record: the engine's multi-line messages are joined with blanks.
    QString quoted =
        message.split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts)
            .join(QLatin1Char(' '));
    // Quotes inside the message are doubled so that the closing quote of the added field stays
    // recognisable.
    quoted.replace(QLatin1String("'"), QLatin1String("''"));
    return line + delimiter + QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

/// The look-up of an import: the return value for a match value.
class ImportLookup
{
public:
    ImportLookup(const QString &databaseName, const QString &table, const QString &matchField,
                 const QString &returnField, const QString &extra)
        : m_returnField(returnField)
    {
        // All three names are checked before the first piece of statement text is put together.
        requireIdentifier(table);
        requireIdentifier(matchField);
        requireIdentifier(returnField);
        m_query.SetDatabaseName(databaseName);
        // The extra condition is program text from the caller, never a user's entry.
        m_query.SQL().Add(QStringLiteral("Select ") + matchField + QLatin1Char(',') + returnField +
                          QStringLiteral(" from ") + table);
        m_query.SQL().Add(QStringLiteral("WHERE (") + matchField +
                          QStringLiteral(" = :MyQueryParam)"));
        // The extra text lands on its own line after the WHERE condition, so it has to continue
        // that condition, for instance with "and ...", or be a clause that may follow it.
        if (!extra.isEmpty())
            m_query.SQL().Add(extra);
        m_query.ParamByName(QStringLiteral("MyQueryParam")).SetAsInteger(-1);
    }

    // Runs the prepared statement again for one match value and returns the return field of the
    // first row found. Further rows are ignored, and no row gives an empty string.
    QString valueFor(int match)
    {
        // The query is closed before its parameter changes, so that Open runs it again with the
        // new value.
        m_query.Close();
        m_query.ParamByName(QStringLiteral("MyQueryParam")).SetAsInteger(match);
        m_query.Open();
        QString result;
        if (!m_query.Eof())
            result = m_query.FieldByName(m_returnField)->AsString();
        m_query.Close();
        return result;
    }

private:
    TLiteQuery m_query;
    QString m_returnField;
};

/// The table's flag columns: those of the domains that hold 'T' or 'F'.
QSet<QString> flagColumns(const QString &databaseName, const QString &table)
{
    TLiteQuery query;
    query.SetDatabaseName(databaseName);
    query.SQL().Add(QStringLiteral(
        "select trim(RDB$FIELD_NAME) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = "
        ":TABLE_NAME and trim(RDB$FIELD_SOURCE) in (:PSEUDO_LOG, :LOGICAL)"));
    // Firebird stores unquoted names in upper case, so the table name is raised to match. The
    // column names collected below are upper-cased too, which is why checkValueFits looks them up
    // with toUpper.
    query.ParamByName(QStringLiteral("TABLE_NAME")).SetAsString(table.toUpper());
    query.ParamByName(QStringLiteral("PSEUDO_LOG")).SetAsString(lookupentry::PseudoLogDomain);
    query.ParamByName(QStringLiteral("LOGICAL")).SetAsString(lookupentry::LogicalDomain);
    query.Open();
    QSet<QString> names;
    for (; !query.Eof(); query.Next())
        names.insert(query.Fields()[0]->AsString().trimmed().toUpper());
    query.Close();
    return names;
}

// Picks out the types whose Size is compared with the length of a value. For the other types
// checkValueFits makes no length check.
bool isTextField(const TField *field)
{
    switch (field->DataType()) {
    case ftString:
    case ftWideString:
    case ftFixedChar:
        return true;
    default:
        return false;
    }
}

/// Checks that the value fits its column before it is set: a text no longer than the column, a
/// flag 'T' or 'F', and a number or date that the column's type reads (the field's own
/// conversion refuses the rest). A value the dataset would cut or store as it stands but the
/// office never meant fails its line, naming the column.
void checkValueFits(TField *field, const QString &value, const QSet<QString> &flags)
{
    // The writer's own words for an empty value.
    if (value.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0 ||
        value.compare(QLatin1String("0/0/0000"), Qt::CaseInsensitive) == 0)
        return;
    const QString name = field->FieldName();
    // A Size of 0 or less counts as no limit. With a Size of 5, the value "ABCDEF" is refused and
    // the message names both 5 and 6.
    if (isTextField(field) && field->Size() > 0 && value.size() > field->Size())
        throw Exception(SValueTooLong.arg(name).arg(value.size()).arg(field->Size()));
    // The comparison is case-sensitive, so "t" or "Y" in a flag column fails the line. The word
    // NULL has already returned above and is accepted for flags as well.
    if (flags.contains(name.toUpper()) && value != QLatin1String("T") &&
        value != QLatin1String("F"))
        throw Exception(SNotAFlag.arg(name, value));
}

// Runs after the commit, so the abort that ends a run with failures undoes none of the accepted
// lines. It only stops the caller's further work, whether or not the user opens the error file.
void showImportSummary(int failed, int imported, const QString &errorFile)
{
    QString text = QString::number(failed) + SRecordsFailed + QLatin1Char('\r') +
                   QString::number(imported) + SRecordsImported;
    if (failed > 0) {
        text += QLatin1Char('\r') + SDisplayErrorFile.arg(errorFile);
        if (MessageDlg(text, mtConfirmation, mbYesNo) == mrYes)
            OpenOrPrintFile(errorFile, QStringLiteral("open"), QString());
        Abort();
    }
    ShowMessage(text);
}

} // namespace

bool ParseStringIntoStringList(const QString &Line, TStrings &TargetList, QChar DelimiterChar,
                               bool KeepLongest, bool TrimFields)
{
    if (!KeepLongest)
        TargetList.Clear();
    QString text = Line;
    // The loop below stops once it has passed the last delimiter, so "a|b|" would lose its empty
    // third field. The added blank makes that field appear, as " " or, when trimming, as "".
    if (text.endsWith(DelimiterChar))
        text += QLatin1Char(' ');
    int position = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        QString field;
        // A quote counts as opening only when it is the very first character of the field. In
        // a|"b|c"|d the second field is b|c, while in a| "b|c" the blank before the quote makes it
        // an ordinary character and the field is split.
        if (text.at(i) == QLatin1Char('"')) {
            // A quoted field: up to the closing quote, doubled quotes standing for one; anything
            // after the closing quote up to the delimiter belongs to the field as well.
            ++i;
            // A missing closing quote is no error: the field then takes the rest of the line,
            // delimiters included.
            while (i < n) {
                const QChar c = text.at(i);
                if (c == QLatin1Char('"')) {
                    // Two quotes in a row add one quote and are both skipped, so "say ""hi"""
                    // yields say "hi".
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        field += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += c;
                ++i;
            }
            while (i < n && text.at(i) != DelimiterChar)
                field += text.at(i++);
        } else {
            while (i < n && text.at(i) != DelimiterChar)
                field += text.at(i++);
        }
        ++i; // the delimiter
        if (TrimFields)
            field = field.trimmed();
        // Merges by position when KeepLongest is set. A list of "abc", "d" and the line ab|efg|h
        // give "abc", "efg", "h": the first entry is longer and stays, the second is replaced, the
        // third is new.
        if (!KeepLongest || position >= TargetList.Count())
            TargetList.Add(field);
        else if (field.size() > TargetList[position].size())
            TargetList.SetStrings(position, field);
        ++position;
    }
    return true;
}

bool IsPlainIdentifier(const QString &Name)
{
    // Static, so the pattern is built once and shared by later calls. A dot is not among the
    // allowed characters, so a qualified name such as A.B is refused.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    return identifier.match(Name).hasMatch();
}

QString ImportErrorFileName(const QString &DataFile)
{
    return changeFileExt(DataFile, SErrorFileSuffix);
}

bool ImportSampleFile(const QString &TargetDirectory, const QString &TargetFileName,
                      const QString &LookupTableName, const QString &LookupMatchField,
                      const QString &LookupReturnField, const QString &ExtraString,
                      TDatabase *TargetDatabase, bool ChildRecord, bool Update, QChar DelimiterChar,
                      const QString &TargetDatabaseTable, bool CopyMemberID, bool SuppressMessage)
{
    QString directory = TargetDirectory;
    if (!directory.isEmpty() && !directory.endsWith(QLatin1Char('/')) &&
        !directory.endsWith(QLatin1Char('\\')))
        directory += QLatin1Char('/');
    const QString dataFile = directory + TargetFileName;
    const QString mapFile = changeFileExt(dataFile, SExtensionMap);
    QString table = TargetDatabaseTable;
    // Without a table name the file name supplies it: "members.txt" loads into members. A dot in
    // first place is not cut, so ".txt" stays as it is and fails the identifier check.
    if (table.isEmpty()) {
        table = TargetFileName;
        const qsizetype dot = table.lastIndexOf(QLatin1Char('.'));
        if (dot > 0)
            table.truncate(dot);
    }
    // The table name comes from a file name: only a plain identifier may reach the statement.
    requireIdentifier(table);
    if (!QFileInfo(dataFile).isFile())
        throw Exception(SDataFileNotFound.arg(dataFile));
    if (!TargetDatabase)
        throw Exception(QStringLiteral("No database"));
    const QString databaseName = TargetDatabase->DatabaseName();

    // The table's columns, read without fetching its rows.
    TLiteQuery columns;
    columns.SetDatabaseName(databaseName);
    // The condition is never true, so the statement returns the column descriptions and no rows.
    columns.SQL().Add(QStringLiteral("Select * from ") + table + QStringLiteral(" where 1 = 0"));
    columns.Open();
    TzbvSQLWriterDataset row;
    // Gives the row dataset the same names, types and sizes as the table. The definitions have to
    // be complete before CreateDataSet, and they must be copied while the query is still open
    // because its fields are read here.
    for (TField *field : columns.Fields()) {
        TFieldDef &def = row.FieldDefs().AddFieldDef();
        def.Name = field->FieldName();
        def.DataType = field->DataType();
        def.Size = field->Size();
        if (const TFieldDef *source = columns.FieldDefs().Find(field->FieldName()))
            def.Precision = source->Precision;
    }
    columns.Close();
    const QSet<QString> flags = flagColumns(databaseName, table);
    row.CreateDataSet();
    TzbvCustomSQLWriter *writer = row.SQLWriter();
    writer->SetDBName(databaseName);
    writer->SetTableName(table);
    writer->SetDataset(&row);

    // Created before the error file is opened, so a bad look-up name stops the import while the
    // error file of an earlier run is still intact.
    std::unique_ptr<ImportLookup> lookup;
    if (!LookupTableName.isEmpty())
        lookup = std::make_unique<ImportLookup>(databaseName, LookupTableName, LookupMatchField,
                                                LookupReturnField, ExtraString);

    const QString errorFileName = ImportErrorFileName(dataFile);
    QFile errorFile(errorFileName);
    // Opening truncates the error file of an earlier run, and a run without rejects leaves an
    // empty one. Importing "x_error.csv" itself writes to "x_error_error.csv", so a second run
    // over the rejected lines does not overwrite its own input.
    if (!errorFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ShowMessage(SErrorFileInUse);
        Abort();
    }

    const bool hasMap = QFileInfo(mapFile).isFile();
    QStringList lines = readLines(dataFile);
    const QStringList headerSource = hasMap ? readLines(mapFile) : lines;
    QStringList names = headerSource.isEmpty()
                            ? QStringList()
                            : splitLine(headerSource.front(), DelimiterChar, true);
    // A single known name is enough to treat the line as a header. Names in it that the table
    // lacks are passed over when the rows are written.
    bool anyKnown = false;
    for (const QString &name : names)
        anyKnown = anyKnown || row.FindField(name) != nullptr;
    if (!anyKnown) {
        const int count = int(std::min<qsizetype>(names.size(), row.FieldCount()));
        names.clear();
        for (int i = 0; i < count; ++i)
            names.append(row.Fields()[i]->FieldName());
    }
    // Lines are reported by their number in the data file.
    int lineNumber = 0;
    if (anyKnown && !hasMap && !lines.isEmpty()) {
        lines.removeFirst();
        lineNumber = 1;
    }

    // Spans the whole loop, so the accepted lines become permanent together at the commit below.
    TransactionScope transaction(*TargetDatabase);

    int failed = 0;
    int imported = 0;
    // Counts and records one rejected line. The line's text is kept as it was read, so it can be
    // corrected and imported again.
    auto reject = [&](const QString &line, const QString &message) {
        ++failed;
        errorFile.write(
            (errorLine(line, DelimiterChar, message) + QStringLiteral("\r\n")).toUtf8());
    };
    {
        // Closed before the commit, so that the rejected lines are on disk whatever follows.
        const th::ScopeGuard closeErrors([&errorFile] { errorFile.close(); });
        for (const QString &line : std::as_const(lines)) {
            // Counted before the length test, so that skipped short lines do not shift the
            // reported numbers.
            ++lineNumber;
            // Such a line is neither imported nor failed and appears in no count.
            if (line.size() < 3)
                continue;
            // Values keep their blanks, unlike the header names, which were trimmed so that they
            // can be found as fields.
            QStringList values = splitLine(line, DelimiterChar, false);
            // The blank that stands for an empty last field is no value to write.
            if (line.endsWith(DelimiterChar) && !values.isEmpty())
                values.last().clear();
            // A child line writes several rows: one unit keeps a failed line from leaving some
            // of them behind while the lines before it stay.
            TDatabase *lineDatabase = ChildRecord ? writer->Database() : nullptr;
            // Stays empty outside child-record mode, where a line writes a single row, and the
            // commit and rollback below are skipped then.
            std::optional<SavepointScope> unit;
            if (lineDatabase)
                unit.emplace(*lineDatabase);
            try {
                if (ChildRecord) {
                    if (names.size() < 2)
                        throw Exception(
                            QStringLiteral("Child-record import needs two field names"));
                    TField *master = row.FieldByName(names.at(0));
                    TField *child = row.FieldByName(names.at(1));
                    for (qsizetype i = values.size() - 1; i >= 1; --i) {
                        if (values.at(i).isEmpty())
                            continue;
                        // Both are cleared before each row so that no value of the previous one
                        // carries over into the next insert.
                        writer->Clear();
                        writer->ClearAllFieldValues();
                        checkValueFits(master, values.at(0), flags);
                        checkValueFits(child, values.at(i), flags);
                        writer->SetField(master, values.at(0));
                        writer->SetField(child, values.at(i));
                        writer->Insert();
                    }
                } else {
                    writer->Clear();
                    writer->ClearAllFieldValues();
                    for (qsizetype p = names.size() - 1; p >= 0; --p) {
                        TField *field = row.FindField(names.at(p));
                        if (!field)
                            continue;
                        // A line may have fewer values than there are names. The missing ones
                        // count as empty, and no field is set for an empty value.
                        const QString value = p < values.size() ? values.at(p) : QString();
                        if (value.isEmpty())
                            continue;
                        // Only the first named column can be the key, and only for an update. As
                        // the loop runs from the last name to the first, the key is set after the
                        // other fields.
                        const bool key = Update && p == 0;
                        checkValueFits(field, value, flags);
                        if (key)
                            writer->SetKeyField(field, value);
                        else
                            writer->SetField(field, value);
                        // The same value also goes into Member_ID when the table has that column,
                        // and as a key if MEMBER_TABLE_ID is the key itself.
                        if (CopyMemberID && names.at(p).compare(QLatin1String("MEMBER_TABLE_ID"),
                                                                Qt::CaseInsensitive) == 0) {
                            if (TField *memberId = row.FindField(QStringLiteral("Member_ID"))) {
                                if (key)
                                    writer->SetKeyField(memberId, value);
                                else
                                    writer->SetField(memberId, value);
                            }
                        }
                    }
                    // Has to follow the loop above, because the match value is read back from the
                    // row's field. The result replaces whatever the file supplied for the return
                    // field.
                    if (lookup) {
                        TField *match = row.FieldByName(LookupMatchField);
                        TField *target = row.FieldByName(LookupReturnField);
                        bool ok = false;
                        // The look-up works on whole numbers only. Text such as "12a" or an empty
                        // match value skips the query and sets an empty string.
                        const int matchValue = match->AsString().toInt(&ok);
                        writer->SetField(target, ok ? lookup->valueFor(matchValue) : QString());
                    }
                    if (Update)
                        writer->UpdateElseInsert();
                    else
                        writer->Insert();
                }
                if (unit)
                    unit->commit();
                // Reached only after the write and, in child mode, the savepoint's commit have
                // succeeded, so a line is counted either here or in reject.
                ++imported;
            } catch (const EAbort &) {
                // Caught ahead of the general handler so that a silent abort ends the import
                // instead of being recorded as a bad line.
                throw;
            } catch (const std::exception &e) {
                // An undo that fails stops the import: the line's rows could otherwise stay.
                if (unit)
                    unit->rollback();
                reject(line, SLineFailed.arg(lineNumber) + QString::fromUtf8(e.what()));
            }
        }
    }

    // The lines that were written stay; the rejected ones wait in the error file for another run.
    try {
        transaction.commit();
    } catch (const std::exception &) {
        // The exception goes on after the message, so the caller cannot take a failed commit for a
        // finished import.
        ShowMessage(SCommitFailed);
        throw;
    }

    // With messages on, a run with failures leaves through the abort inside the summary. The false
    // result below is therefore seen only by callers that suppress the messages.
    if (!SuppressMessage)
        showImportSummary(failed, imported, errorFileName);
    return failed == 0;
}

QString GetFieldMapString(const QString &DatabaseName, const QString &TableName)
{
    // The name goes into the statement text below, so it is checked first. The result, such as
    // ID|NAME|CITY, has the form of a header line for a "|" import.
    requireIdentifier(TableName);
    TLiteQuery query;
    query.SetDatabaseName(DatabaseName);
    query.SQL().Add(QStringLiteral("Select * from ") + TableName + QStringLiteral(" where 1 = 0"));
    query.Open();
    QStringList names;
    for (TField *field : query.Fields())
        names.append(field->FieldName());
    return names.join(QLatin1Char('|'));
}

TzbvBatchSQLDataset *MakeMeADataset(const QString &DatabaseName, const QString &TableName)
{
    requireIdentifier(TableName);
    // Held by a smart pointer until Open has succeeded, so a failing statement does not leak the
    // dataset. After release the caller owns it.
    auto dataset = std::make_unique<TzbvBatchSQLDataset>();
    dataset->SetDatabaseName(DatabaseName);
    dataset->SQL().Add(QStringLiteral("Select * from ") + TableName);
    dataset->Open();
    return dataset.release();
}

bool ExportData(const QString &DatabaseName, const QString &TableName, const QString &FileName,
                int ExportCount)
{
    // The header query and the dataset come before the file is opened, so a wrong table name
    // throws without emptying an existing export file.
    const QString header = GetFieldMapString(DatabaseName, TableName);
    std::unique_ptr<TzbvBatchSQLDataset> dataset(MakeMeADataset(DatabaseName, TableName));
    QFile file(FileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(file.errorString());
    const QByteArray lineEnd("\r\n");
    file.write(header.toUtf8() + lineEnd);
    int written = 0;
    dataset->First();
    // A count of 0 or below switches the limit off, which is how the -1 of the dialog's "All"
    // choice exports the whole table.
    while (!dataset->Eof() && (ExportCount <= 0 || written < ExportCount)) {
        QStringList values;
        for (TField *field : dataset->Fields())
            values.append(field->AsString());
        file.write(CsvLine(values, QLatin1Char('|')).toUtf8() + lineEnd);
        ++written;
        dataset->Next();
    }
    file.close();
    return file.error() == QFileDevice::NoError;
}

TModalResult GetMeANumber(const QString &FormCaption, const QString &LabelCaption,
                          bool AllButtonVisible, bool ShowAllChoice, int &Value)
{
    if (!GetMeANumberDialog)
        return mrCancel;
    return GetMeANumberDialog(FormCaption.isEmpty() ? SNumberCaption : FormCaption,
                              LabelCaption.isEmpty() ? SNumberLabel : LabelCaption,
                              AllButtonVisible, ShowAllChoice, Value);
}

QString ProgramIniFileName()
{
    // Only the last suffix of the program file is dropped, so "office.v2.exe" would give
    // "office.v2.INI".
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QDir(folder).filePath(QFileInfo(Environment().programFile()).completeBaseName() +
                                 QStringLiteral(".INI"));
}

void ExportDataTables(const QString &DatabaseName, const QString &TableMask)
{
    QString folder;
    if (!GetAndSaveDirectoryPath(folder, QStringLiteral("LastExportDir"), ProgramIniFileName(),
                                 false))
        return;
    TStringList all;
    Session.GetTableNames(DatabaseName, TableMask, false, false, all);
    // Filters the names again, ignoring case, so "MEM*" also finds "members". An empty mask stands
    // for "*".
    const QRegularExpression mask(QRegularExpression::wildcardToRegularExpression(
                                      TableMask.isEmpty() ? QStringLiteral("*") : TableMask),
                                  QRegularExpression::CaseInsensitiveOption);
    QStringList candidates;
    for (int i = 0; i < all.Count(); ++i)
        if (mask.match(all[i]).hasMatch())
            candidates.append(all[i]);
    const QStringList chosen =
        ExportTableChooser ? ExportTableChooser(SChoicesCaption, candidates) : QStringList();
    if (chosen.isEmpty())
        return;
    // The first prompt offers 40. The dialog changes this variable by reference, so the number
    // entered for one table is offered for the next.
    int count = 40;
    bool asking = true;
    QDir().mkpath(folder);
    for (const QString &table : chosen) {
        if (asking) {
            const TModalResult result = GetMeANumber(QString(), QString(), true, true, count);
            // Cancelling part-way keeps the files already written and skips the completion
            // message.
            if (result == mrCancel || result == mrNone)
                return;
            // "OK to All" ends the questions, and the current count then applies to the remaining
            // tables.
            if (result == mrAll)
                asking = false;
        }
        ExportData(DatabaseName, table, QDir(folder).filePath(table + QStringLiteral(".txt")),
                   count);
    }
    ShowMessage(SExportComplete);
}

bool GetAndSaveDirectoryPath(QString &Directory, const QString &PathType,
                             const QString &IniFileName, bool MustExist)
{
    Q_UNUSED(MustExist); // the folder chooser offers to make a new folder either way
    std::unique_ptr<TIniFile> ini;
    if (!IniFileName.isEmpty()) {
        QDir().mkpath(QFileInfo(IniFileName).absolutePath());
        ini = std::make_unique<TIniFile>(IniFileName);
        // The path passed in serves as the default when nothing is remembered yet. Directory is
        // overwritten here already, so after a Cancel it can hold the remembered path although the
        // result is false.
        Directory = ini->ReadString(QStringLiteral("Paths"), PathType, Directory);
    } else if (Directory.isEmpty()) {
        Directory = Environment().programDirectory();
    }
    const QString chosen = Prompts().chooseDirectory(QString(), Directory);
    if (chosen.isEmpty())
        return false;
    Directory = chosen;
    if (ini)
        ini->WriteString(QStringLiteral("Paths"), PathType, Directory);
    return true;
}

QString StripLeadingZeros(const QString &Text)
{
    // A text of zeros only becomes empty: "00120" gives "120" and "000" gives "". A sign in front
    // stops the scan, so "-007" stays as it is.
    qsizetype i = 0;
    while (i < Text.size() && Text.at(i) == QLatin1Char('0'))
        ++i;
    return Text.mid(i);
}

bool ZBVCopyFileWithMode(const QString &SourceFile, const QString &DestinationFile, int OpenMode)
{
    Q_UNUSED(OpenMode);
    namespace fs = std::filesystem;
    const fs::path from(QFile::encodeName(SourceFile).toStdString());
    const fs::path to(QFile::encodeName(DestinationFile).toStdString());
    // The calls below take this error code and report file errors through it rather than by
    // throwing.
    std::error_code ec;
    if (!fs::is_regular_file(from, ec)) {
        ShowMessage(SFileCopyError);
        return false;
    }
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::last_write_time(to, fs::last_write_time(from, ec), ec);
    // Also covers a copy whose modification time could not be set. The destination has been
    // replaced by then, even though the answer is false.
    if (ec) {
        ShowMessage(SFileCopyError);
        return false;
    }
    return true;
}
