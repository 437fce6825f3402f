/*
 * Writes a dataset to comma- or tab-separated text and backs the export dialog's choices. A format
 * caption such as "Tab Delimited (*.tab)" is the shared key: its pattern yields the export type
 * and the extension a file name must carry. The checked name and type then go through
 * RunChosenExport to one of three methods of the export target. Bare file names are placed in the
 * export folder by the same helper in the name check and in the record writer. The dialog itself
 * is a callable that must be installed before ShowExportDialog can show anything.
 */
#include "querytool/core/kqbExport.h"

#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "querytool/core/kqbDataModelClasses.h"
#include "querytool/core/kqbUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>

// Reads the folder from the "ImportExportDirectory" option; a missing option, a blank value or an
// Exception while reading it falls through to the documents folder.
QString ExportFolder()
{
    try {
        if (OptionExists(QStringLiteral("ImportExportDirectory"))) {
            if (const auto *option = GlobalOptionByName(QStringLiteral("ImportExportDirectory"))) {
                const QString folder = option->AsString().trimmed();
                if (!folder.isEmpty())
                    return folder;
            }
        }
    } catch (const Exception &) {
        // No options to read (no database yet): the documents folder serves.
    }
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// A name holding either kind of slash is returned untouched, so a path that already got its folder
// can pass through again without getting it twice. "sales.csv" gains the export folder;
// "out/sales.csv" does not.
QString ExportFilePath(const QString &fileName)
{
    if (fileName.contains(u'/') || fileName.contains(u'\\'))
        return fileName;
    return QDir(ExportFolder()).filePath(fileName);
}

namespace {

// Numbers and booleans go out without quotes; types not listed here are quoted by ExportFieldText.
bool isBareType(TFieldType type)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftBoolean:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
        return true;
    default:
        return false;
    }
}

// Doubles inner quotes before wrapping, so a"b becomes "a""b". The text is taken by value, which
// leaves the caller's string alone.
QString quoted(QString text)
{
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

} // namespace

// A null number or boolean gives an empty cell with no quotes. Memos are flattened to one line,
// and the remaining types use their display text in quotes.
QString ExportFieldText(const TField &field, QChar separator)
{
    if (isBareType(field.DataType()))
        return field.IsNull() ? QString() : field.AsString();
    if (field.DataType() == ftMemo || field.DataType() == ftFmtMemo ||
        field.DataType() == ftWideMemo) {
        QString text = field.AsString();
        // The pair must go before the single characters: one CR LF becomes two spaces here, but
        // would become four if CR and LF were replaced separately.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("  "));
        text.replace(u'\r', QStringLiteral("  "));
        text.replace(u'\n', QStringLiteral("  "));
        if (separator == u'\t')
            text.replace(u'\t', QStringLiteral("  "));
        return quoted(text);
    }
    return quoted(field.DisplayText());
}

// Returns false for a blank name, an unsupported type, a null dataset (without a message) or a
// failed write. The count is zeroed first and filled in after the commit, so a caller sees 0 on
// these failures.
bool ExportRecords(TDataSet *dataset, const QString &fileName, TkqbExportType fileType,
                   bool fieldNames, bool showResult, int *recordCount)
{
    if (recordCount)
        *recordCount = 0;
    if (IsBlank(fileName)) {
        MsgBox(QStringLiteral("Error: File Name cannot be blank."), mtError, TMsgDlgButtons(mbOK));
        return false;
    }
    QChar separator;
    if (fileType == kqbExportComma) {
        separator = u',';
    } else if (fileType == kqbExportTab) {
        separator = u'\t';
    } else {
        MsgBox(QStringLiteral("Error: The ExportRecords method does not support file type %1.")
                   .arg(int(fileType)),
               mtError, TMsgDlgButtons(mbOK));
        return false;
    }
    if (!dataset)
        return false;
    const QString path = ExportFilePath(fileName);
    int count = 0;
    // Controls stay disabled while the cursor runs through the records; both the error path and
    // the success path below must enable them again.
    dataset->DisableControls();
    try {
        // QSaveFile writes to a temporary file and replaces the target on commit. An exception
        // before that discards the partial output and leaves a file already at this path as it
        // was.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw Exception(file.errorString());
        QList<TField *> fields;
        for (int i = 0; i < dataset->FieldCount(); ++i)
            fields.append(dataset->Fields()[i]);
        QString line;
        // Ends the line with CR LF, writes it as UTF-8 and empties the buffer for the next record.
        // A short write throws, which ends the export in the catch below.
        const auto writeLine = [&] {
            line += QStringLiteral("\r\n");
            const QByteArray bytes = line.toUtf8();
            if (file.write(bytes) != bytes.size())
                throw Exception(file.errorString());
            line.clear();
        };
        if (fieldNames) {
            for (int i = 0; i < fields.size(); ++i) {
                if (i > 0)
                    line += separator;
                line += fields.at(i)->DisplayLabel();
            }
            writeLine();
        }
        for (dataset->First(); !dataset->Eof(); dataset->Next()) {
            for (int i = 0; i < fields.size(); ++i) {
                if (i > 0)
                    line += separator;
                line += ExportFieldText(*fields.at(i), separator);
            }
            writeLine();
            ++count;
        }
        if (!file.commit())
            throw Exception(file.errorString());
    } catch (const std::exception &error) {
        dataset->EnableControls();
        MsgBox(QString::fromUtf8(error.what()), mtError, TMsgDlgButtons(mbOK));
        return false;
    }
    // Leaves the dataset on its first record, not where the caller had it, and does so before the
    // controls are enabled.
    dataset->First();
    dataset->EnableControls();
    if (recordCount)
        *recordCount = count;
    if (showResult)
        MsgBox(QFileInfo(path).absoluteFilePath().toUpper() +
                   QStringLiteral(" has been successfully created (Record count = %1).")
                       .arg(FormatFloat(QStringLiteral("#,##0"), count)),
               mtInformation, TMsgDlgButtons(mbOK));
    return true;
}

// ---- The export dialog's choices ----

QString ExportFormatPattern(const QString &caption)
{
    // Takes the text from the star up to the closing bracket: in "Comma Delimited (*.csv)" the
    // star is at 17 and the bracket at 22, giving "*.csv". Without a bracket the rest of the
    // caption is used.
    const int star = int(caption.indexOf(u'*'));
    if (star < 0)
        return QString();
    const int close = int(caption.indexOf(u')', star));
    return close < 0 ? caption.mid(star) : caption.mid(star, close - star);
}

TkqbExportType ExportTypeOfFormat(const QString &caption)
{
    // Dropping two characters turns "*.csv" into "csv". A caption without a star gives an empty
    // extension, which ends in the error message below.
    const QString extension = ExportFormatPattern(caption).mid(2).toLower();
    static const QHash<QString, TkqbExportType> types{
        {QStringLiteral("adt"), kqbExportAdvantage}, {QStringLiteral("csv"), kqbExportComma},
        {QStringLiteral("xls"), kqbExportExcel},     {QStringLiteral("dat"), kqbExportDbisam},
        {QStringLiteral("dif"), kqbExportDIF},       {QStringLiteral("htm"), kqbExportHTML},
        {QStringLiteral("db"), kqbExportParadox},    {QStringLiteral("rtf"), kqbExportRichText},
        {QStringLiteral("qxv"), kqbExportZorvan},    {QStringLiteral("slk"), kqbExportSYLK},
        {QStringLiteral("tab"), kqbExportTab},       {QStringLiteral("txt"), kqbExportText},
        {QStringLiteral("doc"), kqbExportWord},
    };
    // Two formats share this extension, so the caption's wording decides between them.
    if (extension == u"dbf")
        return caption.contains(QStringLiteral("Clipper")) ? kqbExportClipper : kqbExportDbase;
    const auto found = types.constFind(extension);
    if (found != types.cend())
        return found.value();
    MsgBox(QStringLiteral("Error: Cannot translate file extension ") + extension.toUpper() +
               QStringLiteral(" to a known file format."),
           mtError, TMsgDlgButtons(mbOK));
    return kqbExportUnknown;
}

bool ExportHasOptions(TkqbExportType type)
{
    return type == kqbExportComma || type == kqbExportZorvan || type == kqbExportTab ||
           type == kqbExportText;
}

bool IsTableExport(TkqbExportType type)
{
    return type == kqbExportAdvantage || type == kqbExportClipper || type == kqbExportDbase ||
           type == kqbExportDbisam || type == kqbExportParadox;
}

// Completes fileName in place and asks before replacing a file. The name may already have gained
// an extension or folder when false is returned.
bool AcceptExportFileName(QString &fileName, const QString &caption)
{
    const auto refuse = [](const QString &message) {
        MsgBox(message, mtError, TMsgDlgButtons(mbOK));
        return false;
    };
    if (IsBlank(fileName))
        return refuse(QStringLiteral("Error: File name must be assigned."));
    const QString pattern = ExportFormatPattern(caption);
    if (!pattern.isEmpty()) {
        // "*.csv" becomes ".CSV" for the comparison. A name without a dot, such as "sales", is
        // completed to "sales.csv"; "sales.old" is left as typed and then refused.
        const QString extension = pattern.mid(1).toUpper();
        if (!fileName.contains(u'.'))
            fileName += extension.toLower();
        if (!fileName.toUpper().contains(extension))
            return refuse(QStringLiteral("Error: The file name does not contain an extension \r"
                                         "consistent with the \"") +
                          caption + QStringLiteral("\" format."));
    }
    fileName = ExportFilePath(fileName);
    const QFileInfo info(fileName);
    // A yes deletes the existing file here, before the probe and the export run.
    if (info.exists()) {
        if (MsgBox(QStringLiteral("The file ") + info.fileName().toUpper() +
                       QStringLiteral(" already exists.\r\rDo you want to replace it?"),
                   mtConfirmation, mbYesNo) != mrYes)
            return false;
        if (!QFile::remove(fileName))
            return refuse(QStringLiteral("Error: The existing file ") + fileName.toUpper() +
                          QStringLiteral(" cannot be deleted"));
    }
    // The name is tried once, so a folder that cannot be written is said before any export.
    QFile probe(fileName);
    if (!probe.open(QIODevice::WriteOnly))
        return refuse(probe.errorString());
    probe.close();
    probe.remove();
    return true;
}

bool ExportPasswordsMatch(const QString &password, const QString &confirmation)
{
    return password.compare(confirmation, Qt::CaseInsensitive) == 0;
}

QStringList ExportFormatList(TkqbModel *model)
{
    QStringList formats;
    // The model fills the list first, because its base ListExportFormats clears what it is given;
    // the two text formats are appended after that and are offered even without a model.
    if (model)
        model->ListExportFormats(formats);
    formats << QStringLiteral("Comma Delimited (*.csv)") << QStringLiteral("Tab Delimited (*.tab)");
    return formats;
}

// Table formats are tested first, then the report format; whatever is left is exported as records.
// The password reaches just the report export, and fieldNames just the record export.
bool RunChosenExport(IkqbExportTarget &target, const QString &fileName, TkqbExportType type,
                     bool fieldNames, const QString &password)
{
    if (IsTableExport(type)) {
        QString tableName = fileName;
        return target.ExportTable(tableName, type, true);
    }
    if (type == kqbExportZorvan)
        return target.ExportReport(fileName, password);
    return target.ExportRecords(fileName, type, fieldNames, true);
}

namespace {

// The runner is created on first use, so it can be installed from another file's static
// initialisation. It starts out empty.
TkqbExportDialogRunner &exportDialogRunner()
{
    static TkqbExportDialogRunner runner;
    return runner;
}

} // namespace

void SetExportDialogRunner(TkqbExportDialogRunner runner)
{
    exportDialogRunner() = std::move(runner);
}

// Without an installed runner this returns false and shows nothing; otherwise the result is the
// runner's own.
bool ShowExportDialog(IkqbExportTarget &target)
{
    return exportDialogRunner() ? exportDialogRunner()(target) : false;
}
