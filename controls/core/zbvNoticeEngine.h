#pragma once

// What the notices memo shows for the record on screen, worked out without a widget: the notice
// rules of one notice group read from the notice table, evaluated against the current record of
// the source dataset, the record's priority and hot notes, and the lines the form adds.

#include "controls/core/zbvNoticeRules.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSet.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TzbvSQLDataSet;
class TDatabase;

/// Asked before a notice or note goes to the pop-up, with its title; `DoPopup` false keeps it out.
using TBeforeAddPopupEvent =
    std::function<void(const QString &NoticeTitle, bool IsNote, bool &DoPopup)>;

/// The table and column names the memo reads, as text.
struct TzbvNoticeNames
{
    QString TableName;
    QString NoticeGroupFieldName;
    QString NoticeCodeFieldName;
    QString NoticeTypeFieldName;
    QString DisplayTypeFieldName;
    QString MessageFieldName;
    QString FilterFieldName;
    QString SourceKeyFieldName;
    QString SourceMatchFieldName;
    QString LookupTableFieldName;
    QString LookupKeyFieldName;
    QString LookupMatchFieldName;
    QString ComparisonTypeFieldName;
    QString DatasetFieldName;
    QString QueryFieldName;
    QString NoticeRoleTableName;
    QString UserRoleFieldName;
    QString PriorityNoteFieldName;
    QString HotNoteFieldName;
    QString NoteTextFieldName;
    QString NoteRoleTableName;
    QString NoteTypeFieldName;

    /// Fills empty names with their defaults; the five note names only when `useNotes`.
    void FillDefaults(bool useNotes);
};

/// The worker of TzbvNoticeMemo. Owns the notice dataset, the one-row expression dataset and the
/// role datasets; the source and notes datasets belong to the form.
class TzbvNoticeEngine
{
public:
    TzbvNoticeEngine();
    ~TzbvNoticeEngine();
    TzbvNoticeEngine(const TzbvNoticeEngine &) = delete;
    TzbvNoticeEngine &operator=(const TzbvNoticeEngine &) = delete;

    TzbvNoticeNames Names;
    QString DatabaseName;
    QString NoticeGroup;
    QString UserRole;
    QString MasterRole;
    bool UseNotices = true;
    bool UseNotes = true;
    bool UseNoticeSecurity = false;
    bool UseNoteSecurity = false;
    bool PreventAllNoticePopups = false;
    bool PreventAllNotePopups = false;
    bool AppendStaffToNote = true;
    QStringList AdditionalMemoNotices;
    QStringList AdditionalPopupNotices;
    QPointer<TDataSet> Dataset;
    QPointer<TDataSet> NotesDataset;
    /// Where kind C notices look for their dataset by name (the memo's form).
    QPointer<QObject> ComponentScope;
    /// The name the setup errors give for the memo.
    QString OwnerName;
    TBeforeAddPopupEvent OnBeforeAddPopup;

    /// Fills the default names, opens the source dataset, reads the notice rules and the role
    /// tables; raises the setup errors. Does not rebuild.
    void Activate();
    /// Closes the notice dataset and forgets the lines.
    void Deactivate();
    /// Reads the notice rules again.
    void RefreshTypeDataSet();
    /// Works out the memo and pop-up lines for the current record.
    void Rebuild();

    const QStringList &NoticeList() const { return FNoticeList; }
    const QStringList &PopupList() const { return FPopupList; }
    TzbvSQLDataSet *NoticeDataset() const { return FNoticeDataset.get(); }
    TDataSet *NoticeRoleDataset() const;
    TDataSet *NoteRoleDataset() const;

    /// The message of the current notice row for the current record, or empty. Raises the setup
    /// errors of kinds C and Q.
    QString EvaluateNotice();

private:
    void checkNoticeFields();
    void setupRoleDataset(std::unique_ptr<TzbvSQLDataSet> &target, const QString &table,
                          const QString &orderField);
    void takeRolesFromConnection(TDatabase *database);
    bool applies(TDataSet *roleDataset, const QString &field, const QString &code) const;
    void copyCurrentRow();
    QString evaluateDatasetNotice();
    QString evaluateExpressionNotice();
    QString evaluateLookupNotice();
    QString evaluateQueryNotice();
    void addPopup(const QString &line, bool isNote, TField *titleField);
    void addNotes();
    QString noticeText(const QString &fieldName) const;

    std::unique_ptr<TzbvSQLDataSet> FNoticeDataset;
    std::unique_ptr<TClientDataSet> FExpressionDataset;
    std::unique_ptr<TzbvSQLDataSet> FNoticeRoleDataset;
    std::unique_ptr<TzbvSQLDataSet> FNoteRoleDataset;
    QStringList FNoticeList;
    QStringList FPopupList;
};

/// Whether `sql` (as the facade would send it, double quotes turned into apostrophes) prepares
/// as a plain SELECT on `database`. Raises the engine's error when it does not prepare.
bool IsSelectStatement(TDatabase *database, const QString &sql);
