#pragma once

#include "controls/core/zbvSheep.h"

#include <QPointer>
#include <functional>

/// A sheep with an integer Index, by which its shepherd offers an ordered view.
class TzbvCustomIndexedSheepComponent : public TzbvCustomSheepComponent
{
    Q_OBJECT
    Q_PROPERTY(int Index READ Index WRITE SetIndex)

public:
    Q_INVOKABLE explicit TzbvCustomIndexedSheepComponent(QObject *AOwner = nullptr);

    int Index() const { return FIndex; }
    void SetIndex(int value);

private:
    int FIndex = 0;
};

/// A shepherd whose Sheep view lists its sheep by Index (keys "000007"), built on first use and
/// not rebuilt afterwards.
class TzbvCustomIndexedComponentShepherd : public TzbvCustomComponentShepherd
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TzbvCustomIndexedComponentShepherd(QObject *AOwner = nullptr);

    QString GetSheepName() const override;
    TComponentClass GetSheepClass() const override;

    /// The index view; builds it on first use.
    /// Also drops the sheep from the index view, so the view never holds a freed sheep.
    void RemoveASheep(TzbvCustomSheepComponent *aSheep) override;

    const TStringList &Sheep();
    bool IndexInitialized() const { return FIndexInitialized; }
    /// The sheep at `position` of the index view.
    TzbvCustomIndexedSheepComponent *IndexedSheep(int position);

    /// The key of an index in the view: decimal digits left-filled with zeros to six places.
    static QString IndexKey(int index);

protected:
    void InitializeIndex();

private:
    TStringList FSheep;
    bool FIndexInitialized = false;
};

/// The settings of a question asked while a process runs: its text and the control (a widget)
/// that takes the answer, with the spacing above the control and its left indent.
class TzbvUserQuestion : public TzbvCustomIndexedSheepComponent
{
    Q_OBJECT
    Q_PROPERTY(int ControlTopSpacing READ ControlTopSpacing WRITE SetControlTopSpacing)
    Q_PROPERTY(int ControlLeftIndent READ ControlLeftIndent WRITE SetControlLeftIndent)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QObject *WinControl READ WinControl WRITE SetWinControl)

public:
    Q_INVOKABLE explicit TzbvUserQuestion(QObject *AOwner = nullptr);

    int ControlTopSpacing() const { return FControlTopSpacing; }
    void SetControlTopSpacing(int v) { FControlTopSpacing = v; }
    int ControlLeftIndent() const { return FControlLeftIndent; }
    void SetControlLeftIndent(int v) { FControlLeftIndent = v; }
    const QString &Caption() const { return FCaption; }
    void SetCaption(const QString &v) { FCaption = v; }
    /// Not owned; forgotten when the control is destroyed.
    QObject *WinControl() const { return FWinControl; }
    void SetWinControl(QObject *v) { FWinControl = v; }

private:
    int FControlTopSpacing = 0;
    int FControlLeftIndent = 0;
    QString FCaption;
    QPointer<QObject> FWinControl;
};

class TField;

enum TzbvActionType { atRecord, atField };
enum TzbvActionMode { amUpdate, amInsert };
enum TzbvActionPosition { apBefore, apAfter, apReplace };
/// A field or record action of a process: may change the field and the value to be written.
using TzbvActionEvent =
    std::function<void(TzbvActionMode ActionMode, TField *&Field, QString &NewValue)>;

/// The settings of one field or record action of a process.
class TzbvAction : public TzbvCustomIndexedSheepComponent
{
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(int ActionType READ actionTypeValue WRITE setActionTypeValue)
    Q_PROPERTY(int ActionPosition READ actionPositionValue WRITE setActionPositionValue)
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(QString ProcessCode READ ProcessCode WRITE SetProcessCode)
    Q_PROPERTY(QString ProcessSubCode READ ProcessSubCode WRITE SetProcessSubCode)

public:
    Q_INVOKABLE explicit TzbvAction(QObject *AOwner = nullptr);

    const QString &FieldName() const { return FFieldName; }
    void SetFieldName(const QString &v) { FFieldName = v; }
    TzbvActionType ActionType() const { return FActionType; }
    void SetActionType(TzbvActionType v) { FActionType = v; }
    TzbvActionPosition ActionPosition() const { return FActionPosition; }
    void SetActionPosition(TzbvActionPosition v) { FActionPosition = v; }
    bool Active() const { return FActive; }
    void SetActive(bool v) { FActive = v; }
    const QString &ProcessCode() const { return FProcessCode; }
    void SetProcessCode(const QString &v) { FProcessCode = v; }
    const QString &ProcessSubCode() const { return FProcessSubCode; }
    void SetProcessSubCode(const QString &v) { FProcessSubCode = v; }

    TzbvActionEvent ActionEvent;

private:
    // Set by name from stored forms; values outside the enumeration are refused.
    int actionTypeValue() const { return int(FActionType); }
    void setActionTypeValue(int v);
    int actionPositionValue() const { return int(FActionPosition); }
    void setActionPositionValue(int v);

    QString FFieldName;
    TzbvActionType FActionType = atRecord;
    TzbvActionPosition FActionPosition = apBefore;
    bool FActive = false;
    QString FProcessCode;
    QString FProcessSubCode;
};
