#pragma once

#include <QString>
#include <QStringList>

/// Address-list helpers of the mail code. They live in this namespace because the framework's
/// desktop-mail unit has a simpler SplitAddressList of its own (it splits on every comma).
namespace comms {

/// The bare address of an entry: the text inside angle brackets of "Name <a@b>", otherwise the
/// trimmed entry without surrounding quotes.
QString GetEmailAddr(const QString &Entry);

/// Splits an address list: "," and ";" separate entries, except inside double quotes, angle
/// brackets or parentheses; display names stay with their address; entries are trimmed and empty
/// ones dropped.
QStringList SplitAddressList(const QString &Text);

/// The domain part used for mail-exchanger look-ups: the text after the first "@" (at most 100
/// characters), or the whole text when it has no "@".
QString DomainOfAddress(const QString &Address);
} // namespace comms
