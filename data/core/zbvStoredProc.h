#pragma once

// The facade's stored procedure with the data-aware pack's per-field settings.

#include "data/core/NoBDE.h"

#include <functional>

/// The pack's invalid-value event: the field whose text does not fit its picture mask.
using TwwInvalidValueEvent = std::function<void(QObject *Sender, TField *Field)>;

class TzbvStoredProc : public TStoredProc
{
    Q_OBJECT
    Q_PROPERTY(bool ValidateWithMask READ ValidateWithMask WRITE SetValidateWithMask)

public:
    explicit TzbvStoredProc(QObject *AOwner = nullptr);

    bool ValidateWithMask() const { return m_usePictureMask; }
    void SetValidateWithMask(bool v) { m_usePictureMask = v; }
    /// Lines "FIELD<tab>mask<tab>..." as the pack writes them.
    TStringList &PictureMasks() { return m_pictureMasks; }
    void SetPictureMasks(const TStringList &v) { m_pictureMasks.Assign(v); }
    TStringList &ControlType() { return m_controlType; }
    void SetControlType(const TStringList &v) { m_controlType.Assign(v); }
    TStringList &LookupLinks() { return m_lookupLinks; }
    void SetLookupLinks(const TStringList &v) { m_lookupLinks.Assign(v); }
    TStringList &LookupFields() { return m_lookupFields; }
    void SetLookupFields(const TStringList &v) { m_lookupFields.Assign(v); }

    TwwInvalidValueEvent OnInvalidValue;

    /// Checks each masked field's text; calls OnInvalidValue for a value that does not fit.
    /// Answers whether every value fits.
    bool ValidatePictureMasks();

protected:
    void DoBeforePost() override;

private:
    bool m_usePictureMask = true;
    TStringList m_controlType;
    TStringList m_pictureMasks;
    TStringList m_lookupLinks;
    TStringList m_lookupFields;
};
