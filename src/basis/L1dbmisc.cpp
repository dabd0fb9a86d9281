/*
 * Translates Oracle type names to field types, reads "0"/"1" text fields as Booleans, and holds
 * one dataset position to return to. The two conversions raise an Exception for a value they do
 * not know instead of guessing. The bookmark works in pairs: SetIt before the dataset is moved,
 * GotoAndFree afterwards.
 */
#include "basis/L1dbmisc.h"

#include "platform/common/QivException.h"

TFieldType L1FieldTypeNameToFieldType(const QString& ATypeName)
{
    // The upper-cased copy is for comparing; ATypeName keeps its spelling for the error text.
    // Apart from TIMESTAMP, names must match in full.
    const QString n = ATypeName.toUpper();
    if (n == QLatin1String("VARCHAR2") || n == QLatin1String("CHAR"))
        return ftString;
    if (n == QLatin1String("NUMBER"))
        return ftFloat;
    if (n == QLatin1String("DATE"))
        return ftDate;
    if (n == QLatin1String("BOOLEAN"))
        return ftBoolean;
    if (n == QLatin1String("LONG"))
        return ftMemo;
    if (n == QLatin1String("CLOB"))
        return ftOraClob;
    if (n == QLatin1String("LONG RAW"))
        return ftMemo;
    if (n == QLatin1String("FLOAT"))
        return ftFloat;
    if (n == QLatin1String("PL/SQL BOOLEAN"))
        return ftBoolean;
    if (n == QLatin1String("INTEGER"))
        return ftInteger;
    if (n == QLatin1String("BLOB") || n == QLatin1String("BFILE"))
        return ftOraBlob;
    if (n == QLatin1String("ROWID"))
        return ftString;
    if (n == QLatin1String("ORDIMAGE") || n == QLatin1String("ORDAUDIO") || n == QLatin1String("ORDVIDEO"))
        return ftBlob;
    if (n == QLatin1String("XMLTYPE"))
        return ftOraClob;
    if (n == QLatin1String("NVARCHAR2") || n == QLatin1String("NCHAR"))
        return ftWideString;
    // Nine characters are compared because a precision or time zone may follow: "TIMESTAMP(6)"
    // also gives ftDateTime.
    if (n.left(9) == QLatin1String("TIMESTAMP"))
        return ftDateTime;
    if (n == QLatin1String("INTERVAL") || n == QLatin1String("INTEGERINTERVAL") || n == QLatin1String("NUMBERINTERVAL") ||
        n == QLatin1String("DATEINTERVAL"))
        return ftString;
    if (n == QLatin1String("RAW"))
        return ftBlob;
    throw Exception(QStringLiteral("The routine L1FieldTypeNameToFieldType in unit L1DBMisc doesn't implement casting of the type '") +
                    ATypeName + QStringLiteral("'.") + QStringLiteral("\r\n") +
                    QStringLiteral("This routine must be extended to handle this type."));
}

bool L1StringFieldAsBoolean(TOracleField* AField, bool AValueForNull)
{
    QIV_ASSERT(AField != nullptr);
    // Null is settled before the text is looked at, so it never reaches the throw below.
    if (AField->IsNull())
        return AValueForNull;
    QString text = AField->AsString();
    if (text == QLatin1String("0"))
        return false;
    if (text == QLatin1String("1"))
        return true;
    // Only the exact one-character texts pass; "1 " with a blank or an empty text that is not null
    // ends here.
    throw Exception(QStringLiteral("Forventet boolsk verdi (av type streng) i feltet: ") + AField->FieldName() +
                    QStringLiteral(", men verdien var: ") + text);
}

void TL1Bookmark::SetIt(TOracleDataSet* i_dataset)
{
    fDataset = i_dataset;
    fBookmark = i_dataset ? i_dataset->GetBookmark() : 0;
    // A null dataset leaves the holder empty. There is only one slot, so a new SetIt replaces a
    // bookmark not yet used.
    fHasBookmark = i_dataset != nullptr;
}

void TL1Bookmark::GotoAndFree()
{
    if (!fHasBookmark)
        return;
    // Cleared before the move, so the bookmark is used up even if GotoBookmark throws.
    fHasBookmark = false;
    if (fDataset)
        fDataset->GotoBookmark(fBookmark);
}

TL1Bookmark* L1Bookmark()
{
    static TL1Bookmark* bookmark = new TL1Bookmark; // lives as long as the program
    return bookmark;
}
