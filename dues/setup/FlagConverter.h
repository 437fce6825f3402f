#pragma once

// The flag manager: turns a flag word into its named flags and back.

#include "dues/setup/FlagConverterRules.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTableView;

class TFlagManagerDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TFlagManagerDlg(QWidget *parent = nullptr);

    /// The list offered (all flags); the shown rows are those passing the filter.
    void SetFlagLookup(const QVector<TFlagEntry> &list);
    /// A dataset filter over the list's fields; empty shows every flag.
    void SetFlagFilter(const QString &filter);
    QVector<TFlagEntry> ShownFlags() const { return m_shown; }
    QVector<TFlagEntry> IncludedFlags() const { return m_included; }

    /// Splits "Current Flag Value" into the shown flags it holds. Raises "Invalid Integer value".
    void Refresh();
    /// Includes the shown flag of `row`; a flag already included shows "Already included".
    void IncludeFlagRow(int row);
    /// Removes an included flag.
    void RemoveIncludedRow(int row);
    /// The OR of the included flags.
    int IncludedValue() const { return OrOfFlags(m_included); }
    /// Writes the flag list to "Flags.cds" in `folder` and says "Saved to file".
    void SaveToFile(const QString &folder);

    /// Sets the dialog up for a caller's value: list, filter, both value edits, the flags of the
    /// value, "Convert Flags to Integer" mode, and the incompleteness warning when the flags do
    /// not cover the value.
    void PrepareForValue(int value, const QString &filter, const QVector<TFlagEntry> *list);

    QLineEdit *IntegerResultEdit = nullptr;
    QLineEdit *OriginalValueEdit = nullptr;
    QLabel *OriginalValueLabel = nullptr;
    QRadioButton *IntToFlagsRadio = nullptr;
    QRadioButton *FlagsToIntRadio = nullptr;
    QRadioButton *EditFlagsRadio = nullptr;
    QPushButton *RefreshButton = nullptr;
    QPushButton *SaveButton = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QTableView *FlagLookupGrid = nullptr;
    QTableView *FlagGrid = nullptr;

private:
    void setModeControls();
    void fillModels();
    void guarded(const std::function<void()> &action);

    QVector<TFlagEntry> m_all;
    QVector<TFlagEntry> m_shown;
    QVector<TFlagEntry> m_included;
    QString m_filter;
    QStandardItemModel *m_lookupModel = nullptr;
    QStandardItemModel *m_includedModel = nullptr;
};

/// Runs the flag manager for `value`; on OK stores "Current Flag Value" in it and returns true.
/// `list` replaces the dialog's own flag list when given.
bool GetMeAFlagValue(int &value, const QString &filter, const QVector<TFlagEntry> *list = nullptr);
