#pragma once

// The charge calculation form's calcs as one catalogue: built-in calcs are made in code, the
// calcs users set up are kept as JSON in CUSTOM_FORM under "TChargeCalcForm".

#include "dues/setup/zbvCustomCalc.h"
#include "framework/core/CustomForm.h"

#include <QByteArray>

/// The form class name the calcs are stored under.
inline const QString SChargeCalcFormClassName = QStringLiteral("TChargeCalcForm");

/// The owner of the charge calculation calcs, with their JSON form.
class TChargeCalcCatalogue : public TzbvCalcOwner
{
    Q_OBJECT
public:
    explicit TChargeCalcCatalogue(QObject *AOwner = nullptr) : TzbvCalcOwner(AOwner) {}

    /// Every calc with the properties that differ from their defaults (UseMin and UseMax always),
    /// references by calc name, amounts as exact text.
    QByteArray ToJson() const;
    /// Puts the calcs of `json` on this catalogue: a calc of a known name and class takes the
    /// stored properties (absent ones return to their defaults; handlers stay), a new name is
    /// created; a stored calc whose class differs from the existing one is passed over.
    /// References are resolved by name after all calcs exist. Raises Exception when the data is
    /// not a calc catalogue.
    void LoadJson(const QByteArray &json);
};

/// Writes the catalogue into CUSTOM_FORM under "TChargeCalcForm". Database errors propagate.
void SaveChargeCalcCatalogue(const TChargeCalcCatalogue &catalogue,
                             const QString &databaseName = framework::MainDatabaseName);

/// With the switch "StreamDues" among `commandLine` (any letter case) and a stored catalogue,
/// loads it onto `catalogue` and returns true; otherwise leaves the catalogue as it is.
bool ReadStoredChargeCalcCatalogue(TChargeCalcCatalogue &catalogue, const QStringList &commandLine,
                                   const QString &databaseName = framework::MainDatabaseName);
