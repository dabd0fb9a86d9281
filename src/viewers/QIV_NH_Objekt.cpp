#include "viewers/QIV_NH_Objekt.h"

#include "basis/QIV_Interaction.h"

namespace {

// A remembered key as the insert writes it.
QString Tall(const QVariant& AVerdi)
{
    return QString::number(AVerdi.toLongLong());
}

} // namespace

bool QivNHObjekt_FotoOpplastingTillatt(IQivDBServices& AServices)
{
    return !AServices
                .SelectString(QStringLiteral("select role from session_roles where upper(role) = '") +
                                  QivNHObjektFotoRolle + QLatin1Char('\''),
                              QString())
                .isEmpty();
}

QString QivNHObjekt_Opprett(IQivDBServices& AServices, const TQivNHObjektForrige* AForrige)
{
    const QString id = AServices.SelectString(QStringLiteral("select objekt_seq.nextval from dual"), QString());
    const QString nummer = AServices.SelectString(QStringLiteral("select objektnr_seq.nextval from dual"), QString());
    QString kolonner = QStringLiteral("objektid, objektnr");
    QString verdier = id + QStringLiteral(", ") + nummer;
    if (AForrige) {
        const std::pair<const char*, const QVariant*> kopier[] = {{", objekttypeid", &AForrige->ObjekttypeID},
                                                                  {", fagomrid", &AForrige->FagomrID},
                                                                  {", samlingid", &AForrige->SamlingID}};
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
    const int antall = ASvar.trimmed().toInt(&ok);
    return ok ? antall : 0;
}

QStringList QivNHObjekt_OpprettNye(IQivDBServices& AServices, const TQivNHObjektForrige* AForrige)
{
    QString svar;
    if (!QivInteraction().InputText(QivNHObjektText_OpprettCaption, QivNHObjektText_OpprettPrompt, svar, false))
        return {};
    const int antall = QivNHObjekt_Antall(svar);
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
    return QivShowHideableMessage(QivNHObjektText_SlettCaption, mtConfirmation, QivNHObjektText_Slett, {},
                                  {QStringLiteral("&Slett"), QStringLiteral("&Avbryt")}, 0, 1, QivHiddenMessagesKey) == 0;
}

int QivNHObjekt_MediagruppeEnhet(IQivDBServices& AServices, const QString& AObjektID)
{
    bool ok = false;
    const qlonglong id = AObjektID.trimmed().toLongLong(&ok);
    if (!ok)
        return -1;
    return AServices.SelectInteger(
        QStringLiteral("select mediagruppe_enhets_id from objekt where objektid=") + QString::number(id), -1);
}
