#pragma once

// The record navigator: a row of buttons bound to a data source that moves, edits, posts,
// counts, filters and, for the cached client datasets, shows, applies and cancels changes. The
// buttons are enabled from the dataset's state, its kind and its insert/update/delete rights.

#include "controls/core/zbvSearchCommon.h"
#include "data/core/SecuredNavigator.h"
#include "platform/core/StringList.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Controls.h"

#include <QFrame>
#include <QPointer>
#include <QToolButton>
#include <array>
#include <functional>
#include <initializer_list>

class TzbvFilterDialog;
class TzbvDBNavigator;

enum TzbvNavigateBtn {
    nbFirst,
    nbPrior,
    nbNext,
    nbLast,
    nbInsert,
    nbDelete,
    nbEdit,
    nbPost,
    nbCancel,
    nbCount,
    nbSearch,
    nbFilter,
    nbClearFilter,
    nbLoadFilter,
    nbChanged,
    nbApply,
    nbRequery,
    nbRevert,
    nbCancelAll
};
inline constexpr int zbvNavButtonCount = nbCancelAll + 1;

/// A set of navigator buttons.
class TzbvButtonSet
{
public:
    constexpr TzbvButtonSet() = default;
    constexpr TzbvButtonSet(std::initializer_list<TzbvNavigateBtn> buttons)
    {
        for (TzbvNavigateBtn b : buttons)
            m_bits |= bit(b);
    }
    /// The buttons from `first` to `last`, both included.
    static constexpr TzbvButtonSet range(TzbvNavigateBtn first, TzbvNavigateBtn last)
    {
        TzbvButtonSet s;
        for (int b = first; b <= last; ++b)
            s.m_bits |= 1u << b;
        return s;
    }
    constexpr bool contains(TzbvNavigateBtn b) const { return m_bits & bit(b); }
    constexpr void insert(TzbvNavigateBtn b) { m_bits |= bit(b); }
    constexpr void remove(TzbvNavigateBtn b) { m_bits &= ~bit(b); }
    constexpr bool operator==(const TzbvButtonSet &) const = default;

private:
    static constexpr unsigned bit(TzbvNavigateBtn b) { return 1u << unsigned(b); }
    unsigned m_bits = 0;
};

enum TButtonDisplayMode { dmBoth, dmGlyphOnly, dmTextOnly };
enum TNavButtonStyleItem { nsAllowTimer = 0x1, nsFocusRect = 0x2 };

using TzbvNavClick = std::function<void(QObject *Sender, TzbvNavigateBtn Button)>;

/// Messages of this unit, byte for byte.
namespace zbvdbnav_messages {
inline const QString SDeleteRecordQuestion = QStringLiteral("Delete record?");
inline const QString SDataSetNotAssigned =
    QStringLiteral("DataSet in tZBVDBNavigator is not assigned");
inline const QString SRecordsSuffix = QStringLiteral(" records");
} // namespace zbvdbnav_messages

/// The default hint of each button, in button order.
const QStringList &zbvNavDefaultHints();
/// "1,204 records": the count with thousands separators and no decimals.
QString zbvNavCountText(int count);

/// One navigator button. Prior and next repeat while held (after 350 ms, then every
/// BtnRepeatInterval of the navigator).
class TNavButton97 : public QToolButton
{
    Q_OBJECT

public:
    TNavButton97(TzbvDBNavigator *navigator, TzbvNavigateBtn index);

    TzbvNavigateBtn Index() const { return FIndex; }
    int NavStyle() const { return FNavStyle; }
    void SetNavStyle(int style);
    /// Whether the button itself is enabled (a disabled navigator leaves this flag alone).
    bool OwnEnabled() const { return !testAttribute(Qt::WA_ForceDisabled); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    TzbvDBNavigator *FNavigator;
    TzbvNavigateBtn FIndex;
    int FNavStyle = 0;
};

/// The data link of a navigator: passes activation, data and editing changes on.
class TNavDataLink97 : public TDataLink
{
public:
    explicit TNavDataLink97(TzbvDBNavigator *navigator) : FNavigator(navigator) {}
    ~TNavDataLink97() override { FNavigator = nullptr; }

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void EditingChanged() override;

private:
    TzbvDBNavigator *FNavigator;
};

/// The navigator. The buttons live on the navigator's own frame, laid out by AdjustSize; the
/// frame draws nothing itself.
class TzbvDBNavigator : public TControl<QFrame>, public data::SecuredNavigator
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(bool ConfirmDelete READ ConfirmDelete WRITE SetConfirmDelete)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(bool Opaque READ Opaque WRITE SetOpaque)
    Q_PROPERTY(int DisplayMode READ DisplayModeValue WRITE SetDisplayModeValue)

public:
    explicit TzbvDBNavigator(QWidget *parent = nullptr);
    ~TzbvDBNavigator() override;

    TDataSource *DataSource() const { return GetDataSource(); }
    TDataSource *GetDataSource() const;
    /// Binds `Value`; raises the kind error for a dataset that is none of the program's kinds,
    /// leaving the navigator as it was.
    void SetDataSource(TDataSource *Value);

    TzbvButtonSet VisibleButtons() const { return FVisibleButtons; }
    void SetVisible(TzbvButtonSet Value);
    TDataSource *securedDataSource() const override { return DataSource(); }
    bool editButtonShown(EditButton button) const override;
    void setEditButtonShown(EditButton button, bool shown) override;
    TzbvButtonSet EnabledButtons() const { return FEnabledButtons; }
    void SetEnabled(TzbvButtonSet Value);
    using TControl<QFrame>::SetEnabled;
    using TControl<QFrame>::SetVisible;

    bool ConfirmDelete() const { return FConfirmDelete; }
    void SetConfirmDelete(bool v) { FConfirmDelete = v; }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    bool Opaque() const { return FOpaque; }
    void SetOpaque(bool Value);
    TButtonDisplayMode DisplayMode() const { return FDisplayMode; }
    void SetDisplayMode(TButtonDisplayMode Value);
    int DisplayModeValue() const { return FDisplayMode; }
    void SetDisplayModeValue(int v) { SetDisplayMode(TButtonDisplayMode(v)); }

    TStringList &Hints() { return FHints; }
    void SetHints(const TStringList &Value);
    TStringList &Captions() { return FCaptions; }
    void SetCaptions(const TStringList &Value);

    /// Runs the layout on the requested size, then takes the adjusted bounds.
    void SetBounds(int left, int top, int width, int height);
    /// The layout: widens W and H to the minimum, sets ButtonWidth, shrinks W to whole
    /// buttons when not aligned, and places the buttons.
    void AdjustSize(int &W, int &H);

    /// The action of one button; OnNavBtnClick runs first whatever the state. Exceptions of the
    /// dataset operations pass to the caller.
    void BtnClick(TzbvNavigateBtn Index);
    /// The SQL dataset bound when its kind is the SQL dataset, else nullptr; raises
    /// SDataSetNotAssigned without a data source or dataset.
    TDataSet *GetzbvCustomSQLDataSet(TDataSource *DataSource);
    /// False while a bound client dataset holds unapplied changes.
    bool CacheOK();
    /// The number the count button shows.
    int CountRecords();
    /// Applies hints, captions and binds the data source again, as after loading a form.
    void Loaded();

    TNavButton97 *Button(TzbvNavigateBtn b) const { return Buttons[size_t(b)]; }
    TDataSetType DataSetType() const { return fDataSetType; }
    TzbvFilterDialog *FilterDialog() const { return fzbvFilterDialog; }
    TzbvNavigateBtn FocusedButton() const { return FFocusedButton; }

    int ButtonWidth = 0;
    QPoint MinBtnSize{20, 18};
    int BtnRepeatInterval = 100;

    TNotifyEvent OnStateChange;
    TzbvNavClick OnNavBtnClick;
    TNotifyEvent OnBeforeChangeDataSource;
    TNotifyEvent OnAfterChangeDataSource;

    // Called by the data link.
    void ActiveChanged();
    void DataChanged();
    void EditingChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    friend class TNavButton97;
    void InitButtons();
    void InitHints();
    void InitCaptions();
    void CacheChanged();
    void CountClick();
    void BtnMouseDown(TzbvNavigateBtn Index);
    void setButtonEnabled(TzbvNavigateBtn b, bool enabled);
    bool enabledFlag(TzbvNavigateBtn b) const { return FEnabledButtons.contains(b); }
    void applyAdjustedBounds();

    TzbvFilterDialog *fzbvFilterDialog = nullptr;
    TNavDataLink97 *FDataLink;
    TzbvButtonSet FVisibleButtons;
    TzbvButtonSet FEnabledButtons;
    TStringList FHints;
    TStringList FCaptions;
    TButtonDisplayMode FDisplayMode = dmGlyphOnly;
    bool FWordWrap = true;
    TzbvNavigateBtn FFocusedButton = nbFirst;
    bool FConfirmDelete = true;
    bool FOpaque = true;
    TDataSetType fDataSetType = dszbvQuery;
    std::array<TNavButton97 *, zbvNavButtonCount> Buttons{};
    QMetaObject::Connection m_sourceGone;
    bool m_adjusting = false;
};
