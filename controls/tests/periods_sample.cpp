// Shows the period spin edits, the phone edits and the postal edit on one form over an in-memory
// dataset, for a look under a display server. "--quit" closes it after a moment.
#include "controls/zbvDBPeriodSpin.h"
#include "controls/zbvDBPhoneEdits.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/MemoryProvider.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QTimer>

namespace {

// Builds a two-row table in a memory provider, loads it into a client dataset and binds every edit
// on the form to that dataset through one data source. Each control sits 36 pixels below the
// previous one, with its label placed by this helper. A label starts 4 pixels lower than its edit:
// for top 16 it covers 20 to 37 beside an edit covering 16 to 39. The button steps through the
// rows, so each control is seen with filled and with empty fields.
TLabel *caption(TForm *form, const QString &text, int top)
{
    auto *label = new TLabel(form);
    label->SetCaption(text);
    label->SetBounds(16, top + 4, 150, 17);
    return label;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);

    TMemoryProvider provider;
    // The key column is given its flags explicitly: it is written, used to find the row and marked
    // as the key. The other columns keep the default flags.
    provider.AddField(QStringLiteral("ID"), ftInteger, 0,
                      TProviderFlags(pfInUpdate | pfInWhere | pfInKey));
    provider.AddField(QStringLiteral("NAME"), ftString, 30);
    provider.AddField(QStringLiteral("PAID_THRU"), ftDate);
    provider.AddField(QStringLiteral("WEEK_ENDING"), ftDate);
    provider.AddField(QStringLiteral("AREA"), ftString, 3);
    provider.AddField(QStringLiteral("PREFIX"), ftString, 3);
    provider.AddField(QStringLiteral("BODY"), ftString, 4);
    provider.AddField(QStringLiteral("EXT"), ftString, 5);
    provider.AddField(QStringLiteral("DISPLAY"), ftString, 25);
    provider.AddField(QStringLiteral("CELL"), ftString, 25);
    provider.AddField(QStringLiteral("ZIP"), ftString, 10);
    provider.AddField(QStringLiteral("ZIP4"), ftString, 4);
    // Values go by position, in the order of the AddField calls above, so a new field needs a
    // value at the same place in both rows. The dates are a month's end and a Saturday, to suit
    // the monthly and the weekly edit.
    provider.AddRow({Variant(1), Variant(QStringLiteral("Maria Lopez")),
                     Variant(EncodeDate(2024, 3, 31)), Variant(EncodeDate(2024, 1, 13)),
                     Variant(QStringLiteral("616")), Variant(QStringLiteral("555")),
                     Variant(QStringLiteral("0142")), Variant(QStringLiteral("27")),
                     Variant(QStringLiteral("(616) 555-0142 x27")),
                     Variant(QStringLiteral("(616) 555-0199")), Variant(QStringLiteral("49503")),
                     Variant(QStringLiteral("2210"))});
    // The counterpart with nulls in the date and phone columns, and a Canadian postal code without
    // a plus-four part.
    provider.AddRow({Variant(2), Variant(QStringLiteral("Tom Becker")), Variant::null(),
                     Variant::null(), Variant::null(), Variant::null(), Variant::null(),
                     Variant::null(), Variant::null(), Variant::null(),
                     Variant(QStringLiteral("K1A 0B1")), Variant::null()});
    TClientDataSet dataSet;
    dataSet.SetProvider(&provider);
    dataSet.Open();
    TDataSource source;
    source.SetDataSet(&dataSet);

    auto *form = TForm::Create<TForm>(nullptr);
    form->SetCaption(QStringLiteral("Member periods and contacts"));
    form->SetClientWidth(420);
    form->SetClientHeight(300);

    int top = 16;
    caption(form, QStringLiteral("Name:"), top);
    auto *name = new TDBEdit(form);
    name->SetBounds(170, top, 230, 23);
    name->SetDataSource(&source);
    name->SetDataField(QStringLiteral("NAME"));

    top += 36;
    caption(form, QStringLiteral("Paid through (month):"), top);
    auto *monthly = new TzbvDBPeriodSpin(form);
    monthly->SetBounds(170, top, 110, 23);
    monthly->SetPeriodType(ptMonthly);
    monthly->SetDataSource(&source);
    monthly->SetDataField(QStringLiteral("PAID_THRU"));
    // Called by hand after the properties are set, since the control is created in code here.
    monthly->Loaded();

    top += 36;
    caption(form, QStringLiteral("Week ending:"), top);
    auto *weekly = new TzbvDBPeriodSpin(form);
    weekly->SetBounds(170, top, 110, 23);
    weekly->SetPeriodType(ptWeekly);
    weekly->SetDataSource(&source);
    weekly->SetDataField(QStringLiteral("WEEK_ENDING"));
    weekly->Loaded();

    top += 36;
    caption(form, QStringLiteral("Work phone:"), top);
    auto *work = new TzbvDBPhoneEdit(form);
    work->SetBounds(170, top, 230, 23);
    work->SetAreaCodeMode(amOptionalDefault);
    work->SetDefaultAreaCode(QStringLiteral("616"));
    work->SetUseExtension(true);
    // This edit spreads one number over four part fields and also has a field for the formatted
    // text, here "(616) 555-0142 x27". The mask edit below keeps its number in the single field
    // CELL.
    work->SetDataFieldAreaCode(QStringLiteral("AREA"));
    work->SetDataFieldPrefix(QStringLiteral("PREFIX"));
    work->SetDataFieldBody(QStringLiteral("BODY"));
    work->SetDataFieldExtension(QStringLiteral("EXT"));
    work->SetDataFieldDisplay(QStringLiteral("DISPLAY"));
    work->SetDataSource(&source);
    work->SetDisplayDataSource(&source);
    work->Loaded();

    top += 36;
    caption(form, QStringLiteral("Cell phone:"), top);
    auto *cell = new TzbvDBPhoneMaskEdit(form);
    cell->SetBounds(170, top, 230, 23);
    cell->SetAreaCodeMode(amOptionalDefault);
    cell->SetDefaultAreaCode(QStringLiteral("616"));
    cell->SetDataSource(&source);
    cell->SetDataField(QStringLiteral("CELL"));
    cell->Loaded();

    top += 36;
    caption(form, QStringLiteral("Postal code:"), top);
    auto *postal = new TzbvDBPostalEdit(form);
    postal->SetBounds(170, top, 110, 23);
    // Both countries' codes are needed here: the first row holds a US code, the second a Canadian
    // one.
    postal->SetPostalCodeMode(pmUSACanada);
    postal->SetPlusFourMode(pfOptional);
    postal->SetDataFieldPostalCode(QStringLiteral("ZIP"));
    postal->SetDataFieldPlusFour(QStringLiteral("ZIP4"));
    postal->SetDataSource(&source);

    top += 44;
    auto *next = new TButton(form);
    next->SetCaption(QStringLiteral("Next member"));
    next->SetBounds(170, top, 110, 27);
    next->OnClick = [&dataSet](TObject *) {
        // Ends a pending edit before the cursor moves.
        dataSet.CheckBrowseMode();
        // Next on the last row would only set Eof and stay there, costing an extra click, so the
        // position is compared too. With two rows, RecNo 1 goes on to 2, and 2 wraps to the first.
        if (dataSet.Eof() || dataSet.RecNo() == dataSet.RecordCount())
            dataSet.First();
        else
            dataSet.Next();
    };

    form->move(20, 20);
    form->Show();
    name->setFocus();
    // Only the first argument counts, after QApplication has taken out the options it knows
    // itself.
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--quit"))
        QTimer::singleShot(1500, &app, &QApplication::quit);
    return app.exec();
}
