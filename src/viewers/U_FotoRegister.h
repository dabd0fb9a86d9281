#pragma once
// The registers the photo card's register picker searches (places and people groups), declared
// once each, and the search of one register without a window: a text criterion per column
// (matched as the search form matches a pattern), the rows in the register's order with their
// count, and a new row made from the criteria typed with an id from the register's sequence. A
// new row is not committed: it belongs to the caller's transaction.
#include "basis/QIV_Basis.h"
#include "forms/QIV_DatasetKit.h"

#include <QObject>
#include <QStringList>
#include <QVector>

struct TQivFotoRegister {
    struct TCriterion {
        QString Edit;   // the edit's object name
        QString Label;  // its caption
        QString Column; // the register's column
    };
    struct TColumn {
        QString Caption;
        QString Column;
    };
    QString Caption;
    QString ObjectName; // the picker's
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

// The place register STED, by twelve criteria.
const TQivFotoRegister& QivFotoRegister_Sted();
// The shared register of people groups, by name and OWC code.
const TQivFotoRegister& QivFotoRegister_Folkegruppe();

class TQivFotoRegisterSok : public QObject {
    Q_OBJECT
public:
    TQivFotoRegisterSok(QObject* AOwner, const TQivFotoRegister& ARegister, const QivRef<IQivDBServices>& AServices);
    ~TQivFotoRegisterSok() override;

    const TQivFotoRegister& Register() const { return fRegister; }
    // The rows found (read-only).
    TOracleDataSet* Dataset() const { return fDataset; }
    // Searches with one text per criterion, in the register's order (an empty text matches
    // everything); answers how many rows the register holds that match.
    int Sok(const QStringList& ATekster);
    // The key of a row found.
    int Id(int ARad);
    // Makes a new row from one text per criterion (the empty ones left out) and answers its id.
    int LeggTilNy(const QStringList& ATekster);

private:
    // Runs the step, with a refusal for want of rights worded as the register says.
    void WithRightsMessage(const std::function<void()>& AStep) const;
    TQivFotoRegister fRegister;
    QivRef<IQivDBServices> fServices;
    TQivDatasetKit* fKit = nullptr;
    TOracleDataSet* fDataset = nullptr;
};
