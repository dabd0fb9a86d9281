#pragma once
// What the natural-history object viewer does on the database, without windows: new objects
// (one, or up to 100 at a time, optionally taking subject area, collection and object type from
// the object shown before), whether the user may upload photos, the deletion question, and the
// media group unit whose picture "Last bilde" fetches. Everything runs on the viewer's session
// and nothing is committed: the rows wait for "Lagre".
#include "basis/QIV_Basis.h"

#include <QVariant>

// The most objects "Opprett nye objekter" creates at a time.
inline constexpr int QivNHObjektMaksAntallNye = 100;
// The role that lets a user upload photos to the objects.
inline const QString QivNHObjektFotoRolle = QStringLiteral("QIVR_NH_OBJEKT_O_LES");

inline const QString QivNHObjektText_OpprettCaption = QStringLiteral("Opprett nye objekter");
inline const QString QivNHObjektText_OpprettPrompt = QStringLiteral("Angi antall objekter du ønsker opprettet");
inline const QString QivNHObjektText_ForMange =
    QStringLiteral("Kan ikke opprette mer enn ") + QString::number(QivNHObjektMaksAntallNye) + QStringLiteral(" objekter");
inline const QString QivNHObjektText_SlettCaption = QStringLiteral("Slett objekt");
inline const QString QivNHObjektText_Slett = QStringLiteral("Vil du slette objektet?");

// Subject area, collection and object type of the object loaded or saved last; null when none.
struct TQivNHObjektForrige {
    QVariant FagomrID;
    QVariant SamlingID;
    QVariant ObjekttypeID;
};

// Whether the session's user has the photo role.
bool QivNHObjekt_FotoOpplastingTillatt(IQivDBServices& AServices);
// Inserts one object with the next id and number and answers its id. With AForrige the values of
// the previous object that are not null go along.
QString QivNHObjekt_Opprett(IQivDBServices& AServices, const TQivNHObjektForrige* AForrige);
// The number typed for "Opprett nye objekter": anything that is no whole number counts as 0.
int QivNHObjekt_Antall(const QString& ASvar);
// Asks how many objects to create and creates them; more than the most allowed is said so and
// creates none. Answers the ids made (none when the user cancels).
QStringList QivNHObjekt_OpprettNye(IQivDBServices& AServices, const TQivNHObjektForrige* AForrige);
// The hideable deletion question; true when the user chose "&Slett" (or hid the question).
bool QivNHObjekt_BekreftSletting();
// The media group unit of the object, -1 when it has none.
int QivNHObjekt_MediagruppeEnhet(IQivDBServices& AServices, const QString& AObjektID);

inline const QString QivNHObjektText_ListeGjenstander =
    QStringLiteral("Liste av strekkoder generert og kopiert til utklipstavlen");
inline const QString QivNHObjektText_ListeMagasin =
    QStringLiteral("Liste av magasinstrekkoder generert og kopiert til utklipstavlen");

// The label of one object: its barcode id (the object id when it has none), its number and its
// name, one per line.
QString QivNHObjekt_StrekkodeTekst(IQivDBServices& AServices, qlonglong AObjektID);
// The storage places that carry a barcode, in the order of their place paths: their ids and
// their labels (the place id as barcode, the place path, the kind of place, one per line).
struct TQivNHMagasinSted {
    qlonglong StedID = 0;
    QString Plassering;
};
QList<TQivNHMagasinSted> QivNHObjekt_MagasinSteder(IQivDBServices& AServices);
QString QivNHObjekt_StedStrekkodeTekst(IQivDBServices& AServices, qlonglong AStedID);
inline const QString QivNHObjektText_HeleMagasinet = QStringLiteral("Vil du skrive ut strekkoder for hele magasinet?");
// The object ids from AFra to ATil, in order; a range that ends below its start or starts below 1
// is refused with a message.
QList<qlonglong> QivNHObjekt_IDerForListe(IQivDBServices& AServices, const QString& AFra, const QString& ATil);
// The label lines laid out for a sheet of labels: AKolonner labels across, each ARader lines high,
// the labels running down each column of a sheet band first. Each row's cells are separated by a
// tab; cells beyond the last line are empty.
QStringList QivNHObjekt_StrekkodeListe(const QStringList& ALinjer, int AKolonner, int ARader);
// A whole number from a box of the barcode list; anything else is refused with a message.
int QivNHObjekt_ListeTall(const QString& AFelt, const QString& ATekst);
// One label as a printable page: the first line of ALabel as a Code 39 bar code (digits only;
// anything else is refused with a message) with the lines under it.
QString QivNHObjekt_EtikettHtml(const QString& ALabel);
// The labels as one printable sheet laid out as "Kolonner" and "Rader pr etikett" say: AKolonner
// labels across, in the order of the list, row by row, each its bar code over ARader lines (a
// label of fewer lines keeps their room empty, one of more keeps them all). The layout is
// refused as the list's is; a label without a bar code of digits as a single label is.
QString QivNHObjekt_EtikettArkHtml(const QStringList& AEtiketter, int AKolonner, int ARader);
