/*
 * Runs the object viewer's statements on the session passed in, with keys written straight into
 * the SQL text, and builds the text and HTML of barcode labels. Creating objects goes from the
 * typed number through the limit check to one insert per object. Label texts hold one item per
 * line with the barcode value first, and the HTML functions rely on that order when they draw the
 * first line as bars. Typed ranges and layouts are checked before use, and a refusal is raised as
 * an exception carrying the message for the user.
 */
#include "viewers/QIV_NH_Objekt.h"

#include "basis/QIV_Interaction.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleDataSet.h"

#include <memory>

namespace {

// A remembered key as the insert writes it.
QString Tall(const QVariant& AVerdi)
{
    // A null would come out as 0 here, so the caller leaves out null values first.
    return QString::number(AVerdi.toLongLong());
}

} // namespace

bool QivNHObjekt_FotoOpplastingTillatt(IQivDBServices& AServices)
{
    // Oracle's session_roles holds the roles enabled in the current session. The column is put in
    // upper case but the constant is not, so the constant must itself be upper case to match.
    return !AServices
                .SelectString(QStringLiteral("select role from session_roles where upper(role) = '") +
                                  QivNHObjektFotoRolle + QLatin1Char('\''),
                              QString())
                .isEmpty();
}

QString QivNHObjekt_Opprett(IQivDBServices& AServices, const TQivNHObjektForrige* AForrige)
{
    // The id is drawn before the insert because it is also the answer to the caller.
    const QString id = AServices.SelectString(QStringLiteral("select objekt_seq.nextval from dual"), QString());
    const QString nummer = AServices.SelectString(QStringLiteral("select objektnr_seq.nextval from dual"), QString());
    QString kolonner = QStringLiteral("objektid, objektnr");
    QString verdier = id + QStringLiteral(", ") + nummer;
    if (AForrige) {
        const std::pair<const char*, const QVariant*> kopier[] = {{", objekttypeid", &AForrige->ObjekttypeID},
                                                                  {", fagomrid", &AForrige->FagomrID},
                                                                  {", samlingid", &AForrige->SamlingID}};
        // Column and value are added in the same step, which keeps the two lists matched. With id
        // 12, number 7 and only a FagomrID of 3, the statement becomes "insert into objekt
        // (objektid, objektnr, fagomrid) values (12, 7, 3)".
        for (const auto& [kolonne, verdi] : kopier)
            if (!verdi->isNull()) {
                kolonner += QLatin1String(kolonne);
                verdier += QStringLiteral(", ") + Tall(*verdi);
            }
    }
    AServices.ExecSQL(QStringLiteral("insert into objekt (") + kolonner + QStringLiteral(") values (") + verdier +
                          QLatin1Char(')'),
                      true);
    return id;
}

int QivNHObjekt_Antall(const QString& ASvar)
{
    bool ok = false;
    // Surrounding blanks are accepted. A negative number passes through unchanged, and the
    // creating loop then runs no times.
    const int antall = ASvar.trimmed().toInt(&ok);
    return ok ? antall : 0;
}

QStringList QivNHObjekt_OpprettNye(IQivDBServices& AServices, const TQivNHObjektForrige* AForrige)
{
    QString svar;
    if (!QivInteraction().InputText(QivNHObjektText_OpprettCaption, QivNHObjektText_OpprettPrompt, svar, false))
        return {};
    const int antall = QivNHObjekt_Antall(svar);
    // Checked before the first insert, so a number that is too high leaves no objects behind;
    // exactly 100 is still accepted.
    if (antall > QivNHObjektMaksAntallNye) {
        QivTell(QivNHObjektText_ForMange);
        return {};
    }
    QStringList laget;
    for (int i = 0; i < antall; ++i)
        laget << QivNHObjekt_Opprett(AServices, AForrige);
    return laget;
}

bool QivNHObjekt_BekreftSletting()
{
    // The answer is compared with 0, the place of "&Slett" in the button list, so the order of the
    // buttons carries the meaning.
    return QivShowHideableMessage(QivNHObjektText_SlettCaption, mtConfirmation, QivNHObjektText_Slett, {},
                                  {QStringLiteral("&Slett"), QStringLiteral("&Avbryt")}, 0, 1, QivHiddenMessagesKey) == 0;
}

int QivNHObjekt_MediagruppeEnhet(IQivDBServices& AServices, const QString& AObjektID)
{
    bool ok = false;
    const qlonglong id = AObjektID.trimmed().toLongLong(&ok);
    // Text that is no whole number, such as an empty id, gives -1 without asking the database, the
    // same answer as for an object without a unit.
    if (!ok)
        return -1;
    return AServices.SelectInteger(
        QStringLiteral("select mediagruppe_enhets_id from objekt where objektid=") + QString::number(id), -1);
}

QString QivNHObjekt_StrekkodeTekst(IQivDBServices& AServices, qlonglong AObjektID)
{
    const QString hvor = QStringLiteral(" from objekt where objektid=") + QString::number(AObjektID);
    QString kode = AServices.SelectString(QStringLiteral("select strekkodeid") + hvor, QString()).trimmed();
    // The object id stands in for a missing barcode id, so the first line, which becomes the bars,
    // is never empty.
    if (kode.isEmpty())
        kode = QString::number(AObjektID);
    const QString nummer = AServices.SelectString(QStringLiteral("select objektnr") + hvor, QString());
    QString navn = AServices.SelectString(QStringLiteral("select navn_norsk") + hvor, QString());
    // The Latin name is asked for only when there is no Norwegian one. If both are empty the text
    // still has three lines, the last one empty.
    if (navn.isEmpty())
        navn = AServices.SelectString(QStringLiteral("select navn_latin") + hvor, QString());
    return kode + QLatin1Char('\n') + nummer + QLatin1Char('\n') + navn;
}

QList<TQivNHMagasinSted> QivNHObjekt_MagasinSteder(IQivDBServices& AServices)
{
    // The unique_ptr owns the data set and frees it on return as well as when reading a row
    // throws. Sorting by the computed path keeps places under the same parent together.
    std::unique_ptr<TOracleDataSet> ds(AServices.OpenDataSet(
        QStringLiteral("select stedid, hendelser.BeregnStedStiForSted(t.stedid) Plassering from STED t join stedstype st "
                       "on st.stedstype=t.stedstype where st.kan_ha_strekkode=1 order by Plassering")));
    QList<TQivNHMagasinSted> steder;
    for (ds->First(); !ds->Eof(); ds->Next())
        steder << TQivNHMagasinSted{ds->FieldByName(QStringLiteral("STEDID"))->AsInteger(),
                                    ds->FieldByName(QStringLiteral("PLASSERING"))->AsString()};
    return steder;
}

QString QivNHObjekt_StedStrekkodeTekst(IQivDBServices& AServices, qlonglong AStedID)
{
    // Same line order as an object's label: the value for the bars comes first, here the place id
    // itself.
    const QString id = QString::number(AStedID);
    const QString sti =
        AServices.SelectString(QStringLiteral("select hendelser.BeregnStedStiForSted(") + id + QStringLiteral(") from dual"),
                               QString());
    const QString slag = AServices.SelectString(
        QStringLiteral("select st.beskrivelse from sted t join stedstype st on st.stedstype=t.stedstype where t.stedid=") + id,
        QString());
    return id + QLatin1Char('\n') + sti + QLatin1Char('\n') + slag;
}

// AFelt is only the name of the box, used in the message so that the user sees which entry was
// refused.
int QivNHObjekt_ListeTall(const QString& AFelt, const QString& ATekst)
{
    bool ok = false;
    const int tall = ATekst.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("\"%1\" må være et helt tall.").arg(AFelt));
    return tall;
}

QList<qlonglong> QivNHObjekt_IDerForListe(IQivDBServices& AServices, const QString& AFra, const QString& ATil)
{
    const int fra = QivNHObjekt_ListeTall(QStringLiteral("Fra ID"), AFra);
    const int til = QivNHObjekt_ListeTall(QStringLiteral("Til ID"), ATil);
    if (fra < 1)
        throw Exception(QStringLiteral("\"Fra ID\" må være 1 eller mer."));
    // Equal ends are allowed, as both are part of the range: 5 to 5 asks for object 5 alone.
    if (til < fra)
        throw Exception(QStringLiteral("\"Til ID\" kan ikke være mindre enn \"Fra ID\"."));
    const QString sql = QStringLiteral("select * from objekt where objektid>=") + QString::number(fra) +
                        QStringLiteral(" and objektid<=") + QString::number(til) + QStringLiteral(" order by objektid");
    QStringList rader;
    AServices.FillStrings(sql, rader, false, 0);
    QList<qlonglong> ider;
    for (const QString& id : rader)
        ider << id.toLongLong();
    return ider;
}

QStringList QivNHObjekt_StrekkodeListe(const QStringList& ALinjer, int AKolonner, int ARader)
{
    if (AKolonner < 1)
        throw Exception(QStringLiteral("\"Kolonner\" må være 1 eller mer."));
    if (ARader < 1)
        throw Exception(QStringLiteral("\"Rader pr etikett\" må være 1 eller mer."));
    const int perBand = ARader * AKolonner;
    // Rounds up to whole bands: 7 lines with 2 columns of 3 rows give perBand 6 and (7 + 5) / 6 =
    // 2 bands, so 6 rows. No lines give 0 bands and an empty list.
    const int band = (ALinjer.size() + perBand - 1) / perBand;
    QStringList rader;
    for (int k = 0; k < band * ARader; ++k) {
        QStringList celler;
        for (int c = 0; c < AKolonner; ++c)
            celler << ALinjer.value((k / ARader) * perBand + (k % ARader) + c * ARader);
        rader << celler.join(QLatin1Char('\t'));
    }
    return rader;
}

namespace {

// The nine elements of a Code 39 character, bar and space by turns: 1 wide, 0 narrow.
const char* Code39(QChar ATegn)
{
    // Indexed by the digit's value. The caller must pass only '*' or a decimal digit, since
    // digitValue() is -1 for other characters.
    static const char* const sifre[] = {"000110100", "100100001", "001100001", "101100000", "000110001",
                                        "100110000", "001110000", "000100101", "100100100", "001100100"};
    if (ATegn == QLatin1Char('*'))
        return "010010100";
    return sifre[ATegn.digitValue()];
}

} // namespace

namespace {

// One label: the first line as a Code 39 bar code (digits only; anything else is refused with a
// message) with the lines under it, at least ARader of them. ANarrow is the width of a narrow
// element in pixels; a wide one is three times as wide.
QString EtikettInnhold(const QString& ALabel, int ARader, int ANarrow)
{
    const QStringList linjer = ALabel.split(QLatin1Char('\n'));
    const QString kode = linjer.value(0).trimmed();
    if (kode.isEmpty())
        throw Exception(QStringLiteral("Etiketten har ingen strekkode."));
    // isDigit() also accepts decimal digits of other scripts; the comparison with '9' limits the
    // code to 0 to 9.
    for (const QChar tegn : kode)
        if (!tegn.isDigit() || tegn.digitValue() < 0 || tegn.unicode() > '9')
            throw Exception(QStringLiteral("Strekkoden \"%1\" kan bare inneholde sifre.").arg(kode));
    QString strek;
    // Code 39 starts and ends with an asterisk, which a scanner uses to find the code and does not
    // report as data.
    const QString merket = QLatin1Char('*') + kode + QLatin1Char('*');
    for (qsizetype i = 0; i < merket.size(); ++i) {
        const char* m = Code39(merket.at(i));
        // Even elements are black bars and odd ones white spaces, so a character both starts and
        // ends with a bar. Each has three wide and six narrow elements: with ANarrow 2 that is 3 *
        // 6 + 6 * 2 = 30 pixels.
        for (int e = 0; e < 9; ++e)
            strek += QStringLiteral("<td width=\"%1\" bgcolor=\"%2\"></td>")
                         .arg(m[e] == '1' ? 3 * ANarrow : ANarrow)
                         .arg(e % 2 == 0 ? QStringLiteral("#000000") : QStringLiteral("#ffffff"));
        // A narrow white gap keeps the last bar of one character from merging with the first bar
        // of the next. None follows the closing asterisk.
        if (i + 1 < merket.size())
            strek += QStringLiteral("<td width=\"%1\" bgcolor=\"#ffffff\"></td>").arg(ANarrow);
    }
    // The last cell gives the row its height; the bars fill it.
    strek += QStringLiteral("<td style=\"font-size:40pt\">&nbsp;</td>");
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\" border=\"0\"><tr>") + strek +
                   QStringLiteral("</tr></table>");
    // The first line is printed here too, as readable text under its bars. Escaping keeps
    // characters such as < and & in names from being taken as markup.
    for (const QString& linje : linjer)
        html += QStringLiteral("<p style=\"margin:0\">") + linje.toHtmlEscaped() + QStringLiteral("</p>");
    // A label of 3 lines with ARader 5 gets 2 blank lines; with ARader 0 nothing is added.
    for (qsizetype i = linjer.size(); i < ARader; ++i)
        html += QStringLiteral("<p style=\"margin:0\">&nbsp;</p>");
    return html;
}

} // namespace

QString QivNHObjekt_EtikettHtml(const QString& ALabel)
{
    return QStringLiteral("<html><body>") + EtikettInnhold(ALabel, 0, 2) + QStringLiteral("</body></html>");
}

// Calling the list function with no lines runs its checks and builds nothing. They must come
// first: with 0 columns the division below would fail and the row loop would never advance.
QString QivNHObjekt_EtikettArkHtml(const QStringList& AEtiketter, int AKolonner, int ARader)
{
    // The same checks as the list on the clipboard.
    QivNHObjekt_StrekkodeListe({}, AKolonner, ARader);
    // Several labels across get narrower bars, so that a row of them fits the width of the page.
    const int smal = AKolonner > 1 ? 1 : 2;
    QString html = QStringLiteral("<html><body><table width=\"100%\" cellspacing=\"0\" cellpadding=\"6\" border=\"0\">");
    for (qsizetype forste = 0; forste < AEtiketter.size(); forste += AKolonner) {
        html += QStringLiteral("<tr>");
        for (int c = 0; c < AKolonner; ++c) {
            // Labels run across, unlike the clipboard list, which runs down. Five labels in 2
            // columns give the rows 0 and 1, 2 and 3, then 4 and an empty cell.
            const qsizetype i = forste + c;
            // Whole-number division, so 3 columns get 33 percent each.
            html += QStringLiteral("<td valign=\"top\" width=\"%1%\">").arg(100 / AKolonner) +
                    (i < AEtiketter.size() ? EtikettInnhold(AEtiketter.at(i), ARader, smal) : QString()) +
                    QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table></body></html>");
}
