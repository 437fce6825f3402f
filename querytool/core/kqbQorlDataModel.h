#pragma once

#include "framework/core/ReportServices.h"
#include "querytool/core/kqb_BDE.h"

/// The main window's data model (`QorlDataModel`): the bound model of the program's database,
/// a Firebird model (strings in single quotes, names unquoted), serving the main window's data
/// model commands.
class TkqbQorlDataModel : public IQorlDataModel
{
public:
    TkqbQorlDataModel();

    TkqbDataModel &Model() { return m_model; }

    void ClearTables() override;
    /// Adds every table and view of the database but the excluded ones; failures are listed in
    /// the "AutoLoad" messages.
    void AutoLoad(const QString &DatabaseName, const QStringList &ExcludeList,
                  const std::function<void(double)> &Progress) override;
    /// Adds a table, view or stored procedure; a failure is shown in an error box.
    void AddTable(const QString &DatabaseName, const QString &Name) override;
    /// Removes the table of that name (ignoring case); raises EkqbError when there is none.
    void RemoveTable(const QString &Name) override;
    /// Writes the model as object text; raises EkqbError when the file could not be written.
    void SaveToFile(const QString &FileName) override;
    void SetHelpFile(const QString &Value) override;

private:
    TkqbDataModel m_model;
};
