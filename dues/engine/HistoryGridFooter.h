#pragma once

// The footer row under a history grid: one text under each column, on the footer colours
// (lime for an amount, orange for a negative one, the caption colour otherwise).

#include "platform/ui/ExtCtrls.h"

#include <QMap>

class TDBGrid;

class THistoryGridFooter : public TPanel
{
    Q_OBJECT

public:
    THistoryGridFooter(QWidget *parent, TDBGrid *grid);

    /// The text under the column of a field (upper case); the key "" is the first column.
    QMap<QString, QString> Texts;
    QString Text(const QString &FieldName) const { return Texts.value(FieldName.toUpper()); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TDBGrid *m_grid;
};
