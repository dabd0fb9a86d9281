#pragma once
// The initial values of the rows a registration creates (new media cards, or a new collection
// object per file): a search inspector over the table's fields and its related tables', seeded
// from a stored initial-value layout or the full field tree; the rows the user filled become the
// initial-value XML the media server's registrations take.
#include "basis/QIV_Basis.h"

#include <QString>
#include <QWidget>

#include <memory>

class QComboBox;
class QPushButton;
class TQivMetaData_Table;
class TQivQueryInspector;
class TQivVerticalGrid;
class IQivQueryBuilder;
namespace Ui {
class TfraBildeInnlegging_InitOppsett;
}

class TfraBildeInnlegging_InitOppsett : public QWidget {
    Q_OBJECT
public:
    explicit TfraBildeInnlegging_InitOppsett(QWidget* AParent = nullptr);
    ~TfraBildeInnlegging_InitOppsett() override;

    void Init(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_table);
    // The initial-value XML of the rows as they stand (only fields with content).
    QString GetXMLInitScript();
    // The chosen layout's id; 0 when none is chosen (the full field tree).
    int SelectedLayoutID() const;
    TQivMetaData_Table* Table() const { return fTable; }
    const QivRef<IQivDBServices>& DBServices() const { return fDBServices; }

    // Refills the list of the table's initial layouts, keeping the choice, and shows the chosen one.
    void FillLayouts(bool i_show);
    void ShowLayout();

    QComboBox* cboLayout = nullptr;
    QPushButton* btnRedigerOppsett = nullptr;
    TQivVerticalGrid* cxInspector = nullptr;
    std::shared_ptr<TQivQueryInspector> Inspector() const { return fQueryInspector; }

private:
    std::unique_ptr<Ui::TfraBildeInnlegging_InitOppsett> ui;
    QivRef<IQivQueryBuilder> fQueryBuilder;
    std::shared_ptr<TQivQueryInspector> fQueryInspector;
    TQivMetaData_Table* fTable = nullptr;
    QivRef<IQivDBServices> fDBServices;
};
