#pragma once

#include <QString>

class TDataSet;
class TField;
class Variant;

/// A number's JSON text in the C locale, whatever the workstation's separators.
QString JsonNumberText(const Variant &Value);

/// A field's value as a JSON value: null, a number for the numeric types, true/false for a
/// Boolean, else an escaped string (without its leading and trailing blanks and control
/// characters when `TrimText`).
QString FieldJsonValue(const TField &Field, bool TrimText = true);

/// A dataset's rows as JSON text, "[ { "NAME": value, ... } , ... ]": the dataset is opened
/// when it is closed and read from its first row; every visible field is a member named as the
/// field, valued as FieldJsonValue gives it. No rows give "[  ]".
QString DataSetRowsToJson(TDataSet &DataSet);
