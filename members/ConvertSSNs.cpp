/*
 * Runs the conversion of stored member IDs either silently or behind a progress window whose
 * Cancel state is passed back to the conversion after each report.
 */
#include "members/ConvertSSNs.h"

#include "controls/frmProgress.h"
#include "members/core/SSNUtils.h"

#include <QApplication>
#include <memory>

Genutil::TConversionCounts
ConvertMemberIDsWithProgress(TSQLConnection &Connection,
                             const Genutil::TConvertMemberIDsOptions &Options)
{
    if (Options.SkipPopupMessages)
        return Genutil::ConvertMemberIDsToEncrypted(Connection, SSNHelper, Options);
    std::unique_ptr<TfrmProgress> progress(TForm::Create<TfrmProgress>(nullptr));
    progress->SetCanCancel(true);
    progress->show();
    return Genutil::ConvertMemberIDsToEncrypted(
        Connection, SSNHelper, Options, [&progress](int position, int max, const QString &text) {
            if (progress->Comment() != text)
                progress->SetComment(text);
            // Keeps the maximum at 1 or more, so a report of 0 rows still gives the bar a range.
            progress->SetMax(std::max(max, 1));
            progress->SetPosition(position);
            // Every row or so lets the dialog repaint and its Cancel button be pressed.
            if (position % 50 == 0 || position == max)
                QApplication::processEvents();
            // False reports the cancel; with a max of 120, clicks are picked up at positions 50,
            // 100 and 120.
            return !progress->Cancelled();
        });
}
