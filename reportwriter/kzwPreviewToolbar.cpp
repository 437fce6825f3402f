/*
 * Builds a strip of page, file, print and zoom controls at fixed positions and turns their clicks
 * into calls on one linked TkzwPreview. SetPreview makes the link from both ends: the bar keeps a
 * guarded pointer to the preview, and the preview is told which bar to keep up to date. Whichever
 * side goes first clears the other's reference, so neither calls a dead object. Printing runs
 * inside print(), which swaps the tools for the cancel button until PrintReport returns or raises.
 */
#include "reportwriter/kzwPreviewToolbar.h"

#include "controls/ImageMap.h"
#include "controls/core/DpiScaling.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "querytool/kqbUtilUI.h"
#include "reportwriter/kzwPreview.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>

TkzwPreviewToolbar::TkzwPreviewToolbar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("kzwPreviewToolbar"));
    setFixedHeight(34);
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(8);
    setFont(arial);

    bevTop = new QFrame(this);
    bevTop->setObjectName(QStringLiteral("bevTop"));
    bevTop->setFrameShape(QFrame::HLine);
    bevTop->setFrameShadow(QFrame::Sunken);
    bevTop->setGeometry(0, 0, 4000, 2);
    bevBottom = new QFrame(this);
    bevBottom->setObjectName(QStringLiteral("bevBottom"));
    bevBottom->setFrameShape(QFrame::HLine);
    bevBottom->setFrameShadow(QFrame::Plain);
    bevBottom->setStyleSheet(QStringLiteral("color: gray"));
    bevBottom->setGeometry(0, 33, 4000, 1);

    // All speed buttons share top 5 and height 25, so callers give only the left edge and the
    // width. The button is a child of the bar, which deletes it.
    const auto button = [this](const char *name, int left, int width, const char *hint,
                               const char *icon, QStyle::StandardPixmap fallback) {
        auto *speed = new TSpeedButton(this);
        speed->setObjectName(QString::fromLatin1(name));
        speed->setGeometry(left, 5, width, 25);
        speed->setToolTip(QString::fromLatin1(hint));
        if (icon)
            speed->setIcon(images::ThemeIcon(icon, fallback));
        return speed;
    };
    cmdOpen = button("cmdOpen", 8, 25, "Open Report", "document-open", QStyle::SP_DialogOpenButton);
    cmdSave =
        button("cmdSave", 36, 25, "Archive Report", "document-save", QStyle::SP_DialogSaveButton);
    cmdPrint = button("cmdPrint", 65, 25, "Print Report", "document-print", QStyle::SP_FileIcon);
    cmdFirst =
        button("cmdFirst", 176, 25, "View First Page", "go-first", QStyle::SP_MediaSkipBackward);
    cmdPrev = button("cmdPrev", 200, 25, "View Previous Page", "go-previous", QStyle::SP_ArrowLeft);
    cmdNext = button("cmdNext", 384, 25, "View Next Page", "go-next", QStyle::SP_ArrowRight);
    cmdLast = button("cmdLast", 408, 25, "View Last Page", "go-last", QStyle::SP_MediaSkipForward);
    cmdCancel = button("cmdCancel", 472, 73, "Cancel current process", "process-stop",
                       QStyle::SP_BrowserStop);
    cmdCancel->SetCaption(QStringLiteral("&Cancel"));
    cmdCancel->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    cmdCancel->hide();

    labPage = new QLabel(QStringLiteral("Ready"), this);
    labPage->setObjectName(QStringLiteral("labPage"));
    labPage->setGeometry(224, 10, 161, ScaleInteger(15));
    labPage->setAlignment(Qt::AlignCenter);

    cmbZoom = new QComboBox(this);
    cmbZoom->setObjectName(QStringLiteral("cmbZoom"));
    cmbZoom->setGeometry(513, 6, 64, 21);
    cmbZoom->setToolTip(QStringLiteral("Zoom Report"));
    // Eight entries from 25% to 200%, so index 3 is 100%. The handler below casts the index
    // straight to TKzwZoom, so the list must keep the order of that enumeration.
    for (int percent = 25; percent <= 200; percent += 25)
        cmbZoom->addItem(QString::number(percent) + u'%');
    cmbZoom->setCurrentIndex(3);

    labZoom = new QLabel(QStringLiteral("&Zoom"), this);
    labZoom->setObjectName(QStringLiteral("labZoom"));
    labZoom->setGeometry(472, 10, 32, 13);
    labZoom->setBuddy(cmbZoom);

    FlattenSpeedButtons(this);

    connect(cmdFirst, &QToolButton::clicked, this, [this] {
        if (fPreview)
            fPreview->PageFirst();
    });
    connect(cmdPrev, &QToolButton::clicked, this, [this] {
        if (fPreview)
            fPreview->PagePrior();
    });
    connect(cmdNext, &QToolButton::clicked, this, [this] {
        if (fPreview)
            fPreview->PageNext();
    });
    connect(cmdLast, &QToolButton::clicked, this, [this] {
        if (fPreview)
            fPreview->PageLast();
    });
    // OnOpen, when set, replaces the built-in action. Otherwise the empty file name makes
    // OpenReport ask for one with its dialog.
    connect(cmdOpen, &QToolButton::clicked, this, [this] {
        if (OnOpen)
            RunGuarded(this, [this] { OnOpen(this); });
        else if (fPreview)
            RunGuarded(this, [this] { fPreview->OpenReport(QString(), QString()); });
    });
    connect(cmdSave, &QToolButton::clicked, this, [this] {
        if (OnSave)
            RunGuarded(this, [this] { OnSave(this); });
        else if (fPreview)
            RunGuarded(this, [this] { fPreview->ExportReport(QString(), QString()); });
    });
    connect(cmdPrint, &QToolButton::clicked, this,
            [this] { RunGuarded(this, [this] { print(); }); });
    connect(cmdCancel, &QToolButton::clicked, this, [this] {
        if (fPreview)
            fPreview->Cancel();
    });
    // QComboBox::activated comes only from a choice by the user, so setting the index in code does
    // not zoom the preview again.
    connect(cmbZoom, &QComboBox::activated, this, [this](int index) {
        if (fPreview)
            fPreview->SetZoom(TKzwZoom(index));
    });

    // Nothing is linked yet; SetPreview enables the bar.
    setEnabled(false);
}

TkzwPreviewToolbar::~TkzwPreviewToolbar()
{
    disconnect(m_previewGone);
    // The preview is told to forget this bar only if it still points here; by now it may have been
    // given another one.
    if (fPreview && fPreview->Toolbar() == this)
        fPreview->SetToolbar(nullptr);
}

void TkzwPreviewToolbar::SetPreview(TkzwPreview *preview)
{
    // The old preview must drop its pointer to this bar before fPreview is overwritten, since
    // afterwards there is no way to reach it.
    if (fPreview && fPreview != preview) {
        disconnect(m_previewGone);
        fPreview->SetToolbar(nullptr);
    }
    fPreview = preview;
    if (preview) {
        // Linking the same preview twice reaches this line with a connection still in place;
        // dropping it first leaves a single one.
        disconnect(m_previewGone);
        m_previewGone = connect(preview, &QObject::destroyed, this, [this] { previewGone(); });
        preview->SetToolbar(this);
    }
    setEnabled(preview != nullptr);
}

// Runs from QObject's destructor, when the TkzwPreview part is already destroyed, so nothing here
// may call the preview. The pointer clears itself, but the bar has to be disabled by hand.
void TkzwPreviewToolbar::previewGone()
{
    fPreview = nullptr;
    setEnabled(false);
}

// Closes the gaps left by hidden buttons: print stands at 65 after both open and save, at 36 after
// one of them and at 8 when it is alone. EnableOpen and EnableSave test isHidden, so the result is
// right even before the window is shown.
void TkzwPreviewToolbar::placeLeftButtons()
{
    const bool open = EnableOpen();
    const bool save = EnableSave();
    if (open)
        cmdOpen->move(8, cmdOpen->y());
    if (save)
        cmdSave->move(open ? 36 : 8, cmdSave->y());
    cmdPrint->move(open && save ? 65 : open || save ? 36 : 8, cmdPrint->y());
}

void TkzwPreviewToolbar::SetEnableOpen(bool enable)
{
    // Visibility has to change before placeLeftButtons, which reads it back through EnableOpen.
    cmdOpen->setVisible(enable);
    cmdOpen->setEnabled(enable);
    placeLeftButtons();
}

void TkzwPreviewToolbar::SetEnableSave(bool enable)
{
    cmdSave->setVisible(enable);
    cmdSave->setEnabled(enable);
    placeLeftButtons();
}

void TkzwPreviewToolbar::SetEnablePrint(bool enable)
{
    cmdPrint->setVisible(enable);
    cmdPrint->setEnabled(enable);
    placeLeftButtons();
}

void TkzwPreviewToolbar::SetTools(bool printing)
{
    // Only the enabled state changes here, so a button hidden through SetEnableOpen or
    // SetEnableSave stays hidden after printing.
    for (TSpeedButton *button : {cmdOpen, cmdSave, cmdPrint, cmdFirst, cmdPrev, cmdNext, cmdLast})
        button->setEnabled(!printing);
    labZoom->setVisible(!printing);
    cmbZoom->setVisible(!printing);
    cmdCancel->setVisible(printing);
}

void TkzwPreviewToolbar::SetZoomIndex(int index)
{
    const QSignalBlocker block(cmbZoom);
    cmbZoom->setCurrentIndex(index);
}

void TkzwPreviewToolbar::print()
{
    if (!fPreview)
        return;
    SetTools(true);
    // The buttons come back however printing ends, a raised error included.
    struct Unlock
    {
        TkzwPreviewToolbar *toolbar;
        ~Unlock() { toolbar->SetTools(false); }
    } unlock{this};
    // Pages 0 and 0 ask for the whole report. `unlock` is destroyed after this call, which brings
    // the tools back.
    fPreview->PrintReport(ShowPrintSetupDialog, 0, 0, QString());
}
