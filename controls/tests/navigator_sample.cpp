// A form with the record navigator over a grid of members on a fresh embedded demo database,
// for a look at it on screen. Run: th_navigator_sample [--quit-after <ms>]

#include "controls/zbvDBNav.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"

#include <QApplication>
#include <QTimer>

// Puts a navigator and a grid over one shared data source, so moving in either moves the other.
// The embedded database and its connection come first, because the dataset opens through them, and
// they are torn down last. The query runs only once both controls are attached.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    testsupport::TestDatabase db(testsupport::TestDatabase::Where::Embedded, true, 60);
    facadetest::Connected connection(db);

    TForm form;
    form.SetCaption(QStringLiteral("Members"));
    form.resize(760, 420);

    TzbvSQLDataSet members(&form);
    members.setObjectName(QStringLiteral("qryMembers"));
    members.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    members.SQL().SetText(QStringLiteral("select MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, CITY from "
                                         "MEMBER order by LAST_NAME, FIRST_NAME"));
    TDataSource source(&form);
    source.SetDataSet(&members);

    auto *top = new TPanel(&form);
    top->SetAlign(alTop);
    top->SetHeight(34);
    top->SetBevelOuter(bvNone);
    auto *nav = new TzbvDBNavigator(top);
    nav->SetBounds(6, 4, 14 * 26, 26);
    nav->SetDataSource(&source);
    auto *grid = new TDBGrid(&form);
    grid->SetAlign(alClient);
    grid->SetDataSource(&source);

    members.Open();
    // Moves off the first row, so the form opens with a record before the current one.
    members.Next();
    form.show();
    const int quit = app.arguments().indexOf(QStringLiteral("--quit-after"));
    // Index 0 is the program name, hence the test above zero. A missing value leaves the window
    // open; text that is no number converts to 0 and quits at once.
    if (quit > 0 && quit + 1 < app.arguments().size())
        QTimer::singleShot(app.arguments().at(quit + 1).toInt(), &app, &QApplication::quit);
    return app.exec();
}
