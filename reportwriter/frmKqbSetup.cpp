/*
 * Shows a tabbed dialog for a query's page size, margins, captions, fonts, label layout and
 * duplicate suppression, and writes the choices back after OK. InstallKqbSetup registers the
 * callback that runs it: set BriskQuery, call LoadValues, show the form, then call SaveValues if
 * it was accepted. Until then the edits live in the widgets and in the form's own font copies. The
 * label grid holds plain text, which CopyLabels checks and turns into page margins. A second
 * dialog lists label formats read from a file and returns the chosen one as a row of strings,
 * whose column order the first dialog depends on.
 */
#include "reportwriter/frmKqbSetup.h"

#include "platform/core/PromptService.h"
#include "querytool/core/kqbBriskQuery.h"
#include "querytool/core/kqbDataModelClasses.h"
#include "querytool/core/kqbQuery.h"
#include "querytool/core/kqbUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <cmath>

namespace kqbsetup {

// One index serves as the row of the page size box, the entry in this table and the TkqbPageSize
// value, so a new size must take the same place in all three.
struct PaperSize
{
    const char *text;
    // Height comes before width, the reverse of the order in the texts. The zeros of the custom
    // entry are not used, because SyncPageSize leaves the measures alone for it.
    double height;
    double width;
};

// In the order of TkqbPageSize; portrait height and width in inches.
const PaperSize kPaperSizes[] = {
    {"Custom", 0, 0},
    {"Letter 8.5\" x 11\"", 11, 8.5},
    {"Legal 8.5\" x 14\"", 14, 8.5},
    {"Tabloid 11\" x 17\"", 17, 11},
    {"A3 11.693\" x 16.535\"", 16.535, 11.693},
    {"A4 8.268\" x 11.693\"", 11.693, 8.268},
    {"A5 5.827\" x 8.268\"", 8.268, 5.827},
    {"Mini 4.25\" x 5\"", 5, 4.25},
    {"US FanFold 14\" x 11\"", 11, 14},
    {"US Envelope #10 4 1/8 x 9 1/2", 9.5, 4.125},
};

// The row order is a contract: rows 0 to 5 are measures and rows 6 and 7 whole numbers, and
// CopyLabels and SaveValues address them by number. It also matches columns 2 to 9 of a label
// format row.
const char *kLabelRows[] = {"Top Margin",    "Left Margin", "Label Height",  "Label Width",
                            "Gutter Across", "Gutter Down", "Number Across", "Number Down"};

// The page size a label category prints on.
const TkqbPageSize kCategoryPaper[] = {kqbPageLetter, kqbPageMini, kqbPageA4, kqbPageLetter,
                                       kqbPageLetter};

// "#0.0##": at least one decimal, at most three.
QString formatMeasure(double value)
{
    // Starts from three decimals and drops zeros while more than one decimal is left: 8.500
    // becomes 8.5, and 1.000 stops at 1.0.
    QString text = QString::number(value, 'f', 3);
    while (text.endsWith(u'0') && text.indexOf(u'.') < text.size() - 2)
        text.chop(1);
    return text;
}

// "0.###": no decimals unless needed, at most three.
QString formatStock(double value)
{
    // Zeros are cut up to the decimal point, which then goes too: 4.000 becomes "4." and then "4".
    // The point stops the loop, so 10.000 ends as 10 and keeps its own zero.
    QString text = QString::number(value, 'f', 3);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

QDoubleSpinBox *spin(QWidget *parent, const char *name, double step, int x, int y)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    // Three decimals are needed for sizes such as 11.693. The spin box rounds whatever it is given
    // to this precision, so the decimals are set before any value.
    box->setDecimals(3);
    // Values outside the range are moved to its nearest end, so a negative margin worked out by
    // CopyLabels ends up as 0.
    box->setRange(0, 99);
    box->setSingleStep(step);
    box->setGeometry(x, y, 80, 24);
    return box;
}

// With a buddy, the letter marked by "&" in the text moves the focus to that widget. This is why
// callers create the input first and its label second.
QLabel *label(QWidget *parent, const QString &text, int x, int y, int w, QWidget *buddy = nullptr)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(x, y, w, 20);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, int x, int y, int w)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(x, y, w, 26);
    return b;
}

QPixmap orientationPicture(bool landscape)
{
    QPixmap picture(44, 44);
    // A new pixmap has undefined contents, so it must be filled before painting on it.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    // The sheet is 28 by 40 pixels upright and 40 by 28 on its side, within a picture of 44 by 44.
    const QRect sheet = landscape ? QRect(2, 10, 40, 28) : QRect(8, 2, 28, 40);
    painter.drawRect(sheet);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 14, QFont::Bold));
    painter.drawText(sheet, Qt::AlignCenter, QStringLiteral("A"));
    return picture;
}

} // namespace kqbsetup

using namespace kqbsetup;

// ---- TfrmKqbSetup ----------------------------------------------------------------------------

TfrmKqbSetup::TfrmKqbSetup(QWidget *AOwner)
    : TKzwScaledForm(AOwner), TitleFont(std::make_unique<TkzwFont>()),
      HeaderFont(std::make_unique<TkzwFont>()), FooterFont(std::make_unique<TkzwFont>()),
      RecordFont(std::make_unique<TkzwFont>())
{
    setObjectName(QStringLiteral("frmKqbSetup"));
    SetCaption(QStringLiteral("Setup"));
    SetBorderStyle(bsDialog);
    SetFormStyle(fsStayOnTop);
    SetPosition(poMainFormCenter);
    SetClientWidth(452);
    SetClientHeight(346);

    // The tab pages below are created without a parent; addTab hands them to this widget, which
    // then owns them and their contents.
    tabMain = new QTabWidget(this);
    tabMain->setObjectName(QStringLiteral("tabMain"));
    tabMain->setGeometry(8, 8, 436, 296);

    // Page.
    tabPage = new QWidget;
    tabPage->setObjectName(QStringLiteral("tabPage"));
    tabMain->addTab(tabPage, QStringLiteral("&Page"));
    grpPageSize = new QGroupBox(QStringLiteral("Page Size"), tabPage);
    grpPageSize->setGeometry(8, 6, 412, 128);
    cmbPageSize = new QComboBox(grpPageSize);
    cmbPageSize->setObjectName(QStringLiteral("cmbPageSize"));
    // Filled from the table in order, so the box's current index can be used directly as an index
    // into kPaperSizes.
    for (const PaperSize &size : kPaperSizes)
        cmbPageSize->addItem(QString::fromUtf8(size.text));
    cmbPageSize->setGeometry(10, 24, 250, 26);
    spnWidth = spin(grpPageSize, "spnWidth", 1, 74, 58);
    label(grpPageSize, QStringLiteral("&Width"), 10, 60, 60, spnWidth);
    spnHeight = spin(grpPageSize, "spnHeight", 1, 74, 90);
    label(grpPageSize, QStringLiteral("&Height"), 10, 92, 60, spnHeight);
    cmbOrientation = new QComboBox(grpPageSize);
    cmbOrientation->setObjectName(QStringLiteral("cmbOrientation"));
    // The order matters: index 1 is read as landscape in this form, and SaveValues casts the index
    // to TkqbPageOrientation.
    cmbOrientation->addItems({QStringLiteral("Portrait"), QStringLiteral("Landscape")});
    cmbOrientation->setGeometry(176, 74, 120, 26);
    imgOrientation = new QLabel(grpPageSize);
    imgOrientation->setObjectName(QStringLiteral("imgOrientation"));
    imgOrientation->setGeometry(312, 64, 48, 48);
    imgOrientation->setPixmap(orientationPicture(false));

    grpMargins = new QGroupBox(QStringLiteral("Page &Margins"), tabPage);
    grpMargins->setGeometry(8, 142, 412, 110);
    spnTop = spin(grpMargins, "spnTop", 0.1, 74, 26);
    label(grpMargins, QStringLiteral("&Top"), 10, 28, 60, spnTop);
    spnBottom = spin(grpMargins, "spnBottom", 0.1, 74, 62);
    label(grpMargins, QStringLiteral("&Bottom"), 10, 64, 60, spnBottom);
    spnLeft = spin(grpMargins, "spnLeft", 0.1, 270, 26);
    label(grpMargins, QStringLiteral("&Left"), 206, 28, 60, spnLeft);
    spnRight = spin(grpMargins, "spnRight", 0.1, 270, 62);
    label(grpMargins, QStringLiteral("&Right"), 206, 64, 60, spnRight);

    // Titles.
    tabTitles = new QWidget;
    tabTitles->setObjectName(QStringLiteral("tabTitles"));
    tabMain->addTab(tabTitles, QStringLiteral("&Titles"));
    // Builds one caption row and stores the new widgets through the reference parameters in the
    // form's members.
    const auto captionRow = [this](const QString &caption, const char *edit, const char *font,
                                   int y, QLineEdit *&box, QPushButton *&fontButton) {
        box = new QLineEdit(tabTitles);
        box->setObjectName(QLatin1String(edit));
        box->setGeometry(10, y + 20, 360, 24);
        label(tabTitles, caption, 10, y, 300, box);
        fontButton = button(tabTitles, font, QStringLiteral("..."), 378, y + 19, 36);
    };
    captionRow(QStringLiteral("Report &Title"), "txtTitle", "cmdTitleFont", 8, txtTitle,
               cmdTitleFont);
    captionRow(QStringLiteral("Page &Header"), "txtHeader", "cmdHeaderFont", 60, txtHeader,
               cmdHeaderFont);
    captionRow(QStringLiteral("Page &Footer"), "txtFooter", "cmdFooterFont", 112, txtFooter,
               cmdFooterFont);
    cmdRecordFont = button(tabTitles, "cmdRecordFont", QStringLiteral("..."), 378, 170, 36);
    label(tabTitles, QStringLiteral("Font Settings for Report &Records"), 10, 173, 360,
          cmdRecordFont);
    // The four buttons edit the form's own fonts, so cancelling the form leaves those of the
    // query's page unchanged.
    connect(cmdTitleFont, &QPushButton::clicked, this, [this] { chooseFont(*TitleFont); });
    connect(cmdHeaderFont, &QPushButton::clicked, this, [this] { chooseFont(*HeaderFont); });
    connect(cmdFooterFont, &QPushButton::clicked, this, [this] { chooseFont(*FooterFont); });
    connect(cmdRecordFont, &QPushButton::clicked, this, [this] { chooseFont(*RecordFont); });

    // Labels.
    tabLabels = new QWidget;
    tabLabels->setObjectName(QStringLiteral("tabLabels"));
    tabMain->addTab(tabLabels, QStringLiteral("&Labels"));
    label(tabLabels, QStringLiteral("Choose current type of report:"), 10, 6, 300);
    // Both radio buttons have the same parent, which is what makes Qt treat them as exclusive.
    optStandard = new QRadioButton(QStringLiteral("This is a standard report"), tabLabels);
    optStandard->setObjectName(QStringLiteral("optStandard"));
    optStandard->setGeometry(20, 26, 260, 22);
    optLabel = new QRadioButton(QStringLiteral("This is a label report"), tabLabels);
    optLabel->setObjectName(QStringLiteral("optLabel"));
    optLabel->setGeometry(20, 48, 260, 22);
    auto *note = label(tabLabels,
                       QStringLiteral("When entering label dimensions manually, confirm that "
                                      "Paper Size on the [Page] tab is correct."),
                       10, 72, 250);
    note->setWordWrap(true);
    note->setGeometry(10, 74, 186, 80);
    cmdLabelFormat =
        button(tabLabels, "cmdLabelFormat", QStringLiteral("Choose Label &Format"), 10, 166, 186);
    grdLabels = new QTableWidget(8, 2, tabLabels);
    grdLabels->setObjectName(QStringLiteral("grdLabels"));
    grdLabels->setGeometry(206, 8, 214, 248);
    grdLabels->horizontalHeader()->hide();
    grdLabels->verticalHeader()->hide();
    grdLabels->setColumnWidth(0, 120);
    grdLabels->setColumnWidth(1, 90);
    for (int row = 0; row < 8; ++row) {
        auto *name = new QTableWidgetItem(QString::fromLatin1(kLabelRows[row]));
        // Enabled but neither editable nor selectable, so the names in the first column stay
        // fixed.
        name->setFlags(Qt::ItemIsEnabled);
        grdLabels->setItem(row, 0, name);
        // Each value cell needs an item from the start, because the methods that read and write
        // the grid use item(row, 1) without testing for null.
        grdLabels->setItem(row, 1, new QTableWidgetItem);
        grdLabels->setRowHeight(row, 29);
    }
    // The clicked signal is sent for the user's clicks and not for setChecked, so LoadValues has
    // to call these handlers itself.
    connect(optStandard, &QRadioButton::clicked, this, [this] { StandardReportClick(); });
    connect(optLabel, &QRadioButton::clicked, this, [this] { LabelReportClick(); });
    connect(cmdLabelFormat, &QPushButton::clicked, this, [this] { ChooseLabelFormat(); });

    // Options.
    tabOptions = new QWidget;
    tabOptions->setObjectName(QStringLiteral("tabOptions"));
    tabMain->addTab(tabOptions, QStringLiteral("&Options"));
    auto *grpQuery = new QGroupBox(QStringLiteral("Query"), tabOptions);
    grpQuery->setGeometry(8, 6, 412, 60);
    chkDistinct = new QCheckBox(QStringLiteral("Suppress Duplicates"), grpQuery);
    chkDistinct->setObjectName(QStringLiteral("chkDistinct"));
    chkDistinct->setGeometry(12, 26, 300, 22);

    cmdOK = button(this, "cmdOK", QStringLiteral("&OK"), 196, 312, 80);
    cmdOK->setDefault(true);
    cmdCancel = button(this, "cmdCancel", QStringLiteral("&Cancel"), 280, 312, 80);
    cmdHelp = button(this, "cmdHelp", QStringLiteral("&Help"), 364, 312, 80);
    connect(cmdOK, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { help(); });

    // The activated signal is not sent when code sets the index. LoadValues can therefore select a
    // size without overwriting the stored measures, while code that wants the standard ones calls
    // SyncPageSize afterwards.
    connect(cmbPageSize, &QComboBox::activated, this, [this] { SyncPageSize(); });
    connect(cmbOrientation, &QComboBox::activated, this, [this] {
        // Turning the page exchanges the two measures, whatever the size.
        const double height = spnHeight->value();
        spnHeight->setValue(spnWidth->value());
        spnWidth->setValue(height);
        imgOrientation->setPixmap(orientationPicture(cmbOrientation->currentIndex() == 1));
    });
    // Leaving the Labels tab checks the grid; a failed check keeps it open.
    connect(tabMain, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_lastTab == tabMain->indexOf(tabLabels) && index != m_lastTab && !CopyLabels()) {
            // Going back to the Labels tab would send currentChanged again and run this handler
            // once more from within itself. m_lastTab keeps its value, so the next attempt to
            // leave is checked too.
            const QSignalBlocker blocker(tabMain);
            tabMain->setCurrentIndex(m_lastTab);
            return;
        }
        m_lastTab = index;
    });

    // The results are written just when the chooser was closed with OK; on false the caller's
    // variables are as they were. The chooser lives on the stack, so its row and category are
    // copied out before it is destroyed.
    ChooseLabel = [this](QStringList &row, int &category) {
        TfrmKzwLabel chooser(this);
        chooser.DataModel = BriskQuery ? BriskQuery->DataModel() : nullptr;
        if (chooser.ShowModal() != mrOk)
            return false;
        row = chooser.CurrentRow();
        category = chooser.cmbCategory->currentIndex();
        return true;
    };
}

TfrmKqbSetup::~TfrmKqbSetup() = default;

void TfrmKqbSetup::showEvent(QShowEvent *event)
{
    TKzwScaledForm::showEvent(event);
    HasBeenScaled = true;
}

void TfrmKqbSetup::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        help();
        return;
    }
    TKzwScaledForm::keyPressEvent(event);
}

// F1 and the Help button both come here, and the topic follows the tab that is open. Without a
// query or a data model nothing happens.
void TfrmKqbSetup::help()
{
    TkqbModel *model = BriskQuery ? BriskQuery->DataModel() : nullptr;
    if (!model)
        return;
    QWidget *page = tabMain->currentWidget();
    if (page == tabLabels)
        model->ShowHelp(kqbHelpReport, 43);
    else
        model->ShowHelp(kqbHelpQuery, page == tabTitles ? 46 : page == tabOptions ? 47 : 1025);
}

// Lets the user change one of the form's font copies, and changes it just when the font dialog is
// accepted.
void TfrmKqbSetup::chooseFont(TkzwFont &font)
{
    QFont current(font.Name, font.Size());
    current.setBold(font.Style & fsBold);
    current.setItalic(font.Style & fsItalic);
    current.setUnderline(font.Style & fsUnderline);
    current.setStrikeOut(font.Style & fsStrikeOut);
    bool ok = false;
    // This form stays on top and the font dialog gets no parent, so the form could cover it if it
    // were left visible.
    hide();
    const QFont chosen = QFontDialog::getFont(&ok, current, nullptr, QString());
    show();
    if (!ok)
        return;
    font.Name = chosen.family();
    // QFont reports a point size of -1 when the font is sized in pixels; the old size is kept
    // then.
    font.SetSize(chosen.pointSize() > 0 ? chosen.pointSize() : font.Size());
    // Built up from nothing and not added to the old style, so that an attribute the user has
    // switched off is gone as well.
    TFontStyles style;
    if (chosen.bold())
        style |= fsBold;
    if (chosen.italic())
        style |= fsItalic;
    if (chosen.underline())
        style |= fsUnderline;
    if (chosen.strikeOut())
        style |= fsStrikeOut;
    font.Style = style;
}

// Fills the form from the query. BriskQuery and its Page are used without a test, so they must be
// set first, and for a report its Labels too.
void TfrmKqbSetup::LoadValues()
{
    TkqbPage &page = *BriskQuery->Page;
    tabLabels->setEnabled(BriskQuery->IsReport);
    tabMain->setTabVisible(tabMain->indexOf(tabLabels), BriskQuery->IsReport);
    if (BriskQuery->IsReport) {
        // The report type has to be handled before the page values are loaded. StandardReportClick
        // sets Letter paper and margins of 0.3, and the lines further down then replace these
        // defaults with what the page really holds.
        IsLabel = BriskQuery->Labels->Active;
        if (IsLabel) {
            optLabel->setChecked(true);
            LabelReportClick();
        } else {
            optStandard->setChecked(true);
            StandardReportClick();
        }
    }
    // The check box stands for the first step of the query; without one it keeps its state, and
    // SaveValues skips it in the same way.
    if (TkqbQuery *step = BriskQuery->GetQueries(0))
        chkDistinct->setChecked(step->IsDistinct());
    spnHeight->setValue(page.PageHeight);
    spnWidth->setValue(page.PageWidth);
    spnTop->setValue(page.MarginTop);
    spnBottom->setValue(page.MarginBottom);
    spnLeft->setValue(page.MarginLeft);
    spnRight->setValue(page.MarginRight);
    cmbPageSize->setCurrentIndex(int(page.PageSize));
    cmbOrientation->setCurrentIndex(int(page.PageOrientation));
    imgOrientation->setPixmap(orientationPicture(page.PageOrientation == kqbPageLandscape));
    // Repeats the enabling done in SyncPageSize, which is not called here because it would replace
    // the stored measures with those of the table.
    spnHeight->setEnabled(page.PageSize == kqbPageCustom);
    spnWidth->setEnabled(page.PageSize == kqbPageCustom);
    txtTitle->setText(page.TitleCaption);
    txtHeader->setText(page.HeaderCaption);
    txtFooter->setText(page.FooterCaption);
    // Copies the contents, so that the font buttons work on the form's fonts and the page's own
    // stay as they are until SaveValues.
    TitleFont->Assign(*page.TitleFont);
    HeaderFont->Assign(*page.HeaderFont);
    FooterFont->Assign(*page.FooterFont);
    RecordFont->Assign(*page.RecordFont);
    if (BriskQuery->IsReport && IsLabel) {
        const TkqbLabels &labels = *BriskQuery->Labels;
        // The first two rows are the page's own top and left margins, not members of the labels.
        // They must come in the order of kLabelRows.
        setLabelValues({formatMeasure(page.MarginTop), formatMeasure(page.MarginLeft),
                        formatMeasure(labels.LabelHeight), formatMeasure(labels.LabelWidth),
                        formatMeasure(labels.GutterAcross), formatMeasure(labels.GutterDown),
                        QString::number(labels.NumberAcross), QString::number(labels.NumberDown)});
    }
}

// Missing values clear their rows, since value() returns an empty string beyond the end of the
// list.
void TfrmKqbSetup::setLabelValues(const QStringList &values)
{
    for (int row = 0; row < 8; ++row)
        grdLabels->item(row, 1)->setText(values.value(row));
}

// Applies the chosen size to the two measures. A custom size, or no selection at -1, opens them
// for editing and keeps the present figures; any other size locks them.
void TfrmKqbSetup::SyncPageSize()
{
    const int index = cmbPageSize->currentIndex();
    const bool custom = index <= 0;
    spnHeight->setEnabled(custom);
    spnWidth->setEnabled(custom);
    if (!custom) {
        const PaperSize &size = kPaperSizes[index];
        const bool landscape = cmbOrientation->currentIndex() == 1;
        // The table is for portrait, so landscape swaps the two: A4 gets a height of 8.268 and a
        // width of 11.693.
        spnHeight->setValue(landscape ? size.width : size.height);
        spnWidth->setValue(landscape ? size.height : size.width);
    }
    imgOrientation->setPixmap(orientationPicture(cmbOrientation->currentIndex() == 1));
}

// Turns the form to a standard report and discards the label figures. After switching back to
// labels the cells are empty, and CopyLabels refuses them until they are filled in again.
void TfrmKqbSetup::StandardReportClick()
{
    for (int row = 0; row < 8; ++row)
        grdLabels->item(row, 1)->setText(QString());
    IsLabel = false;
    grdLabels->setEnabled(false);
    cmdLabelFormat->setEnabled(false);
    // The size must be selected first, because SyncPageSize reads it from the box. The orientation
    // is kept, so a landscape page becomes landscape Letter.
    cmbPageSize->setCurrentIndex(int(kqbPageLetter));
    SyncPageSize();
    for (QDoubleSpinBox *margin : {spnTop, spnBottom, spnLeft, spnRight})
        margin->setValue(0.3);
}

// Opens the grid and the format button but leaves page size and margins alone; these follow when a
// format is chosen or CopyLabels succeeds.
void TfrmKqbSetup::LabelReportClick()
{
    IsLabel = true;
    grdLabels->setEnabled(true);
    cmdLabelFormat->setEnabled(true);
}

void TfrmKqbSetup::ChooseLabelFormat()
{
    QStringList row;
    int category = 0;
    // When the chooser is missing or cancelled, the paper and the grid stay as they were.
    if (!ChooseLabel || !ChooseLabel(row, category))
        return;
    // The category is cut to 0 to 4, the range of the table, so that a box without a selection at
    // -1 uses the first entry.
    cmbPageSize->setCurrentIndex(int(kCategoryPaper[qBound(0, category, 4)]));
    SyncPageSize();
    // Columns 0 and 1 of the row are the description and the type. The eight after them are in the
    // order of the grid's rows.
    setLabelValues(row.mid(2, 8));
}

// Checks the label grid and works out the page margins from it. Returns true without doing
// anything when there is no label report to check. On the first bad cell it shows a message and
// returns false with the margins unchanged, since they are set after the loop.
bool TfrmKqbSetup::CopyLabels()
{
    if (!BriskQuery || !BriskQuery->IsReport || !IsLabel)
        return true;
    // Just the six measures are kept. The two counts are tested here for being whole numbers and
    // read again from the grid by SaveValues.
    double measures[6] = {};
    for (int row = 0; row < 8; ++row) {
        const QString text = grdLabels->item(row, 1)->text().trimmed();
        bool ok = false;
        if (row < 6)
            measures[row] = text.toDouble(&ok);
        else
            text.toInt(&ok);
        if (!ok) {
            MessageDlg(QString::fromLatin1(kLabelRows[row]) + QStringLiteral(" error: ") +
                           QStringLiteral("'%1' is not a valid %2 value")
                               .arg(text, row < 6 ? QStringLiteral("floating point")
                                                  : QStringLiteral("integer")),
                       mtError, TMsgDlgButtons(mbOK));
            return false;
        }
    }
    // On a page 11 high, a top margin of 0.5 and a label height of 1 leave a bottom margin of 9.5.
    spnTop->setValue(measures[0]);
    spnLeft->setValue(measures[1]);
    // The printable area of the page is exactly one label.
    spnBottom->setValue(std::round((spnHeight->value() - (measures[0] + measures[2])) * 100) / 100);
    // Rounded to hundredths: a page 8.5 wide with a left margin of 0.188 and a label 2.625 wide
    // leaves 5.687, which becomes 5.69.
    spnRight->setValue(std::round((spnWidth->value() - (measures[1] + measures[3])) * 100) / 100);
    return true;
}

// Asks for confirmation when the report changes between standard and label format; without such a
// change it accepts at once. The query itself is not touched here.
void TfrmKqbSetup::OkClick()
{
    if (BriskQuery && BriskQuery->IsReport) {
        const bool wasLabel = BriskQuery->Labels->Active;
        if (!wasLabel && IsLabel) {
            // The grid is checked before the question is asked, so the user is not asked to
            // confirm a conversion with unusable figures. A failed check leaves the form open.
            if (!CopyLabels())
                return;
            if (MessageDlg(QStringLiteral("Convert this report to a label format?\n\nNote: This "
                                          "will delete all existing sections and objects."),
                           mtConfirmation, mbYesNo) == mrNo)
                return;
        } else if (wasLabel && !IsLabel) {
            if (MessageDlg(QStringLiteral("Convert this report to a standard format?"),
                           mtConfirmation, mbYesNo) == mrNo)
                return;
        }
    }
    SetModalResult(mrOk);
}

// Writes the form back to the query. It is meant to run after the form was accepted and needs the
// same objects as LoadValues.
void TfrmKqbSetup::SaveValues()
{
    TkqbPage &page = *BriskQuery->Page;
    if (TkqbQuery *step = BriskQuery->GetQueries(0))
        step->SetIsDistinct(chkDistinct->isChecked());
    // The old margins must be read before they are overwritten below, as the shift at the end is
    // worked out from them.
    const double oldTop = page.MarginTop;
    const double oldLeft = page.MarginLeft;
    page.PageHeight = spnHeight->value();
    page.PageWidth = spnWidth->value();
    page.MarginTop = spnTop->value();
    page.MarginBottom = spnBottom->value();
    page.MarginLeft = spnLeft->value();
    page.MarginRight = spnRight->value();
    // A box without a selection has index -1, which is stored as the first value of the
    // enumeration.
    page.PageSize = TkqbPageSize(qMax(0, cmbPageSize->currentIndex()));
    page.PageOrientation = TkqbPageOrientation(qMax(0, cmbOrientation->currentIndex()));
    page.TitleCaption = txtTitle->text();
    page.HeaderCaption = txtHeader->text();
    page.FooterCaption = txtFooter->text();
    page.TitleFont->Assign(*TitleFont);
    page.HeaderFont->Assign(*HeaderFont);
    page.FooterFont->Assign(*FooterFont);
    page.RecordFont->Assign(*RecordFont);
    if (BriskQuery->IsReport) {
        TkqbLabels &labels = *BriskQuery->Labels;
        if (IsLabel) {
            // Rows 0 and 1 are left out below, because they are the top and left margins and reach
            // the page through the spin boxes.
            const auto cell = [this](int row) { return grdLabels->item(row, 1)->text().trimmed(); };
            labels.Active = true;
            labels.LabelHeight = cell(2).toDouble();
            labels.LabelWidth = cell(3).toDouble();
            labels.GutterAcross = cell(4).toDouble();
            labels.GutterDown = cell(5).toDouble();
            labels.NumberAcross = quint8(cell(6).toInt());
            labels.NumberDown = quint8(cell(7).toInt());
        } else {
            labels.SetDefaults();
        }
    }
    // Set to 0 first so that a shift from an earlier save does not remain. The shift is new minus
    // old: a top margin going from 0.5 to 0.75 gives 0.25, and a margin that has not changed gives
    // 0.
    page.ChangeTop = 0;
    page.ChangeLeft = 0;
    if (page.MarginTop != oldTop || page.MarginLeft != oldLeft) {
        page.ChangeTop = page.MarginTop - oldTop;
        page.ChangeLeft = page.MarginLeft - oldLeft;
    }
}

// ---- TfrmKzwLabel ----------------------------------------------------------------------------

TfrmKzwLabel::TfrmKzwLabel(QWidget *AOwner) : TKzwScaledForm(AOwner)
{
    // Builds the list of label formats and loads the first category at once, so a missing or
    // unreadable file is reported while the form is being constructed.
    setObjectName(QStringLiteral("frmKzwLabel"));
    SetCaption(QStringLiteral("Choose Label Format"));
    SetBorderStyle(bsDialog);
    SetFormStyle(fsStayOnTop);
    SetPosition(poMainFormCenter);
    SetClientWidth(420);
    SetClientHeight(330);

    cmbCategory = new QComboBox(this);
    cmbCategory->setObjectName(QStringLiteral("cmbCategory"));
    cmbCategory->addItems(SKqbLabelCategories);
    cmbCategory->setGeometry(88, 10, 230, 26);
    lblCategory = label(this, QStringLiteral("&Category"), 10, 13, 74, cmbCategory);
    // Each row carries the whole format in ten columns, but just the description is visible. The
    // hidden cells are where CurrentRow gets the figures from.
    grdLabels = new QTableWidget(0, 10, this);
    grdLabels->setObjectName(QStringLiteral("grdLabels"));
    grdLabels->setGeometry(10, 44, 308, 276);
    grdLabels->horizontalHeader()->hide();
    grdLabels->verticalHeader()->hide();
    grdLabels->verticalHeader()->setDefaultSectionSize(20);
    grdLabels->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdLabels->setSelectionMode(QAbstractItemView::SingleSelection);
    grdLabels->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdLabels->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grdLabels->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (int column = 1; column < 10; ++column)
        grdLabels->setColumnHidden(column, true);
    grdLabels->setColumnWidth(0, 290);
    cmdOK = button(this, "cmdOK", QStringLiteral("&OK"), 330, 10, 80);
    cmdOK->setDefault(true);
    cmdCancel = button(this, "cmdCancel", QStringLiteral("&Cancel"), 330, 42, 80);
    cmdHelp = button(this, "cmdHelp", QStringLiteral("&Help"), 330, 74, 80);
    connect(cmdOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] {
        // The owner sets DataModel after construction, so it is tested when the button is clicked.
        if (DataModel)
            DataModel->ShowHelp(kqbHelpReport, 43);
    });
    connect(grdLabels, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        // Keeps the current cell in the one visible column. Setting it sends the signal again,
        // this time with column 0, and the test ends the recursion there.
        if (row >= 0 && column != 0)
            grdLabels->setCurrentCell(row, 0);
    });
    connect(cmbCategory, &QComboBox::activated, this, [this] { LoadCategory(); });

    // A file beside the program takes precedence over one found by FindHelpFile.
    LabelFile = QCoreApplication::applicationDirPath() + u'/' + SKqbLabelFileName;
    if (!QFileInfo::exists(LabelFile))
        LabelFile = FindHelpFile(SKqbLabelFileName);
    cmbCategory->setCurrentIndex(0);
    // Setting the index does not send activated, so the first load is called directly. It needs
    // LabelFile, which is why it comes last.
    LoadCategory();
}

void TfrmKzwLabel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        cmdHelp->click();
        return;
    }
    TKzwScaledForm::keyPressEvent(event);
}

// Reads the file again for each change of category. When it is missing or cannot be opened, a
// message is shown and the grid keeps its former rows.
void TfrmKzwLabel::LoadCategory()
{
    if (LabelFile.isEmpty() || !QFileInfo::exists(LabelFile)) {
        MessageDlg(QStringLiteral("Error: Cannot find the ") + LabelFile +
                       QStringLiteral(" label format file"),
                   mtError, TMsgDlgButtons(mbOK));
        return;
    }
    QFile file(LabelFile);
    if (!file.open(QIODevice::ReadOnly)) {
        MessageDlg(QStringLiteral("Error: ") + file.errorString(), mtError, TMsgDlgButtons(mbOK));
        return;
    }
    QList<TkqbLabelFormat> formats;
    // A failed decode is reported but does not stop the method; the records that are in the list
    // are still shown.
    if (!DecodeLabelFormats(file.readAll(), formats))
        MessageDlg(QStringLiteral("Error: ") + LabelFile +
                       QStringLiteral(" ends inside a label record"),
                   mtError, TMsgDlgButtons(mbOK));
    const int category = cmbCategory->currentIndex();
    QList<TkqbLabelFormat> chosen;
    // The type stored with a format is compared with the index in the category box, so the order
    // of the categories is tied to the file's contents.
    for (const TkqbLabelFormat &format : std::as_const(formats))
        if (format.LabelType == category)
            chosen.append(format);
    // Removes the old items before the row count changes. Otherwise a category without labels
    // would show the first label of the previous one in its single row.
    grdLabels->clearContents();
    // A category without labels still shows one (empty) row.
    grdLabels->setRowCount(qMax(1, int(chosen.size())));
    for (int row = 0; row < chosen.size(); ++row) {
        const TkqbLabelFormat &f = chosen.at(row);
        // ChooseLabelFormat takes columns 2 to 9 by position, so this order must stay in step with
        // kLabelRows.
        const QStringList cells = {f.LabelDesc,
                                   QString::number(f.LabelType),
                                   formatStock(f.PageTop),
                                   formatStock(f.PageLeft),
                                   formatStock(f.LabelHeight),
                                   formatStock(f.LabelWidth),
                                   formatStock(f.GutterAcross),
                                   formatStock(f.GutterDown),
                                   QString::number(f.NumberAcross),
                                   QString::number(f.NumberDown)};
        for (int column = 0; column < 10; ++column)
            grdLabels->setItem(row, column, new QTableWidgetItem(cells.at(column)));
    }
    // Selects the first row, so that OK has a row to return even if the user has not clicked one.
    grdLabels->setCurrentCell(0, 0);
}

// Returns ten strings whatever the state of the grid. Without a current row it takes the first,
// and cells without an item come back empty, as they do for a category that has no labels.
QStringList TfrmKzwLabel::CurrentRow() const
{
    QStringList cells;
    const int row = qMax(0, grdLabels->currentRow());
    for (int column = 0; column < 10; ++column) {
        const QTableWidgetItem *item = grdLabels->item(row, column);
        cells << (item ? item->text() : QString());
    }
    return cells;
}

// ---- Installing ------------------------------------------------------------------------------

void InstallKqbSetup()
{
    // A new form is built for each call, so nothing carries over from an earlier one. BriskQuery
    // has to be set before LoadValues, which uses it at once. The result true tells the caller
    // that the query was changed by SaveValues; after a cancel it is false and nothing was
    // written.
    TkqbBriskQuery::SetSetupDialog([](TkqbBriskQuery &query) {
        TfrmKqbSetup setup;
        setup.BriskQuery = &query;
        setup.LoadValues();
        if (setup.ShowModal() != mrOk)
            return false;
        setup.SaveValues();
        return true;
    });
}
