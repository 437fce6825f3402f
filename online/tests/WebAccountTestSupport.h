#pragma once

// What the web-account tests share: an e-mail form that takes the password mail through the
// program's e-mail report routine into a pickup folder and keeps what it was asked to send, and
// the program's options made from the catalogue over a test database's OPTION_VALUE.

#include "comms/CustzbvEmail.h"
#include "framework/core/OptionCatalogue.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/tests/OptionsTestSupport.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "testsupport/TestDatabase.h"

#include <QList>
#include <memory>

namespace webaccounttest {

/// The mail form e-mail reports go through: every message lands in `PickupDir` (no server), and
/// `Sent` keeps what the sender handed over; with `Refuse` the user cancels the message.
class CapturingEmailForm : public TCustzbvEmailForm
{
public:
    static inline QString PickupDir;
    static inline QList<TEmailEditValues> Sent;
    static inline bool Refuse = false;

    explicit CapturingEmailForm(QWidget *owner = nullptr) : TCustzbvEmailForm(owner)
    {
        EditMessage = [](TEmailEditValues &values) {
            if (Refuse)
                return false;
            Sent << values;
            return true;
        };
    }

    void GetAllValuesFromStore() override
    {
        zbvMailMsg()->SetMailMethod(8);
        zbvMailMsg()->SetPickupDir(PickupDir);
        zbvMailMsg()->SetFrom(QStringLiteral("office@local.test"));
    }

    static void install(const QString &pickupDir)
    {
        PickupDir = pickupDir;
        Sent.clear();
        Refuse = false;
        SetEmailReportFormFactory([] { return TForm::Create<CapturingEmailForm>(nullptr); });
    }
    static void uninstall() { SetEmailReportFormFactory({}); }
};

/// The catalogue's options over OPTION_VALUE of the main connection, as the program's options.
struct ProgramOptions
{
    std::unique_ptr<TzbvSQLDataSet> table = optionstest::optionTable();
    std::unique_ptr<TzbvNoFormOptions> options = std::make_unique<TzbvNoFormOptions>();

    ProgramOptions()
    {
        options->setObjectName(QStringLiteral("Options"));
        options::CreateCatalogueOptions(*options);
        options->SetOptionTable(table.get());
        options->SetActive(true);
        SetMainOptions(options.get());
    }
    ~ProgramOptions() { SetMainOptions(nullptr); }

    /// Stores the administrator value and reloads every option.
    void set(const testsupport::TestDatabase &db, const QString &name, const QString &value)
    {
        {
            fb::Attachment a = db.attach();
            fb::Transaction t(a);
            a.execute(t,
                      QStringLiteral("UPDATE OR INSERT INTO OPTION_VALUE (OPTION_CODE, "
                                     "OPTION_VALUE) VALUES (?, ?) MATCHING (OPTION_CODE)"),
                      {name, value});
            t.commit();
        }
        options->SetActive(false);
        options->SetActive(true);
    }
};

} // namespace webaccounttest
