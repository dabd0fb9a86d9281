#pragma once
// The "Fotoliste" page of the photo card viewer: every card of the search's current result as a
// row, typed into like a spreadsheet. Moving to a row shows its card above; an edited row is
// written on the viewer's session when the grid leaves it (by the card's model) and stored with
// the card's own edits.
// "Slett kort" removes the focused card, "Lagre til Excel" saves the list as a workbook, and
// "Fotoliste import" reads one back in.
// The list is the search's it was loaded from: once the search form has run another search, the
// rows go and the list says that it must be loaded again (a row being typed into goes once the
// card's save question has been answered).
#include "platform/oracle/OracleDataSet.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TFotoKortModel;
class TQivGrid;
class TQivObjectViewerFrame;

// What the list uses of the photo card viewer it lies in.
class IQivFotolisteKort {
public:
    virtual ~IQivFotolisteKort() = default;
    virtual bool HasPendingUpdates() = 0;
    virtual void SaveUpdates() = 0;
    virtual void MaybeSaveUpdates() = 0;
    virtual void SlettFotokort(int i_fotokort_id) = 0;
    virtual void VisObjekt(int i_fotokort_id) = 0;
    // What a save stored beside the card's own edits (an import) shows: the card and the
    // search's rows read again.
    virtual void VisLagredeEndringer() = 0;
    virtual int GjeldendeFotoArkID() const = 0;
    virtual int FotokortTabellID() const = 0;
    virtual int PersonUniversID() const = 0;
    // The card's model: the list's rows and persons are its datasets, written by its writer.
    virtual TFotoKortModel* Model() = 0;
};

// The editor of a recording date in the list: typed (a Norwegian short date or an ISO date),
// cleared with "Tøm" or set to today with "I dag". A text that is no date becomes today.
// What the list says when its rows were a search's that the search form has left.
inline const QString QivFotolisteFraForrigeSoekTekst =
    QStringLiteral("Søket er nytt: trykk «Last inn» for å laste fotolista for dette søket.");

class TFotolisteDatoEditor : public QWidget {
    Q_OBJECT
public:
    explicit TFotolisteDatoEditor(QWidget* AParent = nullptr);
    void SetDato(const QDate& ADato);
    // The date the editor holds: null when empty.
    QDate Dato() const;

    QLineEdit* edtDato = nullptr;
    QToolButton *btnToem = nullptr, *btnIDag = nullptr;

signals:
    // A button chose the date: the editor is done.
    void Valgt();
};

class TframeFotoliste : public QWidget {
    Q_OBJECT
public:
    explicit TframeFotoliste(QWidget* AParent = nullptr);
    ~TframeFotoliste() override;

    // Called once by the viewer (a viewer frame), once it has its session.
    void Init(IQivFotolisteKort* i_fotokort);

    void LastInn();
    void SlettKort();
    void LagreTilExcel();
    void FotolisteImport();

    TQivGrid* grdFotoliste = nullptr;
    TOracleDataSet* dsetFotoliste = nullptr;
    TOracleDataSet* dsetPerson = nullptr;
    QLineEdit* txtAntallRader = nullptr;
    QLabel* lblFraForrigeSoek = nullptr; // the list must be loaded again
    QPushButton *btnLastInn = nullptr, *btnSlettKort = nullptr, *btnLagreTilExcel = nullptr, *btnFotolisteImport = nullptr;

    // The grid's column of a field.
    int Kolonne(const QString& AFelt) const;
    // Whether the cell may be typed into now (photographer and date by the rule of the row).
    bool KanEndre(const QModelIndex& ACelle) const;
    // A photographer's name the persons lack, made a new person of the viewer's universe on its
    // session (after the user agrees): the new id, or null.
    QVariant NyFotograf(const QString& ANavn);
    // The card's row gets the mark without being shown again (the viewer shows the card already);
    // a card the list lacks leaves the mark where it is.
    void MerkKort(int i_fotokort_id);
    // The directions the "Sett mot" drop-down offers: the points of the compass and any other
    // the loaded rows use.
    QStringList Retninger() const;

private:
    void VisRad();
    // The search form the rows came from has run another search.
    void NyttSoek();
    // Rows of a search left go, when none is being typed into.
    void FjernRaderFraForrigeSoek();
    // The rows read again as they are stored, the grid's view of them and the focused card kept.
    void LesRadeneIgjen();

    IQivFotolisteKort* fFotokort = nullptr;
    TQivObjectViewerFrame* fViewer = nullptr; // the same viewer as a viewer frame
    TFotoKortModel* fModel = nullptr;
    bool fHarAlleredeLastetInnData = false;
    QPointer<QObject> fSoekeskjema;     // the search form the rows were loaded from
    bool fFraForrigeSoek = false;       // the rows are a search's the form has left
};
