// Shows a main window with a sample child form holding the standard controls, so that a person
// can see how they look. Run: th_ui_sample [--quit-after <ms>]
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/MemoryProvider.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Mask.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Spin.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QStyle>
#include <QTimer>

namespace {

// The MDI frame of the sample. Its constructor builds everything in dependency order: the menu
// first, then the image list, then the tool bar that draws from it, then the status bar.
class TMainForm : public TForm
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget *owner = nullptr) : TForm(owner)
    {
        SetCaption("Tallyhall Krq - Sample");
        // Makes this window the container for child windows; TSampleForm sets fsMDIChild and is
        // shown inside it.
        SetFormStyle(fsMDIForm);
        resize(1024, 700);

        auto *menu = new TMainMenu(this);
        // Each caption becomes a top-level entry, and "&" marks its access letter. File gets real
        // entries; the other menus get one "(empty)" entry so that they still have something to
        // drop down.
        for (const char *caption :
             {"&File", "&Edit", "&Reports", "&Records", "&Tools", "&Window", "&Help"}) {
            TMenuItem *top = NewItem(this, caption);
            menu->Items()->Add(top);
            // Wrapped in QLatin1String to compare the characters; == on two plain char pointers
            // would compare addresses.
            if (QLatin1String(caption) == QLatin1String("&File")) {
                top->Add(NewItem(this, "&Print...", "Print1"));
                top->Add(NewLine(this));
                // Of the entries made here only this one is given a handler, which closes the
                // form.
                top->Add(NewItem(this, "E&xit", "Exit1", [this](TObject *) { Close(); }));
            } else {
                top->Add(NewItem(this, "(empty)"));
            }
        }
        SetMenu(menu);

        // The order in which icons are added is their index, and the tool buttons below refer to
        // them by that index.
        images = new TImageList(this);
        images->SetWidth(24);
        images->SetHeight(24);
        for (QStyle::StandardPixmap pixmap :
             {QStyle::SP_FileDialogNewFolder, QStyle::SP_DialogOpenButton,
              QStyle::SP_DialogSaveButton, QStyle::SP_FileDialogDetailedView,
              QStyle::SP_BrowserReload, QStyle::SP_DialogHelpButton})
            images->AddIcon(style()->standardIcon(pixmap));

        auto *toolBar = new TToolBar(this);
        toolBar->SetName("StandardToolBar1");
        toolBar->SetImages(images);
        toolBar->SetShowCaptions(true);
        toolBar->SetHeight(52);
        // Runs parallel to the icon list above: caption 0, "Members", goes with the new-folder
        // icon and caption 5, "Help", with the help icon. A new button needs an entry in both
        // lists and a higher loop bound.
        const char *captions[] = {"Members", "Open", "Save", "Reports", "Refresh", "Help"};
        for (int i = 0; i < 6; ++i) {
            auto *button = new TToolButton(toolBar);
            button->SetCaption(captions[i]);
            button->SetImageIndex(i);
        }

        // Three panels, 300, 120 and 60 wide, with fixed sample texts; nothing here updates them
        // later.
        status = new TStatusBar(this);
        status->SetName("fcStatusBar");
        status->AddPanel(300, "Ready");
        status->AddPanel(120, "12/13/2026");
        status->AddPanel(60, "Num");
    }

    TImageList *images;
    TStatusBar *status;
};

// The child window: a header, a row of buttons and a page control between them. The Dues page runs
// on a small in-memory data set held by the form itself, so the data-aware controls work without a
// database.
class TSampleForm : public TForm
{
    Q_OBJECT

public:
    explicit TSampleForm(QWidget *owner) : TForm(owner)
    {
        SetFormStyle(fsMDIChild);
        SetCaption("Member");
        resize(760, 500);

        // Header and button row take 44 pixels each at the top and bottom edges; the page control,
        // aligned alClient, gets what is left, about 412 of the 500 pixels.
        auto *header = new TPanel(this);
        header->SetHeight(44);
        header->SetAlign(alTop);
        header->SetCaption("Smith, Jane A.   #104233   Status: Active");
        header->SetAlignment(0);
        // QFont is a value, so this changes a copy; the panel sees the change only when setFont
        // hands it back.
        QFont bold = header->font();
        bold.setBold(true);
        bold.setPointSize(bold.pointSize() + 1);
        header->setFont(bold);

        auto *buttons = new TPanel(this);
        buttons->SetHeight(44);
        buttons->SetAlign(alBottom);
        buttons->SetBevelOuter(bvNone);
        auto *ok = new TBitBtn(buttons);
        // OK and Cancel are given a kind and no caption, unlike the plain Help button below, which
        // has to be given its own.
        ok->SetKind(bkOK);
        // The three buttons are 85 wide and 10 apart: they start at 470, 565 and 660, and the last
        // ends at 745, inside the form's 760.
        ok->SetBounds(470, 9, 85, 27);
        auto *cancel = new TBitBtn(buttons);
        cancel->SetKind(bkCancel);
        cancel->SetBounds(565, 9, 85, 27);
        auto *help = new TButton(buttons);
        help->SetCaption("&Help");
        help->SetBounds(660, 9, 85, 27);

        // The sheets are numbered from zero in the order they are made: General 0, Dues 1, Notes
        // 2. The --page argument in main uses these numbers, so reordering the sheets changes what
        // it opens.
        pages = new TPageControl(this);
        pages->SetAlign(alClient);
        auto *general = new TTabSheet(pages);
        general->SetCaption("General");
        auto *dues = new TTabSheet(pages);
        dues->SetCaption("Dues");
        auto *notes = new TTabSheet(pages);
        notes->SetCaption("Notes");
        buildGeneral(general);
        buildDues(dues);
        auto *memo = new TMemo(notes);
        memo->SetAlign(alClient);
        memo->SetLines({"Called about the renewal.", "Prefers e-mail."});
    }

    // Public because main selects the starting page through it.
    TPageControl *pages;

private:
    // Moves the caption 3 pixels below the given top to bring it level with the text of the field
    // beside it: top 14 puts the label at 17, next to an edit that starts at 12. Only the position
    // is set, not the width.
    TLabel *label(QWidget *parent, const QString &caption, int left, int top)
    {
        auto *l = new TLabel(parent);
        l->SetCaption(caption);
        l->SetLeft(left);
        l->SetTop(top + 3);
        return l;
    }

    // Rows are 30 pixels apart, with fields at left 100. Further columns start at 300 and 500, so
    // a wider field on the left must end before 300.
    void buildGeneral(QWidget *page)
    {
        label(page, "&Last name", 12, 14);
        auto *last = new TEdit(page);
        last->SetBounds(100, 12, 160, 24);
        last->SetText("Smith");
        label(page, "&First name", 12, 44);
        auto *first = new TEdit(page);
        first->SetBounds(100, 42, 160, 24);
        first->SetText("Jane");
        label(page, "&Phone", 12, 74);
        auto *phone = new TMaskEdit(page);
        // The mask is in place before the text, and the text already carries the mask's brackets
        // and dash.
        phone->SetPictureMask("(###)###-####");
        phone->SetBounds(100, 72, 160, 24);
        phone->SetText("(902)555-0147");
        label(page, "&Status", 12, 104);
        auto *statusCombo = new TComboBox(page);
        statusCombo->SetStyle(csDropDownList);
        // The list is filled before an index is chosen, since index 0 needs an entry to point at;
        // it picks "Active", as the header shows.
        statusCombo->SetItems({"Active", "Pending", "Inactive"});
        statusCombo->SetItemIndex(0);
        statusCombo->SetBounds(100, 102, 160, 24);
        label(page, "&Birth date", 12, 134);
        auto *birth = new TDateTimePicker(page);
        birth->SetDate(EncodeDate(1978, 4, 21));
        birth->SetBounds(100, 132, 160, 24);
        label(page, "&Seniority", 12, 164);
        auto *years = new TSpinEdit(page);
        // The limits come before the value, so 17 is set when the range 0 to 60 already holds.
        years->SetMinValue(0);
        years->SetMaxValue(60);
        years->SetValue(17);
        years->SetBounds(100, 162, 80, 24);
        auto *mail = new TCheckBox(page);
        mail->SetCaption("Send &mail to home address");
        mail->SetChecked(true);
        mail->SetBounds(100, 194, 220, 22);
        auto *readOnly = new TEdit(page);
        readOnly->SetBounds(100, 222, 160, 24);
        readOnly->SetText("Read only");
        readOnly->SetReadOnly(true);
        // The button-face colour sets this field apart from the editable ones.
        readOnly->SetColor(clBtnFace);

        auto *group = new TRadioGroup(page);
        group->SetCaption("Dues period");
        group->SetItems({"Monthly", "Quarterly", "Yearly"});
        // Counted from zero, so this selects "Quarterly".
        group->SetItemIndex(1);
        group->SetBounds(300, 10, 180, 110);

        auto *box = new TGroupBox(page);
        box->SetCaption("Ratings");
        box->SetBounds(300, 130, 180, 120);
        auto *ratings = new TListBox(box);
        ratings->SetItems({"Able Seaman", "Bosun", "Cook", "Engine Rating"});
        ratings->SetItemIndex(1);
        // Relative to the group box, not the page: the list starts 22 down, clear of the caption,
        // and ends at 110 of the box's 120.
        ratings->SetBounds(10, 22, 160, 88);

        auto *tree = new TTreeView(page);
        tree->SetBounds(500, 10, 230, 150);
        // A null parent makes a top node. AddChild returns the node it made, so the nested call
        // below puts "Contract 2024" under "Atlantic Ferries".
        TTreeNode *root = tree->AddChild(nullptr, "Employers");
        tree->AddChild(tree->AddChild(root, "Atlantic Ferries"), "Contract 2024");
        tree->AddChild(root, "Harbour Tugs");
        // Comes after the last node is added, so that the whole tree is there to be opened.
        tree->FullExpand();

        auto *shape = new TShape(page);
        shape->SetShape(stRoundRect);
        shape->SetBrushColor(clMoneyGreen);
        shape->SetBounds(500, 172, 40, 40);
        auto *bevel = new TBevel(page);
        bevel->SetShape(bsTopLine);
        bevel->SetBounds(550, 190, 180, 4);
        auto *hint = new TLabel(page);
        hint->SetCaption("Balance owing: $125.00");
        hint->SetBounds(550, 200, 180, 20);
    }

    // Builds the chain from provider to data set to source to controls. Each link keeps the
    // address of the one before it, which is why the three objects are members and not locals of
    // this method.
    void buildDues(QWidget *page)
    {
        // The values of each row added below must follow this field order.
        provider.AddField("CHARGE_DATE", ftDate);
        provider.AddField("DESCRIPTION", ftString, 30);
        // The amount has four decimals, which sets the scale of the raw values below.
        provider.AddField("AMOUNT", ftBCD, 4).Precision = 18;
        provider.AddField("PAID", ftString, 1);
        const struct
        {
            int month;
            const char *description;
            qint64 cents;
            const char *paid;
        } rows[] = {{1, "Monthly dues", 4250, "T"},
                    {2, "Monthly dues", 4250, "T"},
                    {2, "Assessment", 4000, "F"},
                    {3, "Monthly dues", 4250, "F"}};
        // Cents become raw units of four decimals by a factor of 100: 4250 cents give 425000,
        // which is 42.5000. Each charge is dated the first of its month.
        for (const auto &row : rows)
            provider.AddRow({Variant(EncodeDate(2026, row.month, 1)), Variant(row.description),
                             Variant(Decimal::fromRaw(row.cents * 100)), Variant(row.paid)});
        charges.SetProvider(&provider);
        source.SetDataSet(&charges);
        // Opened last, when the provider already has its fields and rows.
        charges.Open();

        auto *top = new TPanel(page);
        top->SetHeight(40);
        top->SetAlign(alTop);
        top->SetBevelOuter(bvNone);
        label(top, "Description", 8, 9);
        auto *description = new TDBEdit(top);
        description->SetBounds(90, 8, 200, 24);
        // The edit, the check box and the grid share one source and so one current record:
        // choosing a row in the grid changes what the two fields above it show.
        description->SetDataSource(&source);
        description->SetDataField("DESCRIPTION");
        auto *paid = new TDBCheckBox(top);
        paid->SetCaption("Paid");
        paid->SetBounds(310, 9, 80, 22);
        paid->SetDataSource(&source);
        paid->SetDataField("PAID");

        auto *grid = new TDBGrid(page);
        grid->SetAlign(alClient);
        grid->SetDataSource(&source);
        grid->setColumnWidth(1, 200);
    }

    TMemoryProvider provider;
    TClientDataSet charges;
    TDataSource source;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Lives on main's stack, so the registered pointer stays valid for the whole of Run.
    WidgetPromptService prompts;
    SetPromptService(&prompts);
    Application->SetTitle("Tallyhall Krq");

    TMainForm *mainForm = nullptr;
    // Fills in mainForm, which the next line needs as the owner of the child form.
    Application->CreateForm(mainForm);
    auto *sample = TForm::Create<TSampleForm>(mainForm);
    const QStringList args = app.arguments();
    const int pageAt = int(args.indexOf(QStringLiteral("--page")));
    // Without the option, without a value after it, or with a value that is no number, this is 0,
    // the General page; "--page 2" opens Notes.
    const int page = pageAt >= 0 && pageAt + 1 < args.size() ? args.at(pageAt + 1).toInt() : 0;
    // A zero timer fires only once the event loop runs, so the child is shown after Run has
    // started. Show comes before SubWindow is used to move the child's frame.
    QTimer::singleShot(0, mainForm, [sample, page] {
        sample->Show();
        sample->SubWindow()->move(12, 10);
        sample->pages->SetActivePageIndex(page);
    });

    // Lets a script run the sample unattended. Without a value no timer is set; a value that is no
    // number counts as 0 and ends the program as soon as the loop runs.
    const int quitAt = int(args.indexOf(QStringLiteral("--quit-after")));
    if (quitAt >= 0 && quitAt + 1 < args.size())
        QTimer::singleShot(args.at(quitAt + 1).toInt(), &app, [] { Application->Terminate(); });
    return Application->Run();
}

#include "SampleForm.moc"
