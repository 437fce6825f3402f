#pragma once

// What the batch window tests share: BOB's batches of June 2025 made in SQL, the edition's
// window shown with BOB's preferences, and a batch made the current and only selected row.

#include "dues/tests/TxSearchTestSupport.h"

#include "controls/zbvDBGrid.h"
#include "dues/batches/BatchNGo.h"
#include "framework/core/OptionCatalogue.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"

#include <QItemSelectionModel>
#include <QTest>

namespace batchwintest {

/// The program's options from the catalogue as the main options, and the window registered.
inline void installBatchWindow(TzbvNoFormOptions &options)
{
    options.setObjectName(QStringLiteral("Options"));
    options::CreateCatalogueOptions(options);
    SetMainOptions(&options);
    InstallBatchNGoForm();
}

/// An open batch of BOB's dated 2 June 2025 in the June period, its deposit number its key,
/// listed as BOB's in USER_TRANSACTION_BATCH.
inline void insertBatch(txtest::Fixture &fx, int id, const QString &code, const QString &type,
                        const QString &checkAmount = QStringLiteral("0"),
                        const QString &employer = QString())
{
    fx.exec(
        QStringLiteral("INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, "
                       "BATCH_CODE, BATCH_TYPE_CODE, RECONCILED, BATCH_OWNER, BATCH_DATE, "
                       "BATCH_PERIOD, DEPOSIT_NUMBER, CHECK_AMOUNT, DIVISION_CODE, "
                       "EMPLOYER_CODE) VALUES (?, ?, ?, 'F', 'BOB', '2025-06-02 09:00', "
                       "'2025-06-30', ?, ?, '1', ?)"),
        {id, code, type, id, checkAmount, employer.isEmpty() ? fb::Value() : fb::Value(employer)});
    fx.exec(QStringLiteral("INSERT INTO USER_TRANSACTION_BATCH "
                           "(TRANSACTION_BATCH_TABLE_ID, RDB$USER) VALUES (?, 'BOB')"),
            {id});
}

/// The edition's window with BOB's preferences (his batches only, open and closed, no dates),
/// shown, with its list built; nullptr when it did not show.
inline TBatchNGoForm *showBatchWindow()
{
    auto *form = TForm::Create<TBatchNGoForm>(nullptr);
    form->resize(1100, 700);
    mainoption::TPermissionRecord &record = form->PermissionRecord();
    record.MyBatchesOnlyPermission = record.OpenBatchesOnlyPermission = true;
    record.MyBatchesOnlyPreference = true;
    record.OpenBatchesOnlyPreference = false;
    record.BatchDateRestriction = false;
    form->RefreshPeriodSettings();
    form->Show();
    if (!QTest::qWaitForWindowExposed(form))
        return form;
    form->ResetBatches();
    return form;
}

/// Makes the batch the current and only selected row; false when it is not listed.
inline bool selectBatch(TBatchNGoForm *form, int batch)
{
    if (!form->FindBatch(batch, QDate()))
        return false;
    form->BatchBDSScrollDelayTimer();
    form->BatchGRD->selectionModel()->select(
        form->BatchGRD->model()->index(form->BatchSDS->RecNo() - 1, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return form->SelectedBatchIDs() == QList<int>({batch});
}

} // namespace batchwintest
