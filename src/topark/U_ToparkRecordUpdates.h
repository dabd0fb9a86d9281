#pragma once
// The archive's rows are written through the package TOPARK, never by the datasets' own
// statements: one handler per table takes the dataset's insert, update or delete, asks the user
// where the archive wants it (through the user interaction; No and Cancel end the post silently),
// calls the package with the row's values (link rows located by their old keys), reads new keys
// back into the row and answers the ROWID of an inserted row so that the dataset can read it again.
#include "platform/oracle/OracleDataSet.h"

#include <QChar>
#include <QString>
#include <QVariant>
#include <functional>

class TTopark;

// The row a handler applies: its values as edited, as they were read, and the lookup of a row's
// ROWID by its keys (L1GetRowIdByKey and its siblings on the dataset's session).
class IToparkRecord {
public:
    virtual ~IToparkRecord() = default;
    virtual QVariant Value(const QString& AField) const = 0;
    virtual QVariant OldValue(const QString& AField) const = 0;
    virtual void SetValue(const QString& AField, const QVariant& AValue) = 0;
    virtual QString RowIdByKey(const QString& ATable, const QString& AKey, int AValue) = 0;
    virtual QString RowIdByTwoKeys(const QString& ATable, const QString& AKey1, int AValue1, const QString& AKey2,
                                   int AValue2) = 0;
    virtual QString RowIdByKeyAndText(const QString& ATable, const QString& AKey1, int AValue1, const QString& AKey2,
                                      const QString& AValue2) = 0;
};

// The current row of a dataset while it is being applied.
class TToparkDataSetRecord : public IToparkRecord {
public:
    explicit TToparkDataSetRecord(TOracleDataSet* ADataSet);
    QVariant Value(const QString& AField) const override;
    QVariant OldValue(const QString& AField) const override;
    void SetValue(const QString& AField, const QVariant& AValue) override;
    QString RowIdByKey(const QString& ATable, const QString& AKey, int AValue) override;
    QString RowIdByTwoKeys(const QString& ATable, const QString& AKey1, int AValue1, const QString& AKey2,
                           int AValue2) override;
    QString RowIdByKeyAndText(const QString& ATable, const QString& AKey1, int AValue1, const QString& AKey2,
                              const QString& AValue2) override;

private:
    TOracleDataSet* fDataSet;
};

// A handler: the action is "U" update, "I" insert or "D" delete; Applied tells whether the handler
// took the action (any other action is left to the dataset); NewRowId is set for an insert.
using TToparkRecordHandler = void (*)(TTopark* APackage, IToparkRecord& ARecord, QChar AAction, QString& ANewRowId,
                                      bool& AApplied);

void ApplyRecord_FysiskDokument(TTopark* APackage, IToparkRecord& ARecord, QChar AAction, QString& ANewRowId,
                                bool& AApplied);
void ApplyRecord_LogiskDokument(TTopark* APackage, IToparkRecord& ARecord, QChar AAction, QString& ANewRowId,
                                bool& AApplied);
void ApplyRecord_Avsender(TTopark* APackage, IToparkRecord& ARecord, QChar AAction, QString& ANewRowId, bool& AApplied);
void ApplyRecord_Mottaker(TTopark* APackage, IToparkRecord& ARecord, QChar AAction, QString& ANewRowId, bool& AApplied);
void ApplyRecord_SakIDokument(TTopark* APackage, IToparkRecord& ARecord, QChar AAction, QString& ANewRowId,
                              bool& AApplied);
void ApplyRecord_TemaForSakIDokument(TTopark* APackage, IToparkRecord& ARecord, QChar AAction, QString& ANewRowId,
                                     bool& AApplied);
void ApplyRecord_JournalNrForDokument(TTopark* APackage, IToparkRecord& ARecord, QChar AAction, QString& ANewRowId,
                                      bool& AApplied);
void ApplyRecord_StedForSakIDokument(TTopark* APackage, IToparkRecord& ARecord, QChar AAction, QString& ANewRowId,
                                     bool& AApplied);
void ApplyRecord_MappeForSakIDokument(TTopark* APackage, IToparkRecord& ARecord, QChar AAction, QString& ANewRowId,
                                      bool& AApplied);
void ApplyRecord_ArkivTypeForSakIDokument(TTopark* APackage, IToparkRecord& ARecord, QChar AAction,
                                          QString& ANewRowId, bool& AApplied);

// The action character of a dataset's update kind.
QChar ToparkAction(TUpdateKind AKind);
// Runs a handler on the dataset's current row (the document viewer's "Slett" calls the physical
// document's handler so, with "D"). The server's refusal of a user without write access to the
// archive comes back as ToparkIngenSkrivetilgangText.
void ToparkApplyRecord(TToparkRecordHandler AHandler, TTopark* APackage, TOracleDataSet* ADataSet, QChar AAction,
                       QString& ANewRowId, bool& AApplied);
// The dataset's apply hook (TOracleDataSet::OnApplyRecord) that hands its rows to the handler.
std::function<void(TOracleDataSet*, TUpdateKind, QString&, bool&)> ToparkApplyRecordHook(TToparkRecordHandler AHandler,
                                                                                           TTopark* APackage);

// The code with which the server refuses changes of the archive to a user without write access,
// and what the user is told of it.
constexpr int ToparkSkrivevernKode = 20702;
inline const QString ToparkIngenSkrivetilgangText =
    QStringLiteral("Du har ikke skrivetilgang til Topark-arkivet. Endringen ble ikke lagret.");

// The refusal of a changed archive type on a stored row: the row is found by its archive type,
// so a new type is a new row.
inline const QString ToparkArkivtypeEndretText = QStringLiteral(
    "Arkivtypen kan ikke endres på en lagret rad. Fjern arkivtypen fra saken og legg til den nye i stedet.");
