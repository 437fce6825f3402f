#pragma once

#include "controls/CSTCBase.h"

#include <QPointer>

class TcsPageControl;

/// One page of a page control. Its tab is described to the control from Caption, Bitmap,
/// NumGlyphs, Color, TabEnabled, TabVisible and Hint; the page control alone shows and hides it.
class TcsTabSheet : public TControl<QWidget>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QImage Bitmap READ Bitmap WRITE SetBitmap)
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
    Q_PROPERTY(int PageIndex READ GetPageIndex WRITE SetPageIndex STORED false)
    Q_PROPERTY(bool TabEnabled READ TabEnabled WRITE SetTabEnabled)
    Q_PROPERTY(bool TabVisible READ TabVisible WRITE SetTabVisible)
    Q_PROPERTY(int PageOrder READ GetPageOrder WRITE SetPageOrder STORED false)
    Q_PROPERTY(QWidget *ScrollBox READ ScrollBox WRITE SetScrollBox)
    Q_PROPERTY(int HelpContext READ HelpContext WRITE SetHelpContext)

public:
    static inline const QString VisibleMessage =
        QStringLiteral("You cannot change the Visible property of a page");
    static inline const QString PageIndexMessage =
        QStringLiteral("%1 is an invalid PageIndexValue. PageIndex must be between 0 and %2");

    /// A page, joining `pageControl` when one is given.
    explicit TcsTabSheet(TcsPageControl *pageControl = nullptr);
    ~TcsTabSheet() override;

    TcsPageControl *PageControl() const { return FPageControl; }
    void SetPageControl(TcsPageControl *APageControl);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &Value);
    QImage Bitmap() const { return FBitmap; }
    void SetBitmap(const QImage &Value);
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int Value);
    bool TabEnabled() const { return FTabEnabled; }
    void SetTabEnabled(bool Value);
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool Value);
    int GetPageIndex() const;
    /// Raises Exception when Value is beyond the last position.
    void SetPageIndex(int Value);
    /// The tab's index among the visible tabs, or -1 when the tab is hidden.
    int GetTabIndex() const;
    int GetPageOrder() const { return FPageOrder; }
    void SetPageOrder(int Value) { FPageOrder = Value; }
    QWidget *ScrollBox() const { return FScrollBox; }
    void SetScrollBox(QWidget *Value) { FScrollBox = Value; }
    int HelpContext() const { return m_helpContext; }
    void SetHelpContext(int Value) { m_helpContext = Value; }

    TColor Color() const { return FColor; }
    /// Takes effect only as the page control's colour rules allow (see the page control).
    void SetColor(TColor Value);
    /// Raises Exception: only the page control shows and hides pages.
    void SetVisible(bool Value);
    void InternalSetVisible(bool Value);
    /// Describes the page's tab.
    void AssignTo(TcsTabData &Dest) const;
    /// Asks the page control to rebuild its tabs.
    void Changed();
    /// Releasing window resources has no counterpart here; kept for callers.
    void DestroyHandle() {}

    TcsPaintBackgroundEvent OnPaintBackground;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend class TcsPageControl;
    QImage FBitmap;
    int FNumGlyphs = 1;
    QPointer<TcsPageControl> FPageControl;
    int FPageOrder = 0;
    bool FTabEnabled = true;
    bool FTabVisible = true;
    QPointer<QWidget> FScrollBox;
    QString m_caption;
    TColor FColor = clBtnFace;
    int m_helpContext = 0;
};

/// The page control of every multi-page form: a stack of pages under owner-drawn tabs, one tab
/// per page whose tab is visible, in page order.
///
/// Events: OnChanging (veto) runs while ActivePage is still the old page; OnChange once the new
/// page shows. A page whose tab is hidden is shown by assigning ActivePage, without events.
class TcsPageControl : public TcsChameleonTabControl
{
    Q_OBJECT
    Q_PROPERTY(QWidget *ActivePage READ ActivePageWidget WRITE SetActivePageWidget)
    Q_PROPERTY(
        QWidget *ActivePageDefault READ ActivePageDefaultWidget WRITE SetActivePageDefaultWidget)
    Q_PROPERTY(bool SaveResources READ SaveResources WRITE SetSaveResources)
    Q_PROPERTY(int PageCount READ GetPageCount)

public:
    explicit TcsPageControl(QWidget *parent = nullptr);
    ~TcsPageControl() override;

    TcsTabSheet *ActivePage() const { return FActivePage; }
    /// Shows `Page`; a page of another page control is ignored.
    void SetActivePage(TcsTabSheet *Page);
    TcsTabSheet *ActivePageDefault() const { return FActivePageDefault; }
    void SetActivePageDefault(TcsTabSheet *Page) { FActivePageDefault = Page; }
    bool SaveResources() const { return FSaveResources; }
    void SetSaveResources(bool Value) { FSaveResources = Value; }

    TcsTabSheet *GetPage(int Index) const { return FPages.at(Index); }
    int GetPageCount() const { return int(FPages.size()); }
    TcsTabSheet *FindNextPage(TcsTabSheet *CurPage, bool GoForward, bool CheckTabVisible) const;
    void SelectNextPage(bool GoForward);
    TcsTabSheet *PageForTab(int ATabIndex) const;
    void InsertPage(TcsTabSheet *Page);
    void RemovePage(TcsTabSheet *Page);
    void SetSpecialStyleElements();
    void ChangeActivePage(TcsTabSheet *Page);
    void SetChildOrder(TcsTabSheet *Child, int Order);
    /// Makes `Control` visible: its page becomes the active page.
    void ShowControl(QWidget *Control);

    void Loaded() override;
    void Rebuild() override;
    void SetColoredTabs(bool Value) override;

    QWidget *ActivePageWidget() const { return FActivePage; }
    void SetActivePageWidget(QWidget *Page) { SetActivePage(qobject_cast<TcsTabSheet *>(Page)); }
    QWidget *ActivePageDefaultWidget() const { return FActivePageDefault; }
    void SetActivePageDefaultWidget(QWidget *Page)
    {
        SetActivePageDefault(qobject_cast<TcsTabSheet *>(Page));
    }

    // Colours as designed, saved at the first page paint.
    bool PaintFlag = false;
    TColor OriginalBackgroundColor = clBtnFace;
    TColor OriginalColor = clBtnFace;
    TColor OriginalTextColorSelected = clBtnText;
    TColor OriginalTextColorUnSelected = clBtnText;
    TColor OriginalTextColorHotTrack = clActiveCaption;
    QString LastStyleName;

protected:
    void Changing(int NewIndex, bool &AllowChange) override;
    void Change() override;
    void PaintCardBackground(QPainter *ACanvas, int ARow, bool &Handled,
                             const TRect &ARect) override;
    void ColorChanged() override;
    void AlignControls() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class TcsTabSheet;
    QPointer<TcsTabSheet> FActivePage;
    QPointer<TcsTabSheet> FActivePageDefault;
    QList<TcsTabSheet *> FPages;
    bool FSaveResources = false;
};
