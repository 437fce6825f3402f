#include "framework/core/ReportServices.h"

#include "framework/core/PrinterRouting.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"

IZorvViewer::~IZorvViewer() = default;

// Virtual but not pure, like the methods after it: a viewer overrides just the features it has,
// and a call to one it lacks fails loudly instead of being silently ignored.
void IZorvViewer::SetFirstQueryFilter(const QString &, const QString &)
{
    throw Exception(report_services::SFeatureNotEnabled);
}
void IZorvViewer::SetFirstQueryFilterBetween(const QString &, const QString &, const QString &)
{
    throw Exception(report_services::SFeatureNotEnabled);
}
void IZorvViewer::SetZorvaanFilter(const QString &, const QStringList &, TZorvFilterOperator)
{
    throw Exception(report_services::SFeatureNotEnabled);
}
void IZorvViewer::DeleteZorvaanFilter(const QString &)
{
    throw Exception(report_services::SFeatureNotEnabled);
}
void IZorvViewer::SetZorvaanSort(const QString &, bool)
{
    throw Exception(report_services::SFeatureNotEnabled);
}
QString IZorvViewer::PrintZorvaanReportToPDF(const QString &, bool, const QString &)
{
    throw Exception(report_services::SFeatureNotEnabled);
}
void IZorvViewer::SaveReportArchive(const QString &)
{
    throw Exception(report_services::SFeatureNotEnabled);
}
void IZorvViewer::ExportToWorkbook(const QString &)
{
    throw Exception(report_services::SFeatureNotEnabled);
}

IZorvViewerEngine::~IZorvViewerEngine() = default;
IRBSQL::~IRBSQL() = default;
IReportPackReport::~IReportPackReport() = default;

// Throws so that a report is not printed as if the parameter had been applied.
void IReportPackReport::SetParameter(const QString &, const QString &)
{
    throw Exception(report_services::SFeatureNotEnabled);
}

void IReportPackReport::SetDataSet(TDataSet *)
{
    throw Exception(report_services::SFeatureNotEnabled);
}

IReportPackEngine::~IReportPackEngine() = default;

namespace reportpack {

// Lays the header out in rows of 0.25 inch, in a fixed order. With paper 8.5 wide and margins of
// 0.5, w is 7.5: the centred texts start at 1 and are 5.5 wide, and the page count starts at 5.25.
// Nothing is clamped, so the printable width has to be more than 2.25 inches for all positions and
// widths to stay positive.
QList<AutoHeaderElement> AutoHeaderElements(const AutoHeaderText &Text, double PaperWidth,
                                            double LeftMargin, double RightMargin)
{
    const double w = PaperWidth - LeftMargin - RightMargin;
    using E = AutoHeaderElement;
    QList<E> elements;
    const auto add = [&elements](const QString &name, E::Kind kind, const QString &text, double top,
                                 double left, double width, E::Align align, bool bold, int points) {
        E e;
        e.name = name;
        e.kind = kind;
        e.text = text;
        e.top = top;
        e.left = left;
        e.width = width;
        // Equals the step between rows (0, 0.25, 0.5, 0.75), so texts on neighbouring rows touch
        // but don't overlap. Change both together.
        e.height = 0.25;
        e.align = align;
        e.bold = bold;
        e.pointSize = points;
        elements << e;
    };
    // Date, time and page count carry no text; their kind tells the consumer what to put there.
    add(QStringLiteral("Date"), E::Date, QString(), 0, 0, 1, E::Default, false, 10);
    add(QStringLiteral("Time"), E::Time, QString(), 0.25, 0, 1, E::Default, false, 10);
    if (!Text.userCode.isEmpty())
        add(QStringLiteral("User"), E::Label, QStringLiteral("User: ") + Text.userCode, 0, 1, 1,
            E::Default, false, 10);
    // Leaving one inch free on each side keeps the text centred on the printable area: 1 + 5.5 / 2
    // = 3.75, half of 7.5.
    add(QStringLiteral("ReportName"), E::Label, Text.reportName, 0, 1, w - 2, E::Centre, true, 12);
    add(QStringLiteral("Line1"), E::Label, Text.line1, 0.25, 1, w - 2, E::Centre, true, 10);
    if (!Text.line2.isEmpty())
        add(QStringLiteral("Line2"), E::Label, Text.line2, 0.5, 1, w - 2, E::Centre, false, 10);
    if (!Text.line3.isEmpty())
        add(QStringLiteral("Line3"), E::Label, Text.line3, 0.75, 1, w - 2, E::Centre, false, 10);
    // Ends a quarter inch before the right margin, as w - 2.25 + 2 = w - 0.25.
    add(QStringLiteral("PageInfo"), E::PageOfPages, QString(), 0, w - 2.25, 2, E::Right, false, 10);
    return elements;
}

} // namespace reportpack
ILabelWizard::~ILabelWizard() = default;
IMergeProcessForm::~IMergeProcessForm() = default;

void IMergeProcessForm::ChooseAndPrintAutoLetter(const QString &, const QString &, QObject *, bool,
                                                 bool)
{
    throw Exception(report_services::SFeatureNotEnabled);
}

void IMergeProcessForm::PrintAutoLetter(const QString &, const QString &, bool, bool, bool)
{
    throw Exception(report_services::SFeatureNotEnabled);
}

void IMergeProcessForm::PrintAutoLetterCustom(const QString &, const QString &,
                                              const QList<QPair<QString, QVariant>> &, bool)
{
    throw Exception(report_services::SFeatureNotEnabled);
}

bool IMergeProcessForm::ChooseAutoLetter(const QString &, const QString &)
{
    throw Exception(report_services::SFeatureNotEnabled);
}

void IMergeProcessForm::PrintAutoLetter(const QString &, const QString &, TfmsMergeOptions, bool,
                                        bool, bool)
{
    throw Exception(report_services::SFeatureNotEnabled);
}

// The getters answer neutral values instead of throwing, so a form that keeps no choice can still
// be asked for one.
QString IMergeProcessForm::AutoLetterCode() const
{
    return QString();
}

QString IMergeProcessForm::LetterTypeCode() const
{
    return QString();
}

TfmsMergeOptions IMergeProcessForm::Option() const
{
    return fmsPreview;
}

// Drops the value, so Option() goes on answering fmsPreview unless a form overrides both.
void IMergeProcessForm::SetOption(TfmsMergeOptions) {}

void IMergeProcessForm::RunMerge(const QString &, QObject *)
{
    throw Exception(report_services::SFeatureNotEnabled);
}
ILettersLabelsEngine::~ILettersLabelsEngine() = default;
IQorlDataModel::~IQorlDataModel() = default;
IzbvQueryBuilder::~IzbvQueryBuilder() = default;
IReportPrinting::~IReportPrinting() = default;

// Empty until a form is assigned, so test it before use.
std::shared_ptr<IMergeProcessForm> MergeProcessForm;

namespace {

// Being noreturn, it lets the overrides below that have a return type end without a return
// statement.
[[noreturn]] void notEnabled()
{
    throw Exception(report_services::SFeatureNotEnabled);
}

class NoViewerEngine : public IZorvViewerEngine
{
public:
    std::shared_ptr<IZorvViewer> InitializeZorvViewerForm(const TZorvViewerSetup &) override
    {
        notEnabled();
    }
};

class NoReportPackEngine : public IReportPackEngine
{
public:
    std::shared_ptr<IReportPackReport> CreateReport() override { notEnabled(); }
    void OpenDesigner(const TRBDesignRequest &) override { notEnabled(); }
    void PrintArchive(const QString &, const QString &, int) override { notEnabled(); }
    // Answers "none found" instead of throwing, which the interface allows, so callers need their
    // null check here too.
    IRBSQL *PipelineSQL(QObject *, const QString &) override { return nullptr; }
};

class NoLettersLabelsEngine : public ILettersLabelsEngine
{
public:
    std::unique_ptr<ILabelWizard> CreateLabelWizard() override { notEnabled(); }
    std::shared_ptr<IMergeProcessForm> CreateMergeForm() override { notEnabled(); }
};

// SetHelpFile is not overridden: the inherited empty body makes it harmless without a query tool.
class NoDataModel : public IQorlDataModel
{
public:
    void ClearTables() override { notEnabled(); }
    void AutoLoad(const QString &, const QStringList &,
                  const std::function<void(double)> &) override
    {
        notEnabled();
    }
    void AddTable(const QString &, const QString &) override { notEnabled(); }
    void RemoveTable(const QString &) override { notEnabled(); }
    void SaveToFile(const QString &) override { notEnabled(); }
};

NoViewerEngine noViewerEngine;
NoReportPackEngine noReportPackEngine;
NoLettersLabelsEngine noLettersLabelsEngine;
NoDataModel noDataModel;
IReportPrinting noPrinting;

// These pointers are never null, which is why the accessors dereference them unchecked. Each
// starts with the address of a static object, so it is already set before any dynamic
// initialisation runs.
IZorvViewerEngine *viewerEngine = &noViewerEngine;
IReportPackEngine *reportPackEngine = &noReportPackEngine;
ILettersLabelsEngine *lettersLabelsEngine = &noLettersLabelsEngine;
IQorlDataModel *dataModel = &noDataModel;
IReportPrinting *printing = &noPrinting;

} // namespace

TzbvPrinter *IReportPrinting::Routing()
{
    return nullptr;
}

QString IReportPrinting::PreferredPDFPrinterName()
{
    return QString();
}

QStringList IReportPrinting::InstalledPrinters()
{
    return {};
}

QString IReportPrinting::CurrentPrinterName()
{
    return QString();
}

IZorvViewerEngine &ZorvViewerEngine()
{
    return *viewerEngine;
}

// Passing nullptr brings the default back. The engine is not owned: its installer must keep it
// alive while installed and reset the pointer before destroying it. The other setters work the
// same way.
void SetZorvViewerEngine(IZorvViewerEngine *engine)
{
    viewerEngine = engine ? engine : &noViewerEngine;
}

IReportPackEngine &ReportPackEngine()
{
    return *reportPackEngine;
}

void SetReportPackEngine(IReportPackEngine *engine)
{
    reportPackEngine = engine ? engine : &noReportPackEngine;
}

ILettersLabelsEngine &LettersLabelsEngine()
{
    return *lettersLabelsEngine;
}

void SetLettersLabelsEngine(ILettersLabelsEngine *engine)
{
    lettersLabelsEngine = engine ? engine : &noLettersLabelsEngine;
}

IQorlDataModel &QorlDataModel()
{
    return *dataModel;
}

void SetQorlDataModel(IQorlDataModel *model)
{
    dataModel = model ? model : &noDataModel;
}

IReportPrinting &ReportPrinting()
{
    return *printing;
}

void SetReportPrinting(IReportPrinting *value)
{
    printing = value ? value : &noPrinting;
}

// Without routing the test stops at the null check and answers true; otherwise the routing's own
// answer is passed on.
bool SelectRoutedPrinter(const QString &JobType, bool AbortOnNoPrinters)
{
    TzbvPrinter *routing = ReportPrinting().Routing();
    return !routing || routing->SetCurrentPrinter(JobType, AbortOnNoPrinters);
}

// Answers whether the window may close. An exception from SaveToFile leaves before the modified
// flag is cleared, so the report still counts as changed.
bool DesignerCloseQuery(IReportPackReport &Report, const QString &FileName, bool ClearModified,
                        const std::function<QString()> &ChooseFile,
                        const std::function<void(const QString &)> &SavedAs)
{
    if (!Report.Modified())
        return true;
    const QString name = FileName.isEmpty() ? reportlauncher::UntitledReport : FileName;
    const TModalResult answer =
        MessageDlg(reportlauncher::SDesignerSaveQuestion + name + QLatin1Char('?'), mtConfirmation,
                   mbYesNoCancel);
    // Any answer but Yes or No, including a dismissed dialog, counts as Cancel and leaves the
    // report untouched.
    if (answer != mrYes && answer != mrNo)
        return false;
    if (answer == mrYes) {
        // A report with a file is saved in place and SavedAs is not called; only a newly chosen
        // name is announced, and only after the save has succeeded.
        if (!FileName.isEmpty()) {
            Report.SaveToFile(FileName);
        } else if (const QString chosen = ChooseFile ? ChooseFile() : QString();
                   !chosen.isEmpty()) {
            Report.SaveToFile(chosen);
            if (SavedAs)
                SavedAs(chosen);
        }
    }
    // Once the designer window has cleared the flag, a later close query for its host finds the
    // report unmodified and doesn't ask again.
    if (ClearModified)
        Report.SetModified(false);
    return true;
}
