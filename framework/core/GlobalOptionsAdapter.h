#pragma once

// Options for shared service units that must not depend on the options form.

#include <QString>
#include <QVariant>

/// What the service units ask of the options.
class IOptionsAdapter
{
public:
    virtual ~IOptionsAdapter();
    virtual bool HasOption(const QString &name) const = 0;
    /// The value in the option's data type (text, integer, float, Boolean, date-time); an
    /// unknown name shows the programmer-error box and answers an empty text.
    virtual QVariant Value(const QString &name) const = 0;
    /// The option's value when it exists, else `defaultValue`.
    virtual QVariant ValueDef(const QString &name, const QVariant &defaultValue) const = 0;
};

/// The adapter over GlobalOptionByName.
class TGlobalOptionsAdapter : public IOptionsAdapter
{
public:
    bool HasOption(const QString &name) const override;
    QVariant Value(const QString &name) const override;
    QVariant ValueDef(const QString &name, const QVariant &defaultValue) const override;
};
