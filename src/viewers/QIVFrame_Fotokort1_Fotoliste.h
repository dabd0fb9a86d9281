#pragma once
// The "Fotoliste" page of the photo card viewer: every card of the search's current result as a
// row, typed into like a spreadsheet. Moving to a row shows its card above; an edited row is
// written on the viewer's session when the grid leaves it and stored with the card's own edits.
// "Slett kort" removes the focused card, "Lagre til Excel" saves the list as a workbook, and
// "Fotoliste import" reads one back in.
#include "platform/oracle/OracleDataSet.h"

#include <QWidget>

class QLineEdit;
class QPushButton;
class TFotolisteSkriv;
class TQIVVFotoark1;
class TQivGrid;

class TframeFotoliste : public QWidget {
    Q_OBJECT
public:
    explicit TframeFotoliste(QWidget* AParent = nullptr);
    ~TframeFotoliste() override;

    // Called once by the viewer, once it has its session.
    void Init(TQIVVFotoark1* i_fotokort);

    void LastInn();
    void SlettKort();
    void LagreTilExcel();
    void FotolisteImport();

    TQivGrid* grdFotoliste = nullptr;
    TOracleDataSet* dsetFotoliste = nullptr;
    TOracleDataSet* dsetPerson = nullptr;
    QLineEdit* txtAntallRader = nullptr;
    QPushButton *btnLastInn = nullptr, *btnSlettKort = nullptr, *btnLagreTilExcel = nullptr, *btnFotolisteImport = nullptr;

    // The grid's column of a field.
    int Kolonne(const QString& AFelt) const;
    // Whether the cell may be typed into now (photographer and date by the rule of the row).
    bool KanEndre(const QModelIndex& ACelle) const;

private:
    void VisRad();
    void LagreRad(TOracleDataSet* ADataSet, TUpdateKind AKind, QString& ARowId, bool& AHandled);
    void FyllPersoner();

    TQIVVFotoark1* fFotokort = nullptr;
    TFotolisteSkriv* fFotolisteSkrivPakke = nullptr;
    bool fHarAlleredeLastetInnData = false;
    int fFjernet = 0; // the card removed by "Slett kort" while its row leaves the list
    QHash<int, QString> fPersoner; // person id -> name, of the viewer's person universe
};
