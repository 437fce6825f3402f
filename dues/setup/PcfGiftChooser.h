#pragma once

// The "Gift" question of the receipt form: a gift, its size and its colour from the active
// entries of the gift catalogue, each colour with its amount and the inventory left.

#include <QObject>
#include <QString>
#include <functional>

class QComboBox;
class QStandardItemModel;
class QWidget;
class TfrmValidatedPopup;

class TPcfGiftChooser : public QObject
{
    Q_OBJECT
public:
    /// The combos live hidden on `home` between uses.
    TPcfGiftChooser(const QString &DatabaseName, QWidget *home);

    /// Shows the question for a gift row holding `SizeColorTableId` (0 for none); true on OK.
    /// The dialog is made for this use and freed afterwards.
    bool Execute(int SizeColorTableId);
    /// Runs the assembled dialog; true on OK. Tests replace it to answer through the combos.
    std::function<bool(TfrmValidatedPopup &Dialog)> RunDialog;

    /// Sets the combos to a size and colour of the catalogue (0 clears them).
    void Load(int SizeColorTableId);
    /// Choosing a gift: size and colour cleared, the gift's sizes loaded.
    void SelectGift(int GiftTableId);
    /// Choosing a size: the colours of the gift and size loaded.
    void SelectSize(const QString &Size);
    /// Choosing a colour: its size-and-colour key becomes the choice.
    void SelectColor(int SizeColorTableId);
    /// Whether OK may be pressed: a gift, a colour and (when the gift has sizes) a size.
    bool OkEnabled() const;
    /// "# Left" of the chosen colour (0 when none is chosen).
    int ColorLeft() const;
    /// The size-and-colour row OK stands for: by gift, colour and size when a size is chosen,
    /// else the gift's first row. Raises "Unable to locate gift record. Contact ZBV Support".
    int ResolveSizeColor() const;

    QComboBox *GiftCombo = nullptr;
    QComboBox *SizeCombo = nullptr;
    QComboBox *ColorCombo = nullptr;

private:
    void loadGifts();
    void loadColors(const QString &size);
    int giftId() const;
    void updateOk();

    QString m_databaseName;
    QStandardItemModel *m_colors = nullptr;
    bool m_hasSizes = false;
    TfrmValidatedPopup *m_dialog = nullptr;
};
