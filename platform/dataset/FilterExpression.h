#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

/// The client dataset's `Filter` text, compiled once into a tree and evaluated per row.
///
/// Grammar: field names bare or in brackets (`[Field Name]`); string literals in single or
/// double quotes (a doubled quote stands for itself); integer and decimal numbers; TRUE, FALSE,
/// NULL; `= <> != < > <= >=`; `+ - * /` and `||`; AND, OR, NOT; parentheses; `IS [NOT] NULL`;
/// `[NOT] LIKE` with `%` and `_`; `[NOT] IN (a, b, ...)`; the functions UPPER, LOWER,
/// SUBSTRING(s, from[, length]) and SUBSTRING(s FROM n [FOR m]), TRIM, TRIMLEFT, TRIMRIGHT,
/// YEAR, MONTH, DAY, HOUR, MINUTE, SECOND, GETDATE and DATE. Keywords and function names ignore
/// case.
///
/// Comparisons: NULL against anything is unknown, and a row passes only when the whole
/// expression is true (NOT of unknown stays unknown). Numbers compare exactly: a Decimal value or
/// a literal with decimals compares as fixed point, never through double. A quoted literal
/// compared with a date field is read as a date ('mm/dd/yyyy' or 'yyyy-mm-dd', optionally with
/// a time). Without NoPartialCompare, `Field = 'AB*'` matches every value starting with "AB".
class FilterExpression
{
public:
    enum Option { CaseInsensitive = 1, NoPartialCompare = 2 };

    /// Parses `text`. Raises Exception "Filter expression error at position N: ..." (N 1-based)
    /// on malformed text.
    FilterExpression(const QString &text, int options);
    ~FilterExpression();
    FilterExpression(FilterExpression &&other) noexcept;
    FilterExpression &operator=(FilterExpression &&other) noexcept;

    const QString &text() const;
    int options() const;

    /// Field names the expression uses (as written, without brackets), each once, in order of
    /// first use.
    QStringList fieldNames() const;

    /// Evaluates for one row: `value(name)` gives the field's value as a QVariant (null QVariant
    /// for NULL; QString, int/qlonglong, double, bool, QDate/QDateTime, or Decimal through
    /// QVariant::fromValue<Decimal>). Exceptions from `value` (an unknown field) pass through;
    /// a value that cannot take part in the expression raises Exception naming the position.
    bool matches(const std::function<QVariant(const QString &name)> &value) const;

    /// Where GETDATE and DATE() take the current time from; the system clock by default.
    void setClock(std::function<QDateTime()> clock);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
