/*
 * Resolves a dataset's or form's own choice against the application-wide defaults and returns the
 * one that applies. The generator path asks an override accessor, which checks the active flag
 * itself; the hint functions test the flag first, as their getters return the stored setting
 * regardless. The shared instance sits behind one reference, and the component edits that same
 * instance unless it is in the designer.
 */
#include "data/core/zbvDefaults.h"

namespace {
TzbvAppDefaults &appDefaultsInstance()
{
    // Built on the first call, so it exists before the reference below binds to it.
    static TzbvAppDefaults defaults;
    return defaults;
}
} // namespace

TzbvAppDefaults &zbvAppDefaults = appDefaultsInstance();

TzbvGeneratorSetting TzbvAppDefaults::NoGeneratorOverride() const
{
    return m_active ? m_generatorSettings.NoGenerator : gsUseDatasetProperty;
}

TzbvGeneratorSetting TzbvAppDefaults::PositiveGeneratorOverride() const
{
    return m_active ? m_generatorSettings.PositiveGenerator : gsUseDatasetProperty;
}

TzbvGeneratorSetting TzbvAppDefaults::NegativeGeneratorOverride() const
{
    return m_active ? m_generatorSettings.NegativeGenerator : gsUseDatasetProperty;
}

TzbvGeneratorSetting TzbvAppDefaults::RandomGeneratorOverride() const
{
    return m_active ? m_generatorSettings.RandomGenerator : gsUseDatasetProperty;
}

TzbvDefaults::TzbvDefaults(QObject *AOwner) : TComponent(AOwner), m_defaults(&zbvAppDefaults)
{
    // In the designer the component gets its own instance, so that editing it leaves the shared
    // defaults alone; it starts from the built-in values, not from those of zbvAppDefaults.
    if (ComponentState().testFlag(csDesigning)) {
        m_defaults = new TzbvAppDefaults;
        m_ownsDefaults = true;
    }
}

TzbvDefaults::~TzbvDefaults()
{
    if (m_ownsDefaults)
        delete m_defaults;
}

// With the defaults active and PositiveGenerator set to gsRandomGenerator, gtPositiveGenerator
// comes back as gtRandomGenerator. The mapping is applied once: the setting for gtRandomGenerator
// is not looked up in turn.
TzbvGeneratorType GetActualGeneratorType(TzbvGeneratorType GeneratorType)
{
    TzbvGeneratorSetting setting = gsUseDatasetProperty;
    switch (GeneratorType) {
    case gtNoGenerator:
        setting = zbvAppDefaults.NoGeneratorOverride();
        break;
    case gtPositiveGenerator:
        setting = zbvAppDefaults.PositiveGeneratorOverride();
        break;
    case gtNegativeGenerator:
        setting = zbvAppDefaults.NegativeGeneratorOverride();
        break;
    case gtRandomGenerator:
        setting = zbvAppDefaults.RandomGeneratorOverride();
        break;
    }
    switch (setting) {
    case gsUseDatasetProperty:
        return GeneratorType;
    case gsNoGenerator:
        return gtNoGenerator;
    case gsPositiveGenerator:
        return gtPositiveGenerator;
    case gsNegativeGenerator:
        return gtNegativeGenerator;
    case gsRandomGenerator:
        return gtRandomGenerator;
    }
    return GeneratorType;
}

TzbvHintType GetActualHintType(TzbvHintType HintType)
{
    if (!zbvAppDefaults.Active())
        return HintType;
    switch (zbvAppDefaults.HintTypeSetting()) {
    case htsUseFormSetting:
        return HintType;
    case htsDefault:
        return htDefault;
    case htsStandard:
        return htStandard;
    case htsBalloon:
        return htBalloon;
    }
    return HintType;
}

TzbvHintImage GetActualHintImage(TzbvHintImage HintImage)
{
    if (!zbvAppDefaults.Active())
        return HintImage;
    switch (zbvAppDefaults.HintImageSetting()) {
    case hisUseFormSetting:
        return HintImage;
    case hisNone:
        return hiNone;
    case hisZBV:
        return hiZBV;
    case hisHelp:
        return hiHelp;
    case hisZoom:
        return hiZoom;
    }
    return HintImage;
}

// While active with hisNone and a stored Delay of 500, a form's 200 becomes 500; with
// hisUseFormSetting it stays 200.
int GetActualDelay(int Delay)
{
    if (zbvAppDefaults.Active() && zbvAppDefaults.HintImageSetting() != hisUseFormSetting)
        return zbvAppDefaults.Delay();
    return Delay;
}

int GetActualHideAfter(int HideAfter)
{
    if (zbvAppDefaults.Active() && zbvAppDefaults.HintImageSetting() != hisUseFormSetting)
        return zbvAppDefaults.HideAfter();
    return HideAfter;
}
