#pragma once
// A two-column form over the fields of a dataset's current row: the field's name on the left, its
// value on the right, edited in place. A typed value takes the row into editing; the dataset's
// owner stores it. Read-only fields (and ROWID) are shown but not edited.
#include <QString>
#include <QWidget>

#include <vector>

class QFormLayout;
class QLineEdit;
class TOracleDataSet;

class TQivFeltSkjema : public QWidget {
    Q_OBJECT
public:
    explicit TQivFeltSkjema(QWidget* AParent = nullptr);
    void SetDataSet(TOracleDataSet* ADataSet);
    TOracleDataSet* DataSet() const { return fDataSet; }
    // One row for every field of the open dataset but its ROWID, in the dataset's order.
    void LagRaderForAlleFelt();
    int AntallRader() const { return int(fRader.size()); }
    QString Ledetekst(int ARad) const;
    QLineEdit* Editor(int ARad) const;
    // The editor of a field by its name; null when the form has no row for it.
    QLineEdit* EditorFor(const QString& AFelt) const;
    void SetLedetekstBredde(int ABredde);

private:
    struct TRad {
        QString Felt;
        QLineEdit* Edit;
    };
    void VisVerdier();
    void Endret(const TRad& ARad);

    TOracleDataSet* fDataSet = nullptr;
    QFormLayout* fLayout = nullptr;
    std::vector<TRad> fRader;
    int fLedetekstBredde = 108;
    bool fViser = false;
};
