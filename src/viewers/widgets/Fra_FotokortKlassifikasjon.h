#pragma once
// The "Klassifikasjon" page of the photo card viewer: the card's descriptive fields (bound by the
// card's own binder) and its links, the objects, places, ethnic groups and typed values, each in a
// list with its navigator and buttons. Objects come by a drop from a search form of objects, by
// the object search (which can make a new object) and places and ethnic groups by their pickers.
// Every link row is written on the card's session by its model without a commit: the open
// transaction counts as the card's pending edits, stored with "Lagre Fotokort" or thrown away
// with the card's other edits.
#include "forms/widgets/QIV_SearchDialog.h"

#include <QWidget>
#include <functional>

class QAction;
class QFormLayout;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QToolBar;
class TFotoKortModel;
class TQivFeltSkjema;
class TQivGrid;

class TfraFotokortKlassifikasjon : public QWidget {
    Q_OBJECT
public:
    explicit TfraFotokortKlassifikasjon(QWidget* AParent = nullptr);
    ~TfraFotokortKlassifikasjon() override;

    // Called once by the card: the lists show its model's link datasets, and its links are
    // written through the model.
    void SettModell(TFotoKortModel* AModel);
    // Called once the model has the card's session: the object search runs on it.
    void Init();

    // The card's fields on the page.
    QFormLayout* frmFelter = nullptr;
    QPlainTextEdit *memMotivbeskrivelse = nullptr, *memInternMerknad = nullptr;
    QLineEdit *edtDatoFra = nullptr, *edtDatoTil = nullptr, *edtEmneord = nullptr, *edtRetningSettMot = nullptr,
              *edtStrukturnr = nullptr, *edtRute = nullptr;
    // One museum's extra fields of the card, below the others (hidden unless its customiser shows them).
    TQivFeltSkjema* cxdbInspector_Ospelid = nullptr;

    // The link lists.
    TQivGrid *grdGjenstander = nullptr, *grdSteder = nullptr, *grdFolkegrupper = nullptr, *grdVerdier = nullptr;
    QTabWidget* pgcLenker = nullptr;
    // The page of the older fields and the typed values, hidden from the user.
    QWidget* tsUtdatertFelt = nullptr;
    QLineEdit *edtBilag = nullptr, *edtRetningSettFra = nullptr, *edtDateringKomm = nullptr;
    QAction *acLeggTilGjenstand = nullptr, *acVisPaaWeb = nullptr, *acLeggTilSted = nullptr,
            *acLeggTilFolkegruppe = nullptr;
    TQivSearchDialog* gjenstandSearchDialog = nullptr;

    // Objects dragged from a search form: only of a table named Gjenstand, and only while a card
    // is shown.
    bool GjenstandSlippAksepteres(QObject* ASource) const;
    void SlippGjenstander(QObject* ASource);
    // "Legg til Gjenstand...": the object search; a pick is linked to the card.
    void LeggTilGjenstand();
    void KnyttGjenstand(int AGjenstandID);
    // "Ny Gjenstand" of the object search: a new object from what was typed, linked to the card.
    void NyGjenstand(TQivSearchDialogCustomButton* AButton, TQivSearchDialogAction& AAction);
    // The web page of the object the list stands on.
    void VisGjenstandPaaWeb();
    void LeggTilSted();
    void LeggTilFolkegruppe();
    // What the pickers call for each place or ethnic group the user adds.
    void StedTilFoto(int ASted_ID);
    void FolkegruppeTilFoto(int AFolkegruppe_ID);

signals:
    // A command of the page has run (a link added, removed or read again): the card's actions follow.
    void Endret();

private:
    // An action that runs its work as a command of the user, the card's actions following.
    void Kommando(QAction* AAction, const std::function<void()>& AGjoer);
    // The lists of the links, with their navigators and buttons.
    void ByggLenker();
    void Navigator(QToolBar* ABar, TQivGrid* AGrid, bool AEndreRader);
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

    TFotoKortModel* fModel = nullptr;
    QToolBar *navGjenstander = nullptr, *navSteder = nullptr, *navFolkegrupper = nullptr, *navVerdier = nullptr;
};
