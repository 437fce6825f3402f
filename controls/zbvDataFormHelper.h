#pragma once

#include "platform/core/Component.h"

/// Makes every dataset of its form start closed, whatever the form's set-up left open: the form
/// calls Loaded() once it has built its components.
class TzbvDataFormHelper : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(bool AutoClose READ AutoClose WRITE SetAutoClose)
    Q_PROPERTY(bool CloseAllDataSets READ CloseAllDataSets WRITE SetCloseAllDataSets)
    Q_PROPERTY(bool ResetAllQueries READ ResetAllQueries WRITE SetResetAllQueries)

public:
    explicit TzbvDataFormHelper(QObject *AOwner = nullptr);

    bool AutoClose() const { return FAutoClose; }
    void SetAutoClose(bool v) { FAutoClose = v; }
    /// Always false; writing any value closes every dataset the owner owns.
    bool CloseAllDataSets() const { return false; }
    void SetCloseAllDataSets(bool value);
    /// Always false; writing resets the owner's search queries, at design time only.
    bool ResetAllQueries() const { return false; }
    void SetResetAllQueries(bool value);

    void Loaded() override;

private:
    void closeOwnedDataSets();
    bool FAutoClose = true;
};
