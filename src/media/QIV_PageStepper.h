#pragma once
// One list of pages (or pictures) by their media file ids, with the one shown: stepped forward and
// back, or to a page by its place, never past either end, with the page text "2 av 5". The
// picture viewer's "Forrige" and "Neste", the archive document's page list and the page frame's
// steps all go through it.
#include "basis/QIV_Basis.h"

#include <QString>
#include <QVector>
#include <functional>

class TQivPageStepper {
public:
    TQivPageStepper() = default;
    // The list, standing at the page with the index ACurrent (-1: at none yet).
    explicit TQivPageStepper(QVector<qint64> AIds, int ACurrent = -1);
    void SetIds(QVector<qint64> AIds, int ACurrent = -1);

    const QVector<qint64>& Ids() const { return fIds; }
    int Count() const { return int(fIds.size()); }
    bool IsEmpty() const { return fIds.isEmpty(); }
    // The place of the page shown, from 0; -1 before the first step.
    int Current() const { return fCurrent; }
    // The media file id of the page shown; 0 when none is.
    qint64 CurrentId() const;
    bool HasNext() const { return fCurrent + 1 < Count(); }
    bool HasPrevious() const { return fCurrent > 0; }

    // A step to the next page, the previous one or the page at AIndex: false, and nothing moves,
    // when there is no such page.
    bool Next() { return Goto(fCurrent + 1); }
    bool Previous() { return fCurrent < 0 ? false : Goto(fCurrent - 1); }
    bool Goto(int AIndex);
    // The place of a media file id in the list; -1 when it is not in it.
    int IndexOf(qint64 AId) const { return int(fIds.indexOf(AId)); }
    // "2 av 5" while the second of five pages shows; empty while none does.
    QString PageText() const;

private:
    QVector<qint64> fIds;
    int fCurrent = -1;
};

// The browser a page frame asks for the next and the previous page: each step is the owner's
// (ANext true forward); it answers whether a page was shown.
class TQivPageBrowser : public TInterfacedObject, public virtual IQIVObjectViewerBrowser {
public:
    using TStep = std::function<bool(bool ANext)>;
    TQivPageBrowser(const QivRef<IQivDBServices>& AServices, TStep AStep)
        : fServices(AServices), fStep(std::move(AStep))
    {
    }
    bool GotoNextObject(bool) override { return fStep && fStep(true); }
    bool GotoPreviousObject(bool) override { return fStep && fStep(false); }
    void BrowseObjects(const QStringList&) override {}
    QivRef<IQivDBServices> GetDBServices() override { return fServices; }

private:
    QivRef<IQivDBServices> fServices;
    TStep fStep;
};
