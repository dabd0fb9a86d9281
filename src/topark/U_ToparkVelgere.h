#pragma once
// The archive's small dialogs, as the logic asks them through the user interaction: the folder
// picker and the place picker (which stay open and hand every row the user adds to a client), the
// new person of the document viewer's person search and the pick of one row of a dataset. The
// windows (F_ToparkMappeVelger, F_ToparkStedvelger, F_ToparkPerson, F_VelgFraDatasett) show them;
// tests answer the requests.
#include "basis/QIV_Basis.h"
#include "basis/QIV_Interaction.h"

#include <QString>
#include <functional>
#include <memory>

class TOracleDataSet;
class TTopark;

// What the folder picker adds to: a special folder for the case in the document.
class IMappeVelgerKlient {
public:
    virtual ~IMappeVelgerKlient() = default;
    // False when the client refuses (the document has no case); the picker goes on.
    virtual bool LeggTilMappeForSakIDokument(int i_mappeID) = 0;
};

// What the place picker adds to: a place for the case in the document.
class IStedVelgerKlient {
public:
    virtual ~IStedVelgerKlient() = default;
    virtual bool LeggTilStedForSakIDokument(int i_stedID) = 0;
};

// The folder picker: the special folders (type 2) by name.
class TToparkMappeVelger {
public:
    TToparkMappeVelger(const QivRef<IQivDBServices>& i_dbServices, IMappeVelgerKlient* i_klient);
    ~TToparkMappeVelger();
    TOracleDataSet* dsetMappe() const { return fMappe.get(); }
    // "Legg til markert mappe" or a double-click: the current folder to the client.
    void LeggTilMarkertMappe();

private:
    std::unique_ptr<TOracleDataSet> fMappe;
    IMappeVelgerKlient* fMappeVelgerKlient;
};

// The place picker: the farms of one municipality, or all places.
class TToparkStedVelger {
public:
    TToparkStedVelger(const QivRef<IQivDBServices>& i_dbServices, IStedVelgerKlient* i_klient);
    ~TToparkStedVelger();
    // Limits the list to the municipality when it is above 0, else lists all places; nothing when
    // it is the current one already.
    void SetGjeldendeKommune(int V);
    int GjeldendeKommuneID() const { return fGjeldendeKommuneID; }
    // "Begrens til kommune" ticked or cleared by the user.
    void BegrensTilKommuneKlikket(bool ABegrens);
    // "Legg til markert sted" or a double-click: the current place of the list shown to the client.
    void LeggTilMarkertSted();

    bool Begrenset() const { return fBegrenset; }
    QString KommuneNavn() const { return fKommuneNavn; }
    // The list shown: dsetSted or dsetAlleSteder.
    TOracleDataSet* Vist() const { return fVist; }
    TOracleDataSet* dsetSted() const { return fSted.get(); }
    TOracleDataSet* dsetAlleSteder() const { return fAlleSteder.get(); }
    // The list changed (the window shows the other dataset, and the box and the name).
    std::function<void()> OnEndret;

private:
    void BegrensTilKommune(int K);
    void VisAlleSteder();
    QivRef<IQivDBServices> fDBServices;
    std::unique_ptr<TOracleDataSet> fSted;
    std::unique_ptr<TOracleDataSet> fAlleSteder;
    TOracleDataSet* fVist = nullptr;
    bool fBegrenset = false;
    QString fKommuneNavn;
    int fGjeldendeKommuneID = -2;
    IStedVelgerKlient* fStedVelgerKlient;
};

class TToparkMappeVelgerRequest : public TQivFormRequest {
public:
    bool ShowForm() override { return QivShowRegisteredForm(*this); }
    TToparkMappeVelger* Velger = nullptr;
};

class TToparkStedVelgerRequest : public TQivFormRequest {
public:
    bool ShowForm() override { return QivShowRegisteredForm(*this); }
    TToparkStedVelger* Velger = nullptr;
};

// "Ny person": the answer is the values typed; Institutt is Qt::PartiallyChecked when grayed.
class TToparkPersonRequest : public TQivFormRequest {
public:
    bool ShowForm() override { return QivShowRegisteredForm(*this); }
    QString Navn;
    QString Adresse;
    QString Stilling;
    Qt::CheckState Institutt = Qt::Unchecked;
    // Set when the user pressed "Avbryt" (rather than closing the window otherwise).
    bool Avbrutt = false;
};

// The pick of one row: the answer is the dataset's current row.
class TToparkVelgFraDatasettRequest : public TQivFormRequest {
public:
    bool ShowForm() override { return QivShowRegisteredForm(*this); }
    TOracleDataSet* DataSet = nullptr;
    QString Title;
};

// Shows the folder picker modally; both arguments must be given.
void ToparkMappeVelgerExecute(const QivRef<IQivDBServices>& i_dbServices, IMappeVelgerKlient* i_klient);
// Shows the place picker modally, limited to the municipality when i_kommuneID is above 0.
void ToparkStedVelgerExecute(int i_kommuneID, const QivRef<IQivDBServices>& i_dbServices, IStedVelgerKlient* i_klient);
// "Ny person": the new legal person's id (io_navn then holds the name trimmed), -1 when the window
// was closed otherwise; "Avbryt" is the silent abort. Nothing is committed.
int ToparkNyPerson(TTopark* i_toparkPackage, QString& io_navn);
// True when the user picked a row, which is then the dataset's current row.
bool ToparkVelgFraDatasett(TOracleDataSet* i_dataset, const QString& i_title);

inline const QString ToparkMappeVelgerCaption = QStringLiteral("Mappevelger");
inline const QString ToparkStedVelgerCaption = QStringLiteral("Stedvelger");
inline const QString ToparkPersonCaption = QStringLiteral("Ny person");
