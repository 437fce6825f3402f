/*
 * Sets up one Firebird data model and forwards the main window's table, load, save and help
 * commands to it. Removal and saving turn the model's quiet failures into exceptions, so a caller
 * of those two has no result to check.
 */
#include "querytool/core/kqbQorlDataModel.h"

#include "querytool/core/kqbUtil.h"

TkqbQorlDataModel::TkqbQorlDataModel()
{
    RegisterKqbDataModel();
    m_model.SetName(QStringLiteral("QorlDataModel"));
    m_model.SetDatabaseType(kqbInterBase);
    m_model.StringQuote = kqbQuoteSingle;
    m_model.NameQuote = kqbQuoteNone;
}

void TkqbQorlDataModel::ClearTables()
{
    m_model.ClearJoins();
    m_model.ClearTables();
}

void TkqbQorlDataModel::AutoLoad(const QString &DatabaseName, const QStringList &ExcludeList,
                                 const std::function<void(double)> &Progress)
{
    // The lambda holds Progress by reference, which is good only while this call lasts. An empty
    // Progress is skipped.
    m_model.AutoLoad(DatabaseName, false, false, ExcludeList, [&Progress](TkqbPercent percent) {
        if (Progress)
            Progress(double(percent));
    });
}

void TkqbQorlDataModel::AddTable(const QString &DatabaseName, const QString &Name)
{
    m_model.AddTable(DatabaseName, Name, false);
}

void TkqbQorlDataModel::RemoveTable(const QString &Name)
{
    // Lookup errors are silenced so that a missing name gives the message below; the model removes
    // by alias, hence the translation from name.
    const TkqbTable *table = WithoutErrors(m_model, [&] { return m_model.TableByName(Name); });
    if (!table)
        throw EkqbError(QStringLiteral("Error: Table Name [%1] does not exist").arg(Name));
    m_model.RemoveTable(table->TableAlias());
}

void TkqbQorlDataModel::SaveToFile(const QString &FileName)
{
    if (!m_model.SaveToFile(FileName))
        throw EAbort(QString());
}

void TkqbQorlDataModel::SetHelpFile(const QString &Value)
{
    m_model.About()->SetHelpFile(Value);
}
