/*
 * Builds the menu bar and tool bar of a query designer window and keeps both in step with the page
 * being shown. Menu items and tool buttons funnel into a few shared paths: calls on QueryEditor,
 * text commands on CodeEditor, or events that the host fills in. Layout and preview commands are
 * told apart by a numeric tag, which the host reads from the sender. SetToolbarMode recomputes
 * visibility, enabling and captions from the mode, IsReport, the preview choice and the editor's
 * Enable flags, so it must run again after one of these changes. Handlers look up editors and
 * events at click time, so the host may assign them after construction.
 */
#include "querytool/kqbMenu.h"

#include "controls/ImageMap.h"
#include "querytool/kqbQBE.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// Draws a sunken vertical rule, 8 pixels wide, to part groups of tool buttons. The parent owns it,
// but the caller still has to add it to a layout.
QWidget *separator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedWidth(8);
    return line;
}

} // namespace

// The menus are built first because the query page's tool buttons hold pointers to finished menu
// items. No mode is applied here: visibility and enabling stay as built until SetToolbarMode is
// first called.
TkqbMenu::TkqbMenu(QWidget *owner) : TMainMenu(owner)
{
    setObjectName(QStringLiteral("KqbMenu"));
    TMenuItem *root = Items();
    const auto top = [this, root](const char *name, const QString &caption) {
        return item(root, name, caption);
    };

    mnuFile = top("mnuFile", QStringLiteral("&File"));
    mnuFileNew = item(mnuFile, "mnuFileNew", QStringLiteral("&New"), 0, QKeySequence("Ctrl+N"));
    mnuFileOpen =
        item(mnuFile, "mnuFileOpen", QStringLiteral("&Open..."), 0, QKeySequence("Ctrl+O"));
    mnuFileSave = item(mnuFile, "mnuFileSave", QStringLiteral("&Save"), 0, QKeySequence("Ctrl+S"));
    mnuFileSaveAs = item(mnuFile, "mnuFileSaveAs", QStringLiteral("Save &As..."));
    mnuFileExport = item(mnuFile, "mnuFileExport", QStringLiteral("&Export..."));
    mnuFileSep1 = item(mnuFile, "mnuFileSep1", QStringLiteral("-"));
    mnuFileSetup = item(mnuFile, "mnuFileSetup", QStringLiteral("Page Set&up..."));
    mnuFilePreview = item(mnuFile, "mnuFilePreview", QStringLiteral("Print Pre&view"));
    mnuFilePrint =
        item(mnuFile, "mnuFilePrint", QStringLiteral("&Print..."), 0, QKeySequence("Ctrl+P"));
    mnuFileSep2 = item(mnuFile, "mnuFileSep2", QStringLiteral("-"));
    mnuFileClose = item(mnuFile, "mnuFileClose", QStringLiteral("&Close"));

    mnuEdit = top("mnuEdit", QStringLiteral("&Edit"));
    // The edit items carry tags 1 to 5 for cut, copy, paste, delete and select all. These are the
    // case numbers in editCommand, and the Cut, Copy and Paste buttons further down use the same 1
    // to 3, so a change must be made in all these places.
    mnuEditCut = item(mnuEdit, "mnuEditCut", QStringLiteral("Cu&t"), 1, QKeySequence("Ctrl+X"));
    mnuEditCopy = item(mnuEdit, "mnuEditCopy", QStringLiteral("&Copy"), 2, QKeySequence("Ctrl+C"));
    mnuEditPaste =
        item(mnuEdit, "mnuEditPaste", QStringLiteral("&Paste"), 3, QKeySequence("Ctrl+V"));
    mnuEditSep1 = item(mnuEdit, "mnuEditSep1", QStringLiteral("-"));
    mnuEditDelete = item(mnuEdit, "mnuEditDelete", QStringLiteral("&Delete"), 4);
    mnuEditSelect =
        item(mnuEdit, "mnuEditSelect", QStringLiteral("Select &All"), 5, QKeySequence("Ctrl+A"));
    mnuEditSep2 = item(mnuEdit, "mnuEditSep2", QStringLiteral("-"));
    mnuEditRenameTable = item(mnuEdit, "mnuEditRenameTable", QStringLiteral("Re&name Table"));
    mnuEditRemoveTable = item(mnuEdit, "mnuEditRemoveTable", QStringLiteral("Remove &Table"));
    mnuEditRemoveJoin = item(mnuEdit, "mnuEditRemoveJoin", QStringLiteral("Remove &Join"));
    mnuEditRemoveValue = item(mnuEdit, "mnuEditRemoveValue", QStringLiteral("Remove &Value"));

    mnuView = top("mnuView", QStringLiteral("&View"));
    mnuViewQuery = item(mnuView, "mnuViewQuery", QStringLiteral("&Query"));
    // The tags in this menu number the commands sent through OnViewLayout. Tool buttons for the
    // same commands repeat them: 2 is first, 3 next, 4 previous, 5 last and 8 the page designer.
    // The host can then treat a menu item and its button alike.
    mnuViewLayout = item(mnuView, "mnuViewLayout", QStringLiteral("&Layout"), 1);
    mnuViewSQL = item(mnuView, "mnuViewSQL", QStringLiteral("&SQL"));
    mnuViewPreview = item(mnuView, "mnuViewPreview", QStringLiteral("&Preview"));
    mnuViewSep1 = item(mnuView, "mnuViewSep1", QStringLiteral("-"));
    mnuViewFirst = item(mnuView, "mnuViewFirst", QStringLiteral("&First Record"), 2);
    mnuViewNext = item(mnuView, "mnuViewNext", QStringLiteral("&Next Record"), 3);
    mnuViewPrevious = item(mnuView, "mnuViewPrevious", QStringLiteral("&Previous Record"), 4);
    mnuViewLast = item(mnuView, "mnuViewLast", QStringLiteral("&Last Record"), 5);
    mnuViewSepZoom = item(mnuView, "mnuViewSepZoom", QStringLiteral("-"));
    mnuViewZoomPlus = item(mnuView, "mnuViewZoomPlus", QStringLiteral("Zoom + 25%"), 6);
    mnuViewZoomMinus = item(mnuView, "mnuViewZoomMinus", QStringLiteral("Zoom - 25%"), 7);
    mnuViewSepDesigner = item(mnuView, "mnuViewSepDesigner", QStringLiteral("-"));
    mnuViewPageDesigner = item(mnuView, "mnuViewPageDesigner", QStringLiteral("Page &Designer"), 8);
    mnuViewJoinEditor = item(mnuView, "mnuViewJoinEditor", QStringLiteral("Join &Editor..."));
    mnuViewValueEditor = item(mnuView, "mnuViewValueEditor", QStringLiteral("Value &Editor..."));
    mnuViewSep2 = item(mnuView, "mnuViewSep2", QStringLiteral("-"));
    mnuViewTableJoins = item(mnuView, "mnuViewTableJoins", QStringLiteral("Table &Joins"));
    mnuViewTableJoins->SetChecked(true);

    mnuInsert = top("mnuInsert", QStringLiteral("&Insert"));
    mnuInsertTable = item(mnuInsert, "mnuInsertTable", QStringLiteral("&Table"));
    mnuInsertValue = item(mnuInsert, "mnuInsertValue", QStringLiteral("&Value"));
    // The order of this list sets the tags as well as the menu order, so inserting an entry in the
    // middle renumbers those after it.
    const QList<std::pair<const char *, QString>> layoutItems{
        {"mnuInsertField", "&Field"},
        {"mnuInsertSep1", "-"},
        {"mnuInsertLabel", "&Label"},
        {"mnuInsertMemo", "&Memo"},
        {"mnuInsertRectangle", "&Rectangle"},
        {"mnuInsertCircle", "&Circle"},
        {"mnuInsertHorzLine", "&Horizontal Line"},
        {"mnuInsertVertLine", "&Vertical Line"},
        {"mnuInsertImage", "&Image"},
        {"mnuInsertSep2", "-"},
        {"mnuInsertDate", "&Date"},
        {"mnuInsertTime", "&Time"},
        {"mnuInsertPageNumber", "Page &Number"},
        {"mnuInsertPageCount", "&Page Count"}};
    // Separators get tag 0 and do not use up a number. "&Field" is 1, the separator after it is 0,
    // "&Label" is still 2, and "&Page Count" ends at 12.
    int tag = 1;
    for (const auto &[name, caption] : layoutItems) {
        const bool line = caption == u"-";
        TMenuItem *made = item(mnuInsert, name, caption, line ? 0 : tag);
        if (!line) {
            ++tag;
            made->OnClick = [this](TObject *sender) {
                if (OnInsertLayout)
                    OnInsertLayout(sender);
            };
        }
        // Separators are kept in the list too, so that SetToolbarMode hides them together with the
        // commands they divide.
        mnuInsertLayout << made;
    }

    mnuWindow = top("mnuWindow", QStringLiteral("&Window"));
    mnuWindow->SetVisible(false);
    mnuHelp = top("mnuHelp", QStringLiteral("&Help"));
    mnuHelpContents = item(mnuHelp, "mnuHelpContents", QStringLiteral("&Contents"));
    mnuHelpSearch = item(mnuHelp, "mnuHelpSearch", QStringLiteral("&Search Help"));
    mnuHelpSep = item(mnuHelp, "mnuHelpSep", QStringLiteral("-"));
    mnuHelpAbout = item(mnuHelp, "mnuHelpAbout", QStringLiteral("&About"));

    // ---- Commands ----
    mnuFileNew->OnClick = [this](TObject *) { fileNew(); };
    mnuFileOpen->OnClick = [this](TObject *) { fileOpen(); };
    mnuFileSave->OnClick = [this](TObject *) { fileSave(false); };
    mnuFileSaveAs->OnClick = [this](TObject *) { fileSave(true); };
    mnuFileExport->OnClick = [this](TObject *) {
        if (OnExport)
            OnExport();
    };
    mnuFileSetup->OnClick = [this](TObject *) {
        // The checks run from left to right: without a query editor the set-up is not opened at
        // all, and only a true result marks the query as changed. The mark is set before the
        // layout is refreshed, so the refresh handler already sees the changed state.
        if (QueryEditor && OnPageSetup && OnPageSetup()) {
            QueryEditor->SetIsChanged(true);
            if (OnRefreshLayout)
                OnRefreshLayout(this);
        }
    };
    mnuFilePreview->OnClick = [this](TObject *) {
        if (OnViewReport)
            OnViewReport(this);
    };
    mnuFilePrint->OnClick = [this](TObject *) {
        if (OnPrint)
            OnPrint();
    };
    // Closes the top-level window that holds the owner, not just the owner widget. QWidget::close
    // sends a close event, so the window can still refuse.
    mnuFileClose->OnClick = [owner](TObject *) { owner->window()->close(); };
    for (TMenuItem *edit : {mnuEditCut, mnuEditCopy, mnuEditPaste, mnuEditDelete, mnuEditSelect})
        edit->OnClick = [this](TObject *sender) {
            // One handler serves the five edit items, so the tag has to come from the sender. In
            // layout mode the host receives the item itself, in code mode the tag picks the text
            // command, and in the other two modes nothing happens.
            const int tagged = static_cast<TMenuItem *>(sender)->Tag();
            if (ToolbarMode == kqbToolbarLayout) {
                if (OnEditLayout)
                    OnEditLayout(sender);
            } else if (ToolbarMode == kqbToolbarCode) {
                editCommand(tagged);
            }
        };
    mnuEditRenameTable->OnClick = [this](TObject *) {
        if (QueryEditor)
            QueryEditor->ShowRenameEditor();
    };
    mnuEditRemoveTable->OnClick = [this](TObject *) {
        if (QueryEditor)
            QueryEditor->RemoveTable();
    };
    mnuEditRemoveJoin->OnClick = [this](TObject *) {
        if (QueryEditor)
            QueryEditor->RemoveJoin();
    };
    mnuEditRemoveValue->OnClick = [this](TObject *) {
        if (QueryEditor)
            QueryEditor->DeleteValue();
    };
    mnuViewQuery->OnClick = [this](TObject *) {
        if (OnViewQuery)
            OnViewQuery(this);
    };
    mnuViewSQL->OnClick = [this](TObject *) {
        if (OnViewCode)
            OnViewCode(this);
    };
    mnuViewPreview->OnClick = [this](TObject *) {
        if (OnViewReport)
            OnViewReport(this);
    };
    // These items share one event and differ only by tag. They go through refreshed so that the
    // menu and tool bar are brought up to date before the host reacts.
    for (TMenuItem *layout : {mnuViewLayout, mnuViewFirst, mnuViewNext, mnuViewPrevious,
                              mnuViewLast, mnuViewZoomPlus, mnuViewZoomMinus, mnuViewPageDesigner})
        layout->OnClick = [this](TObject *sender) { refreshed(OnViewLayout, sender); };
    mnuViewJoinEditor->OnClick = [this](TObject *) {
        if (QueryEditor)
            QueryEditor->ShowJoinsEditor(true);
    };
    mnuViewValueEditor->OnClick = [this](TObject *) {
        if (QueryEditor)
            QueryEditor->ShowValueEditor();
    };
    mnuViewTableJoins->OnClick = [this](TObject *) {
        // The check mark itself holds the state: it is flipped first, and the panel is then given
        // the new value.
        mnuViewTableJoins->SetChecked(!mnuViewTableJoins->Checked());
        if (QueryEditor)
            QueryEditor->SetShowJoins(mnuViewTableJoins->Checked());
    };
    mnuInsertTable->OnClick = [this](TObject *) {
        if (QueryEditor)
            QueryEditor->ShowAddTableDialog();
    };
    mnuInsertValue->OnClick = [this](TObject *) {
        if (QueryEditor)
            QueryEditor->InsertValue();
    };
    mnuHelpContents->OnClick = [this](TObject *) { helpContents(); };
    mnuHelpSearch->OnClick = [this](TObject *) {
        if (OnHelp)
            OnHelp(kqbHelpQuery, -1);
    };
    mnuHelpAbout->OnClick = [this](TObject *) {
        if (OnAbout)
            OnAbout();
    };

    // ---- Tool bar ----
    panToolbar = new TPanel(owner);
    panToolbar->setObjectName(QStringLiteral("panToolbar"));
    panToolbar->SetBevelOuter(bvNone);
    panToolbar->setFixedHeight(33);
    auto *row = new QHBoxLayout(panToolbar);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(1);
    cmdNew = button(panToolbar, "cmdNew", QStringLiteral("New"), "NEW");
    cmdOpen = button(panToolbar, "cmdOpen", QStringLiteral("Open"), "OPEN");
    cmdSave = button(panToolbar, "cmdSave", QStringLiteral("Save"), "SAVE");
    cmdSetup = button(panToolbar, "cmdSetup", QStringLiteral("Setup"), "SETUP");
    // Execute has the same tag, 5, as the Regenerate SQL button on the code page, and both raise
    // OnExecute. A handler that needs to tell them apart must compare the sender, not the tag.
    cmdExecute = button(panToolbar, "cmdExecute", QStringLiteral("Execute"), "QUERY", 5);
    for (QToolButton *made : {cmdNew, cmdOpen, cmdSave, cmdSetup, cmdExecute})
        row->addWidget(made);
    row->addWidget(separator(panToolbar));
    nbkToolbar = new QStackedWidget(panToolbar);
    nbkToolbar->setObjectName(QStringLiteral("nbkToolbar"));
    row->addWidget(nbkToolbar, 1);
    cmdHelp = button(panToolbar, "cmdHelp", QStringLiteral("Display Help"), "HELP");
    row->addWidget(cmdHelp);
    connect(cmdNew, &QToolButton::clicked, this, [this] { fileNew(); });
    connect(cmdOpen, &QToolButton::clicked, this, [this] { fileOpen(); });
    connect(cmdSave, &QToolButton::clicked, this, [this] { fileSave(false); });
    // Goes through the menu item so that the button and the menu share one handler, including its
    // changed mark and layout refresh.
    connect(cmdSetup, &QToolButton::clicked, this, [this] { mnuFileSetup->trigger(); });
    connect(cmdExecute, &QToolButton::clicked, this, [this] {
        if (OnExecute)
            OnExecute(cmdExecute);
    });
    connect(cmdHelp, &QToolButton::clicked, this, [this] { helpContents(); });

    // Adds one page to the stacked tool bar. SetToolbarMode uses the mode's number as the page
    // index, so the calls must follow the order of TkqbToolbarMode: query 0, layout 1, code 2,
    // preview 3.
    const auto page = [this](const char *name) {
        auto *made = new QWidget(nbkToolbar);
        made->setObjectName(QLatin1String(name));
        auto *layout = new QHBoxLayout(made);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(1);
        nbkToolbar->addWidget(made);
        return made;
    };
    // Query page.
    QWidget *query = page("pagQuery");
    // Each row names a button and the menu item it triggers, so a button has no logic of its own.
    // A row with a null name stands for a separator.
    const QList<std::tuple<const char *, QString, const char *, TMenuItem *>> queryButtons{
        {"cmdAddTable", "Add Table", "ADD_TABLE", mnuInsertTable},
        {"cmdRemoveTable", "Remove Table", "REMOVE_TABLE", mnuEditRemoveTable},
        {"cmdRenameTable", "Rename Table", "RENAME_TABLE", mnuEditRenameTable},
        {nullptr, {}, nullptr, nullptr},
        {"cmdEditJoin", "Edit Join", "EDIT_JOIN", mnuViewJoinEditor},
        {"cmdRemoveJoin", "Remove Join", "REMOVE_JOIN", mnuEditRemoveJoin},
        {nullptr, {}, nullptr, nullptr},
        {"cmdEditValue", "Edit Value", "EDIT_VALUE", mnuViewValueEditor},
        {"cmdAddValue", "Add Value", "ADD_VALUE", mnuInsertValue},
        {"cmdRemoveValue", "Remove Value", "REMOVE_VALUE", mnuEditRemoveValue}};
    for (const auto &[name, hint, glyph, menuItem] : queryButtons) {
        if (!name) {
            query->layout()->addWidget(separator(query));
            continue;
        }
        QToolButton *made = button(query, name, hint, glyph);
        // The copy gives the lambda an ordinary variable to capture; before C++20 a structured
        // binding cannot be captured.
        TMenuItem *target = menuItem;
        connect(made, &QToolButton::clicked, this, [target] { target->trigger(); });
        query->layout()->addWidget(made);
    }
    // The trailing stretch takes up the spare width and keeps the buttons to the left. The cast is
    // needed because addStretch belongs to QBoxLayout, not to the QLayout that layout() returns.
    static_cast<QHBoxLayout *>(query->layout())->addStretch();

    // Layout page.
    QWidget *layoutPage = page("pagLayout");
    QList<QToolButton *> layoutEdit;
    // Unlike the buttons on the code page, these do not call editCommand. The host gets the button
    // and finds the command number in its "Tag" property.
    for (const auto &[name, hint, glyph, tagged] :
         QList<std::tuple<const char *, QString, const char *, int>>{
             {"cmdLayoutCut", "Cut", "CUT", 1},
             {"cmdLayoutCopy", "Copy", "COPY", 2},
             {"cmdLayoutPaste", "Paste", "PASTE", 3}}) {
        QToolButton *made = button(layoutPage, name, hint, glyph, tagged);
        connect(made, &QToolButton::clicked, this, [this, made] {
            if (OnEditLayout)
                OnEditLayout(made);
        });
        layoutPage->layout()->addWidget(made);
    }
    QToolButton *designer =
        button(layoutPage, "cmdPageDesigner", QStringLiteral("Page Designer"), "DESIGNER", 8);
    connect(designer, &QToolButton::clicked, this,
            [this, designer] { refreshed(OnViewLayout, designer); });
    layoutPage->layout()->addWidget(designer);
    layoutPage->layout()->addWidget(separator(layoutPage));
    cmbFontName = new QComboBox(layoutPage);
    cmbFontName->setObjectName(QStringLiteral("cmbFontName"));
    cmbFontName->setToolTip(QStringLiteral("Font Name"));
    // The font name and font size boxes share tag 36, so the host learns from the tag that the
    // font changed and can read both boxes.
    cmbFontName->setProperty("Tag", 36);
    cmbFontName->setFixedWidth(152);
    cmbFontSize = new QComboBox(layoutPage);
    cmbFontSize->setObjectName(QStringLiteral("cmbFontSize"));
    cmbFontSize->setToolTip(QStringLiteral("Font Size"));
    cmbFontSize->setProperty("Tag", 36);
    // Being editable, the box also accepts sizes that are not in the list, so its text need not be
    // one of the entries below.
    cmbFontSize->setEditable(true);
    cmbFontSize->setFixedWidth(48);
    cmbFontSize->addItems({"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26",
                           "28", "30", "36", "40", "48", "60", "72"});
    cmbFontSize->setCurrentText(QStringLiteral("12"));
    for (QComboBox *box : {cmbFontName, cmbFontSize}) {
        QFont bold = box->font();
        bold.setBold(true);
        box->setFont(bold);
        layoutPage->layout()->addWidget(box);
        // The activated signal comes from the user's choice only. Code may set the name or size to
        // match a selected object without this handler sending the value back to the host.
        connect(box, &QComboBox::activated, this, [this, box] { refreshed(OnViewLayout, box); });
    }
    // Creates a checkable button and stores it through the reference into the member. The
    // assignment has to come before connect, because the lambda copies the pointer's value at that
    // moment.
    const auto styleButton = [&](QToolButton *&target, const char *name, const QString &hint,
                                 const char *glyph, int tagged) {
        target = button(layoutPage, name, hint, glyph, tagged);
        target->setCheckable(true);
        layoutPage->layout()->addWidget(target);
        connect(target, &QToolButton::clicked, this,
                [this, target] { refreshed(OnViewLayout, target); });
    };
    styleButton(cmdBold, "cmdBold", QStringLiteral("Bold"), "BOLD", 30);
    styleButton(cmdItalics, "cmdItalics", QStringLiteral("Italics"), "ITALICS", 31);
    styleButton(cmdUnderline, "cmdUnderline", QStringLiteral("Underline"), "UNDERLINE", 32);
    layoutPage->layout()->addWidget(separator(layoutPage));
    styleButton(cmdLeft, "cmdLeft", QStringLiteral("Align Left"), "LEFT", 33);
    styleButton(cmdCenter, "cmdCenter", QStringLiteral("Align Center"), "CENTER", 34);
    styleButton(cmdRight, "cmdRight", QStringLiteral("Align Right"), "RIGHT", 35);
    // A QButtonGroup is exclusive by default, so checking one alignment releases the other two.
    // Bold, italics and underline stay out of the group because they can be combined.
    auto *alignGroup = new QButtonGroup(layoutPage);
    for (QToolButton *align : {cmdLeft, cmdCenter, cmdRight})
        alignGroup->addButton(align);
    static_cast<QHBoxLayout *>(layoutPage->layout())->addStretch();

    // Code page.
    QWidget *code = page("pagCode");
    for (const auto &[name, hint, glyph, tagged] :
         QList<std::tuple<const char *, QString, const char *, int>>{
             {"cmdCodeCut", "Cut", "CUT", 1},
             {"cmdCodeCopy", "Copy", "COPY", 2},
             {"cmdCodePaste", "Paste", "PASTE", 3}}) {
        QToolButton *made = button(code, name, hint, glyph, tagged);
        const int commandTag = tagged;
        // Calls editCommand without testing the mode, since this page is the one on top in code
        // mode.
        connect(made, &QToolButton::clicked, this, [this, commandTag] { editCommand(commandTag); });
        code->layout()->addWidget(made);
    }
    QToolButton *regenerate = button(code, "cmdSQL", QStringLiteral("Regenerate SQL"), "SQL", 5);
    connect(regenerate, &QToolButton::clicked, this, [this, regenerate] {
        if (OnExecute)
            OnExecute(regenerate);
    });
    code->layout()->addWidget(regenerate);
    static_cast<QHBoxLayout *>(code->layout())->addStretch();

    // Preview page.
    QWidget *preview = page("pagPreview");
    cmdPrint = button(preview, "cmdPrint", QStringLiteral("Print"), "PRINT");
    connect(cmdPrint, &QToolButton::clicked, this, [this] { mnuFilePrint->trigger(); });
    preview->layout()->addWidget(cmdPrint);
    cmdPreview = button(preview, "cmdPreview", QStringLiteral("Preview Page"), "PREVIEW", 20);
    cmdRecords = button(preview, "cmdRecords", QStringLiteral("Preview Grid"), "RECORDS", 21);
    // The exclusive group makes page and grid preview alternatives, which is why previewPage needs
    // to look at one button only.
    auto *previewGroup = new QButtonGroup(preview);
    for (QToolButton *made : {cmdPreview, cmdRecords}) {
        made->setCheckable(true);
        previewGroup->addButton(made);
        preview->layout()->addWidget(made);
        // A checkable button has already changed its state when clicked arrives, so the update
        // inside refreshed works with the new choice.
        connect(made, &QToolButton::clicked, this, [this, made] { refreshed(OnViewLayout, made); });
    }
    // Gives previewPage a definite answer from the start. Setting the check in code does not emit
    // clicked, so no event reaches the host here.
    cmdPreview->setChecked(true);
    sepNavigation = separator(preview);
    preview->layout()->addWidget(sepNavigation);
    // The buttons stand in reading order, first, previous, next, last, so their tags run 2, 4, 3,
    // 5. The numbers follow the View menu, not the position.
    cmdFirst = button(preview, "cmdFirst", QStringLiteral("View First"), "FIRST", 2);
    cmdPrev = button(preview, "cmdPrev", QStringLiteral("View Previous"), "PREVIOUS", 4);
    cmdNext = button(preview, "cmdNext", QStringLiteral("View Next"), "NEXT", 3);
    cmdLast = button(preview, "cmdLast", QStringLiteral("View Last"), "LAST", 5);
    for (QToolButton *made : {cmdFirst, cmdPrev, cmdNext, cmdLast}) {
        preview->layout()->addWidget(made);
        connect(made, &QToolButton::clicked, this, [this, made] { refreshed(OnViewLayout, made); });
    }
    labPage = new QLabel(QStringLiteral("Ready"), preview);
    labPage->setObjectName(QStringLiteral("labPage"));
    labPage->setAlignment(Qt::AlignCenter);
    QFont bold = labPage->font();
    bold.setBold(true);
    labPage->setFont(bold);
    preview->layout()->addWidget(labPage);
    cmbZoom = new QComboBox(preview);
    cmbZoom->setObjectName(QStringLiteral("cmbZoom"));
    cmbZoom->setToolTip(QStringLiteral("Zoom Report"));
    cmbZoom->setProperty("Tag", 40);
    cmbZoom->addItems({"25%", "50%", "75%", "100%", "125%", "150%", "175%", "200%"});
    cmbZoom->setCurrentText(QStringLiteral("100%"));
    connect(cmbZoom, &QComboBox::activated, this, [this] { refreshed(OnViewLayout, cmbZoom); });
    preview->layout()->addWidget(cmbZoom);
    cmdCancel =
        button(preview, "cmdCancel", QStringLiteral("Cancel current process"), "CANCEL", 50);
    cmdCancel->setText(QStringLiteral("&Cancel"));
    cmdCancel->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Starts hidden, and SetToolbarMode does not touch it, so whoever shows it for a running
    // process must hide it again afterwards.
    cmdCancel->setVisible(false);
    connect(cmdCancel, &QToolButton::clicked, this, [this] { refreshed(OnViewLayout, cmdCancel); });
    preview->layout()->addWidget(cmdCancel);
    static_cast<QHBoxLayout *>(preview->layout())->addStretch();
}

// Creates an item and appends it to its parent, so the order of the calls is the order in the
// menu. Tag 0 is the default for items whose handlers do not need a number, and an empty key
// sequence leaves the item without a shortcut.
TMenuItem *TkqbMenu::item(TMenuItem *parent, const char *name, const QString &caption, int tag,
                          const QKeySequence &shortCut)
{
    auto *made = new TMenuItem(this);
    made->SetName(QLatin1String(name));
    made->SetCaption(caption);
    made->SetTag(tag);
    if (!shortCut.isEmpty())
        made->SetShortCut(shortCut);
    parent->Add(made);
    return made;
}

// Creates a flat button of 25 by 25 pixels, with its icon looked up by a composed name: "NEW"
// gives "KQB_TOOLBAR_NEW". The tag is stored as the dynamic property "Tag", so handlers read it
// with property() rather than with the Tag() of a menu item. Placing the button in a layout is
// left to the caller.
QToolButton *TkqbMenu::button(QWidget *parent, const char *name, const QString &hint,
                              const char *glyph, int tag)
{
    auto *made = new QToolButton(parent);
    made->setObjectName(QLatin1String(name));
    made->setToolTip(hint);
    made->setAutoRaise(true);
    made->setFixedSize(25, 25);
    made->setIcon(images::NamedIcon(QStringLiteral("KQB_TOOLBAR_") + QLatin1String(glyph)));
    made->setProperty("Tag", tag);
    return made;
}

// The host's event follows only when FileNew returns true; if it returns false, the host is not
// told. fileOpen works the same way.
void TkqbMenu::fileNew()
{
    if (QueryEditor && QueryEditor->FileNew(true, true) && OnFileNew)
        OnFileNew(this);
}

void TkqbMenu::fileOpen()
{
    if (QueryEditor && QueryEditor->FileOpen() && OnFileOpen)
        OnFileOpen(this);
}

// The order is the reverse of fileNew and fileOpen: the host's handler runs first and has finished
// before FileSave starts. The event therefore does not tell the host that a save succeeded.
void TkqbMenu::fileSave(bool saveAs)
{
    if (!QueryEditor)
        return;
    if (OnFileSave)
        OnFileSave(this);
    QueryEditor->FileSave(saveAs, false);
}

// Common path of the layout and preview commands. Applying the current mode again picks up a
// button that has just been toggled: after a click on cmdRecords in a report preview, the zoom
// controls disappear and "&First Page" becomes "&First Record". The sender is passed on unchanged
// because the host needs its tag.
void TkqbMenu::refreshed(const TNotifyEvent &event, QObject *sender)
{
    // Captions and visibility follow the buttons' state before the host acts.
    SetToolbarMode(ToolbarMode);
    if (event)
        event(sender);
}

// Runs a text command on the code editor by the tag of the edit item or button. Without an editor,
// or with an unknown tag, nothing happens.
void TkqbMenu::editCommand(int tag)
{
    if (!CodeEditor)
        return;
    switch (tag) {
    case 1:
        CodeEditor->cut();
        break;
    case 2:
        CodeEditor->copy();
        break;
    case 3:
        CodeEditor->paste();
        break;
    case 4:
        CodeEditor->setFocus();
        if (CodeEditor->textCursor().hasSelection()) {
            // textCursor() returns a copy, but removing text through the copy still edits the
            // shared document, so the cursor need not be set back.
            CodeEditor->textCursor().removeSelectedText();
        } else {
            // With nothing selected, the editor is sent a Delete key press and applies its own
            // rule for the character after the cursor. sendEvent delivers at once and does not
            // take ownership, so the event may live on the stack.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            QApplication::sendEvent(CodeEditor, &press);
        }
        break;
    case 5:
        CodeEditor->setFocus();
        CodeEditor->selectAll();
        break;
    default:
        break;
    }
}

bool TkqbMenu::previewPage() const
{
    return cmdPreview->isChecked();
}

// Picks the help mode and topic for the page being shown. In preview the answer also depends on
// what is previewed: a report shown as pages gives topic 20 of the report help, while its grid, or
// a query that is no report, gives topic 51 of the query help.
void TkqbMenu::helpContents()
{
    if (!OnHelp)
        return;
    switch (ToolbarMode) {
    case kqbToolbarQuery:
        OnHelp(kqbHelpQuery, 69);
        break;
    case kqbToolbarLayout:
        OnHelp(kqbHelpReport, 75);
        break;
    case kqbToolbarCode:
        OnHelp(kqbHelpQuery, 22);
        break;
    case kqbToolbarPreview:
        if (IsReport && previewPage())
            OnHelp(kqbHelpReport, 20);
        else
            OnHelp(kqbHelpQuery, 51);
        break;
    }
}

// Switches the File, Edit, View and Insert menus and the whole tool bar; Help stays usable. Insert
// also depends on the mode, and SetToolbarMode repeats that condition with the stored Enabled
// value, so the two methods may be called in either order.
void TkqbMenu::SetEnabled(bool value)
{
    Enabled = value;
    mnuFile->SetEnabled(value);
    mnuEdit->SetEnabled(value);
    mnuView->SetEnabled(value);
    mnuInsert->SetEnabled(value &&
                          (ToolbarMode == kqbToolbarQuery || ToolbarMode == kqbToolbarLayout));
    panToolbar->setEnabled(value);
}

void TkqbMenu::LoadFonts()
{
    // A filled box serves as the sign that the fonts are loaded, so later calls keep the user's
    // choice.
    if (cmbFontName->count() > 0)
        return;
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    cmbFontName->addItems(families);
    int index = cmbFontName->findText(QStringLiteral("Arial"));
    if (index < 0)
        index = cmbFontName->findText(QStringLiteral("Times New Roman"));
    // findText returns -1 when nothing matches, and qMax turns that into 0, the first font in the
    // sorted list.
    cmbFontName->setCurrentIndex(qMax(0, index));
}

// Works everything out afresh from the current state, so calling it again with the same mode is
// harmless, and refreshed relies on that. Without a query editor, saving, exporting and printing
// count as allowed.
void TkqbMenu::SetToolbarMode(TkqbToolbarMode mode)
{
    const bool query = mode == kqbToolbarQuery;
    const bool layout = mode == kqbToolbarLayout;
    const bool code = mode == kqbToolbarCode;
    const bool preview = mode == kqbToolbarPreview;
    const bool enableSave = !QueryEditor || QueryEditor->EnableSave;
    const bool enableExport = !QueryEditor || QueryEditor->EnableExport;
    const bool enablePrint = !QueryEditor || QueryEditor->EnablePrint;
    const bool reportPreview = preview && IsReport;
    const bool pages = previewPage();

    mnuFileSave->SetEnabled(enableSave);
    mnuFileSaveAs->SetEnabled(enableSave);
    cmdSave->setEnabled(enableSave);
    mnuFileExport->SetEnabled(preview && enableExport);
    mnuFilePrint->SetEnabled(preview && enablePrint);
    // The print button needs no test for preview, unlike the menu item, because it sits on the
    // preview page and is out of sight in the other modes.
    cmdPrint->setEnabled(enablePrint);
    mnuFilePreview->SetVisible(IsReport);

    for (TMenuItem *edit : {mnuEditCut, mnuEditCopy, mnuEditPaste, mnuEditDelete, mnuEditSelect})
        edit->SetEnabled(layout || code);
    // The separator is hidden with its group; otherwise the Edit menu would end in a loose line
    // outside query mode.
    for (TMenuItem *queryItem : {mnuEditSep2, mnuEditRenameTable, mnuEditRemoveTable,
                                 mnuEditRemoveJoin, mnuEditRemoveValue})
        queryItem->SetVisible(query);

    mnuViewLayout->SetVisible(IsReport);
    // This line divides the page commands from whatever follows: the record navigation in a report
    // preview or the join and value editors in query mode. It is hidden when neither group shows.
    mnuViewSep1->SetVisible(query || reportPreview);
    for (TMenuItem *navigation : {mnuViewFirst, mnuViewNext, mnuViewPrevious, mnuViewLast})
        navigation->SetVisible(reportPreview);
    for (TMenuItem *zoom : {mnuViewSepZoom, mnuViewZoomPlus, mnuViewZoomMinus})
        zoom->SetVisible(reportPreview && pages);
    mnuViewSepDesigner->SetVisible(layout && IsReport);
    mnuViewPageDesigner->SetVisible(layout);
    for (TMenuItem *queryItem :
         {mnuViewJoinEditor, mnuViewValueEditor, mnuViewSep2, mnuViewTableJoins})
        queryItem->SetVisible(query);
    // The captions follow the preview choice, page or record. In other modes the navigation items
    // are hidden, so their old captions can stay.
    if (preview) {
        const QString unit = pages ? QStringLiteral("Page") : QStringLiteral("Record");
        mnuViewFirst->SetCaption(QStringLiteral("&First ") + unit);
        mnuViewNext->SetCaption(QStringLiteral("&Next ") + unit);
        mnuViewPrevious->SetCaption(QStringLiteral("&Previous ") + unit);
        mnuViewLast->SetCaption(QStringLiteral("&Last ") + unit);
    }

    mnuInsert->SetEnabled(Enabled && (query || layout));
    mnuInsertTable->SetVisible(query);
    mnuInsertValue->SetVisible(query);
    // std::as_const keeps the range-for from detaching, and so copying, the implicitly shared
    // list.
    for (TMenuItem *layoutItem : std::as_const(mnuInsertLayout))
        layoutItem->SetVisible(layout);

    // The label shows in every preview, while navigation and zoom need a report. A plain query's
    // preview therefore keeps just the print button and this label from the controls set here.
    labPage->setVisible(preview);
    // The element type is spelled out because the list mixes QToolButton and QWidget pointers,
    // from which no common type would be deduced.
    for (QWidget *reportOnly : std::initializer_list<QWidget *>{
             cmdPreview, cmdRecords, cmdFirst, cmdPrev, cmdNext, cmdLast, sepNavigation})
        reportOnly->setVisible(reportPreview);
    cmbZoom->setVisible(reportPreview && pages);

    // The font list is read on the first switch to the layout page, so windows that never show
    // that page do not pay for it.
    if (layout)
        LoadFonts();
    // The enum value is the page index, which holds only while the pages are created in the order
    // of the enum.
    nbkToolbar->setCurrentIndex(int(mode));
    ToolbarMode = mode;
}
