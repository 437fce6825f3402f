#pragma once

#include "platform/core/Component.h"
#include "platform/core/Exception.h"
#include "platform/dataset/DataSet.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

enum TConvertDirection { cdAtoB, cdBtoA };

enum TSQLAction { tsaUpdate, tsaInsert, tsaInsertRandom, tsaInsertElseUpdate, tsaUpdateElseInsert };

/// Takes over the conversion of a pair; Sender is the pair item.
using TConvertItemEvent = std::function<void(TObject *Sender, TField *FieldA, TField *FieldB)>;
/// Sees and may change the text of a pair on its way.
using TStringNotifyEvent =
    std::function<void(TObject *Sender, TConvertDirection Direction, QString &Value)>;
/// Reports a pair that failed; Sender is the pair item.
using TConvertExceptionEvent =
    std::function<void(TObject *Sender, const Exception &E, const QString &ErrorString)>;

/// An incomplete pair: both fields missing their partner and no convert event. Not caught by the
/// pair, so it ends the record's conversion.
class dsConvertException : public Exception
{
public:
    using Exception::Exception;
};

namespace converter_messages {
inline const QString SIncompletePair =
    QStringLiteral("Fields must be assigned or OnConvert event coded");
inline const QString SNotEntered = QStringLiteral("Not Entered");
inline const QString SFromDataset = QStringLiteral("FromDataset must be assigned");
inline const QString SToDataset = QStringLiteral("ToDataset must be assigned");
inline const QString SNoWriter =
    QStringLiteral("DatasetConverter Error: SQLWriter.Dataset must be assigned");
inline const QString SNeedAandB = QStringLiteral("Datasets A and B must be assigned");
inline const QString SNeedA = QStringLiteral("Dataset A must be assigned");
inline const QString SNeedB = QStringLiteral("Dataset B must be assigned");
} // namespace converter_messages

/// What the converter needs of the single-row SQL writer: mark fields with text values, then run
/// one statement. A writer dataset is reached through TzbvConverterSQLWriterAdapter; tests may
/// put their own writer behind this seam.
class TzbvConverterSQLWriter : public TComponent
{
    Q_OBJECT
public:
    using TComponent::TComponent;
    /// Forgets every field marked for writing.
    virtual void Clear() = 0;
    /// Marks the column of `Field` for writing with the text `Value`.
    virtual void SetField(TField *Field, const QString &Value) = 0;
    virtual void Update() = 0;
    virtual void Insert() = 0;
    /// Inserts with a new random key in `RandomField`; returns the key.
    virtual int InsertRandomInteger(TField *RandomField, bool AllowNegative) = 0;
    virtual void InsertElseUpdate() = 0;
    virtual void UpdateElseInsert() = 0;
};

class TzbvDatasetConverter;
class TzbvConverterSQLWriterAdapter;
class TzbvSQLWriterDataset;

/// One pair of fields converted into each other, with its clean-up switches and events.
class TFieldConvertItem : public QObject
{
    Q_OBJECT
public:
    explicit TFieldConvertItem(TzbvDatasetConverter *converter);

    QPointer<TField> FieldA;
    QPointer<TField> FieldB;
    /// The direction of the conversion under way (or last run).
    TConvertDirection Direction() const { return FDirection; }
    TConvertItemEvent OnConvertAtoB;
    TConvertItemEvent OnConvertBtoA;
    bool RemoveTrailingBlanks = true;
    bool RightJustify = false;
    TStringNotifyEvent OnBeforeWriteToField;
    TStringNotifyEvent OnAfterReadFromField;
    bool RemoveLeadingBlanks = true;
    bool MakeUpperCase = false;

    /// Copies both fields, both convert events and the four switches.
    void Assign(const TFieldConvertItem &source);
    /// "ZIP   (TStringField[5]) <-> ZIP   (TStringField[5])"; "?" for a missing field.
    QString GetDisplayName() const;

    void ConvertAtoB();
    void ConvertBtoA();

private:
    friend class TzbvDatasetConverter;
    void convert(TConvertDirection direction);
    /// The cleaned text of the from-field (read, events, trimming, justification, case).
    QString prepareText(TField *from, TField *to);
    void report(const Exception &e, TField *from, TField *to);
    [[noreturn]] void raiseIncomplete(TField *from, TField *to) const;

    TzbvDatasetConverter *m_converter;
    TConvertDirection FDirection = cdAtoB;
};

/// The pairs of a converter; owns its items and frees them from the last to the first.
class TFieldConvertList
{
public:
    explicit TFieldConvertList(TzbvDatasetConverter *owner) : m_owner(owner) {}
    ~TFieldConvertList() { Clear(); }
    TFieldConvertList(const TFieldConvertList &) = delete;
    TFieldConvertList &operator=(const TFieldConvertList &) = delete;

    TFieldConvertItem *Add();
    TFieldConvertItem *Add(TField *a, TField *b);
    int Count() const { return int(m_items.size()); }
    TFieldConvertItem *Items(int index) const { return m_items.at(size_t(index)).get(); }
    void Clear();

private:
    TzbvDatasetConverter *m_owner;
    std::vector<std::unique_ptr<TFieldConvertItem>> m_items;
};

/// Copies one record at a time between datasets A and B through a list of field pairs, in either
/// direction, or fills the SQL writer from the pairs and runs one statement. A pair that fails is
/// reported (error file, OnException) and the other pairs go on.
class TzbvDatasetConverter : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString ErrorFile READ ErrorFile WRITE SetErrorFile)
    Q_PROPERTY(bool IgnoreIncompleteItems READ IgnoreIncompleteItems WRITE SetIgnoreIncompleteItems)

public:
    explicit TzbvDatasetConverter(QObject *AOwner = nullptr);
    ~TzbvDatasetConverter() override;

    TDataSet *DatasetA() const { return FDatasetA; }
    void SetDatasetA(TDataSet *v);
    TDataSet *DatasetB() const { return FDatasetB; }
    void SetDatasetB(TDataSet *v);
    TFieldConvertList *ConvertList() { return &FConvertList; }
    /// When set, each failed pair appends its error text and CR LF to this file (UTF-8, created
    /// when missing). Empty: no error file.
    const QString &ErrorFile() const { return FErrorFile; }
    void SetErrorFile(const QString &v) { FErrorFile = v; }
    TConvertExceptionEvent OnException;
    /// The writer dataset the converter writes through (not owned); null when none is set or a
    /// writer was put directly behind the seam with SetSQLWriter.
    TzbvSQLWriterDataset *SQLWriterDataset() const;
    /// Writes through the writer of `v` from now on (null: no writer).
    void SetSQLWriterDataset(TzbvSQLWriterDataset *v);
    /// The adapter over the writer dataset, for its KeyFields; null without a writer dataset.
    TzbvConverterSQLWriterAdapter *SQLWriterAdapter() const;
    /// The writer in use: the adapter over the writer dataset, or one set with SetSQLWriter.
    TzbvConverterSQLWriter *SQLWriter() const { return m_writer; }
    /// Puts any writer behind the seam (not owned) in place of a writer dataset.
    void SetSQLWriter(TzbvConverterSQLWriter *v);
    bool IgnoreIncompleteItems() const { return FIgnoreIncompleteItems; }
    void SetIgnoreIncompleteItems(bool v) { FIgnoreIncompleteItems = v; }

    void ConvertOneRecordAtoB() { convertRecord(cdAtoB); }
    void ConvertOneRecordBtoA() { convertRecord(cdBtoA); }
    void UpdateOneRecordAtoB() { updateRecord(cdAtoB); }
    void UpdateOneRecordBtoA() { updateRecord(cdBtoA); }
    /// Fills the writer from the current record of A through the pairs and runs one statement;
    /// the generated key for tsaInsertRandom, else 0. Errors of the statement pass to the caller.
    int ConvertOneSQLWriterRecord(TSQLAction SQLAction, TField *RandomField = nullptr);
    void CreateDefaultConvertList();
    void CreateFieldAList();
    void CreateFieldBList();

protected:
    void Notification(TComponent *component, TOperation operation) override;

private:
    friend class TFieldConvertItem;
    void convertRecord(TConvertDirection direction);
    void updateRecord(TConvertDirection direction);
    void writeError(const QString &text);
    void watchFields(TDataSet *dataset);

    QPointer<TDataSet> FDatasetA;
    QPointer<TDataSet> FDatasetB;
    TFieldConvertList FConvertList;
    QString FErrorFile;
    QPointer<TzbvSQLWriterDataset> FSQLWriterDataset;
    std::unique_ptr<TzbvConverterSQLWriterAdapter> m_adapter;
    QPointer<TzbvConverterSQLWriter> m_writer;
    /// The writer a caller set, as its removal notice names it: comparing through m_writer would
    /// cast an object whose destructor already ran.
    const QObject *m_externalWriter = nullptr;
    bool FIgnoreIncompleteItems = false;
};

/// S cut to Size characters, then padded with blanks to Size: on the right for "L", on the left
/// otherwise. An empty S stays empty.
QString Justify(const QString &S, QChar LorR, int Size);
