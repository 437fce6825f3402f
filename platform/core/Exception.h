#pragma once

#include <QString>
#include <exception>

/// The class library's base exception: a message the user can read.
/// Failures anywhere in the program are raised as Exception or a class derived from it and
/// caught once, at the application's exception hook.
class Exception : public std::exception
{
public:
    explicit Exception(const QString &message, int helpContext = 0);
    ~Exception() override;

    /// The class library's `Message` property.
    const QString &Message() const { return m_message; }
    void SetMessage(const QString &message);
    int HelpContext() const { return m_helpContext; }

    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
    int m_helpContext = 0;
};

/// The silent abort: ends an operation without a message. Only the top-level hook swallows it.
class EAbort : public Exception
{
public:
    EAbort();
    explicit EAbort(const QString &message);
};

/// Raises the silent abort.
[[noreturn]] void Abort();

/// A conversion failed (text to number or date, value out of range).
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

/// A component or value is not of the class an operation needs.
class EInvalidCast : public Exception
{
public:
    using Exception::Exception;
};
