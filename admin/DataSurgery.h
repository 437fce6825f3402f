#pragma once

// The data-surgery console: browse and edit any table, run any statement inside an explicit
// transaction the user commits or rolls back, keep saved statements between runs, and look at
// one member's rows in every table keyed by the member. A support staff tool.

#include "admin/core/DataSurgerySql.h"
#include "framework/zbvScaledForm.h"

#include <QDialog>
#include <functional>

#include <QStringList>

class QTableWidget;
class QTimer;
class TButton;
class TCheckBox;
class TComboBox;
class TDBGrid;
class TDataSource;
class TDataSet;
class TDatabase;
class TEdit;
class TLabel;
class TMemo;
class TPageControl;
class TQuery;
class TTabSheet;

namespace admin_messages {
inline const QString SSubmitted = QStringLiteral("SQL statement successfully submitted");
inline const QString SPendingChanges =
    QStringLiteral("Pending database changes exist; make them permanent?\r\n\r\nChoose YES to keep "
                   "the changes\r\nChoose NO to abandon the changes\r\nChoose CANCEL to return to "
                   "the ");
inline const QString SEraseAll = QStringLiteral("Erase all previously saved SQL statements?");
} // namespace admin_messages

class TRadioGroup;

/// "Save as ?": the dump's kind, delimiter and whether to show the new file.
class TDumpDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TDumpDlg(QWidget *parent = nullptr);
    TDumpType Kind() const;
    QChar Delimiter() const;

    TRadioGroup *FormatRG;
    TRadioGroup *DelimiterRG;
    TCheckBox *DisplayCB;

private:
    void kindChanged();
};

class TCustDataSurgeryForm : public TScaledForm
{
    Q_OBJECT

public:
    explicit TCustDataSurgeryForm(QWidget *AOwner = nullptr);
    ~TCustDataSurgeryForm() override;

    /// Points every dataset at `DatabaseName` and keeps `Connection` (a TDatabase) for the
    /// transaction work; without one the Member page is hidden.
    Q_INVOKABLE void InitDatabase(const QString &DatabaseName, QObject *Connection);
    /// Shows one member's rows on the Member page.
    void SetupForMember(int MemberTableID);

    void RefreshTableList(const QString &DatabaseName);
    void RefreshDataTableQuery();
    void SubmitClick();
    void SaveClick();
    void CommitClick();
    void RollbackClick();
    void UpdateMemberClick();
    void GetRecordCounts();
    void RefreshDetail();
    void GetRecordCount();
    /// Marks the fields of the table's first unique index as key fields, every other field as
    /// update-only.
    void SetupProviderFlags(TDataSet *DataSet, const QString &TableName);
    /// Asks about pending changes; false when the user chose Cancel.
    bool TestCommit();
    /// Writes the grid's rows to a file of the kind chosen in the dump dialog.
    void DumpClick();
    /// Shows the dump dialog modally; true for OK. Tests answer it in place of the user.
    std::function<bool(TDumpDlg &)> RunDumpDialog;

    /// The saved statements, and the statement editor's row (== Count(): the unsaved new row).
    const QStringList &SavedStatements() const { return m_saved; }
    int StatementRow() const { return m_row; }
    bool ExecFlag() const { return m_execFlag; }
    /// Where the saved statements live (tests point it at a temporary folder).
    void SetSavedStatementsPath(const QString &path);

    TPageControl *PageControl;
    TTabSheet *DatabaseSheet, *TablesSheet, *SQLSheet, *MemberSheet;
    TComboBox *DatabaseCombo;
    TComboBox *TableCombo;
    TEdit *OrderByEdit, *BeginEdit, *EndEdit;
    TButton *RefreshBtn, *ClearRangeBtn;
    TMemo *SQLMemo;
    TCheckBox *LiveCB;
    TButton *SubmitBtn, *SaveBtn, *PriorBtn, *NextBtn, *ClearBtn, *ClearAllBtn;
    TButton *CommitBtn, *RollbackBtn;
    TLabel *SQLCountLabel;
    TEdit *SSNEdit;
    TButton *UpdateBtn, *ShowCountsBtn, *RefreshDetailBtn;
    TCheckBox *ReferralCB, *DuesCB, *OtherCB, *RecsCB;
    TLabel *DetailLabel;
    QTableWidget *TableGrid;
    TDBGrid *MemberGrid;
    TDBGrid *wwDBGrid1;
    /// First, Prior, Next, Last, Insert, Delete, Post and Cancel over the grid's dataset.
    QWidget *Navigator;
    TButton *CountBtn, *DumpBtn, *SpreadsheetBtn, *CloseBtn;
    TLabel *RecordLabel;

    TQuery *DataTableQuery, *DataQuery, *MemberQuery, *MemberDetailQuery, *RecCountQuery;

protected:
    void FormCreate() override;

public:
    bool CloseQuery() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
private:
    void buildControls();
    void buildNavigator();
    void writeDump(TDumpType kind, QString fileName, QChar delimiter, bool display);
    TDataSet *gridDataSet() const;
    void activePageChanged();
    void refreshTransactionButtons();
    void showStatement(int row);
    void applyTableFilter();
    void typeAhead(const QString &text);
    void storeStatements();
    TQuery *query(const char *name);
    TDataSource *source(TQuery *dataset);

    TDatabase *zbvDatabase = nullptr;
    QString m_databaseName;
    bool m_execFlag = false;
    QString LastTableName;
    int MTID = 0;
    QStringList m_saved;
    int m_row = 0;
    QString m_newText;
    QString m_savedPath;
    struct DetailTable
    {
        QString name;
        int count = 0;
    };
    std::vector<DetailTable> m_detailTables;
    bool m_countsShown = false;
    bool m_closed = false;
    /// Type-ahead buffer of the detail-table grid, cleared 1300 ms after the last key.
    QString CurrentSearch;
    QTimer *m_searchTimer;
    /// The kind the dump dialog offers first.
    TDumpType DefaultDumpType = dtDelimitedText;
    TDumpType CurrentDumpType = dtDelimitedText;
    TDataSource *m_tableSource, *m_sqlSource, *m_detailSource;
};

/// What callers create: the console centred over the main window.
class TDataSurgeryForm : public TCustDataSurgeryForm
{
    Q_OBJECT
public:
    explicit TDataSurgeryForm(QWidget *AOwner = nullptr);
};

/// Registers the console by class name.
void InstallDataSurgeryForm();
