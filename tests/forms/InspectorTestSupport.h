#pragma once
// The search inspector over the photo card (FOTOARK) of the demo museum: a builder on the card,
// a grid the inspector works on, and a search-tree layout with a field of every kind of row.
#include "forms/widgets/QIV_MetaData_ExpressInspector.h"
#include "meta/QueryTestSupport.h"

#include <QApplication>
#include <QTest>

namespace InspectorTest {

using namespace QueryTest;

// Saves a picture of the widget when KOLVANE_SCREENSHOT_DIR names a folder (to look at it).
inline void Screenshot(QWidget& w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KOLVANE_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Waits (events processed) until the condition holds, at most 10 seconds.
inline bool WaitFor(const std::function<bool()>& i_condition)
{
    return QTest::qWaitFor(i_condition, 10000);
}

class InspectorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        builder = std::make_shared<TQivQueryBuilder>(Model(1), Table(1, 101));
        root = builder->GetRootNode();
        sted = Child(Child(root, QStringLiteral("FOTOARK_STED_FOTOARK")), QStringLiteral("FOTOARK_STED_STED"));
        gjenstand = Child(Child(root, QStringLiteral("GJENSTAND_PAA_FOTO_FOTOARK")),
                          QStringLiteral("GJENSTAND_PAA_FOTO_GJENSTAND"));
        inspector = std::make_shared<TQivQueryInspector>(Services());
        grid.resize(520, 640);
        inspector->SetInspector(&grid);
    }

    void TearDown() override { inspector->SetInspector(nullptr); }

    // A layout with a field of every kind: free text, numbers, a date, an interval, two lookups,
    // a context field, a pick list and an upper-case field in groups of their own.
    QivRef<TQivSearchTreeLayout> NewLayout()
    {
        auto layout = std::make_shared<TQivSearchTreeLayout>(Model(1));
        layout->SetRootNode(root);
        auto top = layout->GetRootFieldGroup();
        for (const char* name : {"TITTEL", "FOTOARK_ID", "DATERING_FRA", "DATERING_DATO", "DATERING",
                                 "REGISTRERT_AV", "DATERING_PERIODE", "EMNEORD", "LOKALITETSID"})
            top->AddSubField()->SetNodeField(NodeField(root, QString::fromLatin1(name)));
        auto stedGroup = top->AddSubFieldGroup();
        stedGroup->SetCustomTitle(QStringLiteral("Sted"));
        stedGroup->AddSubField()->SetNodeField(NodeField(sted, QStringLiteral("FYLKE")));
        stedGroup->AddSubField()->SetNodeField(NodeField(sted, QStringLiteral("GAARDSNAVN")));
        auto gjenstandGroup = top->AddSubFieldGroup();
        gjenstandGroup->SetCustomTitle(QStringLiteral("Gjenstand"));
        gjenstandGroup->AddSubField()->SetNodeField(NodeField(gjenstand, QStringLiteral("MUSEUMSNR")));
        return layout;
    }

    // The row of the field on the node.
    TQIV_dxInspectorTextRow* RowOf(const QivRef<IQivTableNode>& i_node, const char* i_field)
    {
        auto row = inspector->FindRowByNodeAndField(i_node, i_node->GetTable()->FieldByName(QString::fromLatin1(i_field)),
                                                    true);
        return dynamic_cast<TQIV_dxInspectorTextRow*>(row.get());
    }

    QModelIndex ValueIndex(TQivVerticalGridRow* i_row) { return grid.Model()->IndexOf(i_row, 1); }

    // Types the text into the row as the user does (it reaches the row when the editor closes).
    bool Type(TQivVerticalGridRow* i_row, const QString& i_text)
    {
        return grid.Model()->setData(ValueIndex(i_row), i_text, Qt::EditRole);
    }

    // The constraint conditions the inspector's rows give, joined as the builder joins them.
    QString ConstraintSQL()
    {
        inspector->BuildConstraints(builder);
        return builder->GetQueryConstraints()->GetSQL();
    }

    QivRef<TQivQueryBuilder> builder;
    QivRef<IQivTableNode> root, sted, gjenstand;
    QivRef<TQivQueryInspector> inspector;
    TQivVerticalGrid grid;
};

} // namespace InspectorTest
