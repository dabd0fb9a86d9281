#pragma once
// The set-up of one photographic source (digital, or the analog original of a digital copy) and
// the IMAGE process string it is written as. Image and document registration keep two of them,
// the digital and the analog data, and send the string with every file they register; the
// automatic upload and the set-up files keep the string too.
//
// The form binding is here without widgets: the registration form copies its controls into a
// TFotoOppsettSkjema and back, and the rules of the boxes (the colour and positive boxes' item
// indexes, the three-state reflex box) are these functions'.
#include "basis/QIV_Basis.h"
#include "basis/QIV_Writer.h"

#include <QDomElement>
#include <QString>
#include <QVariant>

#include <optional>

// What the set-up controls of a registration form show. An optional control is absent from the
// form when not set (the document form has no copy, colour, positive, reflex or base material box).
struct TFotoOppsettSkjema {
    std::optional<bool> ErKopi;           // the copy check box
    QString Format;                       // combo box
    QString Opptaksdato;                  // edit
    QString OpptaksEnhet;                 // combo box
    QString EnhetsInnstillinger;          // edit
    QString Programvare;                  // edit
    QString Samling;                      // edit
    QString PersonNavn;                   // the person's button edit (written only)
    QString RolleTekst;                   // the text the role box shows
    QVariant RolleId;                     // its key: PERSONROLLE_ID of the current row of its list
    std::optional<int> FargeBilde;        // item index: "<Uspesifisert>", "Farge", "Sort-hvitt"
    std::optional<int> Positiv;           // item index: "<Uspesifisert>", "Positiv", "Negativ"
    std::optional<Qt::CheckState> RefleksKopi; // three-state check box
    std::optional<QString> BaseMateriale; // combo box
};

// The colour and positive boxes: item 0 is unspecified (""), 1 is "1", 2 is "0"; no selection is
// unspecified. And back: any other value is an internal error.
QString QivOppsettComboVerdi(int AItemIndex);
int QivOppsettComboIndeks(const QString& AValue);
// The reflex copy box: unchecked "0", checked "1", greyed "". And back: "" greyed, "0" unchecked,
// anything else checked.
QString QivOppsettRefleksVerdi(Qt::CheckState AState);
Qt::CheckState QivOppsettRefleksTilstand(const QString& AValue);

// A typed date (d.m.yyyy, Norwegian) as the program's short date (dd.mm.yyyy); a text that is no
// date is an error saying so.
QString QivOppsettNormalisertDato(const QString& ADate);

class TFotoOppsettDataObjekt {
public:
    TFotoOppsettDataObjekt(bool i_digital, const QivRef<IQivDBServices>& i_dbServices);
    virtual ~TFotoOppsettDataObjekt() = default;

    bool Digital() const { return fDigital; }
    const QString& Format() const { return fFormat; }
    void SetFormat(const QString& AValue) { fFormat = AValue; }
    const QString& OpptaksDato() const { return fOpptaksDato; }
    void SetOpptaksDato(const QString& AValue) { fOpptaksDato = AValue; }
    const QString& OpptaksEnhet() const { return fOpptaksEnhet; }
    void SetOpptaksEnhet(const QString& AValue) { fOpptaksEnhet = AValue; }
    const QString& EnhetsInnstillinger() const { return fEnhetsInnstillinger; }
    void SetEnhetsInnstillinger(const QString& AValue) { fEnhetsInnstillinger = AValue; }
    const QString& Programvare() const { return fProgramvare; }
    void SetProgramvare(const QString& AValue) { fProgramvare = AValue; }
    const QString& Samling() const { return fSamling; }
    void SetSamling(const QString& AValue) { fSamling = AValue; }
    const QString& PersonNavn() const { return fPersonNavn; }
    void SetPersonNavn(const QString& AValue) { fPersonNavn = AValue; }
    int PersonID() const { return fPersonID; }
    void SetPersonID(int AValue) { fPersonID = AValue; }
    int RolleID() const { return fRolleID; }
    void SetRolleID(int AValue) { fRolleID = AValue; }
    bool ErKopi() const { return fErKopi; }
    void SetErKopi(bool AValue) { fErKopi = AValue; }
    const QString& ErFargeBilde() const { return fErFargeBilde; }
    void SetErFargeBilde(const QString& AValue) { fErFargeBilde = AValue; }
    const QString& ErPositiv() const { return fErPositiv; }
    void SetErPositiv(const QString& AValue) { fErPositiv = AValue; }
    const QString& ErRefleksKopi() const { return fErRefleksKopi; }
    void SetErRefleksKopi(const QString& AValue) { fErRefleksKopi = AValue; }
    const QString& BaseMateriale() const { return fBaseMateriale; }
    void SetBaseMateriale(const QString& AValue) { fBaseMateriale = AValue; }

    // Any set-up at all: a text field filled in or a person chosen (the role and the copy mark do
    // not count).
    bool HarInfo() const;
    // Empties every data field; the kind (digital or analog) and the copy mark stay.
    void Clear();

    // Writes the open start tag of one IMAGE element; the caller writes the end tag. A date that
    // is no date is an error, and the caller drops the unfinished text.
    void WriteAsStartTagTo(IQivManualXMLWriter& i_writer, bool i_erDefault) const;
    // Fills the object from one IMAGE element (the person's name looked up in the database).
    void ReadFromImageElement(const QDomElement& i_imageElement);

    // From the form's controls, and back (the person is set when the user picks one).
    void ReadFromForm(const TFotoOppsettSkjema& i_form);
    void WriteToForm(TFotoOppsettSkjema& o_form) const;

private:
    friend void QivOppsettLoadFormDataFromXML(const QString&, TFotoOppsettDataObjekt&, TFotoOppsettDataObjekt&, const QString&);
    bool fDigital;
    QString fFormat;
    QString fOpptaksDato;
    QString fOpptaksEnhet;
    QString fEnhetsInnstillinger;
    QString fProgramvare;
    QString fSamling;
    QString fPersonNavn;
    int fPersonID = 0;
    int fRolleID = 0;
    bool fErKopi = false;
    QString fErFargeBilde;
    QString fErPositiv;
    QString fErRefleksKopi;
    QString fBaseMateriale;
    QivRef<IQivDBServices> fDBServices;
};

// The process string of a registration form's pair: a digital element alone; an analog element
// holding the digital copy (marked default); or an analog element alone. The digital data becomes
// a copy when the analog data has any set-up.
QString QivOppsettProsessString(TFotoOppsettDataObjekt& ADigital, TFotoOppsettDataObjekt& AAnalog);
// Reads a process string into the pair: the root element fills the object of its kind and its
// first IMAGE child the other; a missing child leaves its object cleared. Each object keeps its
// kind. APlace names the form in the error of a text without a root element.
void QivOppsettLoadFormDataFromXML(const QString& AXml, TFotoOppsettDataObjekt& ADigital, TFotoOppsettDataObjekt& AAnalog,
                           const QString& APlace);

// The set-up files of the registration forms: a process string as the whole text of a UTF-8 file.
inline const QString QivOppsettFilFilter = QStringLiteral("Bildeopplastingsdata|*.QIV_Settings");
inline const QString QivOppsettFilEkstensjon = QStringLiteral(".QIV_Settings");
// The file name the save dialog's choice stands for: a name without an extension gets ".QIV_Settings".
QString QivOppsettFilnavn(const QString& AChosen);
void QivOppsettLagreFil(const QString& AFileName, const QString& AProsessString);
QString QivOppsettLesFil(const QString& AFileName);
