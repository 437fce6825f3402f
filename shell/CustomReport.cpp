/*
 * Builds a modal chooser with one button per report action and the check boxes that go with it,
 * then leaves the answer in public fields. Moving the mouse or the focus onto an action button
 * reveals that action's boxes, and clicking it records the choice and closes the dialog with mrOk.
 * Showing the form reloads the box defaults from the options, so ticks from an earlier showing do
 * not survive. The button array and the local header array are both indexed by the enum value, so
 * they depend on the order of TzbvReportChoice.
 */
#include "shell/CustomReport.h"

#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "shell/core/SmallDialogRules.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TCustomReportDialog::TCustomReportDialog(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("CustomReportDialog"));
    SetCaption(SCaption);
    SetBorderStyle(bsSingle);
    SetBorderIcons(TBorderIcons(biSystemMenu));
    SetPosition(poMainFormCenter);
    SetHelpContext(HelpContextId);

    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("Action:"), this);
    group->setObjectName(QStringLiteral("ActionGroupBox"));
    auto *grid = new QGridLayout(group);
    layout->addWidget(group);

    struct ButtonDef
    {
        TzbvReportChoice choice;
        const char *name;
        const char *caption;
    };
    static const ButtonDef buttonDefs[] = {
        {rcPreview, "PreviewBtn", "Pre&view Report"},
        {rcPrint, "PrintBtn", "&Print Report"},
        {rcEdit, "EditBtn", "&Edit Report"},
        {rcNewQuick, "NewQuickBtn", "&New Quick Report"},
        {rcNewAdvanced, "NewAdvancedBtn", "New &Advanced Report"},
    };
    // The boxes start as children of the dialog and move into the group when the loop below places
    // them in the grid.
    auto makeBox = [this](const char *name, const char *caption) {
        auto *box = new QCheckBox(QString::fromUtf8(caption), this);
        box->setObjectName(QLatin1String(name));
        return box;
    };
    PreviewHeaderCB = makeBox("PreviewHeaderCB", "Add Auto &Header");
    PrintHeaderCB = makeBox("PrintHeaderCB", "Add Auto &Header");
    EditHeaderCB = makeBox("EditHeaderCB", "Add Auto &Header");
    NewQuickHeaderCB = makeBox("NewQuickHeaderCB", "Add Auto &Header");
    NewAdvancedHeaderCB = makeBox("NewAdvancedHeaderCB", "Add Auto &Header");
    NewQuickTemplateCB = makeBox("NewQuickTemplateCB", "Use &Template");
    NewAdvancedTemplateCB = makeBox("NewAdvancedTemplateCB", "Use &Template");
    // This array copies the pointers, so it must come after the boxes are created. Its order must
    // match the enum: headers[rcEdit] is index 2, the edit box.
    QCheckBox *headers[] = {PreviewHeaderCB, PrintHeaderCB, EditHeaderCB, NewQuickHeaderCB,
                            NewAdvancedHeaderCB};
    int row = 0;
    for (const ButtonDef &def : buttonDefs) {
        auto *button = new QPushButton(QString::fromUtf8(def.caption), group);
        button->setObjectName(QLatin1String(def.name));
        m_buttons[def.choice] = button;
        // The lambda captures this copy by value, so a click reports the choice of its own button
        // and does not depend on the loop variable.
        const TzbvReportChoice choice = def.choice;
        connect(button, &QPushButton::clicked, this, [this, choice] { choose(choice); });
        button->installEventFilter(this);
        grid->addWidget(button, row, 0);
        headers[def.choice]->setParent(group);
        grid->addWidget(headers[def.choice], row, 1);
        // The two actions that create a report also get a template box in the third column. For
        // rcNewQuick that is row 3, column 2, beside its header box in column 1.
        if (def.choice == rcNewQuick || def.choice == rcNewAdvanced) {
            QCheckBox *templ =
                def.choice == rcNewQuick ? NewQuickTemplateCB : NewAdvancedTemplateCB;
            templ->setParent(group);
            grid->addWidget(templ, row, 2);
        }
        ++row;
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setProperty("Cancel", true);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    SetClientWidth(501);
    SetClientHeight(322);
}

// The index is not checked, so pass one of the five enum values. The buttons exist as soon as the
// constructor has finished.
QPushButton *TCustomReportDialog::ActionButton(TzbvReportChoice choice) const
{
    return m_buttons[choice];
}

void TCustomReportDialog::FormShow()
{
    SetCancelFormSizing(true);
    TScaledForm::FormShow();
    // Without the options (a tool run without the options form) no header is proposed.
    const bool added = OptionExists(QStringLiteral("AddedAutoHeader")) &&
                       GlobalOptionByName(QStringLiteral("AddedAutoHeader"))->AsBoolean();
    // The option is looked up by name after its existence is confirmed, and a missing type counts
    // as 0.
    const int type = OptionExists(QStringLiteral("AddedAutoHeaderType"))
                         ? GlobalOptionByName(QStringLiteral("AddedAutoHeaderType"))->AsInteger()
                         : 0;
    const shell::ReportHeaderDefaults defaults = shell::ReportHeaderDefaultsFor(added, type);
    AddedAutoHeader = defaults.AddedAutoHeader;
    HeaderOnRun = defaults.HeaderOnRun;
    HeaderOnNew = defaults.HeaderOnNew;
    PreviewHeaderCB->setChecked(HeaderOnRun);
    PrintHeaderCB->setChecked(HeaderOnRun);
    // Editing an existing report starts without a header whatever the options say, and the
    // template boxes below start clear too.
    EditHeaderCB->setChecked(false);
    NewQuickHeaderCB->setChecked(HeaderOnNew);
    NewAdvancedHeaderCB->setChecked(HeaderOnNew);
    NewQuickTemplateCB->setChecked(false);
    NewAdvancedTemplateCB->setChecked(false);
    // Preview is the starting state, so its header box is visible before any button has been
    // entered or focused.
    ShowOptionsFor(rcPreview);
}

void TCustomReportDialog::ShowOptionsFor(TzbvReportChoice choice)
{
    PreviewHeaderCB->setVisible(choice == rcPreview);
    PrintHeaderCB->setVisible(choice == rcPrint);
    EditHeaderCB->setVisible(choice == rcEdit);
    NewQuickHeaderCB->setVisible(choice == rcNewQuick);
    NewQuickTemplateCB->setVisible(choice == rcNewQuick);
    NewAdvancedHeaderCB->setVisible(choice == rcNewAdvanced);
    NewAdvancedTemplateCB->setVisible(choice == rcNewAdvanced);
}

// Leaving a button is deliberately not handled: its boxes stay visible, so the user can move from
// the button to a box and tick it. The event still goes to the base class, so the button reacts
// normally.
bool TCustomReportDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::FocusIn) {
        for (int c = rcPreview; c <= rcNewAdvanced; ++c) {
            if (watched == m_buttons[c])
                ShowOptionsFor(TzbvReportChoice(c));
        }
    }
    return TScaledForm::eventFilter(watched, event);
}

// Cancel does not pass through here and leaves ChoiceResult at its previous value, initially
// rcPreview. Callers must therefore check for mrOk before using it.
void TCustomReportDialog::choose(TzbvReportChoice choice)
{
    ChoiceResult = choice;
    SetModalResult(mrOk);
}
