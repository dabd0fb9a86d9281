#pragma once
// The viewer of system cases (reported faults and wishes of the collection system): one row of
// the case table in plain edits, with the tool bar Ny, Lagre, Angre, Slett, Forrige and Neste. A
// new case gets the next case number and today's date; the labels follow the display names of
// the table's fields.
#include "forms/widgets/Fra_CommonBasicObjectViewer.h"

#include <QList>

class QAction;
class QGroupBox;
class QLabel;
class QWidget;
class TOracleDataSet;

class TQIVV_SystemSak : public TQivCommonBasicObjectViewer {
    Q_OBJECT
public:
    TQIVV_SystemSak(QObject* AOwner, TQIV_MetaController* AMetaController, int ATableId);
    ~TQIVV_SystemSak() override;

    void Init(const QivRef<IQivViewerInitArguments>& i_arguments) override;
    QString CreateNewObject() override;
    void LoadObject() override;
    // Deletes the open case after the hideable confirmation; "Lagre" stores the deletion.
    void Slett();
    void UpdateActions();

    // A column of the case and the control that shows it.
    struct TFelt {
        QString Kolonne;
        QWidget* Kontroll = nullptr;
        QWidget* Etikett = nullptr;
    };
    QWidget* Kontroll(const QString& AKolonne) const;
    QString Etikett(const QString& AKolonne) const;

    TOracleDataSet* dsetSak = nullptr;
    QAction* ActionNew = nullptr;
    QAction* ActionCommit = nullptr;
    QAction* ActionRollback = nullptr;
    QAction* ActionDelete = nullptr;
    QAction* ActionPrevious = nullptr;
    QAction* ActionNext = nullptr;

private:
    void SettOverskrifter();
    void VisFelter();
    void Endret(const TFelt& AFelt, const QString& ATekst);
    QList<TFelt> fFelter;
    bool fViser = false;
};

inline const QString QivSystemSakText_Opptatt =
    QStringLiteral("Saksnummer %1 ble tatt av en annen bruker i samme øyeblikk. Trykk «Ny» for å opprette saken på nytt.");
inline const QString QivSystemSakText_UgyldigDato =
    QStringLiteral("«%1» er ingen gyldig dato. Skriv datoen som dd.mm.åååå, for eksempel 24.03.2025.");
