/*
 * Moves the set-up of one digital and one analog source between the form struct, the data objects
 * and the nested IMAGE XML. On the way out ReadFromForm fills each object and
 * QivOppsettProsessString writes the pair through WriteAsStartTagTo. On the way in
 * QivOppsettLoadFormDataFromXML gives each element to the object of its kind through
 * ReadFromImageElement, and WriteToForm puts the values back on the form. Dates are kept as typed
 * and are checked when the XML is written. The person's id and name do not come from the form
 * struct, so the caller must set them on the object.
 */
#include "media/U_BildeInnlegging.h"

#include "basis/L1String.h"
#include "basis/QIV_XDom.h"
#include "basis/Qiv_ManualXMLWriter.h"
#include "meta/QIV_MetaData_FieldLayout.h"
#include "platform/oracle/OracleQuery.h"

#include <QDate>
#include <QDomDocument>
#include <QRegularExpression>

namespace {

// These names are written to the XML exactly as spelled here. On reading, the three type names
// match in any case, while the element name IMAGE must match exactly.
const QString kImage = QStringLiteral("IMAGE");
const QString kDigitalFoto = QStringLiteral("Digital_Foto");
const QString kDigitalKopi = QStringLiteral("Digital_Kopi");
const QString kAnalogFoto = QStringLiteral("Analog_Foto");

bool SameText(const QString& A, const QString& B)
{
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

// Any other type, also a missing one, counts as not digital here. A root element of unknown type
// is therefore given to the analog object, whose ReadFromImageElement then raises the error.
bool IsDigitalType(const QString& AType)
{
    return SameText(AType, kDigitalFoto) || SameText(AType, kDigitalKopi);
}

// An id attribute: absent is 0, anything but a whole number an error.
int IdAttribute(const QDomElement& AElement, const QString& AName)
{
    const QString text = XDomGetAttribute(AElement, AName, QStringLiteral("0"));
    bool ok = false;
    // Blanks around the number are accepted, so " 12 " gives 12, while "12a" fails. A negative
    // number passes as it is; the code that uses the ids takes only those above 0.
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' er ikke et gyldig heltall").arg(text));
    return value;
}

} // namespace

QString QivOppsettComboVerdi(int AItemIndex)
{
    // Qt reports a combo box without a selection as index -1, which falls to the default together
    // with item 0.
    switch (AItemIndex) {
    case 1: return QStringLiteral("1");
    case 2: return QStringLiteral("0");
    default: return QString();
    }
}

int QivOppsettComboIndeks(const QString& AValue)
{
    if (AValue.isEmpty())
        return 0;
    if (AValue == QLatin1String("1"))
        return 1;
    if (AValue == QLatin1String("0"))
        return 2;
    // The comparison is exact, so a stored "01" or "true" ends here instead of being shown as a
    // wrong item.
    QivRaiseInternalError(QStringLiteral("ukjent verdi: ") + AValue, QStringLiteral("TFotoOppsettDataObjekt.WriteToForm"));
}

QString QivOppsettRefleksVerdi(Qt::CheckState AState)
{
    switch (AState) {
    case Qt::Unchecked: return QStringLiteral("0");
    case Qt::Checked: return QStringLiteral("1");
    default: return QString();
    }
}

Qt::CheckState QivOppsettRefleksTilstand(const QString& AValue)
{
    if (AValue.isEmpty())
        return Qt::PartiallyChecked;
    return AValue == QLatin1String("0") ? Qt::Unchecked : Qt::Checked;
}

QString QivOppsettNormalisertDato(const QString& ADate)
{
    // Dots, slashes and hyphens may be mixed, but the year needs four digits. "5/3-2024" gives 5,
    // 3 and 2024, which come out as "05.03.2024".
    static const QRegularExpression date(QStringLiteral("^\\s*(\\d{1,2})[./-](\\d{1,2})[./-](\\d{4})\\s*$"));
    const QRegularExpressionMatch m = date.match(ADate);
    // A text that does not match gives a null date, which is invalid too. One test below therefore
    // catches both "i går" and "31.2.2024", which matches the pattern but is no day in the
    // calendar.
    const QDate d = m.hasMatch() ? QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt()) : QDate();
    if (!d.isValid())
        throw Exception(QStringLiteral("'%1' er ikke en gyldig dato").arg(ADate));
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

TFotoOppsettDataObjekt::TFotoOppsettDataObjekt(bool i_digital, const QivRef<IQivDBServices>& i_dbServices)
    : fDigital(i_digital), fDBServices(i_dbServices)
{
    // The services are needed later, when ReadFromImageElement looks up a person's name.
    QIV_ASSERT(i_dbServices != nullptr);
}

bool TFotoOppsettDataObjekt::HarInfo() const
{
    // The person's name is not in this list, since the id stands for the person. Box values count
    // when they are not empty, also "0": an unchecked reflex box makes this true, a greyed one
    // does not.
    for (const QString* text : {&fFormat, &fOpptaksDato, &fOpptaksEnhet, &fEnhetsInnstillinger, &fProgramvare, &fSamling,
                                &fErFargeBilde, &fErPositiv, &fErRefleksKopi, &fBaseMateriale})
        if (!text->isEmpty())
            return true;
    return fPersonID != 0;
}

void TFotoOppsettDataObjekt::Clear()
{
    for (QString* text : {&fFormat, &fOpptaksDato, &fOpptaksEnhet, &fEnhetsInnstillinger, &fProgramvare, &fSamling,
                          &fPersonNavn, &fErFargeBilde, &fErPositiv, &fErRefleksKopi, &fBaseMateriale})
        text->clear();
    // The id and the name go together, so that no name is left standing for a person who is no
    // longer chosen.
    fPersonID = 0;
    fRolleID = 0;
}

void TFotoOppsettDataObjekt::WriteAsStartTagTo(IQivManualXMLWriter& i_writer, bool i_erDefault) const
{
    // The copy mark matters for a digital object alone; an analog one is written as Analog_Foto
    // whatever fErKopi holds.
    const QString type = !fDigital ? kAnalogFoto : fErKopi ? kDigitalKopi : kDigitalFoto;
    // converted before anything is written, so that a bad date leaves the writer as it was
    const QString dato = fOpptaksDato.isEmpty() ? QString() : QivOppsettNormalisertDato(fOpptaksDato);
    i_writer.StartTag_AttributesLater(kImage, true, true);
    i_writer.Attribute(QStringLiteral("type"), type);
    i_writer.Attribute(QStringLiteral("rec_process"), type == kDigitalKopi ? QStringLiteral("2") : QStringLiteral("1"));
    // These two attributes have no field behind them. They follow from the kind, and
    // ReadFromImageElement does not read them back.
    if (fDigital) {
        i_writer.Attribute(QStringLiteral("er_digital_master"), QStringLiteral("1"));
        i_writer.Attribute(QStringLiteral("subpath"), QStringLiteral("orig"));
    }
    // An id of 0 is left out rather than written. Reading gives 0 for an absent attribute, so "no
    // person" and "no role" survive a round trip.
    if (fPersonID > 0)
        i_writer.Attribute(QStringLiteral("person_id"), QString::number(fPersonID));
    if (fRolleID > 0)
        i_writer.Attribute(QStringLiteral("rolle_id"), QString::number(fRolleID));
    i_writer.Attribute(QStringLiteral("hardware"), fOpptaksEnhet);
    i_writer.Attribute(QStringLiteral("settings"), fEnhetsInnstillinger);
    // One field serves both kinds under two attribute names. ReadFromImageElement must choose the
    // name by the same rule, or the text is lost on the way back.
    i_writer.Attribute(fDigital ? QStringLiteral("software") : QStringLiteral("filmopplysninger"), fProgramvare);
    i_writer.Attribute(QStringLiteral("samling"), fSamling);
    i_writer.Attribute(QStringLiteral("format"), fFormat);
    i_writer.Attribute(QStringLiteral("fargebilde"), fErFargeBilde);
    i_writer.Attribute(QStringLiteral("positiv"), fErPositiv);
    i_writer.Attribute(QStringLiteral("reflekskopi"), fErRefleksKopi);
    i_writer.Attribute(QStringLiteral("basemateriale"), fBaseMateriale);
    i_writer.Attribute(QStringLiteral("dato"), dato);
    if (i_erDefault)
        i_writer.Attribute(QStringLiteral("default"), QStringLiteral("1"));
    // The element is left open so that QivOppsettProsessString can write the digital element
    // inside the analog one before it is closed.
    i_writer.EndOfStartTag(false);
}

void TFotoOppsettDataObjekt::ReadFromImageElement(const QDomElement& i_imageElement)
{
    QIV_ASSERT(!i_imageElement.isNull());
    // Clearing first keeps values of an earlier set-up from surviving. If a later step throws, the
    // object holds what was read up to then, for instance the ids but no texts.
    Clear();
    fPersonID = IdAttribute(i_imageElement, QStringLiteral("person_id"));
    fRolleID = IdAttribute(i_imageElement, QStringLiteral("rolle_id"));
    // The database is asked just for a real id, so an element without a person can be read without
    // a query.
    if (fPersonID >= 1) {
        TOracleQuery q;
        fDBServices->AssignConnectionTo(&q);
        q.SetSQL(QStringLiteral("SELECT Navn FROM FELLES__PERSON WHERE PERSON_ID=:PERSON_ID"));
        q.DeclareVariable(QStringLiteral("PERSON_ID"), otInteger);
        q.SetVariable(QStringLiteral("PERSON_ID"), fPersonID);
        q.Execute();
        // A person who is not found, or who has no name, gives an empty name. The id is kept and
        // is written out again.
        fPersonNavn = q.Eof() || q.FieldIsNull(0) ? QString() : q.FieldAsString(0);
    }
    const QString type = XDomGetAttribute(i_imageElement, QStringLiteral("type"), QString());
    // This is set for each type, so reading an analog or a Digital_Foto element takes away a copy
    // mark left from before.
    fErKopi = SameText(type, kDigitalKopi);
    // The object takes the kind of its element here. This must come before the texts are read,
    // because fDigital picks the attribute for fProgramvare. When a pair is loaded, the caller
    // puts the kind back afterwards.
    if (IsDigitalType(type))
        fDigital = true;
    else if (SameText(type, kAnalogFoto))
        fDigital = false;
    else
        throw Exception(QStringLiteral("Typen er verken 'digital_foto' eller 'digital_kopi' eller 'analog': ") + type +
                        QStringLiteral("\r\nKlarte ikke lese inn denne fila, den er trolig for gammel for systemet."));
    const auto text = [&i_imageElement](const char* AName) {
        return XDomGetAttribute(i_imageElement, QString::fromLatin1(AName), QString());
    };
    fOpptaksEnhet = text("hardware");
    fEnhetsInnstillinger = text("settings");
    fProgramvare = text(fDigital ? "software" : "filmopplysninger");
    // The date is taken as it stands. A bad one can thus be loaded and shown, and raises an error
    // first when the XML is written.
    fOpptaksDato = text("dato");
    fSamling = text("samling");
    fFormat = text("format");
    fErFargeBilde = text("fargebilde");
    fErPositiv = text("positiv");
    fErRefleksKopi = text("reflekskopi");
    fBaseMateriale = text("basemateriale");
}

void TFotoOppsettDataObjekt::ReadFromForm(const TFotoOppsettSkjema& i_form)
{
    // A form without the copy box keeps the mark the object already has. The base material below
    // follows the same rule, while an absent colour, positive or reflex box empties its field.
    if (i_form.ErKopi)
        fErKopi = *i_form.ErKopi;
    fFormat = i_form.Format;
    fOpptaksDato = i_form.Opptaksdato;
    fOpptaksEnhet = i_form.OpptaksEnhet;
    fEnhetsInnstillinger = i_form.EnhetsInnstillinger;
    fProgramvare = i_form.Programvare;
    fSamling = i_form.Samling;
    // An empty role text means no role even if the box still has a key. A text without a key gives
    // 0 as well.
    fRolleID = i_form.RolleTekst.isEmpty() || i_form.RolleId.isNull() ? 0 : i_form.RolleId.toInt();
    fErFargeBilde = i_form.FargeBilde ? QivOppsettComboVerdi(*i_form.FargeBilde) : QString();
    fErPositiv = i_form.Positiv ? QivOppsettComboVerdi(*i_form.Positiv) : QString();
    fErRefleksKopi = i_form.RefleksKopi ? QivOppsettRefleksVerdi(*i_form.RefleksKopi) : QString();
    if (i_form.BaseMateriale)
        fBaseMateriale = *i_form.BaseMateriale;
}

// Optional controls are filled only if they already hold a value, so the caller must pass a form
// struct with the optionals of its existing controls set. An empty struct would get back just the
// plain fields.
void TFotoOppsettDataObjekt::WriteToForm(TFotoOppsettSkjema& o_form) const
{
    if (o_form.ErKopi)
        o_form.ErKopi = fErKopi;
    o_form.PersonNavn = fPersonNavn;
    o_form.Format = fFormat;
    o_form.Opptaksdato = fOpptaksDato;
    o_form.OpptaksEnhet = fOpptaksEnhet;
    o_form.EnhetsInnstillinger = fEnhetsInnstillinger;
    o_form.Programvare = fProgramvare;
    o_form.Samling = fSamling;
    // No role is given as a null value rather than the number 0, so that the form can tell it from
    // a key to search for.
    o_form.RolleId = fRolleID == 0 ? QVariant() : QVariant(fRolleID);
    if (o_form.FargeBilde)
        o_form.FargeBilde = QivOppsettComboIndeks(fErFargeBilde);
    if (o_form.Positiv)
        o_form.Positiv = QivOppsettComboIndeks(fErPositiv);
    if (o_form.RefleksKopi)
        o_form.RefleksKopi = QivOppsettRefleksTilstand(fErRefleksKopi);
    if (o_form.BaseMateriale)
        o_form.BaseMateriale = fBaseMateriale;
}

QString QivOppsettProsessString(TFotoOppsettDataObjekt& ADigital, TFotoOppsettDataObjekt& AAnalog)
{
    QIV_ASSERT(ADigital.Digital() && !AAnalog.Digital());
    const QivRef<IQivManualXMLWriter> writer = NewQivManualXMLWriter();
    const bool analog = AAnalog.HarInfo();
    if (analog) {
        // The digital object keeps this mark after the call; the form's copy box is not touched
        // here.
        ADigital.SetErKopi(true);
        AAnalog.WriteAsStartTagTo(*writer, false);
    }
    // At least one element is written in every case. If both objects are empty, the result is one
    // digital element with default="1"; if just the analog has data, it stands alone without the
    // default mark.
    if (ADigital.HarInfo() || !analog) {
        ADigital.WriteAsStartTagTo(*writer, true);
        writer->EndTag(kImage, true, true);
    }
    // The analog end tag comes last because its start tag was written first and encloses the
    // digital element.
    if (analog)
        writer->EndTag(kImage, true, true);
    return writer->GetText();
}

void QivOppsettLoadFormDataFromXML(const QString& AXml, TFotoOppsettDataObjekt& ADigital, TFotoOppsettDataObjekt& AAnalog,
                           const QString& APlace)
{
    QIV_ASSERT(ADigital.Digital() && !AAnalog.Digital());
    // Both objects are emptied before the text is parsed, so after a text without a root element
    // neither holds old data.
    ADigital.Clear();
    AAnalog.Clear();
    // bounded in depth and size, as every stored XML text the program reads
    QDomDocument doc;
    const QDomElement root = QivParseDocumentElement(AXml, doc);
    if (root.isNull())
        QivRaiseInternalError(QStringLiteral("XML spørring mangler hovedelement."), APlace);
    // The kind of the root decides the order. For an analog root with a digital child, first is
    // AAnalog and second is ADigital.
    const bool rootDigital = IsDigitalType(XDomGetAttribute(root, QStringLiteral("type"), QString()));
    TFotoOppsettDataObjekt& first = rootDigital ? ADigital : AAnalog;
    TFotoOppsettDataObjekt& second = rootDigital ? AAnalog : ADigital;
    // Each object stays of its kind whatever its element says.
    const bool firstDigital = first.fDigital;
    const bool secondDigital = second.fDigital;
    // Reading changes fDigital to fit the element, also when it fails later. If root and child are
    // both Analog_Foto, the child makes ADigital analog for a moment; without the restoring, the
    // assertion on the kinds would fail at the next call.
    try {
        first.ReadFromImageElement(root);
        // Just direct children are searched and the first one is used; further IMAGE elements are
        // ignored.
        const QDomElement child = root.firstChildElement(kImage);
        if (!child.isNull())
            second.ReadFromImageElement(child);
    } catch (...) {
        first.fDigital = firstDigital;
        second.fDigital = secondDigital;
        throw;
    }
    first.fDigital = firstDigital;
    second.fDigital = secondDigital;
}

QString QivOppsettFilnavn(const QString& AChosen)
{
    // A name that is unchanged when its extension is removed has none. "oppsett" becomes
    // "oppsett.QIV_Settings", while "oppsett.xml" is kept.
    return L1RemoveFileExt(AChosen) == AChosen ? AChosen + QivOppsettFilEkstensjon : AChosen;
}

void QivOppsettLagreFil(const QString& AFileName, const QString& AProsessString)
{
    // The helper takes the text first and the file name second, the reverse of this function. Both
    // are strings, so a swap would compile.
    L1SaveTextFileUTF8(AProsessString, AFileName);
}

QString QivOppsettLesFil(const QString& AFileName)
{
    // The text is not examined here; a file with other content fails when
    // QivOppsettLoadFormDataFromXML parses it.
    return L1LoadTextFileUTF8(AFileName);
}
