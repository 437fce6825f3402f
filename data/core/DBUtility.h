#pragma once

// Small database helpers shared by the main window and the forms: names and SQL column types
// of field types, adding a column, readable titles of data sources, the 'T'/'F' flag
// convention, and getting a broken server connection back.

#include "platform/core/Component.h"
#include "platform/core/Exception.h"
#include "platform/dataset/FieldType.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>

class TDataSet;
class TDataSource;
class TDatabase;
class TzbvClientDataSet;

namespace dbutility_messages {
inline const QString SFStrTOFDescNotImplemented =
    QStringLiteral("TDBUtility.FStrTOFDesc not implemented");
inline const QString SNetworkRequest = QStringLiteral("Unable to complete network request to host");
inline const QString SConnectionBroken1 = QStringLiteral(
    "The connection to the database has been broken and your recent changes may have been lost. ");
inline const QString SConnectionBroken2 = QStringLiteral(
    "This problem could have been caused by the database server being stopped or your network "
    "connection may have been disconnected.");
inline const QString SConnectionBroken3 = QStringLiteral(
    "Do you wish to try to reconnect?  This could take several seconds.  If you choose no, you "
    "will have to close ");
inline const QString SReconnected = QStringLiteral("The connection was reestablised.");
inline const QString SNotReconnected1 =
    QStringLiteral("The connection could not be reestablised after three tries.  Please close ");
inline const QString SNotReconnected2 = QStringLiteral(" and try again");
inline const QString SBadFieldName = QStringLiteral("Invalid field name: ");
} // namespace dbutility_messages

/// A routine that exists only for compatibility and must not be called.
class ENotImplemented : public Exception
{
public:
    using Exception::Exception;
};

/// The results of CheckAndReconnectDatabase.
enum TReconnectResult { rcOtherError = 0, rcReconnected = 1, rcConnectionLost = 2 };

/// The database helpers; one instance (`DBUtility`) lives from login to the end of the program.
/// Questions and messages go through the prompt service; the pause between reconnect tries is
/// injectable (`Pause`) so that tests do not wait.
class TDBUtility : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString DatabaseName READ DatabaseName WRITE SetDatabaseName)

public:
    explicit TDBUtility(QObject *AOwner = nullptr);
    ~TDBUtility() override;

    /// The connection GenQuery runs on (the main connection's name).
    const QString &DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString &v) { FDatabaseName = v; }

    static QString FTypetoFStr(TFieldType FType);
    static TFieldType FStrtoFType(const QString &FStr);
    /// The column type for a field type name; empty for an unknown name or one without a type.
    /// Types Firebird lacks map to one it has (see the .cpp).
    static QString FStrToSQLStr(const QString &FStr, int Len);
    /// Raises ENotImplemented.
    static QString FStrTOFDesc(const QString &FStr);
    /// "ALTER TABLE <TABLE> ADD <field> <type>"; raises Exception when the field name is not a
    /// plain identifier (it becomes part of the statement text) or the type has no column type.
    static QString AddFieldStatement(const QString &TableName, const QString &FieldName,
                                     const QString &FStr, int Len);
    /// Adds a column to the main table of the client dataset's search query. Closes the
    /// dataset; a failure is shown to the user and gives false.
    bool AddField(TzbvClientDataSet *CDS, const QString &FieldName, const QString &FStr, int Len);
    /// Adds a column to `TableName` (the part of AddField after the table is known).
    bool AddFieldToTable(const QString &TableName, const QString &FieldName, const QString &FStr,
                         int Len);
    bool Deletefield(const QString &TableName, const QString &FieldName)
    {
        Q_UNUSED(TableName);
        Q_UNUSED(FieldName);
        return false;
    }
    bool CreateFieldObject(TzbvClientDataSet *CDS, const QString &FieldTitle)
    {
        Q_UNUSED(CDS);
        Q_UNUSED(FieldTitle);
        return false;
    }

    static QString BoolToIBLog(bool Value)
    {
        return Value ? QStringLiteral("T") : QStringLiteral("F");
    }
    static bool IBLogtoBool(const QString &Value) { return Value == QLatin1String("T"); }
    static QString MakeNiceName(const QString &Name);
    static QString ExtractTableName(TDataSource *DataSource);
    /// The first data source among `Form`'s components whose dataset has the same component
    /// name as `DataSet`.
    static bool FindDataSource(QObject *Form, TDataSet *DataSet, TDataSource *&DataSource);
    /// Refreshes an active dataset; closed ones are left alone.
    static void RefreshAll(TDataSet *DataSet);

    /// Whether `E` says the connection to the server is gone: the network message, or an
    /// engine error that reports the attachment lost (shutdown, deleted attachment).
    static bool IsConnectionLostError(const std::exception &E);
    /// 0 when `E` is no connection failure; otherwise tries up to three times to reconnect
    /// `Database` and reopen its open datasets: 1 when it worked, 2 when not.
    int CheckAndReconnectDatabase(TDatabase *Database, const std::exception &E, bool TellUser);

    /// Roots searched for the open datasets of a connection at a reconnect (the connection's
    /// own owner is always searched). Forms and data modules add themselves.
    void AddDatasetRoot(QObject *Root);
    /// The open datasets bound to `Database` by its DatabaseName, found under the roots.
    QList<TDataSet *> OpenDatasetsOf(TDatabase *Database) const;

    /// Pause between reconnect tries, in milliseconds (blocks by default).
    std::function<void(int)> Pause;
    /// The name the messages give the program.
    std::function<QString()> ApplicationMessageName;
    int NumberOfAttempts() const { return FNumberofAttempts; }

private:
    QString FDatabaseName = QStringLiteral("Tallyhall32Q");
    int FNumberofAttempts = 0;
    QList<QPointer<QObject>> FRoots;
};

/// The one instance, set by whoever creates it at start-up (nullptr before).
extern TDBUtility *DBUtility;
