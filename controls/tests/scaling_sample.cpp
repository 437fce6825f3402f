// Shows a prompt and a grid for a look under a display server. TH_ZOOM=150 sets the user's zoom
// (dmAdditional); QT_SCALE_FACTOR=1.5 scales through Qt instead.
#include "controls/DPIUtil.h"
#include "controls/GetMeAStringDlg.h"
#include "controls/ScaledLibraryForm.h"
#include "controls/zbvDBGrid.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/MemoryProvider.h"
#include "platform/ui/Mask.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InitializeDPIUtil();
    const int zoom = qEnvironmentVariableIntValue("TH_ZOOM");
    if (zoom > 0) {
        DPIMode = dmAdditional;
        AdditionalZoomPercent = zoom;
    }
    auto *prompt = TForm::Create<TGetMeAStringDlg>(nullptr);
    prompt->SetCaption(QStringLiteral("Copy count"));
    prompt->PromptLabel->SetCaption(QStringLiteral("How many copies of each letter?"));
    prompt->Edit1->SetText(QStringLiteral("2"));
    // Where it is put, so the two windows sit side by side in a screenshot.
    prompt->SetPosition(poDesigned);
    prompt->move(20, 20);
    prompt->Show();

    TMemoryProvider provider;
    provider.AddField(QStringLiteral("ID"), ftInteger);
    provider.AddField(QStringLiteral("NAME"), ftString, 30);
    provider.AddField(QStringLiteral("CITY"), ftString, 20);
    for (int i = 1; i <= 10000; ++i)
        provider.AddRow({Variant(i), Variant(QStringLiteral("Member %1").arg(i)),
                         Variant(QStringLiteral("City %1").arg(i % 7))});
    TClientDataSet dataSet;
    dataSet.SetProvider(&provider);
    dataSet.Open();
    TDataSource source;
    source.SetDataSet(&dataSet);
    // Designed at 100 %: the scaled form zooms itself, its grid included, on its first show.
    auto *form = TForm::Create<TScaledLibraryForm>(nullptr);
    form->SetCaption(QStringLiteral("Members"));
    form->SetClientWidth(420);
    form->SetClientHeight(240);
    auto *grid = new TzbvDBGrid(form);
    grid->SetAlign(alClient);
    grid->SetDataSource(&source);
    grid->SetSelected({QStringLiteral("CITY\t10\tCity"), QStringLiteral("NAME\t18\tMember name"),
                       QStringLiteral("ID\t6\tMember ID")});
    grid->SetSortButtons(true);
    grid->Loaded();
    form->move(20, 400);
    form->Show();
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--quit"))
        QTimer::singleShot(1500, &app, &QApplication::quit);
    return app.exec();
}
