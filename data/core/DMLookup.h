#pragma once

// The shared, once-opened lists of the code tables (statuses, types, codes of every kind) and a
// few small master tables that look-up controls of every form point at.

#include "platform/core/Component.h"

#include <QList>
#include <QString>

class TDataSet;
class TDataSource;
class TzbvCustomSQLDataset;

/// The look-up data module: one SQL dataset per code table, each with a table list of its one
/// table, created closed. A dataset opens on first use; a table missing from the database only
/// fails the open of its own dataset (and RefreshOpenTables never touches closed ones).
class TCustDMLookup : public TComponent
{
    Q_OBJECT

public:
    /// `DatabaseName` is the main connection's name the datasets are bound to.
    explicit TCustDMLookup(const QString &DatabaseName, QObject *AOwner = nullptr);
    ~TCustDMLookup() override;

    /// The dataset component of that name (StatusLookupSDS, ...), or nullptr.
    TzbvCustomSQLDataset *LookupDataSet(const QString &Name) const;
    /// Every dataset of the module, in declaration order.
    const QList<TzbvCustomSQLDataset *> &LookupDataSets() const { return FDataSets; }
    TDataSource *EmployerMasterSource() const { return FEmployerMasterSource; }
    TDataSource *WorksiteDetailSource() const { return FWorksiteDetailSource; }
    TDataSource *DivisionTypeSource() const { return FDivisionTypeSource; }

    /// Re-reads every open dataset; closed ones stay closed.
    void RefreshOpenTables();
    /// The GROUP_CODE of the payment type `PayType`; opens PayTypeLookupSDS when closed; empty
    /// text when no payment type has that code.
    QString GetPayTypeGroup(const QString &PayType);

protected:
    TzbvCustomSQLDataset *FindOrRaise(const QString &Name) const;

private:
    void DirectoryCalcFields(TDataSet *DataSet);
    void EmployerMasterAfterScroll(TDataSet *DataSet);
    void WorksiteDetailAfterScroll(TDataSet *DataSet);

    QList<TzbvCustomSQLDataset *> FDataSets;
    TDataSource *FEmployerMasterSource = nullptr;
    TDataSource *FWorksiteDetailSource = nullptr;
    TDataSource *FDivisionTypeSource = nullptr;
};

/// The program's module: the state list may not be updated and the note types carry their
/// priority codes.
class TDMLookup : public TCustDMLookup
{
    Q_OBJECT
public:
    explicit TDMLookup(const QString &DatabaseName, QObject *AOwner = nullptr);
};

/// The one instance, made after login (nullptr before).
extern TDMLookup *DMLookup;
