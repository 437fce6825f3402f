#pragma once

// The index combo as a sort chooser: picking a field re-runs the dataset's SELECT ordered by it.

#include "controls/zbvIndxComb.h"

class TzbvSQLSearchComponent;

namespace sortcombo_messages {
inline const QString SDefaultItem = QStringLiteral(" <<DEFAULT>> ");
inline const QString SSlowWarning = QStringLiteral(
    "POSSIBLE SLOW OPERATION AHEAD\rYou have selected a non-indexed field.  Sorts will be "
    "comparatively slow.\rProceed?");
} // namespace sortcombo_messages

/// Sorts through its own search component, which starts again from the dataset's starting
/// SELECT each time. The first item, " <<DEFAULT>> ", keeps the starting SELECT's order.
class TzbvSortComboBox : public TzbvIndexCombo
{
    Q_OBJECT
    Q_PROPERTY(bool WarnIfSlow READ WarnIfSlow WRITE SetWarnIfSlow)

public:
    explicit TzbvSortComboBox(QWidget *parent = nullptr);
    ~TzbvSortComboBox() override;

    bool WarnIfSlow() const { return FWarnIfSlow; }
    void SetWarnIfSlow(bool value) { FWarnIfSlow = value; }
    TzbvSQLSearchComponent *SearchComponent() const { return fzbvSQLSearchComponent; }

    /// Re-runs the dataset's SELECT ordered by `FieldName`; false without a dataset or when the
    /// search changed nothing. Search errors propagate.
    bool Sort(const QString &FieldName);
    /// Back to the starting SELECT without its ORDER BY.
    bool ClearSort();

    /// Runs when the user picks an item (after OnChange): asks before a slow sort, then sorts.
    virtual void Change();

protected:
    void AfterInit() override;

private:
    TzbvSQLSearchComponent *fzbvSQLSearchComponent;
    bool FWarnIfSlow = true;
};
