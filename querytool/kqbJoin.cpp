/*
 * Edits one join between two tables: its operator, its type and an added SQL condition. SetUp
 * fills the controls, clicks on the three type texts pass through eventFilter to ChooseJoinType,
 * and JoinType holds the current choice. OK closes the dialog only when CheckOK accepts that type.
 * Nothing is written to the model here; the values stay in the controls and in JoinType for the
 * caller to read after mrOk. Deleting the join is left to the OnDelete callback.
 */
#include "querytool/kqbJoin.h"

#include "querytool/core/kqbJoinsGeometry.h"
#include "querytool/core/kqbDataModelClasses.h"
#include "querytool/core/kqbUtil.h"
#include "querytool/kqbUtilUI.h"

#include <QMouseEvent>
#include <QPlainTextEdit>

TfrmKqbJoin::TfrmKqbJoin(QWidget *AOwner) : TKzwScaledForm(AOwner)
{
    setObjectName(QStringLiteral("frmKqbJoin"));
    SetCaption(QStringLiteral(" Join Tables"));
    SetBorderStyle(bsDialog);
    SetPosition(poOwnerFormCenter);
    SetClientWidth(560);
    SetClientHeight(330);

    // Automatic sizing is off so that long names cannot run into their neighbours: the left labels
    // end at 8 + 150 = 158, before the operator box at 164, and the right ones at 462, before the
    // buttons at 472.
    const auto label = [this](const char *name, const QString &hint, int left, int top, int width) {
        auto *made = new TLabel(this);
        made->setObjectName(QLatin1String(name));
        made->SetHint(hint);
        made->SetAutoSize(false);
        made->SetBounds(left, top, width, 18);
        return made;
    };
    lblLeftTable = label("lblLeftTable", QStringLiteral("Left side Table name"), 8, 10, 150);
    lblLeftField = label("lblLeftField", QStringLiteral("Left side Field name"), 8, 32, 150);
    cmbOperator = new TComboBox(this);
    cmbOperator->setObjectName(QStringLiteral("cmbOperator"));
    cmbOperator->SetStyle(csDropDownList);
    // The item index is the operator number that SetUp receives, from 0 for equal to 5 for not
    // equal, so the order must not change.
    cmbOperator->SetItems({QStringLiteral("Is Equal To"), QStringLiteral("Is Greater Than"),
                           QStringLiteral("Is Greater or Equal To"), QStringLiteral("Is Less Than"),
                           QStringLiteral("Is Less or Equal To"),
                           QStringLiteral("Is Not Equal To")});
    cmbOperator->SetBounds(164, 20, 170, 23);
    lblRightTable = label("lblRightTable", QStringLiteral("Right side Table name"), 342, 10, 120);
    lblRightField = label("lblRightField", QStringLiteral("Right side Field name"), 342, 32, 120);

    const auto button = [this](const QString &name, const QString &caption, int top) {
        return MakeDialogButton(this, name, caption, QRect(472, top, 80, 25));
    };
    cmdOK = button(QStringLiteral("cmdOK"), QStringLiteral("&OK"), 8);
    cmdOK->SetDefault(true);
    // This button has no modal result of its own, unlike Cancel. The handler sets it after the
    // check, so a refused join type leaves the dialog open.
    cmdOK->OnClick = [this](TObject *) {
        if (CheckOK())
            SetModalResult(mrOk);
    };
    cmdCancel = button(QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"), 40);
    cmdCancel->SetCancel(true);
    cmdCancel->SetModalResult(mrCancel);
    cmdDelete = button(QStringLiteral("cmdDelete"), QStringLiteral("&Delete"), 72);
    // Closes with mrCancel so that the caller does not apply the controls to a join that was just
    // deleted. Without a callback, or when it returns false, the dialog stays open.
    cmdDelete->OnClick = [this](TObject *) {
        if (OnDelete && OnDelete())
            SetModalResult(mrCancel);
    };
    cmdHelp = button(QStringLiteral("cmdHelp"), QStringLiteral("&Help"), 104);
    cmdHelp->OnClick = [this](TObject *) {
        if (m_model)
            m_model->ShowHelp(kqbHelpQuery, 58);
    };

    panJoinType = new TGroupBox(this);
    panJoinType->setObjectName(QStringLiteral("panJoinType"));
    panJoinType->SetCaption(QStringLiteral("Join Type:"));
    panJoinType->SetBounds(8, 60, 456, 132);
    panJoinType->installEventFilter(this);
    // The tag is the join type number that a click on the text passes to ChooseJoinType: 0 inner,
    // 1 left outer, 2 right outer.
    const auto option = [this](const char *name, const QString &hint, int tag, int top) {
        auto *made = new TLabel(panJoinType);
        made->setObjectName(QLatin1String(name));
        made->SetHint(hint);
        made->SetAutoSize(false);
        made->setWordWrap(true);
        made->SetTag(tag);
        made->SetBounds(30, top, 416, 34);
        made->installEventFilter(this);
        return made;
    };
    lblInner = option("lblInner", QStringLiteral("Advanced Users: \"Inner Join\" in SQL"), 0, 20);
    lblLeft =
        option("lblLeft", QStringLiteral("Advanced Users: \"Left Outer Join\" in SQL"), 1, 56);
    lblRight =
        option("lblRight", QStringLiteral("Advanced Users: \"Right Outer Join\" in SQL"), 2, 92);
    // Shares its parent with the three texts, so their y values can be used for it directly. It
    // starts at 23, which is the inner text's 20 plus the 3 that ChooseJoinType adds.
    imgCheck = new TLabel(panJoinType);
    imgCheck->setObjectName(QStringLiteral("imgCheck"));
    imgCheck->SetCaption(QString(QChar(0x2714)));
    imgCheck->SetBounds(10, 23, 16, 16);

    chkNoDefault = new TCheckBox(this);
    chkNoDefault->setObjectName(QStringLiteral("chkNoDefault"));
    chkNoDefault->SetCaption(QStringLiteral("No Default Join Condition"));
    chkNoDefault->SetHint(
        QStringLiteral("Check this to use condition below as the entire join condition. "));
    chkNoDefault->SetBounds(8, 200, 300, 20);
    lblCondition = new TLabel(this);
    lblCondition->setObjectName(QStringLiteral("lblCondition"));
    lblCondition->SetCaption(QStringLiteral("Added Join Condition:"));
    lblCondition->SetBounds(8, 224, 300, 16);
    memCondition = new QPlainTextEdit(this);
    memCondition->setObjectName(QStringLiteral("memCondition"));
    memCondition->setToolTip(QStringLiteral("Write SQL to add to this join condition. Check box "
                                            "above to replace default condition with this one."));
    memCondition->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memCondition->setGeometry(8, 242, 456, 80);
}

// Fills every control from the given join, so the dialog can be reused. The operator and join type
// are plain numbers: a list index and a value from 0 to 2.
void TfrmKqbJoin::SetUp(TkqbModel *model, const QString &leftTable, const QString &leftField,
                        int oper, const QString &rightTable, const QString &rightField,
                        int joinType, const QString &condition, bool noDefault)
{
    m_model = model;
    lblLeftTable->SetCaption(leftTable);
    lblLeftField->SetCaption(leftField);
    cmbOperator->SetItemIndex(oper);
    lblRightTable->SetCaption(rightTable);
    lblRightField->SetCaption(rightField);
    // Upper case makes the table names stand out in the three sentences; the captions at the top
    // keep the given spelling.
    const QString l = leftTable.toUpper();
    const QString r = rightTable.toUpper();
    lblInner->SetCaption(QStringLiteral("Include only those records from ") + l +
                         QStringLiteral(" for which matching ") + r +
                         QStringLiteral(" records can be found."));
    lblLeft->SetCaption(QStringLiteral("Include all records from ") + l +
                        QStringLiteral(" regardless of whether any matching ") + r +
                        QStringLiteral(" records can be found."));
    lblRight->SetCaption(QStringLiteral("Include all records from ") + r +
                         QStringLiteral(" regardless of whether any matching ") + l +
                         QStringLiteral(" records can be found."));
    memCondition->setPlainText(condition);
    chkNoDefault->SetChecked(noDefault);
    // Goes through ChooseJoinType so that the stored number and the check mark agree from the
    // start.
    ChooseJoinType(joinType);
}

// The one place that sets JoinType, which keeps it in step with the check mark. Values out of
// range are pulled in: -1 becomes 0 and 5 becomes 2.
void TfrmKqbJoin::ChooseJoinType(int joinType)
{
    JoinType = qBound(0, joinType, 2);
    const TLabel *chosen = JoinType == 0 ? lblInner : JoinType == 1 ? lblLeft : lblRight;
    // Taken from the text's real position, so the mark follows its label; with the left outer text
    // at 56 it moves to 59.
    imgCheck->move(imgCheck->x(), chosen->y() + 3);
}

// Asks whether the model allows the chosen join type and shows a message if not. Without a model
// it passes, and the condition text is not examined.
bool TfrmKqbJoin::CheckOK()
{
    if (m_model && !kqbdiagram::JoinTypeAllowed(*m_model, JoinType)) {
        MsgBox(kqbdiagram::SOuterJoinsNotSupported, mtError, TMsgDlgButtons(mbOK));
        return false;
    }
    return true;
}

// Handles presses on the three texts and on the panel around them; all other events go to the base
// class.
bool TfrmKqbJoin::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == lblInner || watched == lblLeft || watched == lblRight) {
            // The tag picks the type. Returning true ends the event here, so the panel does not
            // handle the same click again.
            ChooseJoinType(static_cast<TLabel *>(watched)->Tag());
            return true;
        }
        if (watched == panJoinType) {
            // A click on the panel chooses by height: down to the end of the inner text,
            // within the left outer text, from the right outer text down.
            const int y = static_cast<QMouseEvent *>(event)->position().toPoint().y();
            // The height is measured within the panel, like the labels' positions. As built, the
            // inner text ends at 20 + 34 - 1 = 53, the left outer one covers 56 to 89 and the
            // right outer one starts at 92. A click at 54 or 90 falls in a gap and leaves the
            // choice as it was.
            if (y <= lblInner->geometry().bottom())
                ChooseJoinType(0);
            else if (y >= lblLeft->y() && y <= lblLeft->geometry().bottom())
                ChooseJoinType(1);
            else if (y >= lblRight->y())
                ChooseJoinType(2);
            return true;
        }
    }
    return TKzwScaledForm::eventFilter(watched, event);
}
