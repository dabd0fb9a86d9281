#pragma once
// "Velg": the media object type, the media card type and the relation of the files registered on
// a collection object, in three linked lists (U_BildeInnlegging_Forvalg holds their statements).
#include "media/U_BildeInnlegging_Forvalg.h"

#include <QDialog>

#include <memory>

class QPushButton;
class QTableWidget;
namespace Ui {
class TfrmBildeInnlegging_Forvalg;
}

class TfrmBildeInnlegging_Forvalg : public QDialog {
    Q_OBJECT
public:
    TfrmBildeInnlegging_Forvalg(QWidget* AParent, const QivRef<IQivDBServices>& i_dbServices,
                                TQivMetaData_Table* i_samlingsobjektTable);
    ~TfrmBildeInnlegging_Forvalg() override;

    // Asks for the media card table and the relation through the user interaction; false after
    // "Avbryt" (with null and 0).
    static bool Execute(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_samlingsobjektTable,
                        TQivMetaData_Table*& o_mediakortTable, int& o_relasjonID)
    {
        return QivVelgMediatype(i_dbServices, i_samlingsobjektTable, o_mediakortTable, o_relasjonID);
    }

    // The current rows' choice: the media card table id and the relation id (0 when none).
    int ValgtMediakortTabellId() const;
    int ValgtRelasjonId() const;

    QTableWidget* grdMediaobjekttype = nullptr;
    QTableWidget* grdMediakorttype = nullptr;
    QTableWidget* grdRelasjonstype = nullptr;
    QPushButton* btnOk = nullptr;

private:
    void VisMediakorttyper();
    void VisRelasjoner();
    void OppdaterOk();

    std::unique_ptr<Ui::TfrmBildeInnlegging_Forvalg> ui;
    TQivMediatypeForvalg fForvalg;
};
