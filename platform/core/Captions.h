#pragma once

#include <QString>

/// The caption a clerk reads for a database name a window shows: a table, a field, or a header
/// the query tool made from a field ("MEMBER_TABLE_ID", "Applied_payment_undo", "Last_name_mixed").
/// The program's own caption where it has one (a field's upper-case search copy says so, its
/// mixed-case copy is the plain caption; a header made of either reads plain), else the name's
/// words capitalised with the usual abbreviations kept upper case. Text already written by a person
/// (a blank in it, or upper and lower case mixed other than in the tool's own "First_rest" form) is
/// returned unchanged, as is everything that is not a plain name. Only for showing: files and SQL
/// keep the name.
QString ReadableCaption(const QString &name);
