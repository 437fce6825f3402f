/*
 * Puts a read-only text view on top of a notice engine: nearly every property reads or writes a
 * field of the embedded FEngine, and the widget itself keeps only a few flags and the pop-up
 * position. SetActive(true) gives the engine its owner name and component scope, activates it and
 * ends in Refresh. Refresh has the engine rebuild its notice and pop-up lists, then displayCheck
 * brings the text, visibility and scroll bar into line and showPopup opens the box. The setters
 * start none of this, so a setting changed while the memo is active needs a Refresh before the
 * lines can follow it.
 */
#pragma once

#include "controls/core/zbvNoticeEngine.h"
#include "platform/ui/StdCtrls.h"

#include <QStringList>

/// The read-only memo at the top of record forms that lists the warnings for the record on
/// screen: the configured notices of its notice group, the record's priority notes and the
/// form's own lines; notices and hot notes can also pop up in an information box.
///
/// The form sets the names, the source dataset and the notes dataset, then sets `Active` and
/// calls `Refresh` whenever the current record changes. Setup errors are raised as Exception.
/// The pop-up goes through the prompt service; with the widget service installed it is a box
/// in the memo's font that opens where the user last left it (PopupLeftPos, PopupTopPos).
class TzbvNoticeMemo : public TMemo
{
    Q_OBJECT
    Q_PROPERTY(QString DatabaseName READ DatabaseName WRITE SetDatabaseName)
    Q_PROPERTY(QString NoticeGroup READ NoticeGroup WRITE SetNoticeGroup)
    Q_PROPERTY(QString TableName READ TableName WRITE SetTableName)
    Q_PROPERTY(QString NoticeGroupFieldName READ NoticeGroupFieldName WRITE SetNoticeGroupFieldName)
    Q_PROPERTY(QString NoticeCodeFieldName READ NoticeCodeFieldName WRITE SetNoticeCodeFieldName)
    Q_PROPERTY(QString NoticeTypeFieldName READ NoticeTypeFieldName WRITE SetNoticeTypeFieldName)
    Q_PROPERTY(QString DisplayTypeFieldName READ DisplayTypeFieldName WRITE SetDisplayTypeFieldName)
    Q_PROPERTY(QString MessageFieldName READ MessageFieldName WRITE SetMessageFieldName)
    Q_PROPERTY(QString FilterFieldName READ FilterFieldName WRITE SetFilterFieldName)
    Q_PROPERTY(QString SourceKeyFieldName READ SourceKeyFieldName WRITE SetSourceKeyFieldName)
    Q_PROPERTY(QString SourceMatchFieldName READ SourceMatchFieldName WRITE SetSourceMatchFieldName)
    Q_PROPERTY(QString LookupTableFieldName READ LookupTableFieldName WRITE SetLookupTableFieldName)
    Q_PROPERTY(QString LookupKeyFieldName READ LookupKeyFieldName WRITE SetLookupKeyFieldName)
    Q_PROPERTY(QString LookupMatchFieldName READ LookupMatchFieldName WRITE SetLookupMatchFieldName)
    Q_PROPERTY(QString ComparisonTypeFieldName READ ComparisonTypeFieldName WRITE
                   SetComparisonTypeFieldName)
    Q_PROPERTY(QString DatasetFieldName READ DatasetFieldName WRITE SetDatasetFieldName)
    Q_PROPERTY(QString QueryFieldName READ QueryFieldName WRITE SetQueryFieldName)
    Q_PROPERTY(QString NoticeRoleTableName READ NoticeRoleTableName WRITE SetNoticeRoleTableName)
    Q_PROPERTY(QString UserRoleFieldName READ UserRoleFieldName WRITE SetUserRoleFieldName)
    Q_PROPERTY(
        QString PriorityNoteFieldName READ PriorityNoteFieldName WRITE SetPriorityNoteFieldName)
    Q_PROPERTY(QString HotNoteFieldName READ HotNoteFieldName WRITE SetHotNoteFieldName)
    Q_PROPERTY(QString NoteTextFieldName READ NoteTextFieldName WRITE SetNoteTextFieldName)
    Q_PROPERTY(QString NoteRoleTableName READ NoteRoleTableName WRITE SetNoteRoleTableName)
    Q_PROPERTY(QString NoteTypeFieldName READ NoteTypeFieldName WRITE SetNoteTypeFieldName)
    Q_PROPERTY(QObject *Dataset READ DatasetObject WRITE SetDatasetObject)
    Q_PROPERTY(QObject *NotesDataset READ NotesDatasetObject WRITE SetNotesDatasetObject)
    Q_PROPERTY(bool UseNotices READ UseNotices WRITE SetUseNotices)
    Q_PROPERTY(bool UseNotes READ UseNotes WRITE SetUseNotes)
    Q_PROPERTY(bool UseNoticeSecurity READ UseNoticeSecurity WRITE SetUseNoticeSecurity)
    Q_PROPERTY(bool UseNoteSecurity READ UseNoteSecurity WRITE SetUseNoteSecurity)
    Q_PROPERTY(QString UserRole READ UserRole WRITE SetUserRole)
    Q_PROPERTY(QString MasterRole READ MasterRole WRITE SetMasterRole)
    Q_PROPERTY(
        QStringList AdditionalMemoNotices READ AdditionalMemoNotices WRITE SetAdditionalMemoNotices)
    Q_PROPERTY(QStringList AdditionalPopupNotices READ AdditionalPopupNotices WRITE
                   SetAdditionalPopupNotices)
    Q_PROPERTY(
        bool PreventAllNoticePopups READ PreventAllNoticePopups WRITE SetPreventAllNoticePopups)
    Q_PROPERTY(bool PreventAllNotePopups READ PreventAllNotePopups WRITE SetPreventAllNotePopups)
    Q_PROPERTY(bool IgnoreRepeatMessages READ IgnoreRepeatMessages WRITE SetIgnoreRepeatMessages)
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(bool AutoHide READ AutoHide WRITE SetAutoHide)

public:
    // Makes the memo read-only and installs a callback in FEngine that passes each pop-up question
    // on to OnBeforeAddPopup. The callback looks the handler up at the moment it is called, so a
    // form may assign or replace the handler at any time, even after activation.
    explicit TzbvNoticeMemo(QWidget *parent = nullptr);
    ~TzbvNoticeMemo() override;

    // The accessors from here to NoteTypeFieldName pass straight through to the engine, without
    // checking the value. DatabaseName and NoticeGroup lie in the engine itself; the table and
    // field names lie together in its Names member.
    QString DatabaseName() const { return FEngine.DatabaseName; }
    void SetDatabaseName(const QString &v) { FEngine.DatabaseName = v; }
    QString NoticeGroup() const { return FEngine.NoticeGroup; }
    void SetNoticeGroup(const QString &v) { FEngine.NoticeGroup = v; }
    QString TableName() const { return FEngine.Names.TableName; }
    void SetTableName(const QString &v) { FEngine.Names.TableName = v; }
    QString NoticeGroupFieldName() const { return FEngine.Names.NoticeGroupFieldName; }
    void SetNoticeGroupFieldName(const QString &v) { FEngine.Names.NoticeGroupFieldName = v; }
    QString NoticeCodeFieldName() const { return FEngine.Names.NoticeCodeFieldName; }
    void SetNoticeCodeFieldName(const QString &v) { FEngine.Names.NoticeCodeFieldName = v; }
    QString NoticeTypeFieldName() const { return FEngine.Names.NoticeTypeFieldName; }
    void SetNoticeTypeFieldName(const QString &v) { FEngine.Names.NoticeTypeFieldName = v; }
    QString DisplayTypeFieldName() const { return FEngine.Names.DisplayTypeFieldName; }
    void SetDisplayTypeFieldName(const QString &v) { FEngine.Names.DisplayTypeFieldName = v; }
    QString MessageFieldName() const { return FEngine.Names.MessageFieldName; }
    void SetMessageFieldName(const QString &v) { FEngine.Names.MessageFieldName = v; }
    QString FilterFieldName() const { return FEngine.Names.FilterFieldName; }
    void SetFilterFieldName(const QString &v) { FEngine.Names.FilterFieldName = v; }
    QString SourceKeyFieldName() const { return FEngine.Names.SourceKeyFieldName; }
    void SetSourceKeyFieldName(const QString &v) { FEngine.Names.SourceKeyFieldName = v; }
    QString SourceMatchFieldName() const { return FEngine.Names.SourceMatchFieldName; }
    void SetSourceMatchFieldName(const QString &v) { FEngine.Names.SourceMatchFieldName = v; }
    QString LookupTableFieldName() const { return FEngine.Names.LookupTableFieldName; }
    void SetLookupTableFieldName(const QString &v) { FEngine.Names.LookupTableFieldName = v; }
    QString LookupKeyFieldName() const { return FEngine.Names.LookupKeyFieldName; }
    void SetLookupKeyFieldName(const QString &v) { FEngine.Names.LookupKeyFieldName = v; }
    QString LookupMatchFieldName() const { return FEngine.Names.LookupMatchFieldName; }
    void SetLookupMatchFieldName(const QString &v) { FEngine.Names.LookupMatchFieldName = v; }
    QString ComparisonTypeFieldName() const { return FEngine.Names.ComparisonTypeFieldName; }
    void SetComparisonTypeFieldName(const QString &v) { FEngine.Names.ComparisonTypeFieldName = v; }
    QString DatasetFieldName() const { return FEngine.Names.DatasetFieldName; }
    void SetDatasetFieldName(const QString &v) { FEngine.Names.DatasetFieldName = v; }
    QString QueryFieldName() const { return FEngine.Names.QueryFieldName; }
    void SetQueryFieldName(const QString &v) { FEngine.Names.QueryFieldName = v; }
    QString NoticeRoleTableName() const { return FEngine.Names.NoticeRoleTableName; }
    void SetNoticeRoleTableName(const QString &v) { FEngine.Names.NoticeRoleTableName = v; }
    QString UserRoleFieldName() const { return FEngine.Names.UserRoleFieldName; }
    void SetUserRoleFieldName(const QString &v) { FEngine.Names.UserRoleFieldName = v; }
    QString PriorityNoteFieldName() const { return FEngine.Names.PriorityNoteFieldName; }
    void SetPriorityNoteFieldName(const QString &v) { FEngine.Names.PriorityNoteFieldName = v; }
    QString HotNoteFieldName() const { return FEngine.Names.HotNoteFieldName; }
    void SetHotNoteFieldName(const QString &v) { FEngine.Names.HotNoteFieldName = v; }
    QString NoteTextFieldName() const { return FEngine.Names.NoteTextFieldName; }
    void SetNoteTextFieldName(const QString &v) { FEngine.Names.NoteTextFieldName = v; }
    QString NoteRoleTableName() const { return FEngine.Names.NoteRoleTableName; }
    void SetNoteRoleTableName(const QString &v) { FEngine.Names.NoteRoleTableName = v; }
    QString NoteTypeFieldName() const { return FEngine.Names.NoteTypeFieldName; }
    void SetNoteTypeFieldName(const QString &v) { FEngine.Names.NoteTypeFieldName = v; }

    TDataSet *Dataset() const { return FEngine.Dataset; }
    void SetDataset(TDataSet *dataSet) { FEngine.Dataset = dataSet; }
    // The property system sees the two datasets as plain QObject pointers, so these twins convert
    // between that type and TDataSet.
    QObject *DatasetObject() const { return Dataset(); }
    // The cast gives null for an object that is not a TDataSet, so writing the wrong kind of
    // object to the property clears the dataset instead of keeping the former one. NotesDataset
    // behaves the same way.
    void SetDatasetObject(QObject *o) { SetDataset(qobject_cast<TDataSet *>(o)); }
    TDataSet *NotesDataset() const { return FEngine.NotesDataset; }
    void SetNotesDataset(TDataSet *dataSet) { FEngine.NotesDataset = dataSet; }
    QObject *NotesDatasetObject() const { return NotesDataset(); }
    void SetNotesDatasetObject(QObject *o) { SetNotesDataset(qobject_cast<TDataSet *>(o)); }
    bool UseNotices() const { return FEngine.UseNotices; }
    void SetUseNotices(bool v) { FEngine.UseNotices = v; }
    bool UseNotes() const { return FEngine.UseNotes; }
    void SetUseNotes(bool v) { FEngine.UseNotes = v; }
    bool UseNoticeSecurity() const { return FEngine.UseNoticeSecurity; }
    void SetUseNoticeSecurity(bool v) { FEngine.UseNoticeSecurity = v; }
    bool UseNoteSecurity() const { return FEngine.UseNoteSecurity; }
    void SetUseNoteSecurity(bool v) { FEngine.UseNoteSecurity = v; }
    /// Role names; taken from the main connection at activation when empty.
    QString UserRole() const { return FEngine.UserRole; }
    void SetUserRole(const QString &v) { FEngine.UserRole = v; }
    QString MasterRole() const { return FEngine.MasterRole; }
    void SetMasterRole(const QString &v) { FEngine.MasterRole = v; }
    // Returns a copy, so appending to the result does not reach the engine. To add one line, read
    // the list, append to it and set it back.
    QStringList AdditionalMemoNotices() const { return FEngine.AdditionalMemoNotices; }
    // Replaces the whole list; lines set earlier are dropped unless the caller includes them
    // again.
    void SetAdditionalMemoNotices(const QStringList &lines)
    {
        FEngine.AdditionalMemoNotices = lines;
    }
    QStringList AdditionalPopupNotices() const { return FEngine.AdditionalPopupNotices; }
    // Also replaces the whole list. The Refresh that brings new lines in also opens the box again
    // for everything then in PopupList, not just for the added lines.
    void SetAdditionalPopupNotices(const QStringList &lines)
    {
        FEngine.AdditionalPopupNotices = lines;
    }
    // showPopup does not look at the two Prevent flags: it shows PopupList as it stands, so they
    // can only work through what the engine puts in that list.
    bool PreventAllNoticePopups() const { return FEngine.PreventAllNoticePopups; }
    void SetPreventAllNoticePopups(bool v) { FEngine.PreventAllNoticePopups = v; }
    bool PreventAllNotePopups() const { return FEngine.PreventAllNotePopups; }
    void SetPreventAllNotePopups(bool v) { FEngine.PreventAllNotePopups = v; }
    /// Stored only.
    bool IgnoreRepeatMessages() const { return FIgnoreRepeatMessages; }
    void SetIgnoreRepeatMessages(bool v) { FIgnoreRepeatMessages = v; }
    bool Active() const { return FActive; }
    /// True reads the notice rules and shows the lines; false clears (and hides with AutoHide).
    void SetActive(bool value);
    bool AutoHide() const { return FAutoHide; }
    // Hides or shows nothing by itself. The flag is read on deactivation and when displayCheck
    // finds no lines; clearing it while the memo is hidden does not bring the memo back, which
    // happens when displayCheck next has lines to show.
    void SetAutoHide(bool v) { FAutoHide = v; }
    // Has no Q_PROPERTY entry, unlike its neighbours, so it is set from code and not by name
    // through the property system.
    bool AppendStaffToNote() const { return FEngine.AppendStaffToNote; }
    void SetAppendStaffToNote(bool v) { FEngine.AppendStaffToNote = v; }

    /// Works the lines out again for the current record and shows the pop-up when there is one.
    void Refresh();
    /// Reads the notice rules again.
    void RefreshTypeDataSet() { FEngine.RefreshTypeDataSet(); }

    /// The lines of the memo and of the last pop-up, as worked out by the last rebuild.
    const QStringList &NoticeList() const { return FEngine.NoticeList(); }
    // Refers to the engine's own list, as NoticeList does; copy it to compare the lines before and
    // after a Refresh.
    const QStringList &PopupList() const { return FEngine.PopupList(); }
    // Gives direct access to the engine. Two things set through it do not last or have side
    // effects: OwnerName and ComponentScope are written again at each activation, and replacing
    // the engine's OnBeforeAddPopup cuts off the memo's event of the same name, because the
    // constructor's forwarding callback sits there.
    TzbvNoticeEngine &Engine() { return FEngine; }

    /// Where the last pop-up box was left; 0 until one was shown.
    int PopupLeftPos = 0;
    // Both positions are written back after the box closes, and only by the widget box; a prompt
    // service of another kind leaves them alone. When PopupPosition answers with the centred
    // place, the box is not moved and Qt places it.
    int PopupTopPos = 0;
    // May stay empty, in which case doPopup keeps the value the engine gave it. A handler answers
    // through doPopup, which reaches it from the engine by reference.
    TBeforeAddPopupEvent OnBeforeAddPopup;

protected:
    // A new height can make the vertical scroll bar necessary, so displayCheck runs again once the
    // base class has handled the event. It is skipped while inactive, since the list may then be
    // empty and AutoHide would hide a memo that was never activated. The lists are not rebuilt and
    // no box opens.
    void resizeEvent(QResizeEvent *event) override;

private:
    // Compares the text with NoticeList and sets it only when they differ. For an empty list it
    // does no more than hide the memo under AutoHide; clearing the text is left to Refresh and
    // SetActive. The vertical bar is added to what is there, so ssHorizontal becomes ssBoth and a
    // memo without bars gets ssVertical.
    void displayCheck();
    // Joins PopupList into one text, a line per entry, and does nothing when the list is empty or
    // the memo is disabled. The widget box runs its own event loop, so Refresh returns only after
    // the user closes it, and other events can be handled meanwhile. The text is set as plain
    // text, so markup characters in a notice appear as typed.
    void showPopup();

    // Held by value while its callback captures this memo, so the two must live and end together.
    // It receives the memo's objectName at activation; a later rename is not passed on until the
    // next one.
    TzbvNoticeEngine FEngine;
    // Set after the engine's Activate has returned and before Refresh, so an activation that
    // throws leaves it as it was. Refresh does not test it and rebuilds the lists even while it is
    // false.
    bool FActive = false;
    bool FAutoHide = false;
    bool FIgnoreRepeatMessages = false;
};
