#pragma once

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "querytool/zbvKZWScaledForm.h"

#include <functional>

class QPlainTextEdit;
class TkqbModel;

/// " Join Tables": the operator of one field pair and the type and added condition of its
/// join.
class TfrmKqbJoin : public TKzwScaledForm
{
    Q_OBJECT

public:
    explicit TfrmKqbJoin(QWidget *AOwner = nullptr);

    /// Shows a pair: aliases and fields, operator, join type, condition, no-default flag. The
    /// three option texts are built from the upper-cased table aliases.
    void SetUp(TkqbModel *model, const QString &leftTable, const QString &leftField, int oper,
               const QString &rightTable, const QString &rightField, int joinType,
               const QString &condition, bool noDefault);
    void ChooseJoinType(int joinType);
    /// OK: refused with its message for an outer join the model's database cannot write.
    bool CheckOK();

    TLabel *lblLeftTable;
    TLabel *lblLeftField;
    TComboBox *cmbOperator;
    TLabel *lblRightTable;
    TLabel *lblRightField;
    TButton *cmdOK;
    TButton *cmdCancel;
    TButton *cmdDelete;
    TButton *cmdHelp;
    TGroupBox *panJoinType;
    TLabel *lblInner;
    TLabel *lblLeft;
    TLabel *lblRight;
    TLabel *imgCheck;
    TCheckBox *chkNoDefault;
    TLabel *lblCondition;
    QPlainTextEdit *memCondition;
    int JoinType = 0;
    /// The diagram's removal of the pair (with its question); true when it was removed.
    std::function<bool()> OnDelete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TkqbModel *m_model = nullptr;
};
