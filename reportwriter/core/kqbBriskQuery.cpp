/*
 * Holds a query document: page and label settings, the query steps it owns, and the dataset that a
 * run leaves in fDataQuery. Steps enter the list through AddQuery or LoadQuery, which both set the
 * step's parent, and Loaded makes sure that a document has at least one. Execute loads a file if
 * one is named, hands the document to a runner shared by the whole program, then moves the dataset
 * to its first row. Saving turns the object into text without its deleted steps and writes that as
 * UTF-8.
 */
#include "reportwriter/core/kqbBriskQuery.h"

#include "controls/core/DPIUtil.h"
#include "platform/core/SysUtils.h"
#include "querytool/core/kqbModel.h"
#include "querytool/core/kqbUtil.h"

#include <QSaveFile>

namespace {

// A function-local static exists from its first use, whatever the order of static initialisation.
// It stays empty until SetQueryRunner is called, which is why Execute tests it before the call.
TkqbQueryRunner &queryRunner()
{
    static TkqbQueryRunner runner;
    return runner;
}

} // namespace

// ---- TkqbPage --------------------------------------------------------------------------------

TkqbPage::TkqbPage(QObject *parent)
    : QObject(parent), TitleFont(new TkzwFont(this)), HeaderFont(new TkzwFont(this)),
      FooterFont(new TkzwFont(this)), RecordFont(new TkzwFont(this))
{
    // SetDefaults writes into the four fonts, so they have to be created in the initialiser list
    // before this call.
    SetDefaults();
}

// Gives 8.5 by 11 inches with margins of 0.3. PageSize and the two lengths are separate fields, so
// a different default size has to be changed in all three. The captions are cleared too, because
// FileNew uses this to empty a page.
void TkqbPage::SetDefaults()
{
    PageSize = kqbPageLetter;
    PageOrientation = kqbPagePortrait;
    PageHeight = 11.0;
    PageWidth = 8.5;
    MarginTop = MarginBottom = MarginLeft = MarginRight = 0.3;
    TitleCaption.clear();
    HeaderCaption.clear();
    FooterCaption.clear();
    SetDefaultFont(TitleFont, 18);
    SetDefaultFont(HeaderFont, 14);
    SetDefaultFont(FooterFont, 10);
    SetDefaultFont(RecordFont, 10);
}

// The fonts are copied by content, not by pointer: each page is the parent of its own four font
// objects, and sharing one would let two pages delete it.
void TkqbPage::Assign(const TkqbPage &source)
{
    PageSize = source.PageSize;
    PageOrientation = source.PageOrientation;
    PageHeight = source.PageHeight;
    PageWidth = source.PageWidth;
    MarginTop = source.MarginTop;
    MarginBottom = source.MarginBottom;
    MarginLeft = source.MarginLeft;
    MarginRight = source.MarginRight;
    TitleCaption = source.TitleCaption;
    HeaderCaption = source.HeaderCaption;
    FooterCaption = source.FooterCaption;
    TitleFont->Assign(*source.TitleFont);
    HeaderFont->Assign(*source.HeaderFont);
    FooterFont->Assign(*source.FooterFont);
    RecordFont->Assign(*source.RecordFont);
}

// Letter and portrait, the defaults, are left out of files.
QStringList TkqbPage::AlwaysStored() const
{
    return {QStringLiteral("PageHeight"), QStringLiteral("PageWidth"),
            QStringLiteral("MarginTop"),  QStringLiteral("MarginBottom"),
            QStringLiteral("MarginLeft"), QStringLiteral("MarginRight")};
}

// ---- TkqbLabels ------------------------------------------------------------------------------

void TkqbLabels::SetDefaults()
{
    // With both counts at 0 a label run in the report engine finds no cells and ends after one
    // page.
    Active = false;
    NumberAcross = NumberDown = 0;
    GutterAcross = GutterDown = LabelHeight = LabelWidth = 0;
}

void TkqbLabels::Assign(const TkqbLabels &source)
{
    Active = source.Active;
    NumberAcross = source.NumberAcross;
    NumberDown = source.NumberDown;
    GutterAcross = source.GutterAcross;
    GutterDown = source.GutterDown;
    LabelHeight = source.LabelHeight;
    LabelWidth = source.LabelWidth;
}

// ---- TkqbBriskQuery --------------------------------------------------------------------------

TkqbBriskQuery::TkqbBriskQuery(QObject *AOwner)
    : TComponent(AOwner), Page(new TkqbPage(this)), Labels(new TkqbLabels(this))
{
    RegisterKqbPageEnums();
    DateOrder = GetDateOrder();
    DateSeparator = FormatSettings.DateSeparator;
    DecimalSeparator = FormatSettings.DecimalSeparator;
}

TkqbBriskQuery::~TkqbBriskQuery()
{
    // std::exchange empties fQueries before the first delete, so code reached from a step's
    // destructor finds an empty list and not pointers to deleted steps.
    qDeleteAll(std::exchange(fQueries, {}));
}

// The step gets no QObject parent; fQueries owns it and the destructor deletes it. The caller
// receives a borrowed pointer.
TkqbQuery *TkqbBriskQuery::AddQuery(const QString &name)
{
    auto *query = new TkqbQuery;
    query->SetQueryName(name);
    query->fParent = this;
    fQueries.append(query);
    return query;
}

// Replaces the runner for all documents. With an empty function Execute falls back on a dataset
// already present in fDataQuery.
void TkqbBriskQuery::SetQueryRunner(TkqbQueryRunner runner)
{
    queryRunner() = std::move(runner);
}

bool TkqbBriskQuery::FileNew()
{
    Page->SetDefaults();
    Labels->SetDefaults();
    // The first step is emptied in place and stays in the list, so pointers to it remain valid.
    if (TkqbQuery *step = GetQueries(0)) {
        step->ClearTables();
        step->ClearJoins();
        step->ClearValues();
    }
    return true;
}

void TkqbBriskQuery::Assign(const QObject *source)
{
    // A null source, or one of another class, leaves this object unchanged.
    const auto *from = qobject_cast<const TkqbBriskQuery *>(source);
    if (!from)
        return;
    Page->Assign(*from->Page);
    if (TkqbQuery *theirs = from->GetQueries(0)) {
        // A document without steps gets one here, named like the source's, so that there is an
        // object to copy into.
        TkqbQuery *ours = GetQueries(0);
        if (!ours)
            ours = AddQuery(theirs->QueryName());
        ours->Assign(theirs);
    }
}

// False means that the load or the runner failed, that there is no dataset, or that the result has
// no columns. A result with columns but no rows still counts as success.
bool TkqbBriskQuery::Execute(const QString &fileName)
{
    // A blank name runs the document as it stands. This class's own LoadFromFile answers false, so
    // with it a named file ends the run here.
    if (!IsBlank(fileName) && !LoadFromFile(fileName))
        return false;
    if (queryRunner()) {
        if (!queryRunner()(*this))
            return false;
    }
    if (!fDataQuery) {
        MsgBox(QStringLiteral("Error: The query has no dataset to run in."), mtError,
               TMsgDlgButtons(mbOK));
        return false;
    }
    fDataQuery->First();
    return fDataQuery->ColumnCount() > 0;
}

bool TkqbBriskQuery::LoadFromFile(const QString &)
{
    return false;
}

QString TkqbBriskQuery::SaveToText() const
{
    return querytool::WriteObjectText(this);
}

bool TkqbBriskQuery::SaveToFile(const QString &fileName)
{
    // A name without a dot gets an extension by kind: "sales" becomes "sales.kzw" for a report and
    // "sales.kqb" otherwise.
    QString name = fileName;
    if (!name.contains(u'.'))
        name += IsReport ? QStringLiteral(".kzw") : QStringLiteral(".kqb");
    const QByteArray text = SaveToText().toUtf8();
    // QSaveFile writes to a temporary file and replaces the target in commit, so a failed or short
    // write leaves an earlier file as it was.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        MsgBox(QStringLiteral("Error: The %1 file could not be written: %2")
                   .arg(name, file.errorString()),
               mtInformation, TMsgDlgButtons(mbOK));
        return false;
    }
    return true;
}

void TkqbBriskQuery::Loaded()
{
    TComponent::Loaded();
    if (fQueries.isEmpty())
        AddQuery(QStringLiteral("Step 1"));
}

QList<QObject *> TkqbBriskQuery::StreamChildren() const
{
    QList<QObject *> children;
    // Steps marked as deleted stay in fQueries but are kept out of the saved text.
    for (TkqbQuery *query : fQueries) {
        if (!query->IsDeleted)
            children.append(query);
    }
    return children;
}

QStringList TkqbBriskQuery::AlwaysStored() const
{
    return {QStringLiteral("DateOrder")};
}

// Takes ownership of a step created elsewhere. It must not be in the list already, or the
// destructor would delete it twice.
void TkqbBriskQuery::LoadQuery(TkqbQuery *query)
{
    query->fParent = this;
    fQueries.append(query);
}

void RegisterKqbPageEnums()
{
    RegisterKqbEnums();
    RegisterKzwGraphics();
    using querytool::ObjectTextEnums::Register;
    Register<TkqbPageSize>({"kqbPageCustom", "kqbPageLetter", "kqbPageLegal", "kqbPageTabloid",
                            "kqbPageA3", "kqbPageA4", "kqbPageA5", "kqbPageMini", "kqbUSFanFold",
                            "kqbA10"});
    Register<TkqbPageOrientation>({"kqbPagePortrait", "kqbPageLandscape"});
    // Files this program wrote before the names above were settled.
    using querytool::ObjectTextEnums::RegisterOldNames;
    RegisterOldNames<TkqbPageSize>({{QStringLiteral("kqbPageFanfold"), kqbUSFanFold},
                                    {QStringLiteral("kqbPageEnvelope10"), kqbA10}});
    RegisterOldNames<TkqbPageOrientation>({{QStringLiteral("kqbPortrait"), kqbPagePortrait},
                                           {QStringLiteral("kqbLandscape"), kqbPageLandscape}});
}

// Scales a length meant for 96 pixels per inch to the current density. Integer division drops the
// fraction: at 120 pixels per inch, 10 becomes 1200 / 96 = 12.
int CalcPixels(int value)
{
    return value * zbvPixelsPerInch / 96;
}

// Sizes above 13 come out bold, so of the page defaults the title (18) and header (14) are bold,
// while footer and record text (10) are plain. A null font is ignored.
void SetDefaultFont(TkzwFont *font, int size)
{
    if (!font)
        return;
    font->Color = clBlack;
    font->Name = QStringLiteral("Arial");
    font->SetSize(size);
    font->Style = size > 13 ? TFontStyles(fsBold) : TFontStyles();
}
