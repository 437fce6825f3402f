#pragma once

#include "platform/core/Component.h"
#include "platform/core/StringList.h"

#include <QStringList>
#include <memory>

/// A component that carries a list of text lines in a form (the entry forms' HiddenControlList).
class TzbvCompStringList : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QStringList Items READ ItemsList WRITE SetItemsList)

public:
    explicit TzbvCompStringList(QObject *AOwner = nullptr);
    ~TzbvCompStringList() override;

    TStrings *Items() const { return m_dataControlList.get(); }
    /// Copies the given lines; the component keeps its own list.
    void SetItems(const TStrings *value);

    QStringList ItemsList() const { return m_dataControlList->toQStringList(); }
    void SetItemsList(const QStringList &value) { m_dataControlList->Assign(value); }

private:
    std::unique_ptr<TStrings> m_dataControlList; // FDataControlList
};
