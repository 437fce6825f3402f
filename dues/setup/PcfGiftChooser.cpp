/*
 * Lets the user pick a gift, then a size, then a colour through three combo boxes that are lent to
 * a short-lived dialog. Each choice empties what depends on it and queries the next list:
 * SelectGift loads the sizes, SelectSize the colours through loadColors, and SelectColor marks the
 * colour row. After a choice updateOk sets the dialog's OK button from OkEnabled. The combos
 * outlive the dialog, so ResolveSizeColor reads the choice from them once Execute has returned
 * true, before another Load clears them.
 */
#include "dues/setup/PcfGiftChooser.h"

#include "controls/frmValidatedPopup.h"
#include "data/core/NoBDE.h"
#include "dues/setup/PCFUtils.h"
#include "platform/core/Exception.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/FormGuard.h"

#include <QComboBox>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// Column positions in m_colors; they must keep the order of the header labels and of the items
// that loadColors appends.
enum GiftColorColumn { giftColColor, giftColAmount, giftColLeft };

// The query comes back unopened, so the caller can still bind its parameters.
std::unique_ptr<TQuery> giftChooserQuery(const QString &databaseName, const QString &sql)
{
    auto query = std::make_unique<TQuery>();
    query->SetDatabaseName(databaseName);
    query->SQL().Add(sql);
    return query;
}

// The combo is a hidden child of `home`, which gives it an owner while no dialog shows it.
QComboBox *giftChooserCombo(QWidget *home, const char *name)
{
    auto *combo = new QComboBox(home);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setMinimumWidth(220);
    combo->hide();
    return combo;
}

} // namespace

TPcfGiftChooser::TPcfGiftChooser(const QString &DatabaseName, QWidget *home)
    : QObject(home), m_databaseName(DatabaseName)
{
    RunDialog = [](TfrmValidatedPopup &dialog) { return dialog.ShowModal() == mrOk; };
    GiftCombo = giftChooserCombo(home, "GiftCombo");
    SizeCombo = giftChooserCombo(home, "SizeCombo");
    ColorCombo = giftChooserCombo(home, "ColorCombo");
    // The colour list shows each colour's amount and how many are left.
    m_colors = new QStandardItemModel(0, 3, this);
    m_colors->setHorizontalHeaderLabels(
        {QStringLiteral("Color"), QStringLiteral("Amount"), QStringLiteral("# Left")});
    auto *view = new QTableView(ColorCombo);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    ColorCombo->setModel(m_colors);
    ColorCombo->setView(view);
    // The closed combo displays this column alone, while the popup table shows all three.
    ColorCombo->setModelColumn(giftColColor);

    // Qt emits `activated` for the user's own choices, not for setCurrentIndex, so the Select
    // methods can move the combos without being called again.
    connect(GiftCombo, &QComboBox::activated, this,
            [this] { SelectGift(GiftCombo->currentData().toInt()); });
    connect(SizeCombo, &QComboBox::activated, this,
            [this] { SelectSize(SizeCombo->currentText()); });
    connect(ColorCombo, &QComboBox::activated, this,
            [this](int row) { SelectColor(m_colors->item(row, giftColColor)->data().toInt()); });
}

// The join limits the list to gifts with at least one active size and colour, and `distinct` folds
// them: a gift with three active colours is listed once.
void TPcfGiftChooser::loadGifts()
{
    GiftCombo->clear();
    auto q = giftChooserQuery(
        m_databaseName,
        QStringLiteral("select distinct g.PCF_GIFT_TABLE_ID, g.GIFT_NAME from PCF_GIFT g join "
                       "PCF_GIFT_SIZE_COLOR c on g.PCF_GIFT_TABLE_ID = c.PCF_GIFT_TABLE_ID and "
                       "c.IS_ACTIVE = 'T' order by 2"));
    q->Open();
    for (; !q->Eof(); q->Next())
        GiftCombo->addItem(q->Fields()[1]->AsString().trimmed(), q->Fields()[0]->AsInteger());
}

// 0 stands for no gift; SelectGift and OkEnabled both test for a value above 0.
int TPcfGiftChooser::giftId() const
{
    return GiftCombo->currentIndex() < 0 ? 0 : GiftCombo->currentData().toInt();
}

void TPcfGiftChooser::Load(int SizeColorTableId)
{
    loadGifts();
    // Qt selects the first entry added to an empty combo, so the selection is taken back here to
    // make the user choose.
    GiftCombo->setCurrentIndex(-1);
    SizeCombo->clear();
    m_colors->removeRows(0, m_colors->rowCount());
    SizeCombo->setEnabled(false);
    ColorCombo->setEnabled(false);
    m_hasSizes = false;
    if (SizeColorTableId > 0) {
        auto q = giftChooserQuery(m_databaseName,
                                  QStringLiteral("select PCF_GIFT_TABLE_ID, PCF_GIFT_SIZE from "
                                                 "PCF_GIFT_SIZE_COLOR where "
                                                 "PCF_GIFT_SIZE_COLOR_TABLE_ID = :KEY"));
        q->ParamByName(QStringLiteral("KEY")).SetAsInteger(SizeColorTableId);
        q->Open();
        if (!q->IsEmpty()) {
            const int gift = q->Fields()[0]->AsInteger();
            const QString size = q->Fields()[1]->AsString().trimmed();
            q->Close();
            // A gift that is not in the active list gives index -1; the three combos then stay
            // cleared and the old key is not restored.
            GiftCombo->setCurrentIndex(GiftCombo->findData(gift));
            if (GiftCombo->currentIndex() >= 0) {
                // The order matters: SelectGift clears size and colours, and SelectSize reloads
                // the colours, so the colour can be marked only at the end. A row without a size
                // relies on the colours SelectGift loads for a gift that has no sizes.
                SelectGift(gift);
                if (!size.isEmpty())
                    SelectSize(size);
                SelectColor(SizeColorTableId);
            }
        }
    }
    updateOk();
}

// An unknown id, 0 included, ends as index -1, so giftId gives 0 and both lists stay empty and
// disabled.
void TPcfGiftChooser::SelectGift(int GiftTableId)
{
    GiftCombo->setCurrentIndex(GiftCombo->findData(GiftTableId));
    SizeCombo->clear();
    m_colors->removeRows(0, m_colors->rowCount());
    ColorCombo->setEnabled(false);
    const int gift = giftId();
    SizeCombo->setEnabled(gift > 0);
    m_hasSizes = false;
    if (gift > 0) {
        auto q = giftChooserQuery(
            m_databaseName,
            QStringLiteral("select distinct PCF_GIFT_SIZE from PCF_GIFT_SIZE_COLOR where "
                           "PCF_GIFT_TABLE_ID = :GiftTID and IS_ACTIVE = 'T' and "
                           "coalesce(PCF_GIFT_SIZE, '') <> '' order by 1"));
        q->ParamByName(QStringLiteral("GiftTID")).SetAsInteger(gift);
        q->Open();
        for (; !q->Eof(); q->Next())
            SizeCombo->addItem(q->Fields()[0]->AsString().trimmed());
        SizeCombo->setCurrentIndex(-1);
        m_hasSizes = SizeCombo->count() > 0;
        // A gift that comes in one size only offers its colours at once.
        if (!m_hasSizes)
            loadColors(QString());
    }
    updateOk();
}

void TPcfGiftChooser::SelectSize(const QString &Size)
{
    SizeCombo->setCurrentIndex(SizeCombo->findText(Size));
    loadColors(Size);
    updateOk();
}

// Fills the rows in two passes: the names, amounts and keys first, then, with the query closed,
// one GetInventoryCount for each key. An empty `size` matches entries whose size is null or blank.
void TPcfGiftChooser::loadColors(const QString &size)
{
    m_colors->removeRows(0, m_colors->rowCount());
    auto q = giftChooserQuery(
        m_databaseName,
        QStringLiteral("select PCF_GIFT_SIZE_COLOR_TABLE_ID, PCF_GIFT_COLOR, MINIMUM_AMOUNT from "
                       "PCF_GIFT_SIZE_COLOR where PCF_GIFT_TABLE_ID = :GiftTID and "
                       "coalesce(PCF_GIFT_SIZE, '') = :Size and coalesce(INACTIVE_RECORD, 'F') = "
                       "'F' order by PCF_GIFT_COLOR"));
    q->ParamByName(QStringLiteral("GiftTID")).SetAsInteger(giftId());
    q->ParamByName(QStringLiteral("Size")).SetAsString(size);
    q->Open();
    QList<int> keys;
    for (; !q->Eof(); q->Next()) {
        auto *color = new QStandardItem(q->Fields()[1]->AsString().trimmed());
        // The catalogue key travels on the colour item itself; SelectColor and the ColorCombo
        // handler read it back from there.
        color->setData(q->Fields()[0]->AsInteger());
        keys << q->Fields()[0]->AsInteger();
        auto *amount = new QStandardItem(u'$' + q->Fields()[2]->AsCurrency().toString(2));
        m_colors->appendRow({color, amount, new QStandardItem});
    }
    q->Close();
    // "# Left" is counted whenever the list is loaded, so a colour is never judged by an
    // empty count.
    for (int row = 0; row < keys.size(); ++row)
        m_colors->item(row, giftColLeft)
            ->setText(QString::number(GetInventoryCount(m_databaseName, keys[row])));
    ColorCombo->setCurrentIndex(-1);
    ColorCombo->setEnabled(true);
}

// A key that is not in the list clears the colour, since `found` stays -1.
void TPcfGiftChooser::SelectColor(int SizeColorTableId)
{
    int found = -1;
    for (int row = 0; row < m_colors->rowCount(); ++row)
        if (m_colors->item(row, giftColColor)->data().toInt() == SizeColorTableId)
            found = row;
    ColorCombo->setCurrentIndex(found);
    updateOk();
}

// For a gift with sizes S and M, a gift and colour without a size give false; for a gift without
// sizes the same two choices are enough.
bool TPcfGiftChooser::OkEnabled() const
{
    return giftId() > 0 && ColorCombo->currentIndex() >= 0 &&
           (!m_hasSizes || SizeCombo->currentIndex() >= 0);
}

// Reads the count back from the cell text that loadColors wrote, so it is as old as the last
// loading of the list.
int TPcfGiftChooser::ColorLeft() const
{
    const int row = ColorCombo->currentIndex();
    return row < 0 ? 0 : m_colors->item(row, giftColLeft)->text().toInt();
}

void TPcfGiftChooser::updateOk()
{
    if (m_dialog)
        m_dialog->btnOK->setEnabled(OkEnabled());
}

// Turns the combos into one key by asking the catalogue again, so an entry made inactive since the
// list was loaded is not returned. It raises when no row matches, so a caller need not test for 0.
int TPcfGiftChooser::ResolveSizeColor() const
{
    const bool sized = SizeCombo->currentIndex() >= 0;
    const int row = ColorCombo->currentIndex();
    auto q = giftChooserQuery(
        m_databaseName,
        sized ? QStringLiteral("select first 1 PCF_GIFT_SIZE_COLOR_TABLE_ID from "
                               "PCF_GIFT_SIZE_COLOR where IS_ACTIVE = 'T' and PCF_GIFT_TABLE_ID = "
                               ":GiftTID and PCF_GIFT_COLOR = :Color and PCF_GIFT_SIZE = :Size")
              : QStringLiteral("select first 1 PCF_GIFT_SIZE_COLOR_TABLE_ID from "
                               "PCF_GIFT_SIZE_COLOR where IS_ACTIVE = 'T' and PCF_GIFT_TABLE_ID = "
                               ":GiftTID order by PCF_GIFT_COLOR, PCF_GIFT_SIZE"));
    q->ParamByName(QStringLiteral("GiftTID")).SetAsInteger(giftId());
    if (sized) {
        q->ParamByName(QStringLiteral("Color"))
            .SetAsString(row < 0 ? QString() : m_colors->item(row, giftColColor)->text());
        q->ParamByName(QStringLiteral("Size")).SetAsString(SizeCombo->currentText());
    }
    q->Open();
    if (q->IsEmpty())
        throw Exception(pcf_messages::SGiftNotFound);
    return q->Fields()[0]->AsInteger();
}

bool TPcfGiftChooser::Execute(int SizeColorTableId)
{
    auto *dialog = TForm::Create<TfrmValidatedPopup>(nullptr);
    th::FormGuard guard(dialog);
    dialog->SetCaption(QStringLiteral("Gift"));
    // Set before Load, so that the updateOk calls made while loading reach this dialog's OK
    // button.
    m_dialog = dialog;
    Load(SizeColorTableId);
    dialog->AddQuestion(QStringLiteral("Gift:"), GiftCombo);
    dialog->AddQuestion(QStringLiteral("Size:"), SizeCombo);
    dialog->AddQuestion(QStringLiteral("Color:"), ColorCombo);
    updateOk();
    const bool ok = RunDialog && RunDialog(*dialog);
    // Cleared before the dialog is freed, because a later Load or Select call would otherwise
    // reach a deleted button through updateOk.
    m_dialog = nullptr;
    guard.freeNow(); // gives the combos back, keeping the choice
    return ok;
}
