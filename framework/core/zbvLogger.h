#pragma once

#include <QString>

/// The logger base that the debug file logger and the communications logger share. A line is
/// written only while the logger's debug switch is on or the caller overrides it.
class TzbvLogger
{
public:
    TzbvLogger();
    virtual ~TzbvLogger();
    TzbvLogger(const TzbvLogger &) = delete;
    TzbvLogger &operator=(const TzbvLogger &) = delete;

    /// The debug switch: while off, only overriding calls write.
    bool GlobalDebug = false;

    /// Builds the line (GetBaseLogMessage, then `message`) and hands it to InternalLogMessage
    /// when debugging is on or `overrideDebug` is set; otherwise does nothing.
    void LogMessage(const QString &message, const QString &userName, bool overrideDebug = false);

    /// The computer's name; empty when it cannot be read.
    static QString GetMachineName();

protected:
    /// The date and time in the program's date-time format, " User name: ", the user (or
    /// "Not specified") and a blank.
    virtual QString GetBaseLogMessage(const QString &userName) const;
    /// Writes one finished line. The base raises "No Logging Mechinism Defined: Attempted to log
    /// the following message:\n\r" + the line.
    virtual void InternalLogMessage(const QString &message, bool force);
};
