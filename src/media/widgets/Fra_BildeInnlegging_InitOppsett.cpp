/*
 * Lets the user pick a stored layout, fill in field values in an inspector and get them back as
 * XML. Init must run first, because it makes the query builder and the query inspector that the
 * other methods assert on. ShowLayout carries a layout into the inspector, and GetXMLInitScript
 * goes the other way, saving the inspector into a newly built layout. The id in the combo box's
 * item data decides the layout in both directions.
 */
#include "media/widgets/Fra_BildeInnlegging_InitOppsett.h"

#include "forms/widgets/F_SearchTreeLayoutEditor.h"
#include "forms/widgets/QIV_MetaData_ExpressInspector.h"
#include "forms/widgets/QIV_VerticalGrid.h"
#include "meta/QIV_MetaData.h"
#include "meta/QIV_SearchTreeLayout.h"
#include "ui_Fra_BildeInnlegging_InitOppsett.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

TfraBildeInnlegging_InitOppsett::TfraBildeInnlegging_InitOppsett(QWidget* AParent)
    : QWidget(AParent), ui(std::make_unique<Ui::TfraBildeInnlegging_InitOppsett>())
{
    ui->setupUi(this);
    cboLayout = ui->cboLayout;
    btnRedigerOppsett = ui->btnRedigerOppsett;
    cxInspector = ui->cxInspector;
    // The activated signal comes only from a choice by the user, so the setCurrentIndex in
    // FillLayouts does not load a layout by itself.
    connect(cboLayout, &QComboBox::activated, this, [this] { QivRunCommand([this] { ShowLayout(); }); });
    connect(btnRedigerOppsett, &QPushButton::clicked, this, [this] {
        QivRunCommand([this] {
            EditSearchTreeLayouts(fTable, false);
            FillLayouts(true);
        });
    });
    connect(ui->btnVisXML, &QPushButton::clicked, this,
            [this] { QivRunCommand([this] { ui->memXML->setPlainText(GetXMLInitScript()); }); });
}

TfraBildeInnlegging_InitOppsett::~TfraBildeInnlegging_InitOppsett() = default;

void TfraBildeInnlegging_InitOppsett::Init(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_table)
{
    QIV_ASSERT(i_dbServices != nullptr);
    QIV_ASSERT(i_table != nullptr);
    fDBServices = i_dbServices;
    fTable = i_table;
    auto builder = std::make_shared<TQivQueryBuilder>(fTable->MetaData()->SelfRef<IQIVMetaData>(), fTable);
    builder->SetIncludeRootTableRowID(true);
    fQueryBuilder = builder;
    fQueryInspector = std::make_shared<TQivQueryInspector>(fDBServices);
    fQueryInspector->SetInspector(cxInspector);
    // Filled without showing, since ShowLayout follows in any case. That call also covers an empty
    // list, where id 0 gives the full field tree.
    FillLayouts(false);
    ShowLayout();
    const bool preview = QivIsCtrlDown();
    ui->btnVisXML->setVisible(preview);
    ui->memXML->setVisible(preview);
}

int TfraBildeInnlegging_InitOppsett::SelectedLayoutID() const
{
    return cboLayout->currentIndex() < 0 ? 0 : cboLayout->currentData().toInt();
}

void TfraBildeInnlegging_InitOppsett::FillLayouts(bool i_show)
{
    QIV_ASSERT(fTable != nullptr);
    const auto wait = QivWaitManager()->Wait();
    const int remembered = SelectedLayoutID();
    cboLayout->clear();
    TQivMetaIdList layouts;
    fTable->ListPersonalAndPublicInitLayoutsTo(layouts);
    for (const auto& layout : layouts)
        cboLayout->addItem(layout.first, layout.second);
    // With ids 4, 7 and 9 listed and 7 remembered, index 1 is chosen again. If 7 is gone, findData
    // gives -1 and the first entry takes over.
    const int index = remembered > 0 ? cboLayout->findData(remembered) : -1;
    cboLayout->setCurrentIndex(index >= 0 ? index : (cboLayout->count() > 0 ? 0 : -1));
    if (i_show && cboLayout->currentIndex() >= 0)
        ShowLayout();
}

namespace {

// Makes a new layout object at each call, so GetXMLInitScript fills one of its own.
QivRef<TQivInitObjectLayout> Layout(TQivMetaData_Table* ATable, const QivRef<IQivQueryBuilder>& ABuilder, int AId)
{
    QIV_ASSERT(ABuilder != nullptr);
    if (AId > 0) {
        auto layout = std::make_shared<TQivInitObjectLayout>(ATable->MetaData()->SelfRef<IQIVMetaData>());
        layout->LoadFromDB(ABuilder->GetRootNode(), AId);
        return layout;
    }
    return TQivSearchTreeLayout::CreateFullSearchTree<TQivInitObjectLayout>(ABuilder->GetRootNode());
}

} // namespace

void TfraBildeInnlegging_InitOppsett::ShowLayout()
{
    QIV_ASSERT(fQueryInspector != nullptr);
    const auto wait = QivWaitManager()->Wait();
    const int id = SelectedLayoutID();
    fQueryInspector->LoadInitObjectLayout(Layout(fTable, fQueryBuilder, id));
    if (id > 0)
        cxInspector->expandAll();
}

QString TfraBildeInnlegging_InitOppsett::GetXMLInitScript()
{
    QIV_ASSERT(fQueryInspector != nullptr);
    // A value still being typed is posted first, so that it reaches the XML.
    cxInspector->PostEdit();
    auto layout = Layout(fTable, fQueryBuilder, SelectedLayoutID());
    fQueryInspector->SaveToInitObjectLayout(layout);
    return layout->GetXML();
}
