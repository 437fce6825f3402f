#pragma once

// The documents panel's list layout: its seven orders and the columns it shows.

#include <QString>
#include <QStringList>
#include <vector>

enum TzbvStorageMode { smTable, smFolder };
enum TzbvDocumentSortType {
    dstDateAscending,
    dstDateDescending,
    dstTypeAndDate,
    dstUserAndDate,
    dstCustom
};

namespace documents {

/// One of the panel's orders: its name, fields and descending fields.
struct DocumentIndex
{
    QString Name;
    QString Fields;
    QString DescFields;
};

/// The seven orders over key K, date D, type T and user U (empty names are left out).
std::vector<DocumentIndex> DocumentIndexes(const QString &Key, const QString &Date,
                                           const QString &Type, const QString &User);

/// The order a sort type chooses: an index name, or for `dstCustom` the field list (in
/// `FieldNames`, with an empty result).
QString ChosenIndexName(TzbvDocumentSortType SortType, const QString &Date, const QString &Type,
                        const QString &User);
QString CustomIndexFields(const QString &IndexFieldNames, const QString &Key, const QString &Date);

/// One column of the list: field, display width and title.
struct DocumentColumn
{
    QString Field;
    int Width = 10;
    QString Title;
    bool operator==(const DocumentColumn &o) const
    {
        return Field == o.Field && Width == o.Width && Title == o.Title;
    }
};

/// The names of the columns the panel knows about.
struct DocumentColumnNames
{
    QString Path, Document, Description, Date, Type, User;
};

/// The columns in order: the path only without central storage or when always shown, the file,
/// the optional ones that are set, then one per extra line "FIELD" or "FIELD;Title" (width 10).
std::vector<DocumentColumn> DocumentColumns(const DocumentColumnNames &Names, bool CentralDocuments,
                                            bool AlwaysShowPathField,
                                            const QStringList &DisplayFields);

/// True for a plain SQL identifier (letters, digits, "_", "$", starting with a letter), as the
/// panel's table and column names must be: they are written into its statement.
bool IsPlainIdentifier(const QString &Name);

} // namespace documents
