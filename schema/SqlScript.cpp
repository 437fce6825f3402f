/*
 * Cuts a SQL script into single statements and reads the built-in schema scripts from the
 * program's resources. The splitter walks the text once, gathering characters in a buffer; at a
 * terminator, and once more at the end, the buffer is flushed into the result. The flush also
 * interprets SET TERM, so a statement can change how the text after it is split.
 */
#include "schema/SqlScript.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace schema {

QStringList splitSqlScript(const QString &script)
{
    QStringList statements;
    QString terminator = QStringLiteral(";");
    QString current;
    static const QRegularExpression setTerm(
        QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*(\\S*)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);

    auto flush = [&]() {
        const QString statement = current.trimmed();
        current.clear();
        if (statement.isEmpty())
            return;
        // "SET TERM ^ ;" arrives here as "SET TERM ^" when the old terminator is ";".
        const QRegularExpressionMatch m = setTerm.match(statement);
        // With ";" in force, "SET TERM ^ ;" leaves "^" as terminator; later "SET TERM ; ^"
        // restores ";". The pattern needs at least one visible character, so the terminator is
        // never empty and the main loop always moves on.
        if (m.hasMatch()) {
            terminator = m.captured(1);
            return;
        }
        // Only these exact texts are dropped; COMMIT with other words is kept as a statement.
        if (statement.compare(QStringLiteral("COMMIT"), Qt::CaseInsensitive) == 0 ||
            statement.compare(QStringLiteral("COMMIT WORK"), Qt::CaseInsensitive) == 0)
            return;
        statements.append(statement);
    };

    const int n = int(script.size());
    int i = 0;
    while (i < n) {
        const QChar c = script.at(i);
        if (c == u'\'' || c == u'"') {
            // Copy the literal or quoted identifier whole; a doubled quote stays inside.
            const int start = i++;
            // An unclosed literal runs to the end of the script.
            while (i < n) {
                if (script.at(i) == c) {
                    if (i + 1 < n && script.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            current += QStringView(script).mid(start, i - start);
            continue;
        }
        if (c == u'/' && i + 1 < n && script.at(i + 1) == u'*') {
            const int end = script.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            // The space keeps the words on either side of the comment apart.
            current += u' ';
            continue;
        }
        if (c == u'-' && i + 1 < n && script.at(i + 1) == u'-') {
            const int end = script.indexOf(u'\n', i);
            // Stops on the newline, not after it, so it still separates words.
            i = end < 0 ? n : end;
            continue;
        }
        // Tested after quotes and comments, so a terminator inside them never gets here.
        if (QStringView(script).mid(i).startsWith(terminator)) {
            i += int(terminator.size());
            flush();
            continue;
        }
        current += c;
        ++i;
    }
    // Keeps a last statement that has no terminator.
    flush();
    return statements;
}

QList<QPair<QString, QString>> schemaScripts()
{
    QList<QPair<QString, QString>> scripts;
    const QDir dir(QStringLiteral(":/schema/sql"));
    // Sorting by name sets the run order. Names compare as text, so "10" would come before "2".
    const QStringList names = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            scripts.append({name, QString::fromUtf8(file.readAll())});
    }
    return scripts;
}

} // namespace schema
