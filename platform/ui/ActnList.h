#pragma once

#include "platform/core/Component.h"

#include <QAction>
#include <QKeySequence>
#include <QPointer>
#include <QTimer>

class TImageList;
class TActionList;

/// An action: one command with caption, hint, enabled and checked state, shared by the menu
/// items, buttons and tool buttons that follow it. OnUpdate runs while the program is idle.
class TAction : public QAction
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(QString Category READ Category WRITE SetCategory)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(QKeySequence ShortCut READ ShortCut WRITE SetShortCut)

public:
    explicit TAction(QObject *AOwner = nullptr);

    QString Name() const { return objectName(); }
    void SetName(const QString &name) { setObjectName(name); }
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    QString Caption() const { return text(); }
    void SetCaption(const QString &caption) { setText(caption); }
    QString Hint() const { return m_hint; }
    void SetHint(const QString &hint);
    QString Category() const { return m_category; }
    void SetCategory(const QString &category) { m_category = category; }
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool enabled) { setEnabled(enabled); }
    bool Visible() const { return isVisible(); }
    void SetVisible(bool visible) { setVisible(visible); }
    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);
    QKeySequence ShortCut() const { return shortcut(); }
    void SetShortCut(const QKeySequence &shortCut) { setShortcut(shortCut); }
    TActionList *ActionList() const { return m_actionList; }
    void SetActionList(TActionList *list);

    /// Runs OnExecute (inside the exception guard); false when it is not assigned.
    virtual bool Execute();
    /// Runs OnUpdate; false when it is not assigned.
    virtual bool Update();

    TNotifyEvent OnExecute;
    TNotifyEvent OnUpdate;

private:
    friend class TActionList;
    int m_tag = 0;
    int m_imageIndex = -1;
    QString m_hint;
    QString m_category;
    QPointer<TActionList> m_actionList;
};

/// The standard edit actions act on the focused edit control.
class TEditAction : public TAction
{
    Q_OBJECT

public:
    enum Kind { Cut, Copy, Paste, Undo, SelectAll, Delete };
    TEditAction(Kind kind, QObject *AOwner = nullptr);
    bool Execute() override;
    bool Update() override;

private:
    Kind m_kind;
};

/// A list of actions; while the program is idle it runs each action's OnUpdate.
class TActionList : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QObject *Images READ ImagesObject WRITE SetImagesObject)
    Q_PROPERTY(int ActionCount READ ActionCount)

public:
    explicit TActionList(QObject *AOwner = nullptr);

    int ActionCount() const { return int(m_actions.size()); }
    TAction *Actions(int index) const;
    void Add(TAction *action);
    void Remove(TAction *action);
    TImageList *Images() const;
    QObject *ImagesObject() const { return m_images; }
    void SetImagesObject(QObject *images);
    /// Runs every action's update now (the list also does so every 250 ms).
    void UpdateActions();

private:
    QList<QPointer<TAction>> m_actions;
    QPointer<QObject> m_images;
    QTimer m_idle;
};
