/*
 * Keeps a list of ids and an index into it, where -1 stands for no page.
 */
#include "media/QIV_PageStepper.h"

#include "media/QIV_ImageViewerSteps.h"

TQivPageStepper::TQivPageStepper(QVector<qint64> AIds, int ACurrent)
{
    SetIds(std::move(AIds), ACurrent);
}

void TQivPageStepper::SetIds(QVector<qint64> AIds, int ACurrent)
{
    fIds = std::move(AIds);
    // With three ids, 2 is kept and 3 becomes -1; fIds must be set first, because Count() reads
    // it.
    fCurrent = ACurrent >= 0 && ACurrent < Count() ? ACurrent : -1;
}

qint64 TQivPageStepper::CurrentId() const
{
    return fCurrent >= 0 ? fIds.at(fCurrent) : 0;
}

bool TQivPageStepper::Goto(int AIndex)
{
    if (AIndex < 0 || AIndex >= Count())
        return false;
    fCurrent = AIndex;
    return true;
}

QString TQivPageStepper::PageText() const
{
    return fCurrent >= 0 ? QivImageViewerPageText(fCurrent, Count()) : QString();
}
