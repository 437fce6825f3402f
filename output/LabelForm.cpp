/*
 * Makes the program's label wizards and puts their engine in force. The engine creates a handle
 * for each wizard, the handle owns one form, and the form adjusts the query context its base class
 * prepares. Merge forms are still made by the engine that was in force before.
 */
#include "output/LabelForm.h"

#include "framework/core/ReportServices.h"

#include <QPointer>

TLabelWizardForm::TLabelWizardForm(QWidget *AOwner) : TCustYvqLabelWizardForm(AOwner)
{
    setObjectName(QStringLiteral("LabelWizardForm"));
}

labels::LabelQueryContext TLabelWizardForm::QueryContext()
{
    labels::LabelQueryContext context = TCustYvqLabelWizardForm::QueryContext();
    // The edition's statements have no mailing-address variant and no added select lines.
    context.edition = true;
    context.extraSelect.clear();
    return context;
}

namespace {

/// One wizard, prepared and then shown modally; freed with the handle.
class LabelWizardHandle : public ILabelWizard
{
public:
    LabelWizardHandle() : m_form(TForm::Create<TLabelWizardForm>(nullptr)) {}
    // The QPointer turns null if the form was destroyed elsewhere, and deleting null does nothing.
    ~LabelWizardHandle() override { delete m_form.data(); }

    void RunLabel(TDataSet *DataSet, bool Single, bool AutoMode, bool ShowSingleMultipleChoice,
                  const QString &TemplateName) override
    {
        // The form takes these arguments in another order than the interface; the two neighbouring
        // bools would swap without a compiler error.
        m_form->RunLabel(DataSet, Single, TemplateName, ShowSingleMultipleChoice, AutoMode);
    }
    void ShowModal() override
    {
        if (m_form && m_form->PrinterChosen())
            m_form->ShowModal();
    }

private:
    QPointer<TLabelWizardForm> m_form;
};

class LabelWizardEngine : public ILettersLabelsEngine
{
public:
    explicit LabelWizardEngine(ILettersLabelsEngine *previous) : m_previous(previous) {}
    std::unique_ptr<ILabelWizard> CreateLabelWizard() override
    {
        return std::make_unique<LabelWizardHandle>();
    }
    std::shared_ptr<IMergeProcessForm> CreateMergeForm() override
    {
        return m_previous->CreateMergeForm();
    }

private:
    ILettersLabelsEngine *m_previous;
};

} // namespace

void output::InstallLabelWizard()
{
    // Built on the first call only, so a repeated install can't make the engine its own
    // predecessor and CreateMergeForm call itself without end.
    static LabelWizardEngine engine(&LettersLabelsEngine());
    SetLettersLabelsEngine(&engine);
}
