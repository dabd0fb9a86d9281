#pragma once
// The register picker of the place picker and the people-group picker: a search dialog over one register with
// a text criterion per column, a result grid whose double-clicked rows go to the caller one by one
// while the dialog stays open, and a new row made from the criteria typed. The criteria typed are
// remembered for the rest of the program run, per picker.
#include "basis/QIV_Basis.h"
#include "basis/QIV_Interaction.h"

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
class TDOAQueryBuilder;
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
    struct TCriterion {
        QString Edit;   // the edit's object name
        QString Label;  // its caption
        QString Column; // the register's column
    };
    struct TColumn {
        QString Caption;
        QString Column;
    };
    struct TRegister {
        QString Caption;
        QString Hint;
        QString Table;
        QString Alias;
        QString KeyColumn;
        QString DatasetName;
        QString AddCaption;
        QVector<TCriterion> Criteria;  // in filter order
        QVector<TColumn> GridColumns;  // in grid order
        QStringList OrderBy;           // ascending, in this order
        QStringList InsertOrder;       // the columns of a new row, in this order
        QString NoCurrentRowMessage;
        QString CountText;             // "%1 ..." under the grid
        QString Sequence;              // gives a new row its id
        // A refusal of the sequence or the insert for want of rights (no such object as the user
        // sees it, or insufficient privileges) in plain words; empty: every error as it is.
        QString RightsMessage;
    };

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
    // The new row's id from the register's sequence.
    int NextId();
    // Runs the insert with its values bound to the variables of their names (the id as a whole
    // number, the texts as strings), under the hourglass; nothing is committed.
    void ExecInsert(const QString& i_sql, const QVector<QPair<QString, QVariant>>& i_values);
    // Runs the step, with a refusal for want of rights worded as the register says.
    void WithRightsMessage(const std::function<void()>& i_step);
    QString CriterionText(const TCriterion& i_criterion) const;

    TRegister fRegister;
    QivRef<IQivDBServices> fDBServices;
    TRegisterIdEvent fOnChosen;
    std::unique_ptr<TDOAQueryBuilder> fQueryBuilder;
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
