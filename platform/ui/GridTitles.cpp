/*
 * Widens header sections that are narrower than their titles need, once at the call and again when
 * the columns or titles change; hidden sections are skipped and none is narrowed.
 */
#include "platform/ui/GridTitles.h"

#include <QAbstractItemModel>
#include <QHeaderView>

void FitSectionsToTitles(QHeaderView *header)
{
    if (!header)
        return;
    auto fit = [header] {
        for (int section = 0; section < header->count(); ++section) {
            if (header->isSectionHidden(section))
                continue;
            // The style's size for the title: its text, margins and any sort mark.
            const int needed = header->sectionSizeHint(section);
            if (header->sectionSize(section) < needed)
                header->resizeSection(section, needed);
        }
    };
    fit();
    // With the header as context object, Qt drops these connections when it is destroyed.
    QObject::connect(header, &QHeaderView::sectionCountChanged, header, fit);
    if (QAbstractItemModel *model = header->model()) {
        QObject::connect(model, &QAbstractItemModel::headerDataChanged, header, fit);
        QObject::connect(model, &QAbstractItemModel::modelReset, header, fit);
    }
}
