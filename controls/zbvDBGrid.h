#pragma once

#include "platform/ui/DBCtrls.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QStringList>

#include <vector>

/// The program's data grid: the platform grid with a per-user column layout and its version,
/// a column chooser (Shift + right click), sorting by title clicks through client-dataset
/// indexes, posting when the grid loses focus, change colours and read-only Insert/Delete.
///
/// Columns follow `Selected`: lines "FIELD<TAB>WIDTH<TAB>TITLE[<TAB>...]", width in characters.
class TzbvDBGrid : public TDBGrid
{
    Q_OBJECT
    Q_PROPERTY(QStringList Selected READ Selected WRITE SetSelected)
    Q_PROPERTY(
        double RecordToTitleFontRatio READ RecordToTitleFontRatio WRITE SetRecordToTitleFontRatio)
    Q_PROPERTY(QFont TitleFont READ TitleFont WRITE SetTitleFont)
    Q_PROPERTY(bool SaveOnExit READ SaveOnExit WRITE SetSaveOnExit)
    Q_PROPERTY(bool SortButtons READ SortButtons WRITE SetSortButtons)
    Q_PROPERTY(bool HighlightChanges READ HighlightChanges WRITE SetHighlightChanges)
    Q_PROPERTY(QString CurrentGridVersion READ CurrentGridVersion WRITE SetCurrentGridVersion)
    Q_PROPERTY(QString LastGridVersion READ LastGridVersion WRITE SetLastGridVersion)
    Q_PROPERTY(QString ResetGridVersion READ ResetGridVersion WRITE SetResetGridVersion)
    Q_PROPERTY(QString GridChanges READ GridChanges WRITE SetGridChanges)
    Q_PROPERTY(bool AllowColumnEditing READ AllowColumnEditing WRITE SetAllowColumnEditing)

public:
    using TCanSortEvent = std::function<void(TObject *Sender, const QString &FieldName,
                                             bool SortDescending, bool &CanSort)>;

    explicit TzbvDBGrid(QWidget *parent = nullptr);

    QStringList Selected() const { return m_selected; }
    /// Sets and applies the selected fields (an empty list shows every visible field).
    void SetSelected(const QStringList &lines);
    double RecordToTitleFontRatio() const { return fRecordToTitleFontRatio; }
    void SetRecordToTitleFontRatio(double ratio) { fRecordToTitleFontRatio = ratio; }
    QFont TitleFont() const;
    void SetTitleFont(const QFont &font);
    bool SaveOnExit() const { return FSaveOnExit; }
    void SetSaveOnExit(bool value) { FSaveOnExit = value; }
    bool SortButtons() const { return FSortButtons; }
    void SetSortButtons(bool value);
    bool HighlightChanges() const { return fHighLightchanges; }
    void SetHighlightChanges(bool value);
    QString CurrentGridVersion() const { return FCurrentGridVersion; }
    void SetCurrentGridVersion(const QString &value) { FCurrentGridVersion = value; }
    QString LastGridVersion() const { return FLastGridVersion; }
    void SetLastGridVersion(const QString &value) { FLastGridVersion = value; }
    QString ResetGridVersion() const { return FResetGridVersion; }
    void SetResetGridVersion(const QString &value) { FResetGridVersion = value; }
    QString GridChanges() const { return FGridChanges; }
    void SetGridChanges(const QString &value) { FGridChanges = value; }
    bool AllowColumnEditing() const { return FAllowColumnEditing; }
    void SetAllowColumnEditing(bool value) { FAllowColumnEditing = value; }
    const QStringList &OriginalSelected() const { return fOriginalSelected; }

    /// The end of the form's set-up: the designed columns are remembered, the title font ratio
    /// computed, the sort hint set and the can-sort handler put in place.
    void Loaded();
    /// Called after the user's saved Selected and LastGridVersion were loaded.
    void PropertiesLoaded();
    /// The column chooser; true when the user confirmed a new selection.
    bool EditSelectedFields(TObject *Sender);
    /// Asks, then restores the designed columns.
    void GetDefaultFields(TObject *Sender);
    void RefreshOriginalSelected();
    void AdjustWidths();
    /// Applies the selected fields to the dataset's fields (visibility, labels, widths).
    void UpdateSelectedStrings();
    /// A title click on `fieldName`: ascending, then descending, then ascending again.
    void DoTitleButtonClick(const QString &fieldName);
    /// Leaving the grid: with SaveOnExit a pending edit is posted; a refused post asks whether
    /// to edit on or cancel the record.
    void DoExit();
    void zbvGridCanSort(TObject *Sender, const QString &FieldName, bool SortDescending,
                        bool &CanSort);

    TNotifyEvent OnDataChanged;
    TNotifyEvent OnTitleButtonClick;
    TCanSortEvent OnCanSort;
    TCanSortEvent ProgrammerAssignedOnCanSort;

    /// The title shown for a model column: the Selected line's title, else the display label.
    QString ColumnTitle(int logicalColumn) const override;
    /// A title's background colour; an invalid colour (or no handler) keeps the style's own.
    std::function<QColor(int logicalColumn)> OnTitleColor;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;
    void updateGeometries() override;
    void showEvent(QShowEvent *event) override;

private:
    void applyLayout();
    /// Works out the geometry an update asked for while it was deferred.
    void flushGeometry();
    void restoreHintAfterVersionMessage();

    bool fPropertyLoadedHasRun = false;
    bool fHighLightchanges = false;
    bool FSaveOnExit = true;
    bool FSortButtons = false;
    QString FCurrentGridVersion;
    QString FLastGridVersion;
    QString FGridChanges;
    QColor FSaveTitleColor;
    QString FSaveHint;
    int FSaveHintPause = 0;
    int FSaveHintHidePause = 0;
    bool FHintWasDisplayed = false;
    bool FAllowColumnEditing = true;
    QString FResetGridVersion;
    double fRecordToTitleFontRatio = 0;
    QStringList fOriginalSelected;
    QStringList m_selected;
    /// Each Selected line's field name and width, read once per list: the layout is put back
    /// after every reset of the model.
    struct SelectedColumn
    {
        QString name;
        int width = 0;
    };
    const std::vector<SelectedColumn> &selectedColumns();
    QStringList m_parsedSelected;
    std::vector<SelectedColumn> m_selectedColumns;
    bool m_loaded = false;
    bool m_applying = false;
    /// While the model resets and the layout is put back, the view's geometry (and the
    /// header's size, measured from every title) is worked out once at the end, not per column.
    bool m_deferGeometry = false;
    bool m_geometryPending = false;
    /// TitleWidth by title: the same titles are measured again after every reset of the model.
    int titleWidth(int logicalColumn);
    QHash<QString, int> m_titleWidths;
    QFont m_titleWidthsFont;
    const QStyle *m_titleWidthsStyle = nullptr;
    bool m_titleWidthsMark = false;
};
