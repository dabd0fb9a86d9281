#pragma once
// The viewer of system cases (reported faults and wishes of the collection system): one row of
// the case table in plain edits, with the tool bar Ny, Lagre, Angre, Slett, Forrige and Neste. A
// new case gets the next case number and today's date; the labels follow the display names of
// the table's fields.
#include "forms/widgets/Fra_CommonBasicObjectViewer.h"
#include "viewers/U_SystemSakModel.h"

#include <QList>

class QAction;
class QGroupBox;
class QLabel;
class QWidget;
class TOracleDataSet;
class TQivFieldBinder;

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

    TQivSystemSakModel* Model() const { return fModel; }

private:
    void SettOverskrifter();
    // The editors bound to the case, once its table is known.
    void Koble();
    QList<TFelt> fFelter;
    TQivSystemSakModel* fModel = nullptr;
    TQivFieldBinder* fBinder = nullptr;
};
