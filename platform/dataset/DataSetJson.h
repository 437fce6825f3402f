#pragma once

#include <QString>

class TDataSet;

/// A dataset's rows as JSON text, "[ { "NAME": value, ... } , ... ]": the dataset is opened
/// when it is closed and read from its first row; every visible field is a member named as the
/// field, numbers in the C locale, booleans as true/false, nulls as null, and text without its
/// leading and trailing blanks and control characters. No rows give "[  ]".
QString DataSetRowsToJson(TDataSet &DataSet);

/// Text for a JSON string literal built as text: quote and backslash escaped, every line break
/// (CR LF, lone CR or LF) one "\n", a tab "\t", other control characters and every character
/// above 127 as "\u" with four upper-case hexadecimal digits.
QString JsonStringText(const QString &Text);
