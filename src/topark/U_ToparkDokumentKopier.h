#pragma once
// The page copies of an archive document as its viewer's "Kopier" tab lists them: the statement of
// the page list, the versions the two "Alle sider" buttons offer, and when the page view is
// blanked (once per document, when the tab is showing and nothing has been shown yet).
#include "topark/U_Topark_MultiPageSave.h"

#include <QList>
#include <QString>

// The page files of the document (:doknr) of the table (:tabell_id), files of size 0 left out, in
// page order.
QString ToparkSideKopiSql();

struct TToparkVersjon {
    QString Tekst;
    TToparkPageFilter Filter;
};
// The versions the user may save or print: a version the save and the print can only refuse is
// not offered.
QList<TToparkVersjon> ToparkVersjoner();
inline const QString ToparkVersjonHint = QStringLiteral("Hvilken versjon av sidene som skal skrives ut/lagres");

// Whether the page view of the current document still has to be blanked.
class TToparkSideBlanking {
public:
    // A new document is shown: nothing of it is in the page view yet.
    void NyttDokument() { fVistNoe = false; }
    // Something (a page, or the blank view) has been shown for the current document.
    void MerkVist() { fVistNoe = true; }
    bool VistNoe() const { return fVistNoe; }
    // Blank when nothing has been shown for the document and the "Kopier" tab is the one showing.
    bool SkalBlanke(bool AKopierErAktiv) const { return !fVistNoe && AKopierErAktiv; }

private:
    bool fVistNoe = false;
};
