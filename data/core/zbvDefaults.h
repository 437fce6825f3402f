/*
 * Pairs the generator and hint choices with setting types that add a value for leaving the choice
 * alone, and declares the functions that turn a caller's choice into the one in force.
 * TzbvAppDefaults holds the settings and the flag that switches them on; TzbvDefaults forwards to
 * such an object and keeps no settings itself. Code that needs a generator type or hint look
 * passes its own value through the matching GetActual function instead of reading the settings,
 * which stay readable while inactive.
 */
#pragma once

// Application-wide settings that may override what datasets and forms declare. While inactive,
// every setting falls through to the dataset's or form's own.

#include "data/core/zbvGenerators.h"
#include "platform/core/Component.h"

#include <QFlags>

// gsUseDatasetProperty lets the dataset's choice stand. gsNoGenerator is an override like the
// rest, not the absence of one.
enum TzbvGeneratorSetting {
    gsUseDatasetProperty,
    gsNoGenerator,
    gsPositiveGenerator,
    gsNegativeGenerator,
    gsRandomGenerator
};
enum TzbvHintTypeSetting { htsUseFormSetting, htsDefault, htsStandard, htsBalloon };
enum TzbvHintType { htDefault, htStandard, htBalloon };
enum TzbvHintImageSetting { hisUseFormSetting, hisNone, hisZBV, hisHelp, hisZoom };
enum TzbvHintImage { hiNone, hiZBV, hiHelp, hiZoom };
// Bit values, so both can be set at once: 0x1 and 0x2 combine to 0x3.
enum TzbvMatchTypeSetting { mtsAllowFieldMatchSetting = 0x1, mtsAllowDefaultMatchSetting = 0x2 };
Q_DECLARE_FLAGS(TzbvMatchTypeSettings, TzbvMatchTypeSetting)
Q_DECLARE_OPERATORS_FOR_FLAGS(TzbvMatchTypeSettings)

class TzbvGeneratorSettings
{
public:
    // Each kind starts mapped to itself, so switching the defaults on changes no generator until
    // one of these is altered.
    TzbvGeneratorSetting NoGenerator = gsNoGenerator;
    TzbvGeneratorSetting PositiveGenerator = gsPositiveGenerator;
    TzbvGeneratorSetting NegativeGenerator = gsNegativeGenerator;
    TzbvGeneratorSetting RandomGenerator = gsRandomGenerator;

    void Assign(const TzbvGeneratorSettings &source) { *this = source; }
};

class TzbvHintSettings
{
public:
    TzbvHintTypeSetting HintTypeSetting = htsUseFormSetting;
    TzbvHintImageSetting HintImageSetting = hisUseFormSetting;
    // Delay and HideAfter take effect only while the defaults are active and HintImageSetting is
    // not hisUseFormSetting.
    int Delay = 500;
    int HideAfter = 1500;

    void Assign(const TzbvHintSettings &source) { *this = source; }
};

// Only the four generator overrides take the active flag into account; the other getters return
// what is stored, so their callers test Active() themselves.
class TzbvAppDefaults
{
public:
    bool Active() const { return m_active; }
    void SetActive(bool v) { m_active = v; }
    const TzbvGeneratorSettings &GeneratorSettings() const { return m_generatorSettings; }
    void SetGeneratorSettings(const TzbvGeneratorSettings &v) { m_generatorSettings.Assign(v); }
    /// The setting of that kind while active, gsUseDatasetProperty while inactive.
    TzbvGeneratorSetting NoGeneratorOverride() const;
    TzbvGeneratorSetting PositiveGeneratorOverride() const;
    TzbvGeneratorSetting NegativeGeneratorOverride() const;
    TzbvGeneratorSetting RandomGeneratorOverride() const;
    const TzbvHintSettings &HintSettings() const { return m_hintSettings; }
    void SetHintSettings(const TzbvHintSettings &v) { m_hintSettings.Assign(v); }
    TzbvHintTypeSetting HintTypeSetting() const { return m_hintSettings.HintTypeSetting; }
    TzbvHintImageSetting HintImageSetting() const { return m_hintSettings.HintImageSetting; }
    int Delay() const { return m_hintSettings.Delay; }
    int HideAfter() const { return m_hintSettings.HideAfter; }
    TzbvMatchTypeSettings MatchTypeSettings() const { return m_matchTypeSettings; }
    TzbvMatchTypeSettings GetMatchTypeSettings() const { return m_matchTypeSettings; }
    void SetMatchTypeSettings(TzbvMatchTypeSettings v) { m_matchTypeSettings = v; }

private:
    bool m_active = false;
    TzbvGeneratorSettings m_generatorSettings;
    TzbvHintSettings m_hintSettings;
    // Starts with the field match bit alone; mtsAllowDefaultMatchSetting has to be added
    // explicitly.
    TzbvMatchTypeSettings m_matchTypeSettings = mtsAllowFieldMatchSetting;
};

/// The program's one instance.
extern TzbvAppDefaults &zbvAppDefaults;

/// The component a form carries to edit the defaults: at run time it edits zbvAppDefaults, in
/// the designer a private instance of its own.
class TzbvDefaults : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)

public:
    explicit TzbvDefaults(QObject *AOwner = nullptr);
    ~TzbvDefaults() override;

    bool Active() const { return m_defaults->Active(); }
    // At run time this switches the overrides for the whole program, not just for the form
    // carrying the component.
    void SetActive(bool v) { m_defaults->SetActive(v); }
    const TzbvGeneratorSettings &GeneratorSettings() const
    {
        return m_defaults->GeneratorSettings();
    }
    void SetGeneratorSettings(const TzbvGeneratorSettings &v)
    {
        m_defaults->SetGeneratorSettings(v);
    }
    const TzbvHintSettings &HintSettings() const { return m_defaults->HintSettings(); }
    void SetHintSettings(const TzbvHintSettings &v) { m_defaults->SetHintSettings(v); }
    TzbvMatchTypeSettings MatchTypeSettings() const { return m_defaults->MatchTypeSettings(); }
    void SetMatchTypeSettings(TzbvMatchTypeSettings v) { m_defaults->SetMatchTypeSettings(v); }

private:
    // Set by the constructor and not changed later. At run time several components point to the
    // same object, so a change through one is seen through the others.
    TzbvAppDefaults *m_defaults;
    bool m_ownsDefaults = false;
};

TzbvGeneratorType GetActualGeneratorType(TzbvGeneratorType GeneratorType);
TzbvHintType GetActualHintType(TzbvHintType HintType);
TzbvHintImage GetActualHintImage(TzbvHintImage HintImage);
/// Follows the image setting, not the type setting.
int GetActualDelay(int Delay);
int GetActualHideAfter(int HideAfter);
