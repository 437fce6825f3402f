#pragma once

// Plain routines on field and table names for code that builds SQL text.

#include "platform/core/StringList.h"

#include <QString>

class TDataSet;

/// The field's `Origin` (its table-qualified column) when the dataset has the field and the
/// origin is neither empty nor "NONE"; otherwise the name as given. A null dataset gives the name.
QString GetQualifiedFieldName(const QString &FieldName, const TDataSet *DataSet);

/// Clears `List` and adds the pieces of `Text` between `Delimiter` characters, in order. Empty
/// pieces (two delimiters in a row, a final delimiter) are left out.
void ParseFields(QChar Delimiter, const QString &Text, TStrings &List);

/// The text with every space removed.
QString RemoveBlanks(const QString &Text);
