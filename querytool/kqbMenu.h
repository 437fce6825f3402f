#pragma once

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"

#include <QList>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;
class TkqbQueryEditor;

enum TkqbToolbarMode { kqbToolbarQuery, kqbToolbarLayout, kqbToolbarCode, kqbToolbarPreview };

/// The designer windows' menus and tool bar: query commands go to the panel, file, print,
/// export, set-up and help commands run here or through the host's events, layout and preview
/// commands go to the host with their tag. The mode says which page of the host shows.
class TkqbMenu : public TMainMenu
{
    Q_OBJECT

public:
    /// Builds File, Edit, View, Insert, Window (hidden) and Help, and the tool bar on `owner`.
    explicit TkqbMenu(QWidget *owner);

    void SetToolbarMode(TkqbToolbarMode mode);
    void SetEnabled(bool value);
    /// Fills the font name box once with the screen's fonts ("Arial" chosen, else "Times New
    /// Roman", else the first).
    void LoadFonts();

    TkqbQueryEditor *QueryEditor = nullptr;
    QPlainTextEdit *CodeEditor = nullptr;
    bool IsReport = false;
    TkqbToolbarMode ToolbarMode = kqbToolbarQuery;
    bool Enabled = true;

    TNotifyEvent OnFileNew, OnFileOpen, OnFileSave, OnExecute;
    TNotifyEvent OnViewQuery, OnViewCode, OnViewReport, OnViewLayout;
    TNotifyEvent OnEditLayout, OnInsertLayout, OnRefreshLayout;
    /// Runs the query component's export, set-up (true when something changed), printing and
    /// the data model's help and about; the host fills them.
    std::function<void()> OnExport;
    std::function<bool()> OnPageSetup;
    std::function<void()> OnPrint;
    std::function<void(int mode, int topic)> OnHelp;
    std::function<void()> OnAbout;

    TMenuItem *mnuFile, *mnuFileNew, *mnuFileOpen, *mnuFileSave, *mnuFileSaveAs, *mnuFileExport,
        *mnuFileSep1, *mnuFileSetup, *mnuFilePreview, *mnuFilePrint, *mnuFileSep2, *mnuFileClose;
    TMenuItem *mnuEdit, *mnuEditCut, *mnuEditCopy, *mnuEditPaste, *mnuEditSep1, *mnuEditDelete,
        *mnuEditSelect, *mnuEditSep2, *mnuEditRenameTable, *mnuEditRemoveTable, *mnuEditRemoveJoin,
        *mnuEditRemoveValue;
    TMenuItem *mnuView, *mnuViewQuery, *mnuViewLayout, *mnuViewSQL, *mnuViewPreview, *mnuViewSep1,
        *mnuViewFirst, *mnuViewNext, *mnuViewPrevious, *mnuViewLast, *mnuViewSepZoom,
        *mnuViewZoomPlus, *mnuViewZoomMinus, *mnuViewSepDesigner, *mnuViewPageDesigner,
        *mnuViewJoinEditor, *mnuViewValueEditor, *mnuViewSep2, *mnuViewTableJoins;
    TMenuItem *mnuInsert, *mnuInsertTable, *mnuInsertValue;
    /// "&Field" to "&Page Count" (tags 1 to 12) with their separators.
    QList<TMenuItem *> mnuInsertLayout;
    TMenuItem *mnuWindow;
    TMenuItem *mnuHelp, *mnuHelpContents, *mnuHelpSearch, *mnuHelpSep, *mnuHelpAbout;

    TPanel *panToolbar;
    QStackedWidget *nbkToolbar;
    QToolButton *cmdNew, *cmdOpen, *cmdSave, *cmdSetup, *cmdExecute, *cmdHelp;
    QToolButton *cmdPreview, *cmdRecords, *cmdPrint, *cmdFirst, *cmdPrev, *cmdNext, *cmdLast,
        *cmdCancel;
    QWidget *sepNavigation;
    QComboBox *cmbZoom;
    QLabel *labPage;
    QComboBox *cmbFontName;
    QComboBox *cmbFontSize;
    QToolButton *cmdBold, *cmdItalics, *cmdUnderline, *cmdLeft, *cmdCenter, *cmdRight;

private:
    TMenuItem *item(TMenuItem *parent, const char *name, const QString &caption, int tag = 0,
                    const QKeySequence &shortCut = {});
    QToolButton *button(QWidget *parent, const char *name, const QString &hint, const char *glyph,
                        int tag = 0);
    void fileNew();
    void fileOpen();
    void fileSave(bool saveAs);
    void refreshed(const TNotifyEvent &event, QObject *sender);
    void editCommand(int tag);
    void helpContents();
    bool previewPage() const;
};
