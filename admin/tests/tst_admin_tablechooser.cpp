// The two-list chooser: selected items move with their data to the end of the other list, ">"
// with nothing selected moves nothing and selects the first source item, the "all" buttons and
// the buttons' enabled states.

#include "admin/GetTableNamesDlg.h"
#include "platform/ui/StdCtrls.h"

#include <QListWidget>
#include <QtTest>

class AdminTableChooserTest : public QObject
{
    Q_OBJECT

private slots:
    void movesAndButtons();
};

namespace {
QStringList texts(QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}
} // namespace

void AdminTableChooserTest::movesAndButtons()
{
    TGetTableNamesDlg dialog;
    for (const char *name : {"MEMBER", "CHARGE", "EMPLOYER", "AUDIT_MAIN"}) {
        auto *item = new QListWidgetItem(QLatin1String(name));
        item->setData(Qt::UserRole, QByteArray(name).size());
        dialog.SrcList->addItem(item);
    }
    QCOMPARE(texts(dialog.SrcList), QStringList({"AUDIT_MAIN", "CHARGE", "EMPLOYER", "MEMBER"}));
    QVERIFY(!dialog.ExcludeBtn->isEnabled() && !dialog.ExAllBtn->isEnabled());

    // Nothing selected: nothing moves, the first source item is selected.
    dialog.SrcList->clearSelection();
    dialog.IncludeBtn->Click();
    QCOMPARE(dialog.DstList->count(), 0);
    QCOMPARE(dialog.SrcList->currentRow(), 0);
    QVERIFY(dialog.SrcList->item(0)->isSelected());

    dialog.SrcList->clearSelection();
    dialog.SrcList->item(1)->setSelected(true);
    dialog.SrcList->item(3)->setSelected(true);
    dialog.IncludeBtn->Click();
    // Moved from the last to the first, data along; the selection stays at the first index.
    QCOMPARE(texts(dialog.DstList), QStringList({"MEMBER", "CHARGE"}));
    QCOMPARE(dialog.DstList->item(0)->data(Qt::UserRole).toInt(), 6);
    QCOMPARE(texts(dialog.SrcList), QStringList({"AUDIT_MAIN", "EMPLOYER"}));
    QCOMPARE(dialog.SrcList->currentRow(), 1);
    QVERIFY(dialog.ExcludeBtn->isEnabled());

    dialog.IncAllBtn->Click();
    QCOMPARE(texts(dialog.DstList), QStringList({"MEMBER", "CHARGE", "AUDIT_MAIN", "EMPLOYER"}));
    QVERIFY(!dialog.IncludeBtn->isEnabled() && !dialog.IncAllBtn->isEnabled());
    dialog.ExAllBtn->Click();
    QCOMPARE(texts(dialog.SrcList), QStringList({"AUDIT_MAIN", "CHARGE", "EMPLOYER", "MEMBER"}));
    QVERIFY(!dialog.ExcludeBtn->isEnabled() && dialog.IncludeBtn->isEnabled());
}

QTEST_MAIN(AdminTableChooserTest)
#include "tst_admin_tablechooser.moc"
