#pragma once

#include "platform/mask/PictureMask.h"
#include "platform/ui/StdCtrls.h"

#include <optional>

/// An edit with a picture mask (see PictureMask for the language). While UsePictureMask is on,
/// typed characters must keep the text a valid prefix of the mask; at the end of the text the
/// mask's case conversions apply and, with AutoFillLiterals, the literals the mask forces are
/// filled in. EditMask is Qt's input mask for the simple fixed masks.
class TMaskEdit : public TEdit
{
    Q_OBJECT
    Q_PROPERTY(QString PictureMask READ PictureMaskText WRITE SetPictureMask)
    Q_PROPERTY(bool UsePictureMask READ UsePictureMask WRITE SetUsePictureMask)
    Q_PROPERTY(bool AutoFillLiterals READ AutoFillLiterals WRITE SetAutoFillLiterals)
    Q_PROPERTY(QString EditMask READ EditMask WRITE SetEditMask)

public:
    explicit TMaskEdit(QWidget *parent = nullptr);

    QString PictureMaskText() const { return m_mask ? m_mask->mask() : QString(); }
    /// Raises Exception when the mask does not compile.
    void SetPictureMask(const QString &mask);
    bool UsePictureMask() const { return m_usePictureMask; }
    void SetUsePictureMask(bool use) { m_usePictureMask = use; }
    bool AutoFillLiterals() const { return m_autoFill; }
    void SetAutoFillLiterals(bool autoFill) { m_autoFill = autoFill; }
    QString EditMask() const { return inputMask(); }
    void SetEditMask(const QString &mask) { setInputMask(mask); }

    /// True when there is no mask in use, the text is empty, or the text fits the mask.
    bool IsValidText() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::optional<class PictureMask> m_mask;
    bool m_usePictureMask = true;
    bool m_autoFill = true;
};
