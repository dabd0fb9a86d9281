#pragma once
// The register picker of the place picker and the people-group picker: a search dialog over one register with
// a text criterion per column, a result grid whose double-clicked rows go to the caller one by one
// while the dialog stays open, and a new row made from the criteria typed. The criteria typed are
// remembered for the rest of the program run, per picker.
#include "basis/QIV_Basis.h"
#include "basis/QIV_Interaction.h"
#include "viewers/U_FotoRegister.h"

#include <QDialog>
#include <QHash>
#include <QIdentityProxyModel>
#include <QPair>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

class QAbstractItemModel;
class QAction;
class QLabel;
class QLineEdit;
class QModelIndex;
class QTableView;
class TOracleDataSet;
class TOracleDataSetModel;

// A grid's model under captions of its own for some of its columns.
class TQivCaptionModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && Captions.contains(section))
            return Captions.value(section);
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
    QHash<int, QString> Captions;
};

// The callback that receives the id of each row chosen.
using TRegisterIdEvent = std::function<void(int i_id)>;

class TfrmFotoRegisterVelger : public QDialog {
    Q_OBJECT
public:
    using TCriterion = TQivFotoRegister::TCriterion;
    using TColumn = TQivFotoRegister::TColumn;
    using TRegister = TQivFotoRegister;

    TfrmFotoRegisterVelger(const TRegister& i_register, const QivRef<IQivDBServices>& i_dbServices,
                           TRegisterIdEvent i_onChosen, QWidget* i_parent = nullptr);
    ~TfrmFotoRegisterVelger() override;

    // The criteria edits and the grid, by object name, for the program's own use and the tests.
    QLineEdit* Edit(const QString& i_name) const;
    QStringList CriteriaTexts() const;
    void SetCriteriaTexts(const QStringList& i_texts);
    TOracleDataSet* Dataset() const { return fDataset; }
    QTableView* Grid() const { return fGrid; }
    QLabel* CountLabel() const { return fCount; }

    // The tool bar's actions.
    void UtforSok();
    void BlankUt();
    void LesFraGjeldendeRad();
    void LeggTilNy();
    // A double click on a row: its id goes to the caller.
    void VelgRad(int i_row);

private:
    void Run(const std::function<void()>& i_step);

    TRegisterIdEvent fOnChosen;
    TQivFotoRegisterSok* fSok = nullptr;
    TOracleDataSet* fDataset = nullptr;
    TOracleDataSetModel* fModel = nullptr;
    QAbstractItemModel* fCaptions = nullptr;
    QTableView* fGrid = nullptr;
    QLabel* fCount = nullptr;
    QVector<QLineEdit*> fEdits;
};

// Shows a picker modally over the criteria remembered from its last use, and remembers what was
// typed when it closes.
template <class TPicker>
void QivShowRegisterPicker(QStringList& e_remembered, const QivRef<IQivDBServices>& i_dbServices,
                           TRegisterIdEvent i_onChosen)
{
    QIV_ASSERT(i_dbServices != nullptr);
    QIV_ASSERT(i_onChosen != nullptr);
    TPicker form(i_dbServices, std::move(i_onChosen));
    form.SetCriteriaTexts(e_remembered);
    TQivDialogRequest<TPicker> request(&form);
    QivInteraction().ExecuteForm(request);
    e_remembered = form.CriteriaTexts();
}

// The picker of one register as a type of its own (a dialog the interaction service tells apart),
// over the criteria remembered from its last use for the rest of the run.
template <class TSelf, const TQivFotoRegister& (*ARegister)()>
class TQivRegisterPicker : public TfrmFotoRegisterVelger {
public:
    TQivRegisterPicker(const QivRef<IQivDBServices>& i_dbServices, TRegisterIdEvent i_onChosen, QWidget* i_parent = nullptr)
        : TfrmFotoRegisterVelger(ARegister(), i_dbServices, std::move(i_onChosen), i_parent)
    {
    }
    // Shows the picker modally; each row chosen goes to the callback.
    static void VisModalt(const QivRef<IQivDBServices>& i_dbServices, TRegisterIdEvent i_onChosen)
    {
        static QStringList remembered;
        QivShowRegisterPicker<TSelf>(remembered, i_dbServices, std::move(i_onChosen));
    }
};
