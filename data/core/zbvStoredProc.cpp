/*
 * Tests field texts against their picture masks before a post and reports each misfit through
 * OnInvalidValue.
 */
#include "data/core/zbvStoredProc.h"

#include "platform/mask/PictureMask.h"

TzbvStoredProc::TzbvStoredProc(QObject *AOwner) : TStoredProc(AOwner) {}

bool TzbvStoredProc::ValidatePictureMasks()
{
    bool allFit = true;
    for (int i = 0; i < m_pictureMasks.Count(); ++i) {
        const QStringList parts = m_pictureMasks[i].split(QLatin1Char('\t'));
        // A line without a mask is skipped, as are unknown fields and null values below, so none
        // of them counts as a misfit.
        if (parts.size() < 2 || parts[1].isEmpty())
            continue;
        TField *field = FindField(parts[0].trimmed());
        if (!field || field->IsNull())
            continue;
        if (!PictureMask(parts[1]).isComplete(field->AsString())) {
            allFit = false;
            if (OnInvalidValue)
                OnInvalidValue(this, field);
        }
    }
    return allFit;
}

void TzbvStoredProc::DoBeforePost()
{
    TStoredProc::DoBeforePost();
    if (m_usePictureMask)
        ValidatePictureMasks();
}
