#pragma once

#include "querytool/zbvKZWScaledForm.h"
#include "reportwriter/kzwLayout.h"

#include <QPointer>
#include <array>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QTabBar;
class QTabWidget;
class QToolButton;
class QPushButton;
class QStackedWidget;
class TkqbStringGrid;
class TfrmKzwAddSection;
class TfrmKzwEditSection;

/// Which objects a property applies to.
enum TKzwPropertyClass {
    kzwClassUnique,
    kzwClassCommon,
    kzwClassLabel,
    kzwClassMemo,
    kzwClassShape,
    kzwClassImage,
    kzwClassBarcode
};
using TKzwPropertyClasses = QList<TKzwPropertyClass>;

struct TPropertyType
{
    QString Name;
    int Category = 0;
    TKzwValueType Index = kzwValueName;
    TKzwPropertyClasses Group;
};

/// "Page Designer": the layout surface's floating window with the Arrange (sections), Place
/// (tools and result columns) and Customize (properties of the selection) pages. It keeps no
/// layout data: every change goes through the surface.
class TfrmKzwDesign : public TKzwScaledForm
{
    Q_OBJECT

public:
    /// The pages; pageCaption is "&Customize" on its caption tab.
    enum TPage { pageArrange, pagePlace, pageCustomize, pageCaption };

    explicit TfrmKzwDesign(TKzwLayout *layout, QWidget *AOwner = nullptr);
    ~TfrmKzwDesign() override;

    void SetSelectedCount(int value);
    void SetSelectedObject(TKzwControl *value);
    void LoadSections();
    void LoadNames();
    /// Shows a page: 0 arrange, 1 place, 2 customise, 3 the caption editor.
    void ShowPage(int page);

    /// What a change of a value cell does (typing in the grid calls it on every change).
    void ValueChanged(int row, const QString &text);
    /// The in-place editor's key check: digits and backspace only for the numbers.
    static bool AcceptsKey(TKzwValueType kind, QChar key);
    /// The value kind of a grid row; -1 for a title row or an empty one.
    int RowKind(int row) const;
    /// The grid row showing a kind, or -1.
    int RowOf(TKzwValueType kind) const;
    /// "Change Name": the input box, then the checks.
    void RenameObject();
    /// The new name for the selected object: a blank or used one is refused with an error box.
    bool ApplyName(const QString &name);
    /// Opens the section editor on a slot and applies it after OK.
    void EditSection(int slot);
    /// Opens the section wizard.
    void AddSections();
    /// Writes the caption or memo editor back when it was modified.
    void WriteBackText();
    /// The selected result columns with the caption and calculation choices, in the surface's
    /// default font: what a drop on the page places.
    TKzwFieldDrop ChosenFields() const;
    /// The section edit button's focused row's slot, or -1.
    int SectionSlotOfRow(int row) const;

    static QString ColorName(TColor color);

    int fSelectedCount = -1;
    QPointer<TKzwControl> fSelectedObject;
    std::array<QString, 9> fCategory;
    QList<TPropertyType> fProperty;
    bool IsClosing = false;
    QToolButton *PlaceSender = nullptr;

    QTabWidget *pgcMain;
    TkqbStringGrid *grdSections;
    QToolButton *cmdSections;
    QPushButton *cmdAdd, *cmdDelete;
    QList<QToolButton *> ToolButtons;
    QListWidget *lstFields;
    QCheckBox *chkCaption;
    QComboBox *cmbCalculate;
    QComboBox *cmbNames;
    QStackedWidget *nbkCustomize;
    TkqbStringGrid *grdValues;
    QPlainTextEdit *memCaption;
    QTabBar *tabCustomize;
    QComboBox *cmbAlign, *cmbColor, *cmbShapeStyle, *cmbBarcodeStyle;
    QToolButton *cmdName, *cmdFont, *cmdFile;
    TfrmKzwAddSection *frmKzwAddSection = nullptr;
    TfrmKzwEditSection *frmKzwEditSection = nullptr;

    /// The window closed (the surface forgets it).
    std::function<void()> OnClosed;

protected:
    void FormShow() override;
    void FormClose(TCloseAction &Action) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildArrange();
    void buildPlace();
    void buildCustomize();
    void hideEditors();
    void valueCellFocused(int row, int col);
    void sectionCellFocused(int row);
    void setSecondTab(const QString &text);
    void colorChosen(int index);
    void chooseFont();
    void chooseFile();
    void writeRow(int row, const QString &name, const QString &value, int kind);
    QString valueOf(TKzwControl *control, TKzwValueType kind) const;

    TKzwLayout *m_layout;
    bool m_loading = false;
    bool m_textModified = false;
};
