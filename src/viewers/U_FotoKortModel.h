#pragma once
// The photo card viewer's model, without a window: its datasets declared in one table (the card,
// its objects, places, ethnic groups and typed values, one museum's extra fields, the rows of the
// photo list; the short lists of users, value types and persons), and every statement the card
// and its photo list send: the periods, the picture of a card, the links added, the new card's
// registrar, the object search and a new object, the photographers' names.
//
// All of it runs on the viewer's session and nothing here commits: the links, the card's edits
// and the photo list's rows stay in the session's transaction until the card is saved.
#include "basis/QIV_Basis.h"
#include "forms/QIV_DatasetKit.h"
#include "viewers/QIV_FotoMuseum.h"
#include "viewers/QIV_FotolisteRegler.h"

#include <QHash>
#include <QObject>
#include <functional>

class IQivDBServices;
class TFotolisteSkriv;
class TMetoderLes;
class TWebLes;

// The texts of the photo card.
namespace QivFotokortTekst {
inline const QString LagreEndringer =
    QStringLiteral("Ønsker du å lagre endringene du nettopp har foretatt på fotokortet?");
inline const QString SlettSpoersmaal = QStringLiteral("Er du sikker på at du ønsker å slette dette fotokortet?");
inline const QString UgyldigDato = QStringLiteral("Ugyldig dato: ");
// Links of the card.
inline const QString LeggTilEnGjenstand = QStringLiteral("Er du sikker på at du ønsker å legge til denne gjenstanden?");
inline QString LeggTilGjenstander(int AAntall)
{
    return QStringLiteral("Er du sikker på at du ønsker å legge til de ") + QString::number(AAntall) +
           QStringLiteral(" gjenstandene?");
}
inline const QString FantIkkeGjenstand = QStringLiteral("Fant ikke Gjenstands_ID");
inline const QString IngenGjenstander = QStringLiteral("Ingen gjenstander i tabellen, kan derfor ikke vise gjenstand.");
inline const QString IkkeEksternGjenstand = QStringLiteral(
    "Denne gjenstanden er ikke koblet opp mot noen ekstern gjenstand, kan derfor ikke vise noen ekstern gjenstand.");
inline const QString IngenWeblink = QStringLiteral("Fant ingen weblink (URL) for denne gjenstanden.");
} // namespace QivFotokortTekst

class TFotoKortModel : public QObject {
    Q_OBJECT
public:
    explicit TFotoKortModel(QObject* AOwner);

    TQivDatasetKit* Kit() const { return fKit; }
    // The viewer's database services: every dataset and the photo list's package get its session.
    void SetServices(const QivRef<IQivDBServices>& AServices);
    QivRef<IQivDBServices> Services() const { return fServices; }

    // The card of that id with its links (an empty id: no card, empty lists); the value types
    // and the users are read with it when asked, or when the card names a user not read yet.
    // The card, its lists, (given the card table's id) the unit of its picture and the datasets
    // given along (the media frame's) are read in one round trip; what fails of those given along
    // leaves them closed, to fail again where they are shown.
    void VisKort(const QVariant& AFotoarkID, bool ALesOppslag, int ATabellID = 0,
                 const QVector<TOracleDataSet*>& AOgsaa = {});
    // The card's id, 0 when no card is shown.
    int GjeldendeFotoArkID() const;
    bool ViserObjekt() const;
    // The media group unit whose picture stands for the card: its own, else the first registered
    // for it; -1 for none.
    int MediaGruppeEnhet(int ATabellID);
    // The units registered for a card, as the mini picture asks for them.
    static QString OriginalKildeSql(int AFotoarkID, int ATabellID);
    // The periods of the "Periode" list, in their order.
    QStringList Perioder();
    // The museum of the card table's schema, from the site's table of photo museums (without it,
    // or for a schema it does not name, the card is a plain one; the debug window is told why).
    void LesMuseum(const QString& ASkjema);
    TKulturMuseum Museum() const { return fMuseum; }
    const TQivFotoMuseer& FotoMuseer() const { return fFotoMuseer; }
    // The card's HTML report written to the file as UTF-8 (".html" added to a name without a
    // suffix); answers the file written.
    static QString SkrivRapport(const QString& AFilnavn, const QString& AHtml);

    // Links of the shown card, written on the session (the lists read again).
    void LeggTilGjenstander(const QList<int>& AGjenstandIDer);
    // Objects dragged from a search form: only of a table named Gjenstand, and only while a card
    // is shown. The drop asks the user before it links them.
    bool GjenstandSlippAksepteres(QObject* ASource) const;
    void SlippGjenstander(QObject* ASource);
    void KnyttGjenstand(int AGjenstandID);
    void LeggTilSted(int AStedID);
    void LeggTilFolkegruppe(int AFolkegruppeID);
    // The web page of the object the object list stands on; refused with the reason when it has none.
    QString WebAdresseForGjenstand();
    // The name of a value type of the typed values; the id itself when the types do not hold it.
    QVariant VerditypeNavn(const QVariant& AId) const;
    // The name of the card table's copy set-up type; empty when it has none (AFeil then tells why,
    // when the lookup failed).
    QString KopiOppsettTypenavn(int ATabellID, QString& AFeil);
    // A new object of the texts as typed; answers its id.
    int NyGjenstand(const QString& AMuseumsnr, const QString& AUnr, const QString& AGjenstand);
    // The object search: all objects, or those whose museum number holds :museumsnr.
    static QString GjenstandSokSql(bool AMedTekst);
    // A new card made by the media server is registered by the logged-on user, when he is one of
    // the schema's users.
    void SettRegistrertAv(const QString& ATabell, int AFotoarkID);

    // The photo list: its rows (the result's ids around them) and the persons of the viewer's
    // universe, with the photographers the rows name from elsewhere.
    void SettFotolisteTabell(int ATabellID) { fFotolisteTabellID = ATabellID; }
    void LesPersoner(int APersonUniversID);
    void LesFotografer();
    const QHash<int, QString>& Personer() const { return fPersoner; }
    // What removes a card when a row leaves the photo list (the viewer's removal); a card the
    // viewer removed itself is named first, so that its row only leaves the list.
    std::function<void(int AFotoarkID)> SlettKort;
    void SettFjernetKort(int AFotoarkID) { fFjernet = AFotoarkID; }

    TOracleDataSet *dsetFotoArk, *dsetGjenstandPaaFoto, *dsetSteder, *dsetFolkegruppe, *dsetFotokortVerdi,
        *dset_fotoark_ospelid_ekstra, *dsetFotoliste, *dsetVerditype, *dsetBruker, *dsetPerson;

private:
    QList<TQivDatasetDecl> Tabell();
    // The photo list's writer: an edited row through FOTOLISTE_SKRIV, a removed row's card gone.
    void LagreFotolisteRad(TOracleDataSet* ADataSet, TUpdateKind AKind, bool& AHandled);
    // The card names a registrar or proof-reader the users read do not hold.
    bool BrukerMangler() const;
    void ExecSQL(const QString& ASql);
    // Links the shown card to each id by the insert's text (the card's id and the other id follow
    // it), and reads the list again.
    void LeggTilLenker(const QString& AInsert, const QList<int>& AIder, TOracleDataSet* AListe);

    TQivDatasetKit* fKit = nullptr;
    // The units registered for the card shown, read with it.
    TOracleDataSet* fOriginalKilde = nullptr;
    QivRef<IQivDBServices> fServices;
    TFotolisteSkriv* fFotolisteSkriv = nullptr;
    TMetoderLes* fMetadata_MetoderLes = nullptr;
    TWebLes* fQIVFelles_WebLes = nullptr;
    QHash<int, QString> fPersoner;
    TQivFotoMuseer fFotoMuseer;
    TKulturMuseum fMuseum = kmUkjent;
    int fFotolisteTabellID = 0;
    int fFjernet = 0;
};
