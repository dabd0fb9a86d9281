// The program's style copies a line edit's panel once drawn: the copies must be the pixels the
// machine's style draws, for every size, state, palette and device pixel ratio.
#include "basis/widgets/QIV_Style.h"
#include "support/PaintCounter.h"

#include <vector>
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTreeWidget>
#include <QPainter>
#include <QProxyStyle>
#include <QStackedWidget>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <QScopeGuard>

namespace {

// The panel (or AElement) drawn by AStyle at AAt on a window-coloured picture of device pixel
// ratio ARatio, for AWidget, by a painter that smooths the pictures it scales where ASmooth.
QImage Panel(const QStyle& AStyle, const QStyleOptionFrame& AOption, QPoint AAt, qreal ARatio = 1,
             QStyle::PrimitiveElement AElement = QStyle::PE_PanelLineEdit, const QWidget* AWidget = nullptr,
             bool ASmooth = false)
{
    const QSizeF logical = QSizeF(AOption.rect.size() + QSize(AAt.x() + 4, AAt.y() + 4));
    QImage image(std::ceil(logical.width() * ARatio), std::ceil(logical.height() * ARatio),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ARatio);
    image.fill(AOption.palette.color(QPalette::Window));
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform, ASmooth);
    p.translate(AAt);
    AStyle.drawPrimitive(AElement, &AOption, &p, AWidget);
    p.end();
    return image;
}

// The largest difference of any colour channel of any pixel.
int Difference(const QImage& A, const QImage& B)
{
    if (A.size() != B.size())
        return 256;
    int most = 0;
    for (int y = 0; y < A.height(); ++y)
        for (int x = 0; x < A.width(); ++x) {
            const QRgb a = A.pixel(x, y), b = B.pixel(x, y);
            most = std::max({most, qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b)),
                         qAbs(qAlpha(a) - qAlpha(b))});
        }
    return most;
}

// AWidget painted into ARegion only, on a picture of its size filled with ABackground, of device
// pixel ratio ARatio.
QImage Rendered(QWidget& AWidget, const QRegion& ARegion, const QColor& ABackground, qreal ARatio = 1)
{
    QImage image((QSizeF(AWidget.size()) * ARatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ARatio);
    image.fill(ABackground);
    AWidget.render(&image, QPoint(), ARegion);
    return image;
}

} // namespace

TEST(ProgramStyle, APanelDrawnAgainIsThePixelsTheBaseStyleDraws)
{
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    TQivStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette other = fusion->standardPalette();
    other.setColor(QPalette::Base, QColor(255, 250, 205));
    other.setColor(QPalette::Window, QColor(200, 210, 230));
    other.setColor(QPalette::Highlight, QColor(200, 30, 30));
    struct Case {
        QSize size;
        QStyle::State state;
        bool otherPalette;
    };
    const QStyle::State enabled = QStyle::State_Enabled | QStyle::State_Active;
    const Case cases[] = {
        {{120, 24}, enabled, false},
        {{120, 24}, enabled | QStyle::State_HasFocus, false},
        {{120, 24}, enabled | QStyle::State_ReadOnly, false},
        {{120, 24}, QStyle::State_None, false},
        {{37, 19}, enabled, false},
        {{300, 60}, enabled | QStyle::State_HasFocus, false},
        {{120, 24}, enabled, true},
        {{120, 24}, enabled | QStyle::State_HasFocus, true},
    };
    // At whole logical positions, which land on whole device pixels at some ratios and not at
    // others: drawn the first time and then copied (or drawn, where a copy would land between
    // pixels), where the rectangle is at the painter's origin and where it is not.
    const qreal ratios[] = {1, 1.25, 1.5, 2};
    for (const qreal ratio : ratios)
        for (const Case& c : cases) {
            QStyleOptionFrame option;
            option.rect = QRect(QPoint(0, 0), c.size);
            option.state = c.state;
            option.palette = c.otherPalette ? other : fusion->standardPalette();
            option.lineWidth = 1;
            for (const QPoint at : {QPoint(3, 5), QPoint(17, 2), QPoint(4, 4), QPoint(3, 5), QPoint(2, 8)})
                EXPECT_LE(Difference(Panel(style, option, at, ratio), Panel(*fusion, option, at, ratio)), 2)
                    << ratio << " " << c.size.width() << " " << c.state << " at " << at.x() << "," << at.y();
            QStyleOptionFrame moved = option;
            moved.rect.translate(6, 3);
            EXPECT_LE(Difference(Panel(style, moved, QPoint(0, 0), ratio), Panel(*fusion, moved, QPoint(0, 0), ratio)),
                      2)
                << ratio << " " << c.size.width() << " " << c.state << " moved";
        }
}

// A group box's frame is a picture that the machine's style loads and stretches each time it is
// painted. It is drawn once and copied: whole, and into each rectangle of a region of many, as a
// card paints where only some of its fields changed, smoothed as the painter smooths pictures.
TEST(ProgramStyle, AGroupBoxPaintedWholeOrInPartsIsThePixelsTheBaseStyleDraws)
{
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    TQivStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    const QSize size(260, 140);
    const QRegion whole(QRect(QPoint(0, 0), size));
    const QRegion parts = QRegion(10, 30, 80, 20) + QRegion(150, 60, 90, 25) + QRegion(0, 100, 260, 40) +
                          QRegion(120, 0, 20, 140) + QRegion(255, 0, 5, 12);
    ASSERT_GT(parts.rectCount(), 2);
    for (const QString& title : {QString(), QStringLiteral("Registrering")})
        for (const bool checkable : {false, true}) {
            QGroupBox base(title), ours(title);
            for (QGroupBox* box : {&base, &ours}) {
                box->setCheckable(checkable);
                box->resize(size);
            }
            base.setStyle(fusion.get());
            ours.setStyle(&style);
            for (const qreal ratio : {1.0, 1.25, 1.5, 2.0})
                for (const QRegion& region : {whole, parts, parts, whole})
                    EXPECT_LE(Difference(Rendered(ours, region, QColor(200, 210, 230), ratio),
                                         Rendered(base, region, QColor(200, 210, 230), ratio)),
                              2)
                        << ratio << " " << title.toStdString() << " " << checkable << " " << region.rectCount();
            // The frame alone, by a painter that smooths the pictures it scales (as a window's
            // painter does on a screen of two device pixels to one) and by one that does not.
            QStyleOptionFrame frame;
            frame.initFrom(&ours);
            frame.lineWidth = 1;
            for (const qreal ratio : {1.0, 2.0})
                for (const bool smooth : {false, true, false})
                    EXPECT_LE(
                        Difference(Panel(style, frame, QPoint(4, 2), ratio, QStyle::PE_FrameGroupBox, &ours, smooth),
                                   Panel(*fusion, frame, QPoint(4, 2), ratio, QStyle::PE_FrameGroupBox, &base, smooth)),
                        2)
                        << ratio << " " << smooth << " " << title.toStdString() << " " << checkable;
        }
}

// The frame of a scroll area (a memo, a list, a tree) keeps every edge at every ratio: along each
// side, the outermost device pixels the widget paints are the colour the base style draws its
// frame in at one device pixel to one, wherever the widget lies and however large it is (on a
// screen scaled by 1.25 or 1.5 the base style loses some of them). Where a logical pixel is one or
// two device pixels the window is the pixels the base style draws.
TEST(ProgramStyle, AScrollAreasFrameKeepsEveryEdgeAtEveryRatio)
{
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    TQivStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    const auto memo = [] { return new QPlainTextEdit(QStringLiteral("Kyrkja sett fra nord, med bryggene")); };
    const auto text = [] { return new QTextEdit(QStringLiteral("Intern merknad")); };
    const auto list = [] {
        auto* l = new QListWidget;
        l->addItems({QStringLiteral("C:/Foto/a.tif"), QStringLiteral("C:/Foto/a.CR2")});
        return l;
    };
    const auto tree = [] {
        auto* t = new QTreeWidget;
        t->setHeaderLabels({QStringLiteral("Filnavn"), QStringLiteral("Opptaksdato")});
        new QTreeWidgetItem(t, {QStringLiteral("a.tif"), QStringLiteral("01.02.1950")});
        return t;
    };
    const std::pair<const char*, std::function<QWidget*()>> kinds[] = {
        {"QPlainTextEdit", memo}, {"QTextEdit", text}, {"QListWidget", list}, {"QTreeView", tree}};
    // Places and sizes whose edges land on whole device pixels at some ratios and between them at
    // others.
    const QRect places[] = {{11, 11, 279, 92}, {4, 8, 200, 61}, {7, 5, 151, 47}, {12, 3, 98, 34}, {3, 13, 121, 80}};
    for (const auto& [kind, make] : kinds)
        for (const QRect& place : places) {
            struct TWindow {
                QWidget window;
                QWidget* field;
            };
            TWindow ours, base;
            for (TWindow* w : {&ours, &base}) {
                w->field = make();
                w->field->setParent(&w->window);
                w->field->setGeometry(place);
                w->window.resize(place.right() + 9, place.bottom() + 9);
                QStyle* s = w == &ours ? static_cast<QStyle*>(&style) : fusion.get();
                w->window.setStyle(s);
                for (QWidget* child : w->window.findChildren<QWidget*>())
                    child->setStyle(s);
                w->window.setAttribute(Qt::WA_DontShowOnScreen);
                w->window.show();
            }
            const QColor window = QColor(200, 210, 230);
            const QImage plain = Rendered(base.window, QRegion(base.window.rect()), window);
            const QRgb line = plain.pixel(place.left(), place.center().y());
            ASSERT_GT(qAbs(qGray(line) - qGray(plain.pixel(place.center()))), 30) << kind << " the base's frame is seen";
            for (const qreal ratio : {1.0, 1.25, 1.5, 2.0}) {
                const QImage image = Rendered(ours.window, QRegion(ours.window.rect()), window, ratio);
                // The device pixels the widget paints: each corner rounded to the nearest one.
                const QRect pixels(QPoint(qRound(place.left() * ratio), qRound(place.top() * ratio)),
                                   QPoint(qRound((place.right() + 1) * ratio) - 1, qRound((place.bottom() + 1) * ratio) - 1));
                // Two device pixels to one draw the line one pixel in on the right and bottom, as the
                // base style does; the window is the base style's pixels there.
                const std::vector<qreal> alongs = ratio == 2.0 ? std::vector<qreal>{} : std::vector<qreal>{0.25, 0.5, 0.75};
                for (const qreal along : alongs) {
                    const int x = pixels.left() + int(along * pixels.width());
                    const int y = pixels.top() + int(along * pixels.height());
                    const QPoint edges[] = {{pixels.left(), y}, {pixels.right(), y}, {x, pixels.top()}, {x, pixels.bottom()}};
                    const char* const sides[] = {"left", "right", "top", "bottom"};
                    for (int i = 0; i < 4; ++i) {
                        const QRgb seen = image.pixel(edges[i]);
                        EXPECT_LE(std::max({qAbs(qRed(seen) - qRed(line)), qAbs(qGreen(seen) - qGreen(line)),
                                            qAbs(qBlue(seen) - qBlue(line))}),
                                  2)
                            << kind << " at " << ratio << ", " << place.x() << "," << place.y() << " "
                            << place.width() << "x" << place.height() << ": the " << sides[i] << " edge at "
                            << along;
                    }
                }
                if (ratio == 1.0 || ratio == 2.0) {
                    EXPECT_LE(Difference(image, Rendered(base.window, QRegion(base.window.rect()), window, ratio)), 2)
                        << kind << " at " << ratio;
                }
            }
        }
}

namespace {

// Fusion, telling which texts it was asked to draw and how often a group box's parts were placed.
class TCountingFusion : public QProxyStyle {
public:
    TCountingFusion() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    void drawItemText(QPainter* APainter, const QRect& ARect, int AFlags, const QPalette& APalette, bool AEnabled,
                      const QString& AText, QPalette::ColorRole ARole) const override
    {
        Texts << AText;
        QProxyStyle::drawItemText(APainter, ARect, AFlags, APalette, AEnabled, AText, ARole);
    }
    QRect subControlRect(ComplexControl AControl, const QStyleOptionComplex* AOption, SubControl ASub,
                         const QWidget* AWidget) const override
    {
        if (AControl == CC_GroupBox)
            ++Placed;
        return QProxyStyle::subControlRect(AControl, AOption, ASub, AWidget);
    }
    void drawPrimitive(PrimitiveElement AElement, const QStyleOption* AOption, QPainter* APainter,
                       const QWidget* AWidget) const override
    {
        if (AElement == PE_PanelLineEdit)
            ++Panels;
        QProxyStyle::drawPrimitive(AElement, AOption, APainter, AWidget);
    }
    mutable QStringList Texts;
    mutable int Placed = 0;
    mutable int Panels = 0;
};

} // namespace

// A panel drawn once is copied after where the copy lands on whole device pixels: at any whole
// position when a logical pixel is one or two device pixels, and only at some on a screen scaled
// by 1.25 or 1.5, where it is drawn at the others.
TEST(ProgramStyle, APanelIsCopiedWhereTheCopyLandsOnWholeDevicePixelsAndDrawnElsewhere)
{
    auto* counting = new TCountingFusion;
    TQivStyle style(counting);
    QStyleOptionFrame option;
    option.rect = QRect(0, 0, 120, 24);
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    option.palette = counting->standardPalette();
    option.lineWidth = 1;
    const struct {
        qreal ratio;
        QPoint at;
        bool copied;
    } cases[] = {
        {1, {3, 5}, true},    {2, {3, 5}, true},    {1.25, {4, 8}, true},
        {1.25, {3, 5}, false}, {1.5, {2, 8}, true}, {1.5, {3, 6}, false},
    };
    for (const auto& c : cases) {
        Panel(style, option, c.at, c.ratio);
        const int drawn = counting->Panels;
        Panel(style, option, c.at, c.ratio);
        EXPECT_EQ(counting->Panels == drawn, c.copied) << c.ratio << " at " << c.at.x() << "," << c.at.y();
    }
}

// A field inside a group box repaints the box behind it: its title is not drawn when it lies
// wholly outside what is painted, and its parts are placed once while the box stays as it is. A
// text in a rectangle lower than its line still reaches the region below it. The pixels are the
// base style's in every case.
TEST(ProgramStyle, AGroupBoxTitleOutsideThePaintedRegionIsNeitherMeasuredNorDrawn)
{
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    auto* counting = new TCountingFusion;
    TQivStyle style(counting);
    struct TBox {
        QWidget window;
        QGroupBox* box;
        QLineEdit* field;
        QLabel* squeezed;
        QLabel* wrapped;
        explicit TBox(QStyle* AStyle)
        {
            box = new QGroupBox(QStringLiteral("Registrering"), &window);
            box->setGeometry(10, 10, 260, 120);
            field = new QLineEdit(QStringLiteral("Kyrkje i Solør"), box);
            field->setGeometry(12, 40, 200, 24);
            squeezed = new QLabel(QStringLiteral("Åpen for publikum"), box);
            squeezed->setGeometry(12, 74, 200, 30);
            squeezed->setContentsMargins(0, 12, 0, 12); // the text's rectangle 6 high, within it
            squeezed->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            // A text wrapped in a rectangle one line high: its further lines run below it.
            wrapped = new QLabel(QStringLiteral("Fotografert fra kirketårnet mot nord, med bryggene i forgrunnen"),
                                 &window);
            wrapped->setWordWrap(true);
            wrapped->setGeometry(10, 136, 120, 64);
            wrapped->setContentsMargins(0, 0, 0, 48);
            wrapped->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            window.resize(280, 204);
            window.setStyle(AStyle);
            for (QWidget* w : window.findChildren<QWidget*>())
                w->setStyle(AStyle);
            window.setAttribute(Qt::WA_DontShowOnScreen);
            window.show();
        }
    };
    TBox ours(&style), base(fusion.get());
    const QRect field(ours.field->mapTo(&ours.window, QPoint(0, 0)), ours.field->size());
    const QRect title(ours.box->mapTo(&ours.window, QPoint(0, 0)), QSize(ours.box->width(), 16));
    const QRect belowSqueezed(ours.squeezed->mapTo(&ours.window, QPoint(0, 19)), QSize(200, 5));
    const QRect belowWrapped(ours.wrapped->mapTo(&ours.window, QPoint(0, 40)), QSize(120, 20));
    const auto same = [&](const QRegion& ARegion) {
        return Difference(Rendered(ours.window, ARegion, Qt::magenta), Rendered(base.window, ARegion, Qt::magenta));
    };
    const auto drawn = [&](const QString& AText) { return counting->Texts.count(AText); };

    EXPECT_LE(same(QRegion(ours.window.rect())), 2);
    EXPECT_EQ(drawn(QStringLiteral("Registrering")), 1);
    const int placed = counting->Placed;
    EXPECT_GT(placed, 0);

    counting->Texts.clear();
    EXPECT_LE(same(QRegion(field)), 2);
    EXPECT_LE(same(QRegion(field) + QRegion(field.translated(0, 30))), 2);
    EXPECT_EQ(drawn(QStringLiteral("Registrering")), 0);
    EXPECT_EQ(counting->Placed, placed);

    // The text of a label's rectangle lower than its line reaches below it.
    counting->Texts.clear();
    EXPECT_LE(same(QRegion(belowSqueezed)), 2);
    EXPECT_EQ(drawn(QStringLiteral("Åpen for publikum")), 1);
    EXPECT_LE(same(QRegion(belowWrapped)), 2);
    EXPECT_EQ(drawn(ours.wrapped->text()), 1);

    EXPECT_LE(same(QRegion(title)), 2);
    EXPECT_EQ(drawn(QStringLiteral("Registrering")), 1);

    // Another title is placed anew.
    for (TBox* b : {&ours, &base})
        b->box->setTitle(QStringLiteral("Registrert av og dato for registrering"));
    EXPECT_LE(same(QRegion(ours.window.rect())), 2);
    EXPECT_GT(counting->Placed, placed);
}

// A tab widget's pane painted into a region of many rectangles, as a card paints where only some
// of its fields changed: one rectangle at a time, filled with the pane's colour well inside it and
// drawn by the base style where it meets the frame. The pixels are the ones the base style draws.
TEST(ProgramStyle, ATabWidgetsPanePaintedInPartsIsThePixelsTheBaseStyleDraws)
{
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    TQivStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette other = fusion->standardPalette();
    other.setColor(QPalette::Window, QColor(200, 210, 230));
    other.setColor(QPalette::Button, QColor(230, 200, 180));
    const QSize size(300, 200);
    const QRegion parts = QRegion(20, 60, 80, 22) + QRegion(150, 90, 100, 25) + QRegion(0, 150, 300, 50) +
                          QRegion(290, 30, 10, 100) + QRegion(40, 30, 30, 8) + QRegion(130, 40, 25, 120);
    ASSERT_GT(parts.rectCount(), 4);
    for (const QTabWidget::TabPosition position : {QTabWidget::North, QTabWidget::South})
        for (const bool otherPalette : {false, true}) {
            QTabWidget base, ours;
            for (QTabWidget* tabs : {&base, &ours}) {
                tabs->addTab(new QWidget, QStringLiteral("Klassifikasjon"));
                tabs->addTab(new QWidget, QStringLiteral("Fotografer"));
                tabs->setTabPosition(position);
                if (otherPalette)
                    tabs->setPalette(other);
                tabs->resize(size);
                // Laid out, so that the pane has its place.
                tabs->setAttribute(Qt::WA_DontShowOnScreen);
                tabs->show();
            }
            base.setStyle(fusion.get());
            ours.setStyle(&style);
            for (const QRegion& region : {parts, QRegion(QRect(QPoint(0, 0), size)), parts})
                EXPECT_EQ(Difference(Rendered(ours, region, QColor(90, 40, 40)), Rendered(base, region, QColor(90, 40, 40))),
                          0)
                    << int(position) << " " << otherPalette << " " << region.rectCount();
        }
}

namespace {

// A card's window: a tab widget whose first page holds fields and a group box. The fields' and the
// box's frames are copies, within 2 of the base style's pixels (see above).
struct TCard {
    QWidget window;
    QTabWidget* tabs;
    QWidget* page;
    QLineEdit* title;
    TCard(QStyle* AStyle, QTabWidget::TabPosition APosition, const QPalette* APalette)
    {
        tabs = new QTabWidget(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(tabs);
        page = new QWidget;
        auto* fields = new QVBoxLayout(page);
        title = new QLineEdit(QStringLiteral("Kyrkje i Solør"));
        fields->addWidget(new QLabel(QStringLiteral("Tittel")));
        fields->addWidget(title);
        auto* box = new QGroupBox(QStringLiteral("Registrering"));
        auto* inBox = new QVBoxLayout(box);
        inBox->addWidget(new QLineEdit(QStringLiteral("01.02.1950")));
        fields->addWidget(box);
        tabs->addTab(page, QStringLiteral("Klassifikasjon"));
        tabs->addTab(new QWidget, QStringLiteral("Fotografer"));
        tabs->setTabPosition(APosition);
        if (APalette)
            window.setPalette(*APalette);
        if (AStyle) {
            // Every widget its own style: the base style's card is drawn by it alone.
            window.setStyle(AStyle);
            for (QWidget* w : window.findChildren<QWidget*>())
                w->setStyle(AStyle);
        }
        window.resize(360, 260);
    }
};

} // namespace

// A page of a tab widget paints the part of the pane behind it itself: a field changed on the page
// repaints the page and the field, and not the tab widget and the window it sits in. The pixels are
// the ones the base style draws, whole and in parts, for tabs on each side and another palette,
// and once the tab widget shows no pane (document mode) they are what Qt paints without the style.
TEST(ProgramStyle, ATabsPagePaintsThePaneBehindItAsTheBaseStyleDoes)
{
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    const QString before = QApplication::style()->name();
    QApplication::setStyle(new TQivStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    const auto restore = qScopeGuard([&] { QApplication::setStyle(QStyleFactory::create(before)); });
    QPalette other = fusion->standardPalette();
    other.setColor(QPalette::Window, QColor(200, 210, 230));
    other.setColor(QPalette::Button, QColor(230, 200, 180));
    for (const QTabWidget::TabPosition position : {QTabWidget::North, QTabWidget::South, QTabWidget::West})
        for (const QPalette* palette : {static_cast<const QPalette*>(nullptr), static_cast<const QPalette*>(&other)}) {
            TCard ours(nullptr, position, palette), base(fusion.get(), position, palette);
            for (TCard* card : {&ours, &base}) {
                card->window.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&card->window));
            }
            ASSERT_TRUE(ours.page->testAttribute(Qt::WA_OpaquePaintEvent));
            ASSERT_FALSE(base.page->testAttribute(Qt::WA_OpaquePaintEvent));
            const QRect field(ours.title->mapTo(&ours.window, QPoint(0, 0)), ours.title->size());
            const QRegion parts = QRegion(field) + QRegion(field.translated(40, 60)) + QRegion(0, 0, 360, 8);
            for (const QRegion& region : {QRegion(ours.window.rect()), parts})
                EXPECT_LE(Difference(Rendered(ours.window, region, Qt::magenta), Rendered(base.window, region, Qt::magenta)),
                          2)
                    << int(position) << " " << (palette != nullptr) << " " << region.rectCount();

            // A field changed: the page and the field repaint; the tab widget and the window do not.
            ours.window.repaint();
            QCoreApplication::processEvents();
            TPaintCounter tabs(ours.tabs), window(&ours.window), page(ours.page), title(ours.title);
            ours.title->setText(QStringLiteral("Gard på Hedmarken"));
            base.title->setText(QStringLiteral("Gard på Hedmarken"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return title.Paints > 0; }));
            EXPECT_GT(page.Paints, 0);
            EXPECT_EQ(tabs.Paints, 0);
            EXPECT_EQ(window.Paints, 0);
            EXPECT_LE(Difference(ours.window.grab().toImage(), base.window.grab().toImage()), 2);

            // No pane: the page leaves the background to Qt from its next paint on.
            for (TCard* card : {&ours, &base})
                card->tabs->setDocumentMode(true);
            ours.window.grab();
            QCoreApplication::processEvents();
            EXPECT_FALSE(ours.page->testAttribute(Qt::WA_OpaquePaintEvent));
            EXPECT_LE(Difference(Rendered(ours.window, QRegion(ours.window.rect()), Qt::magenta),
                                 Rendered(base.window, QRegion(base.window.rect()), Qt::magenta)),
                      2)
                << int(position) << " " << (palette != nullptr);
        }
}

// A one-line text drawn by the style in a rectangle, the first time and again, is the pixels the
// base style draws: in every alignment, cut off where the rectangle is smaller, in its role's
// colour, in other fonts, moved by part of a pixel and at another resolution. Texts the painter
// rewrites or places by rules of their own (a mnemonic, spaces at the ends, a tab, two lines),
// disabled texts and right-to-left painters are drawn as the base style draws them as well.
TEST(ProgramStyle, ATextDrawnAgainIsThePixelsTheBaseStyleDraws)
{
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    TQivStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::WindowText, QColor(20, 60, 140));
    palette.setColor(QPalette::ButtonText, QColor(150, 30, 30));
    QFont bold = QApplication::font();
    bold.setBold(true);
    QFont large = QApplication::font();
    large.setPixelSize(23);
    large.setItalic(true);
    QFont underlined = QApplication::font();
    underlined.setUnderline(true);
    struct TCase {
        const char* name;
        QRect rect;
        int flags;
        QString text;
        QFont font;
        QPalette::ColorRole role = QPalette::WindowText;
        bool enabled = true;
        QPointF moved = QPointF(0, 0);
        Qt::LayoutDirection direction = Qt::LeftToRight;
        int dpi = 0; // the picture's resolution, where not the screen's
    };
    const QString caption = QStringLiteral("Er utført");
    const QFont plain = QApplication::font();
    const TCase cases[] = {
        {"left, top", QRect(4, 4, 150, 30), Qt::AlignLeft | Qt::AlignTop, caption, plain},
        {"left, centred", QRect(4, 4, 150, 30), Qt::AlignLeft | Qt::AlignVCenter, caption, plain},
        {"centred", QRect(4, 4, 150, 30), Qt::AlignCenter, QStringLiteral("Åpen for publikum"), plain},
        {"right, centred", QRect(4, 4, 150, 30), Qt::AlignRight | Qt::AlignVCenter, caption, plain},
        {"right, bottom", QRect(4, 4, 150, 30), Qt::AlignRight | Qt::AlignBottom, caption, plain},
        {"leading, with mnemonics shown", QRect(4, 4, 150, 30),
         Qt::AlignLeading | Qt::AlignVCenter | Qt::TextShowMnemonic, QStringLiteral("Korrekturlest"), plain},
        {"wider than its rectangle", QRect(4, 4, 40, 30), Qt::AlignLeft | Qt::AlignVCenter,
         QStringLiteral("Kyrkje i Solør, sett fra nord"), plain},
        {"lower than its line", QRect(4, 10, 150, 6), Qt::AlignLeft | Qt::AlignVCenter, caption, plain},
        {"not clipped", QRect(4, 10, 40, 6), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip,
         QStringLiteral("Kyrkje i Solør"), plain},
        {"a button's role", QRect(4, 4, 150, 30), Qt::AlignCenter, caption, plain, QPalette::ButtonText},
        {"no role", QRect(4, 4, 150, 30), Qt::AlignCenter, caption, plain, QPalette::NoRole},
        {"bold", QRect(4, 4, 150, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Registrering"), bold},
        {"large and italic", QRect(4, 4, 150, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Æøå ÆØÅ fjord"),
         large},
        {"moved by part of a pixel", QRect(4, 4, 150, 30), Qt::AlignLeft | Qt::AlignVCenter, caption, plain,
         QPalette::WindowText, true, QPointF(0.4, 0.7)},
        {"underlined", QRect(4, 4, 150, 30), Qt::AlignLeft | Qt::AlignVCenter, caption, underlined},
        {"a mnemonic", QRect(4, 4, 150, 30), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
         QStringLiteral("&Neste"), plain},
        {"spaces at the ends", QRect(4, 4, 150, 30), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral(" Neste  "),
         plain},
        {"a tab", QRect(4, 4, 150, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Nr.\t12"), plain},
        {"two lines", QRect(4, 4, 150, 40), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Nr.\n12"), plain},
        {"disabled", QRect(4, 4, 150, 30), Qt::AlignLeft | Qt::AlignVCenter, caption, plain, QPalette::WindowText,
         false},
        {"right to left", QRect(4, 4, 150, 30), Qt::AlignLeading | Qt::AlignVCenter, caption, plain,
         QPalette::WindowText, true, QPointF(0, 0), Qt::RightToLeft},
        // The caption drawn on the screen above, now at a printer's resolution.
        {"at 300 dpi", QRect(4, 4, 150, 40), Qt::AlignLeft | Qt::AlignVCenter, caption, plain, QPalette::WindowText,
         true, QPointF(0, 0), Qt::LeftToRight, 300},
    };
    const auto drawn = [&](const QStyle& AStyle, const TCase& ACase) {
        QImage image(160, 50, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        if (ACase.dpi) {
            image.setDotsPerMeterX(qRound(ACase.dpi / 0.0254));
            image.setDotsPerMeterY(qRound(ACase.dpi / 0.0254));
        }
        QPainter p(&image);
        p.setFont(ACase.font);
        p.setPen(QColor(0, 120, 0));
        p.setLayoutDirection(ACase.direction);
        p.translate(ACase.moved);
        AStyle.drawItemText(&p, ACase.rect, ACase.flags, palette, ACase.enabled, ACase.text, ACase.role);
        // The painter's pen is left as it was.
        EXPECT_EQ(p.pen().color(), QColor(0, 120, 0)) << ACase.name;
        return image;
    };
    for (const TCase& c : cases) {
        const QImage expected = drawn(*fusion, c);
        EXPECT_EQ(Difference(drawn(style, c), expected), 0) << c.name;
        EXPECT_EQ(Difference(drawn(style, c), expected), 0) << c.name << ", drawn again";
    }
}
