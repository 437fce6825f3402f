#include "querytool/core/kqbExport.h"

#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "querytool/core/kqbUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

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

QString ExportFilePath(const QString &fileName)
{
    if (fileName.contains(u'/') || fileName.contains(u'\\'))
        return fileName;
    return QDir(ExportFolder()).filePath(fileName);
}

namespace {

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

QString quoted(QString text)
{
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

} // namespace

QString ExportFieldText(const TField &field, QChar separator)
{
    if (isBareType(field.DataType()))
        return field.IsNull() ? QString() : field.AsString();
    if (field.DataType() == ftMemo || field.DataType() == ftFmtMemo ||
        field.DataType() == ftWideMemo) {
        QString text = field.AsString();
        text.replace(QStringLiteral("\r\n"), QStringLiteral("  "));
        text.replace(u'\r', QStringLiteral("  "));
        text.replace(u'\n', QStringLiteral("  "));
        if (separator == u'\t')
            text.replace(u'\t', QStringLiteral("  "));
        return quoted(text);
    }
    return quoted(field.DisplayText());
}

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
    dataset->DisableControls();
    try {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw Exception(file.errorString());
        QList<TField *> fields;
        for (int i = 0; i < dataset->FieldCount(); ++i)
            fields.append(dataset->Fields()[i]);
        QString line;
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
