/*
 * Declares a client dataset with a link that watches its master; the dataset owns that link. Key
 * and column names are plain settings, and the private methods work from lists of TParmField
 * entries and cached column pointers. The value and structure tables are only pointed to, not
 * owned. The inline setters store a value and rebuild nothing, except that the master source goes
 * straight to the link.
 */
#pragma once

// Rows kept as name/value pairs shown as ordinary records: one field per name listed in a
// structure table, one record per combination of extra keys of the master's current row.
// Posting writes the changed fields back as value rows at once.

#include "data/core/zbvClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/MemoryProvider.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace parmdataset_messages {
// These texts are completed with a name: those ending in a blank expect it appended,
// SNotRealFieldName begins with a blank because the name goes before it, and SFieldNameTooLong
// takes it at %1. Dropping a blank runs the words together.
inline const QString SNoMasterSource =
    QStringLiteral("ParmMasterDatasource Property is missing for ");
inline const QString SNoMasterDataset = QStringLiteral("Dataset Property is missing for ");
inline const QString SNoValueTable = QStringLiteral("FValueTable Property is missing for ");
inline const QString SNoStructureTable = QStringLiteral("StructureTable Property is missing for ");
inline const QString SEmptyStructure = QStringLiteral("No records in StructureTable: ");
inline const QString SBadStructCode =
    QStringLiteral("StructCodeFieldName Property not set or invalid in ");
inline const QString SBadStructType =
    QStringLiteral("StructCodeTypeFieldName Property not set or invalid in ");
inline const QString SFieldNameTooLong = QStringLiteral("Field Name: %1  too long");
inline const QString SNotRealFieldName =
    QStringLiteral(" has not been set or is not a real fieldname");
} // namespace parmdataset_messages

enum TParmFieldType { pfMasterKey, pfExtraKey, pfDynamicField, pfIgnoreField };

/// One field of the dataset and where its value lives.
class TParmField
{
public:
    TParmFieldType ParmFieldType = pfDynamicField;
    // These four pointers start null and are not owned: the class has no destructor, so dropping
    // an entry leaves the fields alone. An entry does not notice when a field is destroyed, so it
    // must not be used after that.
    TField *ParmField = nullptr;
    TField *MasterField = nullptr;
    TField *ValueTableNameField = nullptr;
    TField *ValueTableValueField = nullptr;
    QString OriginalValue;
};

class TzbvParmDataset;

/// Hears the master: refreshes the dataset when the master opens or moves, and posts or
/// cancels the pending edit before the master leaves its record.
class TParmDataLink : public TDataLink
{
public:
    // The pointer is kept raw; it stays good because the dataset holds its link in a unique_ptr
    // and so outlives it. A link made elsewhere must not outlive its dataset.
    explicit TParmDataLink(TzbvParmDataset *dataset) : FDataset(dataset) {}
    TDataSet *GetDetailDataSet() const;

protected:
    void ActiveChanged() override;
    void CheckBrowseMode() override;
    void RecordChanged(TField *field) override;

private:
    TzbvParmDataset *FDataset;
};

// ValueTable, StructureTable and ParmMasterDataSource have no Q_PROPERTY entry, so they cannot be
// set by name through the meta-object system, only from code.
class TzbvParmDataset : public TzbvCustomClientDataset
{
    Q_OBJECT
    Q_PROPERTY(bool AutoStructureRebuild READ AutoStructureRebuild WRITE SetAutoStructureRebuild)
    Q_PROPERTY(QString MasterKeyFieldNames READ MasterKeyFieldNames WRITE SetMasterKeyFieldNames)
    Q_PROPERTY(QString ExtraKeyFieldNames READ ExtraKeyFieldNames WRITE SetExtraKeyFieldNames)
    Q_PROPERTY(QString IgnoreFieldNames READ IgnoreFieldNames WRITE SetIgnoreFieldNames)
    Q_PROPERTY(QString ParmCodeFieldName READ ParmCodeFieldName WRITE SetParmCodeFieldName)
    Q_PROPERTY(QString ParmValueFieldName READ ParmValueFieldName WRITE SetParmValueFieldName)
    Q_PROPERTY(QString ParmMemoFieldName READ ParmMemoFieldName WRITE SetParmMemoFieldName)
    Q_PROPERTY(QString ParmBlobFieldName READ ParmBlobFieldName WRITE SetParmBlobFieldName)
    Q_PROPERTY(QString StructCodeFieldName READ StructCodeFieldName WRITE SetStructCodeFieldName)
    Q_PROPERTY(QString StructCodeTypeFieldName READ StructCodeTypeFieldName WRITE
                   SetStructCodeTypeFieldName)

public:
    explicit TzbvParmDataset(QObject *AOwner = nullptr);
    ~TzbvParmDataset() override;

    bool AutoStructureRebuild() const { return FAutoStructureRebuild; }
    void SetAutoStructureRebuild(bool v) { FAutoStructureRebuild = v; }
    TzbvCustomClientDataset *ValueTable() const { return FValueTable; }
    // The caller keeps ownership, and the getter returns null once the table has been destroyed.
    // Column pointers already looked up are not refreshed here.
    void SetValueTable(TzbvCustomClientDataset *v) { FValueTable = v; }
    TDataSet *StructureTable() const { return FStructureTable; }
    void SetStructureTable(TDataSet *v) { FStructureTable = v; }
    // Both accessors use FDataLink without a null check, so the link has to exist before anything
    // asks for the master source.
    TDataSource *ParmMasterDataSource() const { return FDataLink->DataSource(); }
    void SetParmMasterDataSource(TDataSource *source) { FDataLink->SetDataSource(source); }
    const QString &MasterKeyFieldNames() const { return FKeyNames; }
    // Stores the text only. FKeyList is not touched, so a new value does not reach the parsed keys
    // until the lists are built again; the other name setters work the same way.
    void SetMasterKeyFieldNames(const QString &v) { FKeyNames = v; }
    const QString &ExtraKeyFieldNames() const { return FExtraKeyNames; }
    void SetExtraKeyFieldNames(const QString &v) { FExtraKeyNames = v; }
    const QString &IgnoreFieldNames() const { return FIgnoreFieldNames; }
    void SetIgnoreFieldNames(const QString &v) { FIgnoreFieldNames = v; }
    const QString &ParmCodeFieldName() const { return FParmCodeFieldName; }
    void SetParmCodeFieldName(const QString &v) { FParmCodeFieldName = v; }
    const QString &ParmValueFieldName() const { return FParmValueFieldName; }
    void SetParmValueFieldName(const QString &v) { FParmValueFieldName = v; }
    const QString &ParmMemoFieldName() const { return FParmMemoFieldName; }
    void SetParmMemoFieldName(const QString &v) { FParmMemoFieldName = v; }
    const QString &ParmBlobFieldName() const { return FParmBlobFieldName; }
    void SetParmBlobFieldName(const QString &v) { FParmBlobFieldName = v; }
    const QString &StructCodeFieldName() const { return FStructCodeFieldName; }
    void SetStructCodeFieldName(const QString &v) { FStructCodeFieldName = v; }
    const QString &StructCodeTypeFieldName() const { return FStructCodeTypeFieldName; }
    void SetStructCodeTypeFieldName(const QString &v) { FStructCodeTypeFieldName = v; }

    TField *STCodeField() const { return FSTCodeField; }
    TField *STDataTypeField() const { return FSTDatatypeField; }

    /// Builds the structure instead of the dataset when assigned.
    std::function<void(QObject *Sender)> OverrideBuildStructure;
    TFieldNotifyEvent OnCreateField;

    bool ValuesExist();
    void CreateFieldDefs();
    void CreateFields();
    TField *CreateField(TFieldType FieldType, const QString &FieldName, TFieldKind FieldKind,
                        int FieldSize, int DisplayWidth, const QString &DisplayLabel);
    void BuildStructure();
    void RefreshParams();

protected:
    void DoAfterOpen() override;
    void DoBeforeDelete() override;
    void DoBeforeEdit() override;
    void DoBeforeOpen() override;
    void DoBeforePost() override;

private:
    void resolveStructureColumns();
    void buildFieldLists();
    // The kind and the target list arrive as separate arguments and nothing ties them together:
    // pfMasterKey goes with FKeyList, pfExtraKey with FExtraKeyList. A mixed pair would still
    // compile.
    void addParmFields(const QString &names, TParmFieldType type,
                       std::vector<std::unique_ptr<TParmField>> &list);
    QString valueTableIndex() const;
    /// Restricts the value table to the master keys, then (when asked) the extra keys of the
    /// current record or of `values`, then (when given) the code of `field`.
    void setValueRange(bool withExtraKeys, TField *field = nullptr,
                       const std::vector<Variant> *extraValues = nullptr);
    void makeRecord();
    void convertValueRows();
    void moveChangedKeys();
    void writeField(TParmField &parm);
    void updateValueRow(TParmField &parm);
    TField *requireValueColumn(const QString &name, const QString &setting) const;
    bool isDynamic(const TField *field) const;

    bool FAutoStructureRebuild = true;
    QPointer<TDataSet> FStructureTable;
    std::unique_ptr<TParmDataLink> FDataLink;
    QPointer<TzbvCustomClientDataset> FValueTable;
    QString FKeyNames;
    QString FExtraKeyNames;
    QString FIgnoreFieldNames;
    // Entries sit behind unique_ptr, so a TParmField reference passed to writeField or
    // updateValueRow stays valid while a vector grows; clearing the list ends it.
    std::vector<std::unique_ptr<TParmField>> FKeyList;
    std::vector<std::unique_ptr<TParmField>> FExtraKeyList;
    std::vector<std::unique_ptr<TParmField>> FOtherFieldList;
    std::vector<std::unique_ptr<TParmField>> FIgnoreFieldList;
    QString FStructCodeFieldName;
    QString FStructCodeTypeFieldName;
    QString FParmCodeFieldName;
    QString FParmValueFieldName;
    QString FParmMemoFieldName;
    QString FParmBlobFieldName;
    // Plain pointers, unlike the two tables above, so they do not turn null when a field goes
    // away. The setters for tables and names leave them as they are, so they match only the table
    // and name they were looked up with.
    TField *FSTCodeField = nullptr;
    TField *FSTDatatypeField = nullptr;
    TField *FParmCodeField = nullptr;
    TField *FParmValueField = nullptr;
    TField *FParmMemoField = nullptr;
    TField *FParmBlobField = nullptr;
    // These flags belong to the object and not to one call, so code that raises one has to lower
    // it on the exception path too, or later calls still see it raised.
    bool FInternalInserting = false;
    bool FInternalOpening = false;
    /// The empty in-memory table every open starts from.
    TMemoryProvider m_memory;
};
