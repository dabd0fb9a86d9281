/*
 * Carries one changed dataset row to the routines of the TTopark package. The hook turns the
 * update kind into a letter, wraps the dataset as an IToparkRecord and runs the handler it was
 * made with. A handler checks the package, then the letter, may ask the user, and only then calls
 * the package with values read from the row. After an insert it also looks up the new row's id for
 * the caller; updates and deletes leave that id alone. Nothing is remembered between calls, so a
 * handler depends only on its arguments.
 */
#include "topark/U_ToparkRecordUpdates.h"

#include "basis/L1DOA.h"
#include "basis/QIV_Basis.h"
#include "platform/common/QivException.h"
#include "platform/oracle/OracleError.h"
#include "topark/QIV_OraclePackage_Topark.h"

namespace {

// Puts an empty line between the question and the warning below it.
const QString kTo = QStringLiteral("\r\n\r\n");

// Decodes the action: true for the three the handlers take.
bool Handles(QChar AAction, bool& AApplied)
{
    // Set before any question or package call, so the flag is already true when a handler is left
    // by an exception. Other letters, such as the '?' of ToparkAction or a small 'u', give false
    // and the handler returns without doing anything.
    AApplied = AAction == u'U' || AAction == u'I' || AAction == u'D';
    return AApplied;
}

// Called first in the handlers, ahead of Handles, so a missing package is reported whatever the
// action is. AWhere is the handler's name and goes into the error.
void AssertPackage(TTopark* APackage, const char* AWhere)
{
    if (!APackage)
        QivRaiseInternalError(QStringLiteral("Topark-pakken er ikke gitt"), QString::fromLatin1(AWhere));
}

// Yes goes on; No and Cancel end the operation silently.
void Confirm(const QString& AQuestion)
{
    // The callers test no result: they go straight on to the package call, so it is leaving
    // through QivAbort that keeps a declined change from being carried out.
    if (!QivAskYesNoCancel(AQuestion))
        QivAbort();
}

// A null or non-numeric value becomes 0, without an error; a row lookup would then search for key
// 0.
int Int(const QVariant& AValue)
{
    return AValue.toInt();
}

// A null value becomes an empty string.
QString Text(const QVariant& AValue)
{
    return AValue.toString();
}

} // namespace

// --- The dataset's row ---------------------------------------------------------------------------

TToparkDataSetRecord::TToparkDataSetRecord(TOracleDataSet* ADataSet) : fDataSet(ADataSet)
{
    // The dataset is borrowed, not owned, and must outlive this object. It is checked only here;
    // the methods below use it directly.
    QIV_ASSERT(ADataSet != nullptr);
}

// The handlers spell some fields in more than one way (DOKNR and DokNr in the same handler), so
// the field lookup has to accept both spellings.
QVariant TToparkDataSetRecord::Value(const QString& AField) const
{
    return fDataSet->FieldByName(AField)->Value();
}

// The value from before the edit. Handlers use it where the changed field is itself part of the
// key, since the stored row still has the old one.
QVariant TToparkDataSetRecord::OldValue(const QString& AField) const
{
    return fDataSet->FieldByName(AField)->OldValue();
}

// Lets an insert put the id it got from the package back into the row on screen.
void TToparkDataSetRecord::SetValue(const QString& AField, const QVariant& AValue)
{
    fDataSet->FieldByName(AField)->SetValue(AValue);
}

// Searches through the dataset's own session. Oracle shows an uncommitted row only to the session
// that inserted it, so before a commit the package must work in that same session for the new row
// to be found.
QString TToparkDataSetRecord::RowIdByKey(const QString& ATable, const QString& AKey, int AValue)
{
    return L1GetRowIdByKey(fDataSet->Session(), ATable, AKey, AValue);
}

// For tables where it takes two ids together to point out a row. Each key name belongs with the
// value right after it; which pair comes first differs between the callers.
QString TToparkDataSetRecord::RowIdByTwoKeys(const QString& ATable, const QString& AKey1, int AValue1,
                                             const QString& AKey2, int AValue2)
{
    return L1GetRowIdByTwoKeys(fDataSet->Session(), ATable, AKey1, AValue1, AKey2, AValue2);
}

// As the lookup by two numbers, but the second key is compared as text, which themes and journal
// numbers need.
QString TToparkDataSetRecord::RowIdByKeyAndText(const QString& ATable, const QString& AKey1, int AValue1,
                                                const QString& AKey2, const QString& AValue2)
{
    return L1GetRowIdByKeyAndText(fDataSet->Session(), ATable, AKey1, AValue1, AKey2, AValue2);
}

// --- The handlers ----------------------------------------------------------------------------------

void ApplyRecord_FysiskDokument(TTopark* APackage, IToparkRecord& ARecord, QChar AAction, QString& ANewRowId,
                                bool& AApplied)
{
    AssertPackage(APackage, "ApplyRecord_FysiskDokument");
    if (!Handles(AAction, AApplied))
        return;
    // The order of the names is the order of the package's arguments: v[0] is DOKNR and v[8] is
    // DOKUMENTET_ER_AVSKJERMET. A name moved or put in between shifts the later values to the
    // wrong arguments, and the compiler will not notice because they are all QVariant.
    const auto values = [&ARecord] {
        QVariantList v;
        for (const char* f : {"DOKNR", "ANTALLSIDER", "ID_MAPPE", "ID_SCANNINGSPERSON", "REGISTRERT", "SCANNINGSDATO",
                              "TILGANGSSATUS", "ID_OPPBEVARINGSSTED", "DOKUMENTET_ER_AVSKJERMET"})
            v << ARecord.Value(QString::fromLatin1(f));
        return v;
    };
    if (AAction == u'U') {
        const QVariantList v = values();
        APackage->UpdateFysiskDokument(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    } else if (AAction == u'I') {
        Confirm(QStringLiteral("Er du sikker på at du ønsker å opprette et nytt (fysisk) dokument?"));
        const QVariantList v = values();
        APackage->NewFysiskDokument(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
        // The list is const, so the call cannot hand a number back through it; the DOKNR already
        // in the row is the key. With DOKNR 4711 the lookup is for the row of
        // TOPARK.FYSISK_DOKUMENT where DOKNR is 4711.
        ANewRowId = ARecord.RowIdByKey(QStringLiteral("TOPARK.FYSISK_DOKUMENT"), QStringLiteral("DOKNR"),
                                       Int(ARecord.Value(QStringLiteral("DokNr"))));
    } else {
        // Read once, so that the number the user is asked about is the very one that is removed.
        const QVariant doknr = ARecord.Value(QStringLiteral("DOKNR"));
        Confirm(QStringLiteral("Er du sikker på at du ønsker å slette (fysisk) dokument med doknr=") + Text(doknr) +
                QStringLiteral("?") + kTo +
                QStringLiteral("(Dette vil slette alle dets eventulle logiske dokumenter samt innskannede kopier av disse)"));
        APackage->RemoveFysiskDokumentC(doknr);
    }
}

void ApplyRecord_LogiskDokument(TTopark* APackage, IToparkRecord& ARecord, QChar AAction, QString& ANewRowId,
                                bool& AApplied)
{
    AssertPackage(APackage, "ApplyRecord_LogiskDokument");
    if (!Handles(AAction, AApplied))
        return;
    // Follows the package's own parameter list, so the values come in its order. The field name is
    // the parameter name without its first two characters, the V_ prefix; a parameter added to
    // that list is therefore read here too, and needs a dataset field of that name.
    const auto values = [&ARecord] {
        QVariantList v;
        for (QString p : TTopark::LogiskDokumentParams()) {
            // the one value whose package name is cut short
            const QString field = p == QStringLiteral("V_AVSENDERMOTTAK_ER_AVSKJERMET")
                                      ? QStringLiteral("AVSENDERMOTTAKER_ER_AVSKJERMET")
                                      : p.mid(2);
            // Without the exception above, V_AVSENDERMOTTAK_ER_AVSKJERMET would be cut to
            // AVSENDERMOTTAK_ER_AVSKJERMET, which lacks the ER of the field's AVSENDERMOTTAKER.
            v << ARecord.Value(field);
        }
        return v;
    };
    if (AAction == u'U') {
        APackage->UpdateLogiskDokument(ARecord.Value(QStringLiteral("ID")), values());
    } else if (AAction == u'I') {
        // A variable of its own, because the package may put the new document's id in it.
        QVariant id = ARecord.Value(QStringLiteral("ID"));
        Confirm(QStringLiteral("Er du sikker på at du ønsker å opprette et nytt logisk dokument?"));
        APackage->NewLogiskDokument(id, values());
        // Done after the package call, so a failed insert leaves the row's ID as it was. If the
        // package sets id to 501, the row gets 501 and the lookup below searches for ID 501.
        ARecord.SetValue(QStringLiteral("ID"), id);
        ANewRowId = ARecord.RowIdByKey(QStringLiteral("TOPARK.LOGISK_DOKUMENT"), QStringLiteral("ID"), Int(id));
    } else {
        const QVariant id = ARecord.Value(QStringLiteral("ID"));
        Confirm(QStringLiteral("Er du sikker på at du ønsker å slette logisk_dokument med id=") + Text(id) + kTo +
                QStringLiteral("(Dette vil også slette eventuelle innskannede kopier av dette dokumentet)"));
        APackage->RemoveLogiskDokumentC(id);
    }
}

namespace {

// Senders and recipients differ only in their texts and routines.
struct TPart {
    // Table name with its schema, used only to look up the row id after an insert.
    const char* Table;
    const char* Where;
    // The questions put to the user before each of the three actions.
    QString Update, New, Remove;
    // Arguments in order: the old person, the document, the new person.
    void (TTopark::*UpdateCall)(const QVariant&, const QVariant&, const QVariant&);
    // Takes non-const references, so the caller must pass variables and not the temporary results
    // of Value.
    void (TTopark::*NewCall)(QVariant&, QVariant&);
    // Arguments in order: the person, then the document.
    void (TTopark::*RemoveCall)(const QVariant&, const QVariant&);
};

// The one flow behind both senders and recipients; a change here applies to both. All three
// actions ask first, and the row's values are read only after a yes.
void ApplyPart(const TPart& APart, TTopark* APackage, IToparkRecord& ARecord, QChar AAction, QString& ANewRowId,
               bool& AApplied)
{
    AssertPackage(APackage, APart.Where);
    if (!Handles(AAction, AApplied))
        return;
    if (AAction == u'U') {
        // An update swaps one person for another on a document. Changing person 12 to 15 on
        // document 7 gives the call (12, 7, 15); with Value in place of OldValue it would be (15,
        // 7, 15) and the person to replace would be lost.
        Confirm(APart.Update);
        (APackage->*APart.UpdateCall)(ARecord.OldValue(QStringLiteral("JURIDISK_PERSON_ID")),
                                      ARecord.Value(QStringLiteral("LOGISK_DOKUMENT")),
                                      ARecord.Value(QStringLiteral("JURIDISK_PERSON_ID")));
    } else if (AAction == u'I') {
        Confirm(APart.New);
        QVariant person = ARecord.Value(QStringLiteral("JURIDISK_PERSON_ID"));
        QVariant dokument = ARecord.Value(QStringLiteral("LOGISK_DOKUMENT"));
        (APackage->*APart.NewCall)(person, dokument);
        ANewRowId = ARecord.RowIdByTwoKeys(QString::fromLatin1(APart.Table), QStringLiteral("LOGISK_DOKUMENT"),
                                           Int(ARecord.Value(QStringLiteral("LOGISK_DOKUMENT"))),
                                           QStringLiteral("JURIDISK_PERSON_ID"),
                                           Int(ARecord.Value(QStringLiteral("JURIDISK_PERSON_ID"))));
    } else {
        Confirm(APart.Remove);
        (APackage->*APart.RemoveCall)(ARecord.Value(QStringLiteral("JURIDISK_PERSON_ID")),
                                      ARecord.Value(QStringLiteral("LOGISK_DOKUMENT")));
    }
}

} // namespace

void ApplyRecord_Avsender(TTopark* APackage, IToparkRecord& ARecord, QChar AAction, QString& ANewRowId, bool& AApplied)
{
    // Built on the first call and then reused. The entries must stand in the field order of TPart:
    // the three questions have the same type, so two of them swapped would still compile.
    static const TPart part{"TOPARK.AVSENDER",
                            "ApplyRecord_Avsender",
                            QStringLiteral("Oppdatere avsender?"),
                            QStringLiteral("Ny avsender?"),
                            QStringLiteral("Er du sikker på at du ønsker å fjerne denne avsenderen?"),
                            &TTopark::UpdateAvsender,
                            &TTopark::NewAvsender,
                            &TTopark::RemoveAvsender};
    ApplyPart(part, APackage, ARecord, AAction, ANewRowId, AApplied);
}

void ApplyRecord_Mottaker(TTopark* APackage, IToparkRecord& ARecord, QChar AAction, QString& ANewRowId, bool& AApplied)
{
    // The sender routines have the same signatures as these, so a sender routine put here by
    // mistake would compile and change the wrong table.
    static const TPart part{"TOPARK.MOTTAKER",
                            "ApplyRecord_Mottaker",
                            QStringLiteral("Oppdatere mottaker?"),
                            QStringLiteral("Ny mottaker?"),
                            QStringLiteral("Er du sikker på at du ønsker å fjerne denne mottakeren?"),
                            &TTopark::UpdateMottaker,
                            &TTopark::NewMottaker,
                            &TTopark::RemoveMottaker};
    ApplyPart(part, APackage, ARecord, AAction, ANewRowId, AApplied);
}

void ApplyRecord_SakIDokument(TTopark* APackage, IToparkRecord& ARecord, QChar AAction, QString& ANewRowId,
                              bool& AApplied)
{
    AssertPackage(APackage, "ApplyRecord_SakIDokument");
    if (!Handles(AAction, AApplied))
        return;
    if (AAction == u'U') {
        Confirm(QStringLiteral("Oppdatere sak i dokument?"));
        // Only the row's own id is the old one; the event, the document and the case are sent as
        // they now stand, so any of the three can be changed in one update.
        APackage->UpdateSakIDokument(ARecord.OldValue(QStringLiteral("SAK_I_DOKUMENT_ID")),
                                     ARecord.Value(QStringLiteral("HENDELSE_ID")),
                                     ARecord.Value(QStringLiteral("LOGISK_DOKUMENT_ID")),
                                     ARecord.Value(QStringLiteral("SAK_ID")));
    } else if (AAction == u'I') {
        Confirm(QStringLiteral("Ny sak i dokument?"));
        // Passed to the package as a variable so that the id it gives can be read afterwards.
        QVariant id = ARecord.Value(QStringLiteral("SAK_I_DOKUMENT_ID"));
        APackage->NewSakIDokument(id, ARecord.Value(QStringLiteral("HENDELSE_ID")),
                                  ARecord.Value(QStringLiteral("LOGISK_DOKUMENT_ID")),
                                  ARecord.Value(QStringLiteral("SAK_ID")));
        // The row takes the id the archive gave it, so that its themes, places, folders and
        // archive types hang on the case that was stored.
        ARecord.SetValue(QStringLiteral("SAK_I_DOKUMENT_ID"), id);
        // Searches with the id after the package call, not the one the row had before it.
        ANewRowId = ARecord.RowIdByKey(QStringLiteral("TOPARK.SAK_I_DOKUMENT"), QStringLiteral("SAK_I_DOKUMENT_ID"), Int(id));
    } else {
        Confirm(QStringLiteral("Er du sikker på at du ønsker å fjerne denne saken fra dette dokumentet?"));
        APackage->RemoveSakIDokument(ARecord.Value(QStringLiteral("SAK_I_DOKUMENT_ID")));
    }
}

void ApplyRecord_TemaForSakIDokument(TTopark* APackage, IToparkRecord& ARecord, QChar AAction, QString& ANewRowId,
                                     bool& AApplied)
{
    AssertPackage(APackage, "ApplyRecord_TemaForSakIDokument");
    if (!Handles(AAction, AApplied))
        return;
    if (AAction == u'U') {
        Confirm(QStringLiteral("Oppdatere tema for sak i dokument?"));
        // The theme text is part of the key, so the old text points out the row and the new one
        // comes last. Changing "Skole" to "Idrett" on case row 31 gives ("Skole", 31, "Idrett").
        APackage->UpdateTemaForSakIDokument(ARecord.OldValue(QStringLiteral("BESKRIVELSE")),
                                            ARecord.OldValue(QStringLiteral("SAK_I_DOKUMENT_ID")),
                                            ARecord.Value(QStringLiteral("BESKRIVELSE")));
    } else if (AAction == u'I') {
        Confirm(QStringLiteral("Nytt tema for sak i dokument?"));
        QVariant sak = ARecord.Value(QStringLiteral("SAK_I_DOKUMENT_ID"));
        APackage->NewTemaForSakIDokument(ARecord.Value(QStringLiteral("BESKRIVELSE")), sak);
        // The case row id alone is not enough, as a case can have several themes; the text picks
        // out the one just added.
        ANewRowId = ARecord.RowIdByKeyAndText(QStringLiteral("TOPARK.TEMA_FOR_SAK_I_DOKUMENT"),
                                              QStringLiteral("SAK_I_DOKUMENT_ID"),
                                              Int(ARecord.Value(QStringLiteral("SAK_I_DOKUMENT_ID"))),
                                              QStringLiteral("BESKRIVELSE"), Text(ARecord.Value(QStringLiteral("BESKRIVELSE"))));
    } else {
        Confirm(QStringLiteral("Er du sikker på at du ønsker å fjerne dette temaet fra denne saken?"));
        // Here the case row id comes first, while the update takes the theme first. Both are
        // QVariant, so a swap would compile. The old values are used because they are what is
        // stored.
        APackage->RemoveTemaForSakIDokument(ARecord.OldValue(QStringLiteral("SAK_I_DOKUMENT_ID")),
                                            ARecord.OldValue(QStringLiteral("BESKRIVELSE")));
    }
}

void ApplyRecord_JournalNrForDokument(TTopark* APackage, IToparkRecord& ARecord, QChar AAction, QString& ANewRowId,
                                      bool& AApplied)
{
    AssertPackage(APackage, "ApplyRecord_JournalNrForDokument");
    if (!Handles(AAction, AApplied))
        return;
    if (AAction == u'U') {
        // The update call below takes one document id only, the old one, so a move to another
        // document could not be passed on. It is stopped before the package is called.
        if (ARecord.Value(QStringLiteral("LOGISK_DOKUMENT_ID")) != ARecord.OldValue(QStringLiteral("LOGISK_DOKUMENT_ID")))
            QivRaiseInternalError(QStringLiteral("Journalnummeret er flyttet til et annet logisk dokument"),
                                  QStringLiteral("ApplyRecord_JournalNrForDokument"));
        // Updates and inserts of journal numbers ask nothing; only a removal does. Changing number
        // "10" to "11" on document 7 gives (7, "10", "11").
        APackage->UpdateJournalnrForDokument(ARecord.OldValue(QStringLiteral("LOGISK_DOKUMENT_ID")),
                                             ARecord.OldValue(QStringLiteral("JOURNALNR")),
                                             ARecord.Value(QStringLiteral("JOURNALNR")));
    } else if (AAction == u'I') {
        APackage->NewJournalnrForDokument(ARecord.Value(QStringLiteral("LOGISK_DOKUMENT_ID")),
                                          ARecord.Value(QStringLiteral("JOURNALNR")));
        // The journal number is searched for as text, together with the document's id as a number.
        ANewRowId = ARecord.RowIdByKeyAndText(QStringLiteral("TOPARK.JOURNALNR_FOR_DOKUMENT"),
                                              QStringLiteral("LOGISK_DOKUMENT_ID"),
                                              Int(ARecord.Value(QStringLiteral("LOGISK_DOKUMENT_ID"))),
                                              QStringLiteral("JOURNALNR"), Text(ARecord.Value(QStringLiteral("JOURNALNR"))));
    } else {
        Confirm(QStringLiteral("Er du sikker på at du ønsker å fjerne dette journalnummeret fra dette dokumentet?"));
        APackage->RemoveJournalnrForDok(ARecord.OldValue(QStringLiteral("LOGISK_DOKUMENT_ID")),
                                        ARecord.OldValue(QStringLiteral("JOURNALNR")));
    }
}

void ApplyRecord_StedForSakIDokument(TTopark* APackage, IToparkRecord& ARecord, QChar AAction, QString& ANewRowId,
                                     bool& AApplied)
{
    AssertPackage(APackage, "ApplyRecord_StedForSakIDokument");
    if (!Handles(AAction, AApplied))
        return;
    if (AAction == u'U') {
        Confirm(QStringLiteral("Oppdatere sted for sak i dokument?"));
        // Old place, case row, new place: moving case row 31 from place 4 to place 9 gives (4, 31,
        // 9). The case row id is the old one because it is part of the stored key.
        APackage->UpdateStedForSakIDokument(ARecord.OldValue(QStringLiteral("ID_STED")),
                                            ARecord.OldValue(QStringLiteral("SAK_I_DOKUMENT_ID")),
                                            ARecord.Value(QStringLiteral("ID_STED")));
    } else if (AAction == u'I') {
        Confirm(QStringLiteral("Nytt sted for sak i dokument?"));
        QVariant sted = ARecord.Value(QStringLiteral("ID_STED"));
        QVariant sak = ARecord.Value(QStringLiteral("SAK_I_DOKUMENT_ID"));
        APackage->NewStedForSakIDokument(sted, sak);
        // The place is the first pair here, unlike in the theme lookup where the case row comes
        // first. Only the pairing of name and value matters to what is found, not which pair is
        // first.
        ANewRowId = ARecord.RowIdByTwoKeys(QStringLiteral("TOPARK.STED_FOR_SAK_I_DOKUMENT"), QStringLiteral("ID_STED"),
                                           Int(ARecord.Value(QStringLiteral("ID_STED"))),
                                           QStringLiteral("SAK_I_DOKUMENT_ID"),
                                           Int(ARecord.Value(QStringLiteral("SAK_I_DOKUMENT_ID"))));
    } else {
        Confirm(QStringLiteral("Er du sikker på at du ønsker å fjerne dette stedet fra denne saken?"));
        // Old values, so that the stored link is removed even if the row has unsaved edits.
        APackage->RemoveStedForSakIDokument(ARecord.OldValue(QStringLiteral("ID_STED")),
                                            ARecord.OldValue(QStringLiteral("SAK_I_DOKUMENT_ID")));
    }
}

void ApplyRecord_MappeForSakIDokument(TTopark* APackage, IToparkRecord& ARecord, QChar AAction, QString& ANewRowId,
                                      bool& AApplied)
{
    AssertPackage(APackage, "ApplyRecord_MappeForSakIDokument");
    if (!Handles(AAction, AApplied))
        return;
    if (AAction == u'U') {
        Confirm(QStringLiteral("Oppdatere mappe for sak i dokument?"));
        // Same pattern as for places: the old folder and case row point out the link, and the new
        // folder comes last. Folder 2 changed to 6 on case row 31 gives (2, 31, 6).
        APackage->UpdateMappeForSakIDok(ARecord.OldValue(QStringLiteral("ID_Mappe")),
                                        ARecord.OldValue(QStringLiteral("SAK_I_DOKUMENT_ID")),
                                        ARecord.Value(QStringLiteral("ID_Mappe")));
    } else if (AAction == u'I') {
        Confirm(QStringLiteral("Ny særmappe for sak i dokument?"));
        APackage->NewMappeForSakIDokument(ARecord.Value(QStringLiteral("ID_Mappe")),
                                          ARecord.Value(QStringLiteral("SAK_I_DOKUMENT_ID")));
        // The link has no id of its own in this lookup; folder and case row together point it out.
        ANewRowId = ARecord.RowIdByTwoKeys(QStringLiteral("TOPARK.MAPPE_FOR_SAK_I_DOKUMENT"), QStringLiteral("ID_Mappe"),
                                           Int(ARecord.Value(QStringLiteral("ID_Mappe"))),
                                           QStringLiteral("SAK_I_DOKUMENT_ID"),
                                           Int(ARecord.Value(QStringLiteral("SAK_I_DOKUMENT_ID"))));
    } else {
        Confirm(QStringLiteral("Er du sikker på at du ønsker å fjerne denne mappen fra denne saken?"));
        APackage->RemoveMappeForSakIDok(ARecord.OldValue(QStringLiteral("ID_Mappe")),
                                        ARecord.OldValue(QStringLiteral("SAK_I_DOKUMENT_ID")));
    }
}

void ApplyRecord_ArkivTypeForSakIDokument(TTopark* APackage, IToparkRecord& ARecord, QChar AAction,
                                          QString& ANewRowId, bool& AApplied)
{
    AssertPackage(APackage, "ApplyRecord_ArkivTypeForSakIDokument");
    if (!Handles(AAction, AApplied))
        return;
    if (AAction == u'U') {
        // The row is found by its archive type: a new type on it would be dropped unseen.
        if (Int(ARecord.Value(QStringLiteral("ARKIVTYPE_ID"))) != Int(ARecord.OldValue(QStringLiteral("ARKIVTYPE_ID"))))
            throw Exception(ToparkArkivtypeEndretText);
        Confirm(QStringLiteral("Oppdatere arkivtype vedrørende sak i dokument?"));
        // What changes here is the count, not the key. Type 3 on case row 31 going from 2 to 5
        // gives (3, 31, 5).
        APackage->UpdateArkivtypeSakDokument(ARecord.OldValue(QStringLiteral("ARKIVTYPE_ID")),
                                             ARecord.OldValue(QStringLiteral("SAK_I_DOKUMENT_ID")),
                                             ARecord.Value(QStringLiteral("ANTALL")));
    } else if (AAction == u'I') {
        // An insert goes through without a question, unlike an update or a removal of the same
        // row.
        APackage->NewArkivtypeISakIDokument(ARecord.Value(QStringLiteral("ARKIVTYPE_ID")),
                                            ARecord.Value(QStringLiteral("SAK_I_DOKUMENT_ID")),
                                            ARecord.Value(QStringLiteral("ANTALL")));
        ANewRowId = ARecord.RowIdByTwoKeys(QStringLiteral("TOPARK.ARKIVTYPE_I_SAK_I_DOKUMENT"),
                                           QStringLiteral("SAK_I_DOKUMENT_ID"),
                                           Int(ARecord.Value(QStringLiteral("SAK_I_DOKUMENT_ID"))),
                                           QStringLiteral("ARKIVTYPE_ID"),
                                           Int(ARecord.Value(QStringLiteral("ARKIVTYPE_ID"))));
    } else {
        Confirm(QStringLiteral("Er du sikker på at du ønsker å fjerne denne arkivtypen fra denne saken?"));
        APackage->RemoveArkivtypeSakDokument(ARecord.OldValue(QStringLiteral("ARKIVTYPE_ID")),
                                             ARecord.OldValue(QStringLiteral("SAK_I_DOKUMENT_ID")));
    }
}

// --- The dataset's hook ----------------------------------------------------------------------------

QChar ToparkAction(TUpdateKind AKind)
{
    // No default branch, so compilers that check enum switches can warn when a new kind is added
    // without a letter.
    switch (AKind) {
    case ukModify: return u'U';
    case ukInsert: return u'I';
    case ukDelete: return u'D';
    }
    // Reached only for a kind outside the three above. Handles turns the letter down, so the
    // handler does nothing and reports the record as not applied.
    return u'?';
}

void ToparkApplyRecord(TToparkRecordHandler AHandler, TTopark* APackage, TOracleDataSet* ADataSet, QChar AAction,
                       QString& ANewRowId, bool& AApplied)
{
    QIV_ASSERT(AHandler != nullptr);
    // Lives only for this call, so a handler must not keep a reference to it.
    TToparkDataSetRecord record(ADataSet);
    try {
        AHandler(APackage, record, AAction, ANewRowId, AApplied);
    } catch (const EOracleError& e) {
        // The server's guard of the archive refuses a user without write access.
        if (e.ErrorCode() == ToparkSkrivevernKode)
            throw Exception(ToparkIngenSkrivetilgangText);
        // Any other server error goes on as the same exception object, with its type and code
        // intact for the caller.
        throw;
    }
}

std::function<void(TOracleDataSet*, TUpdateKind, QString&, bool&)> ToparkApplyRecordHook(TToparkRecordHandler AHandler,
                                                                                           TTopark* APackage)
{
    // Checked when the hook is made, so a missing handler shows up at setup and not at the first
    // saved row.
    QIV_ASSERT(AHandler != nullptr);
    // Both pointers are copied into the hook, but the package itself is not: it must live as long
    // as the hook can be called. A null package is accepted here and raises an error in the
    // handler at each call. The dataset is not captured; it comes with each call.
    return [AHandler, APackage](TOracleDataSet* ADataSet, TUpdateKind AKind, QString& ARowId, bool& AHandled) {
        ToparkApplyRecord(AHandler, APackage, ADataSet, ToparkAction(AKind), ARowId, AHandled);
    };
}
