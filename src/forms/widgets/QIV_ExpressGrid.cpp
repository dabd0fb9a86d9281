#include "forms/widgets/QIV_ExpressGrid.h"

#include "basis/QIV_Graphics.h"
#include "basis/QIV_Interaction.h"
#include "basis/widgets/QIV_Style.h"

#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleSession.h"

#include <QApplication>
#include <QCache>
#include <QCollator>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QStyleOptionHeaderV2>
#include <QStyleOptionSlider>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <optional>
#include <set>

namespace {

constexpr quintptr kGroupFlag = quintptr(1) << (sizeof(quintptr) * 8 - 2);
constexpr quintptr kFooterFlag = quintptr(1) << (sizeof(quintptr) * 8 - 3);
constexpr int kImageRowHeight = 36;

// Compares two values for sorting and grouping: null first, numbers as numbers, dates as
// dates, texts in Norwegian order.
int compareValues(const QVariant& a, const QVariant& b)
{
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    const int ta = a.typeId(), tb = b.typeId();
    auto isNumber = [](int t) {
        return t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Double || t == QMetaType::ULongLong;
    };
    if (isNumber(ta) && isNumber(tb)) {
        if (ta == QMetaType::LongLong && tb == QMetaType::LongLong)
            return a.toLongLong() < b.toLongLong() ? -1 : (a.toLongLong() > b.toLongLong() ? 1 : 0);
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ta == QMetaType::QDateTime && tb == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ta == QMetaType::QByteArray || tb == QMetaType::QByteArray)
        return 0;
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::NorwegianBokmal, QLocale::Norway));
        c.setNumericMode(true);
        return c;
    }();
    const int c = collator.compare(a.toString(), b.toString());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Paints the picture of an image column, fitted to the cell.
class TQivGridImageDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const QRect area = option.rect.adjusted(2, 2, -2, -2);
        const int state = index.data(QivGridRole::PictureState).toInt();
        if (state == gpsComing || state == gpsUnreadable) {
            PaintInstead(painter, opt, area, state == gpsComing);
            return;
        }
        const QImage img = index.data(QivGridRole::Image).value<QImage>();
        if (img.isNull())
            return;
        const QSizeF own = img.deviceIndependentSize();
        QSizeF size = own.scaled(QSizeF(area.size()), Qt::KeepAspectRatio);
        if (size.width() > own.width() || size.height() > own.height())
            size = own;
        const QRectF target(QPointF(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2),
                            size);
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(target, img);
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(kImageRowHeight, kImageRowHeight);
    }

private:
    // In place of the picture: that it is coming (in the placeholder's colour), or that it cannot
    // be shown (with the warning sign; the tool tip says why).
    static void PaintInstead(QPainter* APainter, const QStyleOptionViewItem& AOption, const QRect& AArea, bool AComing)
    {
        const bool selected = AOption.state & QStyle::State_Selected;
        const QString caption = AComing ? QivGridPictureComingText : QivGridPictureUnreadableText;
        const QStyle* style = AOption.widget ? AOption.widget->style() : QApplication::style();
        const int side = AComing ? 0 : qMin(AArea.height(), style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, AOption.widget));
        const int gap = AComing ? 0 : 4;
        // Centred as a picture is, where it fits on one line; else from the left, wrapped.
        const int wide = side + gap + AOption.fontMetrics.horizontalAdvance(caption);
        const int left = wide < AArea.width() ? AArea.left() + (AArea.width() - wide) / 2 : AArea.left();
        APainter->save();
        APainter->setClipRect(AArea);
        if (!AComing)
            style->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, AOption.widget)
                .paint(APainter, QRect(left, AArea.top() + (AArea.height() - side) / 2, side, side));
        APainter->setFont(AOption.font);
        APainter->setPen(AOption.palette.color(selected ? QPalette::HighlightedText
                                                        : (AComing ? QPalette::PlaceholderText : QPalette::Text)));
        APainter->drawText(QRect(left + side + gap, AArea.top(), AArea.right() - left - side - gap + 1, AArea.height()),
                           Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, caption);
        APainter->restore();
    }
};

// Cells are typed as the grid shows them: as text, read back by the field's type when the value
// goes to the dataset. Enter takes the value and moves on to the next cell, as Tab does.
class TQivGridEditDelegate : public QStyledItemDelegate {
public:
    TQivGridEditDelegate(const TQivGrid* AGrid, QWidget* AView) : QStyledItemDelegate(AView), fGrid(AGrid), fView(AView)
    {
        // A font, style or theme change lets the kept layouts go.
        AView->installEventFilter(this);
    }
    // While the grid is edited, the focused cell stands out of its marked row: typing goes there.
    // The letters an incremental search has found stand out in the focused cell.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        if (fGrid->IncrementalSearching() && view && index == view->currentIndex()) {
            PaintSearched(painter, option, index);
            return;
        }
        if (!view || view->editTriggers() == QAbstractItemView::NoEditTriggers || index != view->currentIndex() ||
            !(index.flags() & Qt::ItemIsEditable)) {
            PaintCell(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        opt.state &= ~QStyle::State_Selected;
        opt.state &= ~QStyle::State_HasFocus;
        painter->fillRect(opt.rect, opt.palette.color(QPalette::Base));
        QStyledItemDelegate::paint(painter, opt, index);
        painter->save();
        painter->setPen(QPen(opt.palette.color(QPalette::Highlight), 2));
        painter->drawRect(opt.rect.adjusted(1, 1, -1, -1));
        painter->restore();
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QLineEdit*>(editor)->setText(QivGridValueText(index.data(QivGridRole::Value)));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
    }
    // Each time the rows are laid out anew (a new result, as at every card a viewer shows) the view
    // asks every cell of the first row in view for its height, measuring its whole text. It asks
    // without a width (it marks the question so); a cell of one line of plain Latin text is then
    // as high as any other in its font, and it is measured on one letter.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (option.rect.width() != -1 || index.data(Qt::SizeHintRole).isValid())
            return QStyledItemDelegate::sizeHint(option, index);
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const auto plain = [](const QString& AText) {
            return std::all_of(AText.begin(), AText.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x250; });
        };
        if (opt.features & (QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasDecoration |
                            QStyleOptionViewItem::HasCheckIndicator) ||
            !plain(opt.text))
            return QStyledItemDelegate::sizeHint(option, index);
        const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        if (fLineStyle != style || fLineFont != opt.font || fLineFeatures != opt.features || !fLineSize.isValid()) {
            opt.text = QStringLiteral("X");
            fLineSize = style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), opt.widget);
            fLineStyle = style;
            fLineFont = opt.font;
            fLineFeatures = opt.features;
        }
        return fLineSize;
    }

private:
    // A cell's text laid out for a width: whether it is one line, and whether it fits there. One
    // that does not fit is shown cut short: the text cut short, laid out for the width.
    struct TLaidOut {
        QTextLayout Layout;
        QSize Size;
        bool OneLine = false;
        bool Fits = false;
        std::unique_ptr<QTextLayout> CutShort;
    };
    // Laid out texts by text, font, the font's resolution (a font compares equal across
    // resolutions, and a view moved to a screen of another resolution gets its font for that
    // one), direction, alignment and width: the same places, dates and names come back row after
    // row and card after card. Kept up to 2 MB by what each holds: a layout's own workings, its
    // text and its key (a memo of many pages shown in a column counts as much as it holds).
    static constexpr qsizetype kLaidOutBytes = 2 * 1024 * 1024;
    static constexpr qsizetype kLayoutBytes = 1024; // a layout's engine and line, measured
    mutable QCache<QString, TLaidOut> fLaidOut{kLaidOutBytes};
    mutable QFont fKeyFont;
    mutable QString fFontKey;

    // A cell as the style draws it. The style lays a cell's text out three times each time it
    // paints it (to measure it, to see whether it must be cut short, and to draw it); a cell of
    // one line of text, with nothing else in it, has its text (cut short as the style cuts it
    // where it does not fit) drawn from a layout kept for it, over the cell the style draws
    // without its text, in the same place and colour.
    void PaintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        const bool plain =
            !opt.text.isEmpty() && opt.showDecorationSelected &&
            !(opt.features & (QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator |
                              QStyleOptionViewItem::HasDecoration)) &&
            !(opt.state & (QStyle::State_HasFocus | QStyle::State_Editing)) &&
            (opt.decorationPosition == QStyleOptionViewItem::Left || opt.decorationPosition == QStyleOptionViewItem::Right) &&
            QivStyleIsFusionBased(style) && std::none_of(opt.text.begin(), opt.text.end(), [](QChar c) {
                return c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == QLatin1Char('\n') ||
                       c == QChar(0x9c);
            });
        if (!plain) {
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
            return;
        }
        QStyleOptionViewItem bare = opt;
        bare.text.clear();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect textRect =
            style->subElementRect(QStyle::SE_ItemViewItemText, &bare, widget).adjusted(margin, 0, -margin, 0);
        const TLaidOut* laid = LaidOut(opt, textRect.width());
        if (!laid || !laid->OneLine || (!laid->Fits && !laid->CutShort)) {
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
            return;
        }
        style->drawControl(QStyle::CE_ItemViewItem, &bare, painter, widget);
        QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
            group = QPalette::Inactive;
        painter->save();
        painter->setClipRect(opt.rect);
        painter->setPen(opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                    : QPalette::Text));
        // Placed by the whole text's height, as the style places a text cut short.
        const QRect at = QStyle::alignedRect(Qt::LeftToRight, opt.displayAlignment, laid->Size, textRect);
        (laid->Fits ? laid->Layout : *laid->CutShort).draw(painter, QPointF(textRect.x(), at.top()));
        painter->restore();
    }

    const TLaidOut* LaidOut(const QStyleOptionViewItem& AOption, int AWidth) const
    {
        if (fFontKey.isEmpty() || AOption.font != fKeyFont) {
            fKeyFont = AOption.font;
            fFontKey = AOption.font.key();
        }
        const QString key = AOption.text + QChar(0x1f) + fFontKey + QChar(0x1f) +
                            QString::number(QFontMetricsF(AOption.font).fontDpi()) + QChar(0x1f) +
                            QString::number(AWidth) + QChar(0x1f) +
                            QString::number(int(AOption.direction)) + QChar(0x1f) +
                            QString::number(int(AOption.displayAlignment)) + QChar(0x1f) +
                            QString::number(int(AOption.textElideMode));
        if (const TLaidOut* known = fLaidOut.object(key))
            return known;
        // A text that alone (with its text cut short) would hold more than all that is kept is left to the style.
        if (2 * kLayoutBytes + (key.size() + 2 * AOption.text.size()) * qsizetype(sizeof(QChar)) > fLaidOut.maxCost())
            return nullptr;
        auto* laid = new TLaidOut;
        QTextOption text;
        text.setWrapMode(QTextOption::ManualWrap);
        text.setTextDirection(AOption.direction);
        text.setAlignment(QStyle::visualAlignment(AOption.direction, AOption.displayAlignment));
        // The first line of the text laid out at the width; answers its natural width.
        const auto layOut = [&](QTextLayout& ALayout, const QString& AText, bool* AOneLine) {
            ALayout.setText(AText);
            ALayout.setFont(AOption.font);
            ALayout.setTextOption(text);
            ALayout.beginLayout();
            QTextLine line = ALayout.createLine();
            line.setLineWidth(AWidth);
            line.setPosition(QPointF(0, 0));
            const qreal natural = line.naturalTextWidth();
            if (AOneLine)
                *AOneLine = !ALayout.createLine().isValid();
            ALayout.endLayout();
            return natural;
        };
        laid->Fits = layOut(laid->Layout, AOption.text, &laid->OneLine) <= AWidth;
        laid->Size = laid->Layout.boundingRect().size().toSize();
        qsizetype bytes = kLayoutBytes + (key.size() + AOption.text.size()) * qsizetype(sizeof(QChar));
        if (laid->OneLine && !laid->Fits && AOption.textElideMode != Qt::ElideNone) {
            laid->CutShort = std::make_unique<QTextLayout>();
            const QString cut = QFontMetrics(AOption.font).elidedText(AOption.text, AOption.textElideMode, AWidth);
            layOut(*laid->CutShort, cut, nullptr);
            bytes += kLayoutBytes + cut.size() * qsizetype(sizeof(QChar));
        }
        const TLaidOut* kept = laid;
        fLaidOut.insert(key, laid, bytes);
        return kept;
    }

    // The size of a cell of one line, as last measured, and what it was measured for.
    mutable QSize fLineSize;
    mutable const QStyle* fLineStyle = nullptr;
    mutable QFont fLineFont;
    mutable QStyleOptionViewItem::ViewItemFeatures fLineFeatures;

    void PaintSearched(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        QStyledItemDelegate::paint(painter, option, index);
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString found = opt.text.left(fGrid->IncrementalSearchText().size());
        if (found.isEmpty())
            return;
        const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget).adjusted(3, 0, -3, 0);
        const QFontMetrics metrics(opt.font);
        int left = text.left();
        if (opt.displayAlignment & Qt::AlignRight)
            left = text.right() + 1 - metrics.horizontalAdvance(opt.text);
        const QRect mark(left, text.top(), metrics.horizontalAdvance(found), text.height());
        painter->save();
        painter->fillRect(mark.intersected(text), opt.palette.color(QPalette::HighlightedText));
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(QPalette::Highlight));
        painter->drawText(mark, Qt::AlignLeft | Qt::AlignVCenter, found);
        painter->restore();
    }
    const TQivGrid* fGrid;
    const QWidget* fView;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (object == fView) {
            switch (event->type()) {
            case QEvent::FontChange:
            case QEvent::ApplicationFontChange:
            case QEvent::StyleChange:
            case QEvent::ThemeChange:
                fLaidOut.clear();
                break;
            default:
                break;
            }
            return false;
        }
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                Q_EMIT commitData(editor);
                Q_EMIT closeEditor(editor, QAbstractItemDelegate::EditNextItem);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
};

// A scroll bar of the grid keeps the last picture it painted while nothing it shows changes:
// the view lays out its scroll bars again each time it lays out its rows (a new result, a batch
// more), and the style's paint of a scroll bar costs as much as a paint of the rows. Under the
// mouse, or with a style that fades its scroll bars in and out, it paints as any scroll bar does.
class TQivGridScrollBar : public QScrollBar {
public:
    TQivGridScrollBar(Qt::Orientation AOrientation, QWidget* AParent) : QScrollBar(AOrientation, AParent) {}

protected:
    void paintEvent(QPaintEvent* AEvent) override
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        // What a scroll bar paints beyond its style option (the part under the mouse or held
        // down) is left to it.
        if (testAttribute(Qt::WA_UnderMouse) || isSliderDown() || QApplication::mouseButtons() != Qt::NoButton ||
            style()->styleHint(QStyle::SH_ScrollBar_Transient, &option, this) || style()->inherits("QStyleSheetStyle")) {
            fPicture = QImage();
            QScrollBar::paintEvent(AEvent);
            return;
        }
        option.subControls = QStyle::SC_All;
        option.activeSubControls = QStyle::SC_None;
        const qreal ratio = devicePixelRatio();
        const TKey key{option.rect,           int(option.state),    int(option.direction), option.palette.cacheKey(),
                       option.minimum,        option.maximum,       option.sliderPosition, option.sliderValue,
                       option.singleStep,     option.pageStep,      option.upsideDown,     ratio,
                       style()};
        if (fPicture.isNull() || !(key == fKey)) {
            fPicture = QImage((QSizeF(option.rect.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            fPicture.setDevicePixelRatio(ratio);
            fPicture.fill(Qt::transparent);
            QPainter painter(&fPicture);
            style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
            fKey = key;
        }
        QPainter painter(this);
        painter.drawImage(option.rect.topLeft(), fPicture);
    }

private:
    struct TKey {
        QRect Rect;
        int State, Direction;
        qint64 Palette;
        int Minimum, Maximum, Position, Value, SingleStep, PageStep;
        bool UpsideDown;
        qreal Ratio;
        const QStyle* Style;
        bool operator==(const TKey&) const = default;
    };
    TKey fKey{};
    QImage fPicture;
};

// The grid's view: while it is edited, Tab and Enter go cell by cell along the row (and on to
// the next row at its end), as the arrows to the sides do.
class TQivGridView : public QTreeView {
public:
    TQivGridView(TQivGrid* AGrid, QWidget* AParent) : QTreeView(AParent), fGrid(AGrid) {}
    // Letters typed go to the grid's incremental search when it has one.
    void keyboardSearch(const QString& search) override
    {
        if (fGrid->IncrementalSearch())
            fGrid->IncrementalSearchKey(search);
        else
            QTreeView::keyboardSearch(search);
    }
    // A cell is being typed into.
    bool CellEditing() const { return state() == EditingState; }
    // The value being typed goes to the model, and the cell's editor closes.
    void CommitOpenEditor()
    {
        if (state() != EditingState)
            return;
        if (QWidget* editor = indexWidget(currentIndex())) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }

    // QTreeView's layout asks the model for a batch more each time it runs, whether or not the
    // rows it has fill the view: a new result or a new current row would each cost a round trip
    // to the server on this thread and rows nobody scrolled to. When the rows fill the viewport
    // the layout does without; the last row coming into view fetches on, as always.
    void doItemsLayout() override
    {
        auto* grid = qobject_cast<TQivGridModel*>(model());
        if (!grid) {
            QTreeView::doItemsLayout();
            return;
        }
        // No row is lower than the font's line.
        const int line = qMax(1, fontMetrics().height());
        grid->SetFetchHeld(qint64(grid->rowCount()) * line >= viewport()->height() + line);
        const auto release = qScopeGuard([grid] { grid->SetFetchHeld(false); });
        QTreeView::doItemsLayout();
    }

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        const QModelIndex current = currentIndex();
        const bool along = action == MoveNext || action == MovePrevious || action == MoveLeft || action == MoveRight;
        if (editTriggers() == NoEditTriggers || !along || !current.isValid())
            return QTreeView::moveCursor(action, modifiers);
        const int step = action == MoveNext || action == MoveRight ? 1 : -1;
        const QHeaderView* h = header();
        for (int v = h->visualIndex(current.column()) + step; v >= 0 && v < h->count(); v += step)
            if (!h->isSectionHidden(h->logicalIndex(v)))
                return current.sibling(current.row(), h->logicalIndex(v));
        if (action == MoveLeft || action == MoveRight)
            return current;
        // Past the row's end: the next (or previous) row's first (or last) cell, if there is one.
        const QModelIndex row = current.sibling(current.row() + step, 0);
        if (!row.isValid())
            return QModelIndex();
        for (int v = step > 0 ? 0 : h->count() - 1; v >= 0 && v < h->count(); v += step)
            if (!h->isSectionHidden(h->logicalIndex(v)))
                return row.siblingAtColumn(h->logicalIndex(v));
        return row;
    }

private:
    TQivGrid* fGrid;
};

// The header: a filter button at the right of each column that can be filtered; it drops the
// column's values down. The button of a filtered column is marked.
class TQivGridHeader : public QHeaderView {
public:
    static constexpr int kButtonWidth = 16;
    TQivGridHeader(TQivGrid* AGrid, QWidget* AParent) : QHeaderView(Qt::Horizontal, AParent), fGrid(AGrid)
    {
        // A column hidden or shown takes its caption out of the measure or into it.
        connect(this, &QHeaderView::sectionResized, this, [this](int, int AOld, int ANew) {
            if (AOld == 0 || ANew == 0)
                fHintStale = true;
        });
        connect(this, &QHeaderView::sectionCountChanged, this, [this] { fHintStale = true; });
    }
    // The filter button of a section in its rectangle; empty when the column has none.
    QRect ButtonRect(const QRect& ASection, int ALogical) const
    {
        if (!fGrid->FilterDropDowns() || !fGrid->ColumnFilterable(ALogical))
            return QRect();
        const int width = qMin(kButtonWidth, ASection.width() / 2);
        return QRect(ASection.right() - width, ASection.top() + 1, width, ASection.height() - 2);
    }
    QRect ButtonRect(int ALogical) const
    {
        if (ALogical < 0 || isSectionHidden(ALogical))
            return QRect();
        return ButtonRect(QRect(sectionViewportPosition(ALogical), 0, sectionSize(ALogical), viewport()->height()),
                          ALogical);
    }

    void setModel(QAbstractItemModel* AModel) override
    {
        QHeaderView::setModel(AModel);
        SectionsChanged();
        if (!AModel)
            return;
        const auto changed = [this] { SectionsChanged(); };
        connect(AModel, &QAbstractItemModel::modelReset, this, changed);
        connect(AModel, &QAbstractItemModel::layoutChanged, this, changed);
        connect(AModel, &QAbstractItemModel::headerDataChanged, this, changed);
        connect(AModel, &QAbstractItemModel::columnsInserted, this, changed);
        connect(AModel, &QAbstractItemModel::columnsRemoved, this, changed);
        connect(AModel, &QAbstractItemModel::columnsMoved, this, changed);
    }
    // The view lays its rows out again whenever rows come or go, and with them the header, which
    // then paints itself anew: with the same columns it stays as it is.
    void doItemsLayout() override
    {
        if (!fSectionsChanged && model() && count() == model()->columnCount(rootIndex()))
            return;
        fSectionsChanged = false;
        QHeaderView::doItemsLayout();
    }

protected:
    void changeEvent(QEvent* AEvent) override
    {
        // Another font or style measures the sections anew.
        switch (AEvent->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::PaletteChange:
        case QEvent::LanguageChange:
        case QEvent::LocaleChange:
        case QEvent::LayoutDirectionChange: SectionsChanged(); break;
        default: break;
        }
        QHeaderView::changeEvent(AEvent);
    }
    // Qt measures every caption again for the header's size whenever a column's width changes,
    // as the grid's columns do for each new result; the size depends only on the captions and
    // which of them show, the font, the style and the buttons beside them.
    QSize sizeHint() const override
    {
        const bool buttons = fGrid->FilterDropDowns(), arrows = isSortIndicatorShown();
        const int hidden = hiddenSectionCount();
        if (fHintStale || !fHint.isValid() || buttons != fHintButtons || arrows != fHintArrows ||
            hidden != fHintHidden) {
            fHint = QHeaderView::sizeHint();
            fHintStale = false;
            fHintButtons = buttons;
            fHintArrows = arrows;
            fHintHidden = hidden;
        }
        return fHint;
    }
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
        if (fGrid->FilterDropDowns() && fGrid->ColumnFilterable(logicalIndex))
            size.rwidth() += kButtonWidth; // the caption beside the button
        return size;
    }
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        const QRect button = ButtonRect(rect, logicalIndex);
        if (button.isEmpty()) {
            // The section leaves the painter clipped to nothing.
            painter->save();
            QHeaderView::paintSection(painter, rect, logicalIndex);
            painter->restore();
            return;
        }
        // The caption and the sort arrow stand left of the filter button, never under it.
        painter->save();
        QStyleOptionHeaderV2 opt;
        initStyleOption(&opt);
        initStyleOptionForIndex(&opt, logicalIndex);
        opt.rect = rect;
        style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
        QStyleOptionHeaderV2 beside = opt;
        beside.rect = rect.adjusted(0, 0, -button.width(), 0);
        QStyleOptionHeaderV2 label = beside;
        label.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &beside, this);
        label.text = opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, label.rect.width());
        style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
        if (opt.sortIndicator != QStyleOptionHeader::None) {
            QStyleOptionHeaderV2 arrow = beside;
            arrow.rect = style()->subElementRect(QStyle::SE_HeaderArrow, &beside, this);
            style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &arrow, painter, this);
        }
        painter->restore();
        const bool filtered = fGrid->Model()->Filters().contains(logicalIndex);
        painter->save();
        QColor arrow = palette().color(QPalette::ButtonText);
        if (filtered) {
            painter->fillRect(button, palette().color(QPalette::Highlight));
            arrow = palette().color(QPalette::HighlightedText);
        }
        // A small arrow pointing down.
        const QPointF c = QRectF(button).center();
        const QPointF points[] = {c + QPointF(-3.5, -2), c + QPointF(3.5, -2), c + QPointF(0, 2)};
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(arrow);
        painter->drawPolygon(points, 3);
        painter->restore();
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        const QPoint at = e->position().toPoint();
        const int logical = logicalIndexAt(at);
        if (e->button() == Qt::LeftButton && ButtonRect(logical).contains(at)) {
            e->accept();
            fGrid->ShowFilterDropDown(logical);
            return;
        }
        QHeaderView::mousePressEvent(e);
    }

private:
    void SectionsChanged()
    {
        fSectionsChanged = true;
        fHintStale = true;
    }

    TQivGrid* fGrid;
    // The model's columns or captions may have changed since the sections were laid out.
    bool fSectionsChanged = true;
    // The size last measured, and what it was measured with.
    mutable QSize fHint;
    mutable bool fHintStale = true, fHintButtons = false, fHintArrows = false;
    mutable int fHintHidden = 0;
};

// The indicator column left of the rows: the focused row gets an arrow, the row being edited an
// I-beam and the new row a star. It paints those rows only.
class TQivGridIndicator : public QWidget {
public:
    static constexpr int kWidth = 14;
    TQivGridIndicator(TQivGrid* AGrid, QWidget* AParent) : QWidget(AParent), fGrid(AGrid)
    {
        setObjectName(QStringLiteral("IndicatorColumn"));
        setFixedWidth(kWidth);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QTreeView* view = fGrid->View();
        // The rows begin where the view's rows do: below its header.
        const int top = view->y() - y() + view->viewport()->y();
        QStyleOptionHeader corner;
        corner.initFrom(this);
        corner.rect = QRect(0, 0, width(), top);
        style()->drawControl(QStyle::CE_HeaderSection, &corner, &p, this);
        p.fillRect(QRect(0, top, width(), height() - top), palette().button());
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(width() - 1, top, width() - 1, height());
        p.setClipRect(QRect(0, top, width() - 1, view->viewport()->height()));
        const QModelIndex current = view->currentIndex();
        Paint(p, top, current);
        const int edited = fGrid->Model()->EditedRow();
        if (edited >= 0 && (edited != current.row() || current.parent().isValid()))
            Paint(p, top, fGrid->Model()->index(edited, qMax(0, current.column())));
    }

private:
    void Paint(QPainter& p, int ATop, const QModelIndex& AIndex)
    {
        const TQivRowIndicator kind = fGrid->RowIndicator(AIndex);
        const QRect row = kind == riNone ? QRect() : fGrid->View()->visualRect(AIndex);
        if (row.isEmpty())
            return;
        const QRect cell(0, ATop + row.top(), width() - 1, row.height());
        const QPointF c = QRectF(cell).center();
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette().color(QPalette::ButtonText), 1.5));
        p.setBrush(palette().color(QPalette::ButtonText));
        switch (kind) {
        case riFocused: {
            const QPointF arrow[] = {c + QPointF(-3, -4), c + QPointF(3, 0), c + QPointF(-3, 4)};
            p.drawPolygon(arrow, 3);
            break;
        }
        case riEditing:
            p.drawLine(c + QPointF(0, -4.5), c + QPointF(0, 4.5));
            p.drawLine(c + QPointF(-2.5, -4.5), c + QPointF(2.5, -4.5));
            p.drawLine(c + QPointF(-2.5, 4.5), c + QPointF(2.5, 4.5));
            break;
        case riInserting:
            for (const QPointF d : {QPointF(0, 4), QPointF(3.5, 2), QPointF(3.5, -2)})
                p.drawLine(c - d, c + d);
            break;
        case riNone: break;
        }
        p.restore();
    }
    TQivGrid* fGrid;
};

// The value typed into a cell as its field holds it: numbers and dates read as the grid shows
// them; anything else as typed.
QVariant typedValue(TOracleField* AField, const QVariant& AValue)
{
    if (AValue.typeId() != QMetaType::QString)
        return AValue;
    const QString text = AValue.toString().trimmed();
    if (text.isEmpty())
        return QVariant();
    switch (AField->DataType()) {
    case ftInteger:
    case ftFloat: {
        QString number = text;
        number.remove(QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const QVariant value = AField->DataType() == ftInteger ? QVariant(number.toLongLong(&ok))
                                                               : QVariant(number.toDouble(&ok));
        if (ok)
            return value;
        throw Exception(QStringLiteral("Feltet '%1' skal ha et tall, ikke \"%2\"").arg(AField->DisplayLabel(), text));
    }
    case ftDateTime:
        for (const QString& format : {QStringLiteral("d.M.yyyy H:mm:ss"), QStringLiteral("d.M.yyyy H:mm"),
                                      QStringLiteral("d.M.yyyy")}) {
            const QDateTime value = QDateTime::fromString(text, format);
            if (value.isValid())
                return value;
        }
        throw Exception(QStringLiteral("Feltet '%1' skal ha en dato (dd.mm.åååå), ikke \"%2\"")
                            .arg(AField->DisplayLabel(), text));
    default: return AValue;
    }
}

// "dd.MM.yyyy", with " HH:mm:ss" when the time is not midnight; written directly, a grid shows
// many.
QString dateText(const QDate& d, const QTime& t)
{
    if (!d.isValid())
        return QString();
    QChar buf[19];
    auto put = [&buf](int at, int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            buf[at + i] = QChar(u'0' + value % 10);
    };
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);
    put(0, day, 2);
    buf[2] = u'.';
    put(3, month, 2);
    buf[5] = u'.';
    put(6, qBound(0, year, 9999), 4);
    if (t == QTime(0, 0))
        return QString(buf, 10);
    buf[10] = u' ';
    put(11, t.hour(), 2);
    buf[13] = u':';
    put(14, t.minute(), 2);
    buf[16] = u':';
    put(17, t.second(), 2);
    return QString(buf, 19);
}

} // namespace

QString QivGridYesNoText(const QVariant& AValue)
{
    const QString text = QivGridValueText(AValue);
    if (text == QLatin1String("1"))
        return QStringLiteral("Ja");
    if (text == QLatin1String("0"))
        return QStringLiteral("Nei");
    return text;
}

QString QivGridColumnText(const TQivGridColumn& AColumn, const QVariant& AValue)
{
    if (AColumn.Lookup)
        return QivGridValueText(AColumn.Lookup(AValue));
    switch (AColumn.Kind) {
    case gckImage: return QString();
    case gckMemo: return QivGridValueText(AValue).simplified();
    case gckYesNo: return QivGridYesNoText(AValue);
    case gckText: break;
    }
    return QivGridValueText(AValue);
}

QString QivGridValueText(const QVariant& AValue)
{
    if (!AValue.isValid() || AValue.isNull())
        return QString();
    switch (AValue.typeId()) {
    case QMetaType::QString: return *static_cast<const QString*>(AValue.constData());
    case QMetaType::LongLong: return QString::number(*static_cast<const qlonglong*>(AValue.constData()));
    case QMetaType::QDateTime: {
        const QDateTime dt = AValue.toDateTime();
        return dateText(dt.date(), dt.time());
    }
    case QMetaType::QDate: return dateText(AValue.toDate(), QTime(0, 0));
    case QMetaType::Double: return QString::number(AValue.toDouble(), 'g', 15);
    case QMetaType::Bool: return AValue.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QByteArray: return QString();
    default: return AValue.toString();
    }
}

namespace {

// A BFILE value reads "(DIRECTORY,file name)": its directory and file name; false for any other
// value.
bool StoredFileOf(const QVariant& AValue, QString* ADirectory, QString* AFile)
{
    if (!AValue.isValid() || AValue.isNull() || AValue.typeId() == QMetaType::QByteArray)
        return false;
    const QString text = AValue.toString();
    if (!text.startsWith(QLatin1Char('(')) || !text.endsWith(QLatin1Char(')')))
        return false;
    const QString inner = text.mid(1, text.size() - 2);
    const int comma = inner.indexOf(QLatin1Char(','));
    if (comma < 0)
        return false;
    *ADirectory = inner.left(comma).remove(QLatin1Char('"'));
    *AFile = inner.mid(comma + 1).remove(QLatin1Char('"'));
    return true;
}

} // namespace

QByteArray QivGridImageBytes(const QVariant& AValue, TOracleSession* ASession)
{
    if (!AValue.isValid() || AValue.isNull())
        return QByteArray();
    if (AValue.typeId() == QMetaType::QByteArray)
        return AValue.toByteArray();
    QString dir, file;
    if (!ASession || !StoredFileOf(AValue, &dir, &file))
        return QByteArray();
    try {
        return ASession->ReadBFile(dir, file);
    } catch (const std::exception&) {
        return QByteArray(); // a missing file shows as an empty cell
    }
}

TQivPictureRequest QivGridStoredPictureRequest(const QVariant& AValue)
{
    QString dir, file;
    if (!StoredFileOf(AValue, &dir, &file))
        return TQivPictureRequest();
    TQivPictureRequest request;
    request.SQL = QStringLiteral("select bfilename(:katalog, :filnavn) bilde from dual");
    request.Variables = {{QStringLiteral("KATALOG"), dir}, {QStringLiteral("FILNAVN"), file}};
    request.LobColumn = QStringLiteral("BILDE");
    return request;
}

namespace {

// A picture as a cell shows it: at most four rows' heights wide and one high, in the screen's
// own pixels (a scaled screen draws it sharp, not enlarged).
QImage FittedToCell(QImage AImage)
{
    if (AImage.isNull())
        return AImage;
    const qreal ratio = qMax<qreal>(1, qApp ? qApp->devicePixelRatio() : 1);
    const int height = qRound(kImageRowHeight * ratio);
    if (AImage.width() > 4 * height || AImage.height() > height) {
        AImage = AImage.scaled(4 * height, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        AImage.setDevicePixelRatio(ratio);
    }
    return AImage;
}

} // namespace

// --- TQivGridModel ------------------------------------------------------------------------------

TQivGridModel::TQivGridModel(TQivGrid* AGrid) : QAbstractItemModel(AGrid), fGrid(AGrid) {}

TQivGridModel::~TQivGridModel() = default;

void TQivGridModel::UseDataSet()
{
    beginResetModel();
    if (fDataSet)
        disconnect(fDataSet, nullptr, this, nullptr);
    fDataSet = fGrid->DataSet();
    fLoaded = false;
    fRecords.clear();
    fRecords.squeeze();
    fOrder.clear();
    fOrder.squeeze();
    fGroups.clear();
    fTopGroups.clear();
    fGroupColumns.clear();
    fSortColumns.clear();
    fFilters.clear();
    fImages.clear();
    ForgetStoredPictures();
    fShown = FirstShown();
    fNoted.clear();
    fKeeping = false;
    fState = fDataSet ? fDataSet->State() : dsInactive;
    TakeNewRow();
    endResetModel();
    if (!fDataSet)
        return;
    connect(fDataSet, &TOracleDataSet::ReopenStarting, this, &TQivGridModel::NoteRowsForReopen);
    connect(fDataSet, &TOracleDataSet::ReopenEnded, this, &TQivGridModel::ReopenEnded);
    connect(fDataSet, &TOracleDataSet::DataSetReset, this, &TQivGridModel::DataSetReset);
    connect(fDataSet, &TOracleDataSet::StateChanged, this, &TQivGridModel::DataSetStateChanged);
    connect(fDataSet, &TOracleDataSet::RowChanged, this, [this](int row) {
        ForgetNotedRows();
        if (fLoaded && fEditLoaded)
            TakeLoadedRow(row);
        if (!fLoaded && row < fShown) {
            const int at = ModelRowOf(row);
            Q_EMIT dataChanged(index(at, 0), index(at, columnCount() - 1));
        }
    });
    connect(fDataSet, &TOracleDataSet::RowInserted, this, [this](int row) {
        ForgetNotedRows();
        if (fLoaded)
            return;
        if (fNewRow >= 0 && row == fNewRow) {
            // The new row posted: it stays where it is shown (and focused), now one of the rows.
            fNewRow = -1;
            ++fShown;
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
            return;
        }
        if (fNewRow >= 0) {
            beginRemoveRows(QModelIndex(), fNewRow, fNewRow);
            fNewRow = -1;
            endRemoveRows();
        }
        if (row > fShown)
            return;
        beginInsertRows(QModelIndex(), row, row);
        ++fShown;
        endInsertRows();
    });
    connect(fDataSet, &TOracleDataSet::RowRemoved, this, [this](int row) {
        ForgetNotedRows();
        if (fLoaded && fEditLoaded) {
            LoadAll(); // the rows after it moved up
            return;
        }
        if (fLoaded || row >= fShown)
            return;
        const int at = ModelRowOf(row);
        beginRemoveRows(QModelIndex(), at, at);
        --fShown;
        if (fNewRow > at)
            --fNewRow;
        endRemoveRows();
    });
    connect(fDataSet, &QObject::destroyed, this, [this] { UseDataSet(); });
}

void TQivGridModel::TakeNewRow()
{
    fNewRow = -1;
    if (fLoaded || !fDataSet || fDataSet->State() != dsInsert)
        return;
    fNewRow = fDataSet->InsertRow();
    fShown = qMax(fShown, fNewRow);
}

void TQivGridModel::TakeLoadedRow(int ARow)
{
    if (ARow < 0 || ARow >= fRecords.size())
        return;
    Record& rec = fRecords[ARow];
    const bool editing = ARow == fDataSet->RecNo() && fDataSet->State() == dsEdit;
    for (int f = 0; f < rec.values.size() && f < fDataSet->FieldCount(); ++f)
        rec.values[f] = editing ? fDataSet->Fields(f)->Value() : fDataSet->FieldValue(ARow, f);
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void TQivGridModel::DataSetStateChanged()
{
    if (!fDataSet)
        return;
    const TDataSetState was = std::exchange(fState, fDataSet->State());
    ForgetNotedRows();
    const bool inserting = fDataSet->State() == dsInsert;
    if (inserting && fNewRow < 0) {
        if (fLoaded) {
            // The new row is typed in grid mode, where it is shown.
            fGrid->SetSortGroupMode(false);
        } else {
            const int at = fDataSet->InsertRow();
            if (at > fShown) {
                // Appended after rows fetched but not shown yet: they are in memory, shown too.
                beginInsertRows(QModelIndex(), fShown, at - 1);
                fShown = at;
                endInsertRows();
            }
            beginInsertRows(QModelIndex(), at, at);
            fNewRow = at;
            endInsertRows();
        }
        if (fNewRow >= 0)
            fGrid->FocusNewRow();
        return;
    }
    if (!inserting && fNewRow >= 0) {
        // Cancelled: the new row goes.
        beginRemoveRows(QModelIndex(), fNewRow, fNewRow);
        fNewRow = -1;
        endRemoveRows();
    }
    // All rows loaded and typed into: the row's copy takes the dataset's values (typed, stored,
    // read again or cancelled).
    if (fLoaded && fEditLoaded && fDataSet->Active())
        TakeLoadedRow(fDataSet->RecNo());
    // A row taken into editing shows the values typed, a cancelled one its own again (a result
    // just opened is shown by its reset).
    if (!fLoaded && was != dsInactive && fDataSet->Active() && fDataSet->RecNo() >= 0 && fDataSet->RecNo() < fShown) {
        const int at = ModelRowOf(fDataSet->RecNo());
        Q_EMIT dataChanged(index(at, 0), index(at, columnCount() - 1));
    }
}

void TQivGridModel::DataSetReset()
{
    // A new result (or none): the grid shows it in grid mode, each column over its own field.
    fGrid->BindFields();
    ForgetStoredPictures();
    if (fLoaded) {
        UseDataSet();
        Q_EMIT fGrid->SortGroupModeChanged(false);
        return;
    }
    if (fDataSet && !fDataSet->Active() && fDataSet->Reopening() && !fNoted.isEmpty() && fNoted.size() == rowCount()) {
        fKeeping = true; // the rows stay while the dataset is closed, until it opens again
        return;
    }
    const bool kept = std::exchange(fKeeping, false);
    if (!kept || !KeptRowsTakeNewResult()) {
        // Another result under the same columns (a detail following its master, a query run
        // again): the rows go and the new ones come, while the columns and their header stay as
        // they are, not measured and painted anew for every master row.
        fNoted.clear();
        RemoveShownRows();
        fShown = FirstShown();
        TakeNewRow();
        if (const int after = rowCount(); after > 0) {
            const int shown = fShown, newRow = fNewRow;
            fShown = 0;
            fNewRow = -1;
            beginInsertRows(QModelIndex(), 0, after - 1);
            fShown = shown;
            fNewRow = newRow;
            endInsertRows();
        }
    }
    // As after a reset: a search typed ends, the filter bar and the indicator follow.
    fGrid->fSearchText.clear();
    fGrid->UpdateFilterBar();
    if (!fGrid->fIndicator->isHidden())
        fGrid->fIndicator->update();
}

void TQivGridModel::NoteRowsForReopen()
{
    fNoted.clear();
    fKeeping = false;
    // Only a few rows, shown as the dataset has them, none being typed into or inserted.
    if (fLoaded || !fDataSet || !fDataSet->Active() || fDataSet->State() != dsBrowse || fNewRow >= 0 || fShown == 0 ||
        fShown > 50 || static_cast<TQivGridView*>(fGrid->fView)->CellEditing())
        return;
    const int columns = columnCount();
    // A cell that shows more than its value (a name looked up in a list, a picture read from a
    // file) may change with its value the same: such grids take every new result whole.
    for (int c = 0; c < columns; ++c)
        if (fGrid->Column(c).Lookup || fGrid->Column(c).Kind == gckImage)
            return;
    fNoted.resize(fShown);
    for (int r = 0; r < fShown; ++r) {
        if (!fDataSet->RowInMemory(r)) {
            fNoted.clear();
            return;
        }
        fNoted[r].reserve(columns);
        for (int c = 0; c < columns; ++c)
            fNoted[r] << RecordValue(r, fGrid->Column(c).FieldIndex);
    }
}

bool TQivGridModel::KeptRowsTakeNewResult()
{
    // The dataset opened again under the rows kept: with as many rows, they stay, and only the
    // cells whose values changed are drawn again; else they go and the new ones come.
    if (FirstShown() != fShown || fDataSet->State() != dsBrowse)
        return false;
    const QVector<QVector<QVariant>> noted = std::exchange(fNoted, {});
    const int columns = columnCount();
    bool changed = false;
    for (int r = 0; r < fShown; ++r) {
        int first = -1, last = -1;
        for (int c = 0; c < columns; ++c) {
            const QVariant now = RecordValue(r, fGrid->Column(c).FieldIndex);
            const QVariant& was = noted[r].value(c);
            if (now.typeId() == was.typeId() && now == was)
                continue;
            if (first < 0)
                first = c;
            last = c;
        }
        if (first < 0)
            continue;
        if (!changed)
            fImages.clear();
        changed = true;
        Q_EMIT dataChanged(index(r, first), index(r, last));
    }
    // As the rows' going and coming would leave the view: no row current or marked, at the top.
    QTreeView* view = fGrid->fView;
    if (view->selectionModel()->currentIndex().isValid())
        view->selectionModel()->clearCurrentIndex();
    view->selectionModel()->clearSelection();
    view->scrollToTop();
    return true;
}

void TQivGridModel::ReopenEnded()
{
    fNoted.clear();
    if (!fKeeping)
        return;
    // Not opened again (the reopen failed): the rows kept go.
    fKeeping = false;
    RemoveShownRows();
}

void TQivGridModel::RemoveShownRows()
{
    if (const int before = rowCount(); before > 0) {
        beginRemoveRows(QModelIndex(), 0, before - 1);
        fShown = 0;
        fNewRow = -1;
        endRemoveRows();
    }
    fImages.clear();
}

void TQivGridModel::ColumnsChanged()
{
    beginResetModel();
    fImages.clear();
    fGroupColumns.clear();
    fSortColumns.clear();
    fFilters.clear();
    if (fLoaded)
        Rebuild();
    endResetModel();
}

void TQivGridModel::LoadAll()
{
    if (!fDataSet || !fDataSet->Active())
        return;
    while (!fDataSet->AllFetched())
        if (fDataSet->FetchMore(qMax(1000, fDataSet->FetchBatch)) == 0)
            break;
    beginResetModel();
    const int rows = fDataSet->RecordCount();
    const int fields = fDataSet->FieldCount();
    fRecords.clear();
    fRecords.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        Record rec;
        rec.values.reserve(fields);
        for (int f = 0; f < fields; ++f)
            rec.values << fDataSet->FieldValue(r, f);
        rec.bookmark = fDataSet->BookmarkAt(r);
        fRecords << std::move(rec);
    }
    fLoaded = true;
    fShown = 0;
    fNewRow = -1;
    fImages.clear();
    Rebuild();
    endResetModel();
}

void TQivGridModel::SetGroupColumns(const QVector<int>& AColumns)
{
    beginResetModel();
    fGroupColumns = AColumns;
    Rebuild();
    endResetModel();
}

void TQivGridModel::SetFilters(const QMap<int, TQivGridFilter>& AFilters)
{
    if (AFilters == fFilters)
        return;
    beginResetModel();
    fFilters = AFilters;
    if (fLoaded)
        Rebuild();
    endResetModel();
}

void TQivGridModel::SetGroupFooters(bool AOn)
{
    if (AOn == fFooters)
        return;
    beginResetModel();
    fFooters = AOn;
    endResetModel();
}

QString TQivGridModel::CellText(int ARecord, int AColumn) const
{
    if (AColumn < 0 || AColumn >= columnCount())
        return QString();
    const TQivGridColumn& col = fGrid->Column(AColumn);
    if (col.FieldIndex < 0 || col.Kind == gckImage)
        return QString();
    const QVariant value = RecordValue(ARecord, col.FieldIndex);
    return col.Lookup ? QivGridValueText(value) : QivGridColumnText(col, value);
}

bool TQivGridModel::Passes(int ARecord, int ASkipColumn) const
{
    for (auto it = fFilters.cbegin(); it != fFilters.cend(); ++it) {
        if (it.key() == ASkipColumn)
            continue;
        const QString text = CellText(ARecord, it.key());
        switch (it->Kind) {
        case TQivGridFilter::fkValue:
            if (text != it->Text)
                return false;
            break;
        case TQivGridFilter::fkBlanks:
            if (!text.isEmpty())
                return false;
            break;
        case TQivGridFilter::fkNonBlanks:
            if (text.isEmpty())
                return false;
            break;
        }
    }
    return true;
}

QStringList TQivGridModel::ColumnValueTexts(int AColumn, int AMaxCount) const
{
    QStringList out;
    if (AColumn < 0 || AColumn >= columnCount() || AMaxCount <= 0)
        return out;
    const int field = fGrid->Column(AColumn).FieldIndex;
    if (field < 0)
        return out;
    // The first values in the column's order, each once: a bounded set, whatever the number of rows.
    struct Entry {
        QVariant value;
        QString text;
    };
    auto less = [](const Entry& a, const Entry& b) {
        const int c = compareValues(a.value, b.value);
        return c != 0 ? c < 0 : a.text < b.text;
    };
    std::set<Entry, decltype(less)> kept(less);
    auto take = [&](int ARecord) {
        Entry e{RecordValue(ARecord, field), CellText(ARecord, AColumn)};
        if (e.text.isEmpty())
            return;
        if (int(kept.size()) >= AMaxCount && !less(e, *kept.rbegin()))
            return;
        kept.insert(std::move(e));
        if (int(kept.size()) > AMaxCount)
            kept.erase(std::prev(kept.end()));
    };
    if (fLoaded) {
        for (int r = 0; r < fRecords.size(); ++r)
            if (Passes(r, AColumn))
                take(r);
    } else if (fDataSet && fDataSet->Active()) {
        // The rows fetched so far that the dataset holds: none is read again from the server.
        for (int r = 0; r < fDataSet->RecordCount(); ++r)
            if (fDataSet->RowInMemory(r))
                take(r);
    }
    for (const Entry& e : kept)
        out << e.text;
    return out;
}

QModelIndex TQivGridModel::IndexAtViewPosition(int APosition, int AColumn) const
{
    if (!fLoaded)
        return APosition >= 0 && APosition < fShown ? index(ModelRowOf(APosition), AColumn) : QModelIndex();
    if (APosition < 0 || APosition >= fOrder.size())
        return QModelIndex();
    if (fGroupColumns.isEmpty())
        return index(APosition, AColumn);
    // Down through the groups whose runs hold the position.
    auto holding = [&](const QVector<int>& AGroups) {
        for (int g : AGroups)
            if (APosition >= fGroups[g].first && APosition < fGroups[g].first + fGroups[g].count)
                return g;
        return -1;
    };
    int g = holding(fTopGroups);
    while (g >= 0 && !fGroups[g].children.isEmpty())
        g = holding(fGroups[g].children);
    if (g < 0)
        return QModelIndex();
    return createIndex(APosition - fGroups[g].first, AColumn, quintptr(g + 1));
}

void TQivGridModel::sort(int column, Qt::SortOrder order)
{
    if (!fLoaded)
        return; // sorting needs every row: the sorting-and-grouping mode
    beginResetModel();
    fSortColumns.erase(std::remove_if(fSortColumns.begin(), fSortColumns.end(),
                                      [column](const QPair<int, Qt::SortOrder>& p) { return p.first == column; }),
                       fSortColumns.end());
    if (column >= 0)
        fSortColumns.prepend({column, order});
    Rebuild();
    endResetModel();
}

void TQivGridModel::Rebuild()
{
    fGroups.clear();
    fTopGroups.clear();
    fImages.clear();
    fOrder.resize(fRecords.size());
    for (int i = 0; i < fOrder.size(); ++i)
        fOrder[i] = i;
    if (!fFilters.isEmpty())
        fOrder.erase(std::remove_if(fOrder.begin(), fOrder.end(), [this](int r) { return !Passes(r, -1); }),
                     fOrder.end());
    // Grouping columns sort first (in their own direction when the column is sorted too).
    QVector<QPair<int, Qt::SortOrder>> keys;
    for (int c : std::as_const(fGroupColumns)) {
        Qt::SortOrder o = Qt::AscendingOrder;
        for (const auto& s : std::as_const(fSortColumns))
            if (s.first == c)
                o = s.second;
        keys << qMakePair(c, o);
    }
    for (const auto& s : std::as_const(fSortColumns))
        if (!fGroupColumns.contains(s.first))
            keys << s;
    QVector<int> fieldOf;
    for (const auto& k : keys)
        fieldOf << (k.first < fGrid->ColumnCount() ? fGrid->Column(k.first).FieldIndex : -1);
    if (!keys.isEmpty())
        std::stable_sort(fOrder.begin(), fOrder.end(), [&](int x, int y) {
            for (int k = 0; k < keys.size(); ++k) {
                if (fieldOf[k] < 0)
                    continue;
                int c = compareValues(fRecords[x].values.value(fieldOf[k]), fRecords[y].values.value(fieldOf[k]));
                if (c != 0)
                    return keys[k].second == Qt::AscendingOrder ? c < 0 : c > 0;
            }
            return false;
        });
    if (fGroupColumns.isEmpty())
        return;
    // The groups: runs of equal values, level by level.
    std::function<void(int, int, int, int)> build = [&](int parent, int level, int first, int count) {
        const int field = fGroupColumns[level] < fGrid->ColumnCount() ? fGrid->Column(fGroupColumns[level]).FieldIndex : -1;
        int at = first;
        while (at < first + count) {
            int end = at + 1;
            const QVariant v = field >= 0 ? fRecords[fOrder[at]].values.value(field) : QVariant();
            while (end < first + count && field >= 0 && compareValues(fRecords[fOrder[end]].values.value(field), v) == 0)
                ++end;
            Group g;
            g.parent = parent;
            g.level = level;
            g.value = v;
            g.first = at;
            g.count = end - at;
            const int gi = fGroups.size();
            fGroups << g;
            if (parent < 0)
                fTopGroups << gi;
            else
                fGroups[parent].children << gi;
            if (level + 1 < fGroupColumns.size())
                build(gi, level + 1, at, end - at);
            at = end;
        }
    };
    build(-1, 0, 0, fOrder.size());
}

QModelIndex TQivGridModel::GroupIndex(int AGroup, int AColumn) const
{
    const Group& g = fGroups[AGroup];
    const QVector<int>& siblings = g.parent < 0 ? fTopGroups : fGroups[g.parent].children;
    const int row = int(siblings.indexOf(AGroup));
    return createIndex(row, AColumn, kGroupFlag | quintptr(AGroup + 1));
}

QModelIndex TQivGridModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnCount())
        return QModelIndex();
    if (!fLoaded)
        return parent.isValid() || row >= rowCount() ? QModelIndex() : createIndex(row, column, quintptr(0));
    if (!parent.isValid()) {
        if (!fGroupColumns.isEmpty())
            return row < fTopGroups.size() ? GroupIndex(fTopGroups[row], column) : QModelIndex();
        return row < fOrder.size() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    }
    const quintptr id = parent.internalId();
    if (!(id & kGroupFlag))
        return QModelIndex();
    const int g = int(id & ~kGroupFlag) - 1;
    const Group& grp = fGroups[g];
    if (fFooters && row == (grp.children.isEmpty() ? grp.count : grp.children.size()))
        return createIndex(row, column, kFooterFlag | quintptr(g + 1));
    if (!grp.children.isEmpty())
        return row < grp.children.size() ? GroupIndex(grp.children[row], column) : QModelIndex();
    return row < grp.count ? createIndex(row, column, quintptr(g + 1)) : QModelIndex();
}

QModelIndex TQivGridModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || !fLoaded)
        return QModelIndex();
    const quintptr id = child.internalId();
    if (id == 0)
        return QModelIndex();
    if (id & kFooterFlag)
        return GroupIndex(int(id & ~kFooterFlag) - 1, 0);
    if (id & kGroupFlag) {
        const int p = fGroups[int(id & ~kGroupFlag) - 1].parent;
        return p < 0 ? QModelIndex() : GroupIndex(p, 0);
    }
    return GroupIndex(int(id) - 1, 0);
}

int TQivGridModel::rowCount(const QModelIndex& parent) const
{
    if (!fLoaded)
        return parent.isValid() ? 0 : fShown + (fNewRow >= 0 ? 1 : 0);
    if (!parent.isValid())
        return fGroupColumns.isEmpty() ? fOrder.size() : fTopGroups.size();
    if (parent.column() != 0)
        return 0;
    const quintptr id = parent.internalId();
    if (!(id & kGroupFlag))
        return 0;
    const Group& g = fGroups[int(id & ~kGroupFlag) - 1];
    return (g.children.isEmpty() ? g.count : g.children.size()) + (fFooters ? 1 : 0);
}

int TQivGridModel::columnCount(const QModelIndex& parent) const
{
    return fGrid->ColumnCount();
}

int TQivGridModel::RecordOf(const QModelIndex& AIndex) const
{
    if (!AIndex.isValid() || AIndex.model() != this)
        return -1;
    if (!fLoaded) {
        const int row = AIndex.row();
        if (fNewRow < 0 || row < fNewRow)
            return row;
        return row == fNewRow ? kNewRecord : row - 1;
    }
    const quintptr id = AIndex.internalId();
    if (id & (kGroupFlag | kFooterFlag))
        return -1;
    if (id == 0)
        return fOrder.value(AIndex.row(), -1);
    return fOrder.value(fGroups[int(id) - 1].first + AIndex.row(), -1);
}

int TQivGridModel::EditedRow() const
{
    if (fLoaded || !fDataSet)
        return -1;
    if (fNewRow >= 0)
        return fNewRow;
    return fDataSet->State() == dsEdit && fDataSet->RecNo() < fShown ? ModelRowOf(fDataSet->RecNo()) : -1;
}

QVariant TQivGridModel::RecordValue(int ARecord, int AFieldIndex) const
{
    if (AFieldIndex < 0)
        return QVariant();
    ++fCellReads;
    if (ARecord == kNewRecord) {
        TOracleField* field = fDataSet && fDataSet->State() == dsInsert ? fDataSet->Fields(AFieldIndex) : nullptr;
        return field ? field->Value() : QVariant();
    }
    if (fLoaded)
        return ARecord >= 0 && ARecord < fRecords.size() ? fRecords[ARecord].values.value(AFieldIndex) : QVariant();
    return fDataSet ? fDataSet->FieldValue(ARecord, AFieldIndex) : QVariant();
}

qint64 TQivGridModel::RecordBookmark(int ARecord) const
{
    if (fLoaded)
        return ARecord >= 0 && ARecord < fRecords.size() ? fRecords[ARecord].bookmark : 0;
    return fDataSet ? fDataSet->BookmarkAt(ARecord) : 0;
}

QVector<int> TQivGridModel::RecordsInViewOrder() const
{
    if (!fLoaded) {
        QVector<int> out(fShown);
        for (int i = 0; i < fShown; ++i)
            out[i] = i; // the new row is not one of the rows yet
        return out;
    }
    return fOrder; // the groups are runs of the sorted order
}

QVariant TQivGridModel::GroupData(int AGroup, int AColumn, int ARole) const
{
    const Group& g = fGroups[AGroup];
    if (ARole == QivGridRole::IsGroup)
        return true;
    if (ARole == QivGridRole::Value)
        return g.value;
    if (ARole != Qt::DisplayRole || AColumn != 0)
        return QVariant();
    const int column = fGroupColumns[g.level];
    const bool known = column < fGrid->ColumnCount();
    const QString caption = known ? fGrid->Column(column).Caption : QString();
    // The value as the column's cells show it (a yes/no field's "Ja" or "Nei").
    return caption + QStringLiteral(" : ") + (known ? QivGridColumnText(fGrid->Column(column), g.value) : QivGridValueText(g.value)) +
           QString::fromUtf16(kQivGroupSummaryFormat).replace(QLatin1Char('#'), QString::number(g.count));
}

QVariant TQivGridModel::FooterData(int AGroup, int AColumn, int ARole) const
{
    switch (ARole) {
    case QivGridRole::IsFooter: return true;
    case QivGridRole::IsGroup: return false;
    case Qt::BackgroundRole: return QApplication::palette().button();
    case Qt::DisplayRole:
        if (AColumn != 0)
            return QVariant();
        return QString::fromUtf16(kQivGroupSummaryFormat)
            .replace(QLatin1Char('#'), QString::number(fGroups[AGroup].count))
            .trimmed();
    default: return QVariant();
    }
}

QVariant TQivGridModel::CellData(int ARecord, int AColumn, int ARole, std::optional<QVariant>& AValue) const
{
    const TQivGridColumn& col = fGrid->Column(AColumn);
    // The value is read once a role needs it, and once for all the roles of one request.
    const auto value = [&]() -> const QVariant& {
        if (!AValue)
            AValue = fKeeping ? fNoted.value(ARecord).value(AColumn) : RecordValue(ARecord, col.FieldIndex);
        return *AValue;
    };
    switch (ARole) {
    case QivGridRole::IsGroup: return false;
    case QivGridRole::Value:
    case Qt::EditRole: return value();
    case Qt::DisplayRole:
        if (col.Kind == gckImage)
            return QVariant();
        return QivGridColumnText(col, value());
    case Qt::ToolTipRole:
        if (col.Kind == gckImage) {
            const CellPicture picture = PictureOf(ARecord, AColumn, value());
            return picture.State == gpsUnreadable ? QVariant(picture.Error) : QVariant();
        }
        return col.Kind == gckMemo ? QVariant(QivGridValueText(value())) : QVariant();
    case Qt::TextAlignmentRole: {
        if (col.Kind == gckImage)
            return QVariant();
        if (col.Kind == gckYesNo)
            return int(Qt::AlignCenter);
        const int type = value().typeId();
        if (type == QMetaType::LongLong || type == QMetaType::Double)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    }
    case QivGridRole::Image: {
        if (col.Kind != gckImage)
            return QVariant();
        const CellPicture picture = PictureOf(ARecord, AColumn, value());
        return picture.Image.isNull() ? QVariant() : QVariant(picture.Image);
    }
    case QivGridRole::PictureState:
        return col.Kind == gckImage ? int(PictureOf(ARecord, AColumn, value()).State) : int(gpsNone);
    default: return QVariant();
    }
}

TQivGridModel::CellPicture TQivGridModel::PictureOf(int ARecord, int AColumn, const QVariant& AValue) const
{
    if (!AValue.isValid() || AValue.isNull())
        return CellPicture();
    if (AValue.typeId() != QMetaType::QByteArray)
        return StoredPicture(AValue);
    // The bytes are the value itself: nothing to read.
    const quint64 key = (quint64(ARecord) << 16) | quint64(AColumn);
    if (auto it = fImages.constFind(key); it != fImages.constEnd())
        return *it;
    CellPicture picture;
    const QByteArray bytes = AValue.toByteArray();
    if (!bytes.isEmpty()) {
        try {
            picture.Image = FittedToCell(QivDecodePicture(bytes));
        } catch (const Exception& e) {
            picture.Error = QivUserText(e.Message());
        }
        picture.State = picture.Image.isNull() ? gpsUnreadable : gpsShown;
        if (picture.State == gpsUnreadable && picture.Error.isEmpty())
            picture.Error = QivGridPictureUnreadableText;
    }
    if (fImages.size() > 1000)
        fImages.clear(); // only the rows near the view are kept
    fImages.insert(key, picture);
    return picture;
}

TQivGridModel::CellPicture TQivGridModel::StoredPicture(const QVariant& AValue) const
{
    const TQivPictureRequest request = QivGridStoredPictureRequest(AValue);
    if (request.SQL.isEmpty())
        return {gpsUnreadable, QImage(), QStringLiteral("Verdien er ikke et bilde: %1").arg(AValue.toString())};
    auto* self = const_cast<TQivGridModel*>(this);
    if (!fPictures)
        fPictures = new TQivPictureSource(self);
    // The pictures are read on a logon like the dataset's. Another logon has the source let go
    // what it read and what is on its way (a stopped read answers nobody): every picture is asked
    // for again, and the cells drawn already in this paint are drawn again once it is over.
    if (fPictures->UseLogonOf(fDataSet ? fDataSet->Session() : nullptr)) {
        self->ForgetStoredPictures();
        QMetaObject::invokeMethod(self, [self] { self->RedrawStoredPictures(); }, Qt::QueuedConnection);
    }
    const QString key = request.Key();
    if (auto known = fStoredPictures.constFind(key); known != fStoredPictures.constEnd())
        return *known;
    TQivPictureResult cached;
    if (fPictures->Cached(key, &cached)) {
        self->StoredPictureCame(key, cached);
        return fStoredPictures.value(key);
    }
    if (!fPicturesAsked.contains(key)) {
        fPicturesAsked.insert(key);
        fPictures->Request(request, self, [self, key](const TQivPictureResult& AResult) {
            self->StoredPictureCame(key, AResult);
            self->RedrawStoredPictures();
        });
    }
    return {gpsComing, QImage(), QString()};
}

void TQivGridModel::StoredPictureCame(const QString& AKey, const TQivPictureResult& AResult)
{
    fPicturesAsked.remove(AKey);
    if (fStoredPictures.size() > 1000)
        fStoredPictures.clear(); // only those near the view are kept; the source keeps more
    CellPicture picture;
    picture.Image = FittedToCell(AResult.Image);
    picture.State = picture.Image.isNull() ? gpsUnreadable : gpsShown;
    // A file that cannot be read, or holds no picture, says why: in words, the server's code goes
    // to the trace.
    if (!AResult.Error.isEmpty())
        picture.Error = QivUserText(AResult.Error);
    else if (!AResult.DecodeError.isEmpty())
        picture.Error = AResult.DecodeError;
    else if (picture.Image.isNull())
        picture.Error = AResult.Data.isEmpty() ? QStringLiteral("Bildefilen er tom") : QivGridPictureUnreadableText;
    fStoredPictures.insert(AKey, picture);
}

void TQivGridModel::RedrawStoredPictures()
{
    int first = -1, last = -1;
    for (int c = 0; c < columnCount(); ++c)
        if (fGrid->Column(c).Kind == gckImage) {
            if (first < 0)
                first = c;
            last = c;
        }
    if (first < 0)
        return;
    const auto redraw = [&](const QModelIndex& AParent, int ARows) {
        if (ARows > 0)
            Q_EMIT dataChanged(index(0, first, AParent), index(ARows - 1, last, AParent),
                               {QivGridRole::Image, QivGridRole::PictureState, Qt::ToolTipRole});
    };
    if (!fLoaded || fGroupColumns.isEmpty()) {
        redraw(QModelIndex(), rowCount());
        return;
    }
    // Grouped: the rows are under the groups of the last level; a closed group shows none.
    for (int g = 0; g < fGroups.size(); ++g) {
        if (!fGroups[g].children.isEmpty())
            continue;
        const QModelIndex group = GroupIndex(g, 0);
        if (fGrid->fView->isExpanded(group))
            redraw(group, fGroups[g].count);
    }
}

void TQivGridModel::ForgetStoredPictures()
{
    fStoredPictures.clear();
    fPicturesAsked.clear();
}

int TQivGridModel::ReadableRecord(const QModelIndex& index) const
{
    const int record = RecordOf(index);
    if (record < 0 && record != kNewRecord)
        return -1;
    if (!fLoaded && record >= 0 && fDataSet && !fDataSet->RowInMemory(record) && fDataSet->Session() &&
        fDataSet->Session()->Executing()) {
        // The row must come from the server, which is busy: it is shown once the session is free.
        if (!fRefreshPending) {
            fRefreshPending = true;
            auto* self = const_cast<TQivGridModel*>(this);
            QMetaObject::invokeMethod(self, [self] {
                self->fRefreshPending = false;
                if (!self->fLoaded && self->fShown > 0)
                    Q_EMIT self->dataChanged(self->index(0, 0), self->index(self->fShown - 1, self->columnCount() - 1));
            }, Qt::QueuedConnection);
        }
        return -1;
    }
    return record;
}

QVariant TQivGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= columnCount())
        return QVariant();
    if (fLoaded && (index.internalId() & kGroupFlag))
        return GroupData(int(index.internalId() & ~kGroupFlag) - 1, index.column(), role);
    if (fLoaded && (index.internalId() & kFooterFlag))
        return FooterData(int(index.internalId() & ~kFooterFlag) - 1, index.column(), role);
    const int record = ReadableRecord(index);
    if (record == -1)
        return QVariant();
    std::optional<QVariant> value;
    return CellData(record, index.column(), role, value);
}

void TQivGridModel::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const
{
    // A view paints a cell with the roles it asks for at once: the cell is read once for them all,
    // as a view over values held ready reads each once.
    if (!index.isValid() || index.column() >= columnCount() ||
        (fLoaded && (index.internalId() & (kGroupFlag | kFooterFlag)))) {
        QAbstractItemModel::multiData(index, roleDataSpan);
        return;
    }
    const int record = ReadableRecord(index);
    std::optional<QVariant> value;
    for (QModelRoleData& role : roleDataSpan) {
        if (record == -1)
            role.clearData();
        else
            role.setData(CellData(record, index.column(), role.role(), value));
    }
}

bool TQivGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const TQivGridColumn& col = fGrid->Column(index.column());
    TOracleField* field = fDataSet->Fields(col.FieldIndex);
    if (!field)
        return false;
    // The value goes to the row being edited (an existing row is taken into editing); the row
    // is posted when the grid moves off it or the form saves.
    const int record = RecordOf(index);
    try {
        if (record >= 0 && (record != fDataSet->RecNo() || fDataSet->State() == dsInsert))
            fDataSet->SetRecNo(record);
        if (record == kNewRecord && fDataSet->State() != dsInsert)
            return false;
        if (QivGridValueText(field->Value()) == QivGridValueText(value))
            return true; // left as it was
        field->SetValue(typedValue(field, value));
        if (fLoaded && fEditLoaded)
            TakeLoadedRow(record);
    } catch (const Exception& e) {
        fGrid->ValueRefused(index, value.toString(), e.Message());
        return false;
    }
    Q_EMIT dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(columnCount() - 1));
    return true;
}

Qt::ItemFlags TQivGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (fLoaded && (index.internalId() & kFooterFlag))
        return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (fEditing && (!fLoaded || fEditLoaded) && fDataSet && !fDataSet->ReadOnly && index.column() < columnCount() &&
        fGrid->Column(index.column()).FieldIndex >= 0 && fGrid->Column(index.column()).Kind != gckImage)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TQivGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QVariant();
    if (role == Qt::DisplayRole)
        return fGrid->Column(section).Caption;
    return QVariant();
}

bool TQivGridModel::canFetchMore(const QModelIndex& parent) const
{
    if (parent.isValid() || fLoaded || !fDataSet || !fDataSet->Active())
        return false;
    // Not while the session waits for the server (a view lays itself out meanwhile), nor while
    // a new row is typed (the rows must not move under it).
    if (fNewRow >= 0 || (fDataSet->Session() && fDataSet->Session()->Executing()))
        return false;
    return fShown < fDataSet->RecordCount() || !fDataSet->AllFetched();
}

void TQivGridModel::fetchMore(const QModelIndex& parent)
{
    if (fFetchHeld || !canFetchMore(parent))
        return;
    const int batch = qMax(1, fDataSet->FetchBatch);
    if (fShown + batch > fDataSet->RecordCount() && !fDataSet->AllFetched())
        fDataSet->FetchMore(batch);
    const int target = qMin(fDataSet->RecordCount(), fShown + batch);
    if (target <= fShown)
        return;
    beginInsertRows(QModelIndex(), fShown, target - 1);
    fShown = target;
    endInsertRows();
}

// --- TQivGrid -----------------------------------------------------------------------------------

TQivGrid::TQivGrid(QWidget* AParent) : QWidget(AParent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    fGroupByBox = new QFrame(this);
    fGroupByBox->setFrameShape(QFrame::StyledPanel);
    fGroupByBox->setAutoFillBackground(true);
    QPalette pal = fGroupByBox->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Mid));
    fGroupByBox->setPalette(pal);
    fGroupByLayout = new QHBoxLayout(fGroupByBox);
    fGroupByLayout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(fGroupByBox);
    fGroupByBox->hide();

    // The rows, with the indicator column left of them.
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    fIndicator = new TQivGridIndicator(this, this);
    fIndicator->hide();
    body->addWidget(fIndicator);
    fView = new TQivGridView(this, this);
    fView->setObjectName(QStringLiteral("GridView"));
    fView->setHeader(new TQivGridHeader(this, fView));
    fView->setHorizontalScrollBar(new TQivGridScrollBar(Qt::Horizontal, fView));
    fView->setVerticalScrollBar(new TQivGridScrollBar(Qt::Vertical, fView));
    // A scroll bar put in place of the view's own does not carry the view's connections: without
    // them a turn of the wheel that brings the bar to its end would not read on past the rows
    // fetched so far. Made again (once each) for both bars.
    for (QScrollBar* bar : {fView->horizontalScrollBar(), fView->verticalScrollBar()}) {
        const bool vertical = bar == fView->verticalScrollBar();
        connect(bar, SIGNAL(valueChanged(int)), fView,
                vertical ? SLOT(verticalScrollbarValueChanged(int)) : SLOT(horizontalScrollbarValueChanged(int)),
                Qt::UniqueConnection);
        connect(bar, SIGNAL(actionTriggered(int)), fView,
                vertical ? SLOT(verticalScrollbarAction(int)) : SLOT(horizontalScrollbarAction(int)), Qt::UniqueConnection);
    }
    fView->setItemDelegate(new TQivGridEditDelegate(this, fView));
    fView->installEventFilter(this);
    fView->setUniformRowHeights(true);
    fView->setRootIsDecorated(false);
    fView->setAllColumnsShowFocus(true);
    fView->setAlternatingRowColors(true);
    fView->setSelectionBehavior(QAbstractItemView::SelectRows);
    fView->setSelectionMode(QAbstractItemView::SingleSelection);
    fView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fView->setItemsExpandable(true);
    fView->header()->setStretchLastSection(false);
    fView->header()->setSectionsMovable(true);
    fView->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    fView->header()->setSortIndicatorShown(false);
    fView->header()->setSectionsClickable(true);
    body->addWidget(fView, 1);
    layout->addLayout(body, 1);
    setFocusProxy(fView);

    // The filter bar: what is filtered, and the button that takes the filter off.
    fFilterBar = new QFrame(this);
    fFilterBar->setObjectName(QStringLiteral("FilterBar"));
    fFilterBar->setFrameShape(QFrame::StyledPanel);
    auto* filterLayout = new QHBoxLayout(fFilterBar);
    filterLayout->setContentsMargins(6, 2, 6, 2);
    auto* clear = new QToolButton(fFilterBar);
    clear->setObjectName(QStringLiteral("FilterBarClear"));
    clear->setText(QStringLiteral("×"));
    clear->setAutoRaise(true);
    clear->setToolTip(QStringLiteral("Fjern filteret"));
    connect(clear, &QToolButton::clicked, this, &TQivGrid::ClearFilters);
    filterLayout->addWidget(clear);
    fFilterLabel = new QLabel(fFilterBar);
    filterLayout->addWidget(fFilterLabel, 1);
    layout->addWidget(fFilterBar);
    fFilterBar->hide();

    fModel = new TQivGridModel(this);
    fView->setModel(fModel);
    // The indicator follows the rows: the focus, scrolling, rows coming and going, edits.
    const auto indicate = [this] {
        if (!fIndicator->isHidden())
            fIndicator->update();
    };
    connect(fView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, indicate](const QModelIndex& current) {
                indicate();
                CurrentChanged(current);
            });
    connect(fView->verticalScrollBar(), &QScrollBar::valueChanged, fIndicator, indicate);
    connect(fView, &QTreeView::expanded, fIndicator, indicate);
    connect(fView, &QTreeView::collapsed, fIndicator, indicate);
    connect(fModel, &QAbstractItemModel::dataChanged, fIndicator, indicate);
    connect(fModel, &QAbstractItemModel::rowsInserted, fIndicator, indicate);
    connect(fModel, &QAbstractItemModel::rowsRemoved, fIndicator, indicate);
    connect(fModel, &QAbstractItemModel::layoutChanged, fIndicator, indicate);
    // A row the dataset removed takes the focus along while the rows below it still stand where
    // they stood; once they have moved up, the dataset stands on the row the focus stands on.
    connect(fModel, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (IsGridMode() && fView->currentIndex().isValid())
            CurrentChanged(fView->currentIndex());
    });
    connect(fView->header(), &QHeaderView::customContextMenuRequested, this, &TQivGrid::HeaderMenu);
    connect(fView->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (IsGridMode())
            return;
        Qt::SortOrder order = Qt::AscendingOrder;
        const auto sorted = fModel->SortColumns();
        if (!sorted.isEmpty() && sorted.first().first == section && sorted.first().second == Qt::AscendingOrder)
            order = Qt::DescendingOrder;
        fModel->sort(section, order);
        fView->header()->setSortIndicatorShown(true);
        fView->header()->setSortIndicator(section, order);
        UpdateGroupByBox();
    });
    connect(fModel, &QAbstractItemModel::modelReset, this, [this] {
        fSearchText.clear();
        UpdateFilterBar();
        if (!fIndicator->isHidden())
            fIndicator->update();
        // Group rows and their footers span the grid.
        if (fModel->GroupLevels() == 0)
            return;
        std::function<void(const QModelIndex&)> span = [&](const QModelIndex& parent) {
            const int rows = fModel->rowCount(parent);
            if (parent.isValid() && fModel->GroupFooters() && rows > 0)
                fView->setFirstColumnSpanned(rows - 1, parent, true);
            for (int r = 0; r < rows; ++r) {
                const QModelIndex i = fModel->index(r, 0, parent);
                if (!fModel->data(i, QivGridRole::IsGroup).toBool())
                    return;
                fView->setFirstColumnSpanned(r, parent, true);
                span(i);
            }
        };
        span(QModelIndex());
    });
}

TQivGrid::~TQivGrid()
{
    // The view asks the model, which asks the columns: it goes first.
    delete fView;
    fView = nullptr;
}

void TQivGrid::SetDataSet(TOracleDataSet* ADataSet)
{
    fDataSet = ADataSet;
    ColumnsChanged();
    fModel->UseDataSet();
    UpdateGroupByBox();
}

int TQivGrid::AddColumn(const TQivGridColumn& AColumn)
{
    fColumns << AColumn;
    ColumnsChanged();
    return fColumns.size() - 1;
}

void TQivGrid::RemoveAllColumns()
{
    fColumns.clear();
    ColumnsChanged();
}

int TQivGrid::ColumnIndexOfField(const QString& AFieldName) const
{
    for (int i = 0; i < fColumns.size(); ++i)
        if (!fColumns[i].FieldName.isEmpty() && fColumns[i].FieldName.compare(AFieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TQivGrid::BeginUpdate()
{
    ++fUpdating;
}

void TQivGrid::EndUpdate()
{
    if (--fUpdating == 0 && fColumnsDirty)
        ColumnsChanged();
}

void TQivGrid::ColumnsChanged()
{
    if (fUpdating > 0) {
        fColumnsDirty = true;
        return;
    }
    fColumnsDirty = false;
    BindFields();
    bool images = false;
    for (const TQivGridColumn& c : fColumns)
        images = images || c.Kind == gckImage;
    fModel->ColumnsChanged();
    for (int i = 0; i < fColumns.size(); ++i)
        fView->setItemDelegateForColumn(i, fColumns[i].Kind == gckImage ? new TQivGridImageDelegate(fView) : nullptr);
    fView->setIconSize(images ? QSize(kImageRowHeight, kImageRowHeight) : QSize());
    ApplyWidths();
    UpdateGroupByBox();
}

void TQivGrid::BindFields()
{
    for (TQivGridColumn& c : fColumns) {
        TOracleField* f = fDataSet && !c.FieldName.isEmpty() ? fDataSet->FindField(c.FieldName) : nullptr;
        c.FieldIndex = f ? f->Index() : -1;
    }
}

void TQivGrid::ApplyWidths()
{
    // Setting a width works out the header's least section size each time, even for the width
    // a column has: only those that change are set (a new search keeps the columns' widths).
    for (int i = 0; i < fColumns.size(); ++i) {
        const int width = fColumns[i].Width > 0 ? fColumns[i].Width : 120;
        if (fView->columnWidth(i) != width)
            fView->setColumnWidth(i, width);
    }
}

void TQivGrid::CurrentChanged(const QModelIndex& ACurrent)
{
    // A search goes on from the row it found; another move ends it.
    if (!fSearching)
        fSearchText.clear();
    if (!fDataSet || !fDataSet->Active() || !ACurrent.isValid())
        return;
    // Moving off the row being edited or inserted posts it; a refused post keeps the row.
    const int edited = fModel->EditedRow();
    if (edited >= 0) {
        if (ACurrent.row() == edited || fRefusing)
            return; // from cell to cell in the row
        try {
            fDataSet->Post();
        } catch (const Exception& e) {
            PostRefused(e.Message());
            return;
        }
    }
    // The dataset follows the focused row.
    const int record = fModel->RecordOf(ACurrent);
    if (record < 0)
        return;
    try {
        if (IsGridMode())
            fDataSet->SetRecNo(record);
        else
            fDataSet->GotoBookmark(fModel->RecordBookmark(record));
    } catch (const Exception& e) {
        QivError(e.Message());
        return;
    }
    Q_EMIT FocusedRowChanged();
}

void TQivGrid::FocusNewRow()
{
    const int row = fModel->EditedRow();
    if (row < 0)
        return;
    // The first cell to type into: the first empty one that can be typed into.
    const QHeaderView* header = fView->header();
    int column = -1, firstEditable = -1;
    for (int v = 0; v < header->count() && column < 0; ++v) {
        const int logical = header->logicalIndex(v);
        const QModelIndex cell = fModel->index(row, logical);
        if (header->isSectionHidden(logical) || !(fModel->flags(cell) & Qt::ItemIsEditable))
            continue;
        if (firstEditable < 0)
            firstEditable = logical;
        if (QivGridValueText(fModel->data(cell, QivGridRole::Value)).isEmpty())
            column = logical;
    }
    if (column < 0)
        column = firstEditable >= 0 ? firstEditable : header->logicalIndex(0);
    const QModelIndex cell = fModel->index(row, qMax(0, column));
    fView->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    fView->scrollTo(cell);
}

void TQivGrid::PostRefused(const QString& AMessage)
{
    if (fRefusing)
        return;
    fRefusing = true;
    // After the move that was refused has ended: back to the row, then the message.
    QTimer::singleShot(0, this, [this, AMessage] {
        const int row = fModel->EditedRow();
        if (row >= 0) {
            // At the required cell still empty, when that was the reason; else where it was.
            int column = fView->currentIndex().row() == row ? fView->currentIndex().column() : -1;
            const QHeaderView* header = fView->header();
            for (int v = 0; v < header->count(); ++v) {
                const int logical = header->logicalIndex(v);
                TOracleField* field = fDataSet ? fDataSet->Fields(fColumns.value(logical).FieldIndex) : nullptr;
                if (!header->isSectionHidden(logical) && field && field->Required && field->IsNull()) {
                    column = logical;
                    break;
                }
            }
            const QModelIndex cell = fModel->index(row, qMax(0, column));
            fView->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            fView->scrollTo(cell);
        }
        fRefusing = false;
        QivError(QStringLiteral("Raden er ikke lagret.\n\n%1\n\nRett opp raden, eller trykk Esc for å angre den.").arg(AMessage));
    });
}

void TQivGrid::ValueRefused(const QModelIndex& ACell, const QString& AText, const QString& AMessage)
{
    const QPersistentModelIndex cell(ACell);
    QTimer::singleShot(0, this, [this, cell, AText, AMessage] {
        if (cell.isValid()) {
            fView->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            fView->edit(cell);
            if (auto* editor = qobject_cast<QLineEdit*>(fView->indexWidget(cell)))
                editor->setText(AText);
        }
        QivError(AMessage);
    });
}

bool TQivGrid::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Only keys: the other events also come while the filter list's frame, or the view, is being
    // destroyed, when neither is a whole frame or view any longer.
    if (AEvent->type() != QEvent::KeyPress)
        return QWidget::eventFilter(AWatched, AEvent);
    if (fFilterPopup && AWatched->parent() == fFilterPopup && static_cast<QKeyEvent*>(AEvent)->key() == Qt::Key_Escape) {
        fFilterPopup->close();
        return true;
    }
    // An incremental search going on: Escape ends it, Backspace takes a letter off, and a blank
    // is one more letter.
    if (AWatched == fView && !fSearchText.isEmpty() &&
        !static_cast<TQivGridView*>(fView)->CellEditing()) {
        const auto* key = static_cast<QKeyEvent*>(AEvent);
        const bool plain = !(key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
        if (key->key() == Qt::Key_Escape) {
            fSearchText.clear();
            fView->viewport()->update();
            return true;
        }
        if (plain && key->key() == Qt::Key_Backspace) {
            IncrementalSearchKey(QStringLiteral("\b"));
            return true;
        }
        if (plain && key->key() == Qt::Key_Space) {
            IncrementalSearchKey(QStringLiteral(" "));
            return true;
        }
    }
    // Escape (with no cell being typed into) cancels the row: a new row goes, an edited row has
    // its values again.
    if (AWatched == fView && static_cast<QKeyEvent*>(AEvent)->key() == Qt::Key_Escape && !static_cast<TQivGridView*>(fView)->CellEditing() &&
        fModel->EditedRow() >= 0 && fDataSet) {
        fDataSet->Cancel();
        return true;
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

void TQivGrid::CommitCellEdit()
{
    static_cast<TQivGridView*>(fView)->CommitOpenEditor();
}

bool TQivGrid::PostEditedRow()
{
    CommitCellEdit();
    if (!fDataSet || (fDataSet->State() != dsEdit && fDataSet->State() != dsInsert))
        return true;
    try {
        fDataSet->Post();
    } catch (const Exception& e) {
        PostRefused(e.Message());
        return false;
    }
    return true;
}

void TQivGrid::SetSortGroupMode(bool AOn)
{
    if (AOn == !IsGridMode())
        return;
    if (AOn) {
        // The row being typed is posted first: the loaded rows are the posted ones.
        CommitCellEdit();
        if (fDataSet && (fDataSet->State() == dsEdit || fDataSet->State() == dsInsert))
            fDataSet->Post();
        IQivWait wait = QivWaitManager()->Wait();
        fModel->LoadAll();
    } else {
        fModel->UseDataSet();
        fView->header()->setSortIndicatorShown(false);
    }
    fView->setRootIsDecorated(fModel->GroupLevels() > 0);
    UpdateGroupByBox();
    Q_EMIT SortGroupModeChanged(AOn);
}

bool TQivGrid::IsGroupByBoxVisible() const
{
    return !fGroupByBox->isHidden();
}

void TQivGrid::SetGroupByBoxVisible(bool AOn)
{
    fGroupByBox->setVisible(AOn);
    UpdateGroupByBox();
}

void TQivGrid::GroupByColumn(int AColumn, bool AOn)
{
    if (IsGridMode())
        SetSortGroupMode(true);
    QVector<int> groups = fModel->GroupColumns();
    groups.removeAll(AColumn);
    if (AOn && AColumn >= 0 && AColumn < fColumns.size())
        groups << AColumn;
    fModel->SetGroupColumns(groups);
    fView->setRootIsDecorated(!groups.isEmpty());
    UpdateGroupByBox();
}

void TQivGrid::UngroupAll()
{
    if (fModel->GroupLevels() > 0)
        fModel->SetGroupColumns({});
    fView->setRootIsDecorated(false);
    UpdateGroupByBox();
}

void TQivGrid::FitColumnWidths()
{
    for (int i = 0; i < fColumns.size(); ++i)
        fView->resizeColumnToContents(i);
}

// --- Filters, footers, the indicator column and the incremental search ---------------------------

namespace {
// The first entries of a filter list, before the column's values.
const QString kFilterAll = QStringLiteral("(Alle)");
const QString kFilterBlanks = QStringLiteral("(Tomme)");
const QString kFilterNonBlanks = QStringLiteral("(Ikke tomme)");
constexpr int kFilterFixedEntries = 3;
} // namespace

void TQivGrid::SetFilterDropDowns(bool AOn)
{
    fFilterDropDowns = AOn;
    fView->header()->viewport()->update();
}

bool TQivGrid::ColumnFilterable(int AColumn) const
{
    return AColumn >= 0 && AColumn < fColumns.size() && !fColumns[AColumn].FieldName.isEmpty() &&
           fColumns[AColumn].Kind != gckImage;
}

QListWidget* TQivGrid::FilterDropDown() const
{
    return fFilterPopup && fFilterPopup->isVisible() ? fFilterPopup->findChild<QListWidget*>() : nullptr;
}

void TQivGrid::ShowFilterDropDown(int AColumn)
{
    // Not while the session runs a search: a filter loads every row.
    if (!ColumnFilterable(AColumn) || (fDataSet && fDataSet->Session() && fDataSet->Session()->Executing()))
        return;
    if (fFilterPopup)
        fFilterPopup->close();
    // The list in a frame of its own: a click outside the frame closes it.
    auto* popup = new QFrame(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* list = new QListWidget(popup);
    list->setObjectName(QStringLiteral("FilterDropDown"));
    layout->addWidget(list);
    list->setUniformItemSizes(true);
    list->setMinimumSize(1, 1); // a short list is as high as its entries
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->addItems({kFilterAll, kFilterBlanks, kFilterNonBlanks});
    list->addItems(fModel->ColumnValueTexts(AColumn, kFilterMaxValues));
    // The entry of the column's filter now is the current one.
    const QMap<int, TQivGridFilter> filters = fModel->Filters();
    int chosen = 0;
    if (filters.contains(AColumn)) {
        const TQivGridFilter current = filters.value(AColumn);
        if (current.Kind == TQivGridFilter::fkBlanks)
            chosen = 1;
        else if (current.Kind == TQivGridFilter::fkNonBlanks)
            chosen = 2;
        else
            for (int i = kFilterFixedEntries; i < list->count() && chosen == 0; ++i)
                if (list->item(i)->text() == current.Text)
                    chosen = i;
    }
    list->setCurrentRow(chosen);
    // Below the column's header, as wide as the column or its values, kFilterVisibleRows rows high.
    const QHeaderView* header = fView->header();
    const int rows = qMin(int(list->count()), kFilterVisibleRows);
    const int frame = 2 * list->frameWidth();
    const int width = qBound(qMax(header->sectionSize(AColumn), 140),
                             list->sizeHintForColumn(0) + frame + list->verticalScrollBar()->sizeHint().width(), 420);
    const QPoint at = header->viewport()->mapToGlobal(QPoint(header->sectionViewportPosition(AColumn), header->height()));
    popup->setGeometry(at.x(), at.y(), width, rows * list->sizeHintForRow(0) + frame);
    const auto choose = [this, AColumn, list, popup](QListWidgetItem* AItem) {
        const int entry = list->row(AItem);
        const QString text = AItem->text();
        popup->close();
        ChooseFilter(AColumn, entry == 0 ? -1 : qMin(entry, kFilterFixedEntries), text);
    };
    connect(list, &QListWidget::itemClicked, this, choose);
    connect(list, &QListWidget::itemActivated, this, choose);
    list->installEventFilter(this); // Escape closes it
    fFilterPopup = popup;
    popup->show();
    list->scrollToItem(list->currentItem());
    list->setFocus();
}

void TQivGrid::ChooseFilter(int AColumn, int AEntry, const QString& AText)
{
    if (AEntry < 0) {
        ClearColumnFilter(AColumn);
        return;
    }
    TQivGridFilter filter;
    filter.Kind = AEntry == 1 ? TQivGridFilter::fkBlanks
                              : AEntry == 2 ? TQivGridFilter::fkNonBlanks : TQivGridFilter::fkValue;
    if (filter.Kind == TQivGridFilter::fkValue)
        filter.Text = AText;
    SetColumnFilter(AColumn, filter);
}

void TQivGrid::SetColumnFilter(int AColumn, const TQivGridFilter& AFilter)
{
    if (!ColumnFilterable(AColumn))
        return;
    // The filter keeps rows of the whole result: the rows are loaded.
    if (IsGridMode())
        SetSortGroupMode(true);
    QMap<int, TQivGridFilter> filters = fModel->Filters();
    filters.insert(AColumn, AFilter);
    fModel->SetFilters(filters);
    FocusKeptRow();
}

void TQivGrid::ClearColumnFilter(int AColumn)
{
    QMap<int, TQivGridFilter> filters = fModel->Filters();
    if (filters.remove(AColumn) == 0)
        return;
    fModel->SetFilters(filters);
    FocusKeptRow();
}

void TQivGrid::ClearFilters()
{
    if (fModel->Filters().isEmpty())
        return;
    fModel->SetFilters({});
    FocusKeptRow();
}

void TQivGrid::FocusKeptRow()
{
    // The row the dataset stands on when the filter keeps it, else the first row kept.
    const QVector<int> order = fModel->RecordsInViewOrder();
    if (order.isEmpty() || !fDataSet || !fDataSet->Active())
        return;
    const TBookmark current = fDataSet->GetBookmark();
    int at = 0;
    for (int p = 0; p < order.size(); ++p)
        if (fModel->RecordBookmark(order[p]) == current) {
            at = p;
            break;
        }
    const QModelIndex row = fModel->IndexAtViewPosition(at, qMax(0, fView->header()->logicalIndex(0)));
    if (!row.isValid())
        return;
    for (QModelIndex parent = row.parent(); parent.isValid(); parent = parent.parent())
        fView->expand(parent);
    fView->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    fView->scrollTo(row);
}

QString TQivGrid::FilterText() const
{
    QStringList parts;
    const QMap<int, TQivGridFilter> filters = fModel->Filters();
    for (auto it = filters.cbegin(); it != filters.cend(); ++it) {
        const QString caption = fColumns.value(it.key()).Caption;
        switch (it->Kind) {
        case TQivGridFilter::fkValue: parts << caption + QStringLiteral(" = ") + it->Text; break;
        case TQivGridFilter::fkBlanks: parts << caption + QStringLiteral(" er tom"); break;
        case TQivGridFilter::fkNonBlanks: parts << caption + QStringLiteral(" er ikke tom"); break;
        }
    }
    return parts.join(QStringLiteral(" og "));
}

void TQivGrid::UpdateFilterBar()
{
    const QString text = FilterText();
    if (text.isEmpty() && fFilterBar->isHidden())
        return;
    fFilterLabel->setText(QStringLiteral("Filter: ") + text);
    fFilterBar->setVisible(!text.isEmpty());
    fView->header()->viewport()->update();
}

void TQivGrid::SetGroupFooters(bool AOn)
{
    fModel->SetGroupFooters(AOn);
}

void TQivGrid::SetIndicatorVisible(bool AOn)
{
    fIndicator->setVisible(AOn);
}

bool TQivGrid::IndicatorVisible() const
{
    return !fIndicator->isHidden();
}

TQivRowIndicator TQivGrid::RowIndicator(const QModelIndex& AIndex) const
{
    if (!AIndex.isValid() || AIndex.model() != fModel)
        return riNone;
    const int edited = fModel->EditedRow();
    if (edited >= 0 && !AIndex.parent().isValid() && AIndex.row() == edited)
        return fDataSet && fDataSet->State() == dsInsert ? riInserting : riEditing;
    const QModelIndex current = fView->currentIndex();
    if (current.isValid() && current.row() == AIndex.row() && current.parent() == AIndex.parent() &&
        !AIndex.data(QivGridRole::IsFooter).toBool())
        return riFocused;
    return riNone;
}

bool TQivGrid::IncrementalSearchKey(const QString& AText)
{
    if (AText == QStringLiteral("\b")) {
        fSearchText.chop(1);
        fView->viewport()->update();
        return true;
    }
    if (AText.isEmpty())
        return false;
    for (const QChar c : AText)
        if (!c.isPrint())
            return false;
    const QString wanted = fSearchText + AText;
    const QModelIndex current = fView->currentIndex();
    const QHeaderView* header = fView->header();
    int column = current.isValid() ? current.column() : -1;
    for (int v = 0; v < header->count() && (column < 0 || header->isSectionHidden(column)); ++v)
        column = header->logicalIndex(v);
    if (column < 0 || column >= fColumns.size() || fColumns[column].Kind == gckImage)
        return false;
    // The rows fetched so far, in the order shown, from the focused one on and then from the top.
    const QVector<int> order = fModel->RecordsInViewOrder();
    const int focused = fModel->RecordOf(current);
    const int start = focused < 0 ? 0 : IsGridMode() ? focused : qMax(0, int(order.indexOf(focused)));
    // A row the dataset no longer holds is read again, unless the session is busy with the server.
    const bool busy = IsGridMode() && fDataSet && fDataSet->Session() && fDataSet->Session()->Executing();
    for (int k = 0; k < order.size(); ++k) {
        const int at = (start + k) % order.size();
        if (busy && !fDataSet->RowInMemory(order[at]))
            continue;
        if (!fModel->CellText(order[at], column).startsWith(wanted, Qt::CaseInsensitive))
            continue;
        const QModelIndex found = fModel->IndexAtViewPosition(at, column);
        if (!found.isValid())
            continue;
        fSearching = true;
        const auto done = qScopeGuard([this] { fSearching = false; });
        for (QModelIndex parent = found.parent(); parent.isValid(); parent = parent.parent())
            fView->expand(parent);
        fSearchText = wanted;
        fView->selectionModel()->setCurrentIndex(found, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        fView->scrollTo(found);
        fView->viewport()->update();
        return true;
    }
    return false;
}

void TQivGrid::UpdateGroupByBox()
{
    const QVector<int> groups = fModel->GroupColumns();
    // Built again only when what it shows changes: every new result passes here.
    QVector<QPair<int, QString>> shown;
    for (int c : groups)
        shown << qMakePair(c, fColumns.value(c).Caption);
    if (fGroupByBuilt && shown == fGroupByShown)
        return;
    fGroupByBuilt = true;
    fGroupByShown = shown;
    while (QLayoutItem* item = fGroupByLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (groups.isEmpty()) {
        auto* hint = new QLabel(QStringLiteral("Høyreklikk på en kolonneoverskrift for å gruppere etter den kolonnen"),
                                fGroupByBox);
        fGroupByLayout->addWidget(hint);
    }
    for (int c : groups) {
        auto* b = new QToolButton(fGroupByBox);
        b->setText(fColumns.value(c).Caption + QStringLiteral("  ×"));
        b->setToolTip(QStringLiteral("Fjern grupperingen etter denne kolonnen"));
        b->setProperty("groupColumn", c);
        connect(b, &QToolButton::clicked, this, [this, c] { GroupByColumn(c, false); });
        fGroupByLayout->addWidget(b);
    }
    fGroupByLayout->addStretch(1);
}

void TQivGrid::HeaderMenu(const QPoint& APos)
{
    const int column = fView->header()->logicalIndexAt(APos);
    QMenu menu(this);
    if (column >= 0) {
        const bool grouped = fModel->GroupColumns().contains(column);
        QAction* group = menu.addAction(grouped ? QStringLiteral("Fjern grupperingen etter denne kolonnen")
                                                : QStringLiteral("Grupper etter denne kolonnen"));
        group->setEnabled(IsGroupByBoxVisible());
        connect(group, &QAction::triggered, this, [this, column, grouped] { GroupByColumn(column, !grouped); });
        QAction* asc = menu.addAction(QStringLiteral("Sorter stigende"));
        QAction* desc = menu.addAction(QStringLiteral("Sorter synkende"));
        asc->setEnabled(!IsGridMode());
        desc->setEnabled(!IsGridMode());
        connect(asc, &QAction::triggered, this, [this, column] {
            fModel->sort(column, Qt::AscendingOrder);
            fView->header()->setSortIndicatorShown(true);
            fView->header()->setSortIndicator(column, Qt::AscendingOrder);
        });
        connect(desc, &QAction::triggered, this, [this, column] {
            fModel->sort(column, Qt::DescendingOrder);
            fView->header()->setSortIndicatorShown(true);
            fView->header()->setSortIndicator(column, Qt::DescendingOrder);
        });
        menu.addSeparator();
    }
    QAction* fit = menu.addAction(QStringLiteral("Tilpass kolonnebredder"));
    fit->setEnabled(!IsGridMode());
    connect(fit, &QAction::triggered, this, &TQivGrid::FitColumnWidths);
    menu.exec(fView->header()->mapToGlobal(APos));
}

// --- Row handlers -------------------------------------------------------------------------------

TForEachRowHandler::TForEachRowHandler(TQivGrid* AGrid) : fGrid(AGrid)
{
    QIV_ASSERT(AGrid);
}

void TForEachRowHandler::WalkSelectedRows()
{
    TQivGridModel* model = fGrid->Model();
    QItemSelectionModel* selection = fGrid->View()->selectionModel();
    // The selected data rows in the order the grid shows them; group rows add nothing.
    QVector<QPair<int, int>> rows; // (position in view order, record)
    if (!model->IsLoaded()) {
        for (const QModelIndex& i : selection->selectedRows(0))
            rows << qMakePair(i.row(), i.row());
    } else {
        QHash<int, int> position;
        const QVector<int> order = model->RecordsInViewOrder();
        for (int p = 0; p < order.size(); ++p)
            position.insert(order[p], p);
        for (const QModelIndex& i : selection->selectedRows(0)) {
            const int record = model->RecordOf(i);
            if (record >= 0)
                rows << qMakePair(position.value(record), record);
        }
    }
    std::sort(rows.begin(), rows.end());
    for (const auto& r : std::as_const(rows))
        HandleRow(r.second);
}

TForEachRowHandler_HandlePrimaryKeyValue::TForEachRowHandler_HandlePrimaryKeyValue(TQivGrid* AGrid)
    : TForEachRowHandler(AGrid)
{
    QIV_ASSERT(AGrid->Model());
    const QString key = AGrid->KeyFieldNames().section(QLatin1Char(';'), 0, 0).trimmed();
    TOracleField* f = AGrid->DataSet() && !key.isEmpty() ? AGrid->DataSet()->FindField(key) : nullptr;
    fKeyFieldIndex = f ? f->Index() : -1;
}

void TForEachRowHandler_HandlePrimaryKeyValue::HandleRow(int ARecord)
{
    HandlePrimaryKeyValue(fGrid->Model()->RecordValue(ARecord, fKeyFieldIndex));
}

TForEachRowHandler_AddIDsOfSelectedRecords::TForEachRowHandler_AddIDsOfSelectedRecords(TQivGrid* AGrid,
                                                                                       QStringList* AResultIDsList)
    : TForEachRowHandler_HandlePrimaryKeyValue(AGrid), fResultIDsList(AResultIDsList)
{
    QIV_ASSERT(AResultIDsList);
}

void TForEachRowHandler_AddIDsOfSelectedRecords::HandlePrimaryKeyValue(const QVariant& AValue)
{
    fResultIDsList->append(QivGridValueText(AValue));
}

// --- Routines -----------------------------------------------------------------------------------

bool QivExpressGrid_GridHasFocus()
{
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (qobject_cast<TQivGrid*>(w))
            return true;
    return false;
}

QString QivExpressGrid_GetKeyFieldNames(TQivGrid* AGrid)
{
    QIV_ASSERT(AGrid);
    return AGrid->KeyFieldNames();
}

void QivExpressGrid_SetKeyFieldNames(TQivGrid* AGrid, const QString& ANames)
{
    QIV_ASSERT(AGrid);
    AGrid->SetKeyFieldNames(ANames);
}

int QivExpressGrid_GetColumnByFieldName(TQivGrid* AGrid, const QString& AFieldName)
{
    QIV_ASSERT(AGrid);
    return AGrid->ColumnIndexOfField(AFieldName);
}

void QivExpressGrid_CreateAllColumns(TQivGrid* AGrid, bool AMissingItemsOnly)
{
    QIV_ASSERT(AGrid);
    TOracleDataSet* ds = AGrid->DataSet();
    AGrid->BeginUpdate();
    AGrid->RemoveAllColumns();
    for (int i = 0; ds && i < ds->FieldCount(); ++i) {
        TOracleField* f = ds->Fields(i);
        if (AMissingItemsOnly && AGrid->ColumnIndexOfField(f->FieldName()) >= 0)
            continue;
        TQivGridColumn c;
        c.FieldName = f->FieldName();
        c.Caption = f->FieldName();
        c.Kind = f->DataType() == ftOraClob ? gckMemo : gckText;
        AGrid->AddColumn(c);
    }
    AGrid->EndUpdate();
}

QModelIndex QivExpressGrid_GetFirstRecord(TQivGrid* AGrid)
{
    QIV_ASSERT(AGrid);
    TQivGridModel* m = AGrid->Model();
    QModelIndex i = m->index(0, 0);
    while (i.isValid() && m->data(i, QivGridRole::IsGroup).toBool())
        i = m->index(0, 0, i);
    return i;
}

QModelIndex QivExpressGrid_GetFocusedRecord(TQivGrid* AGrid)
{
    QIV_ASSERT(AGrid);
    const QModelIndex i = AGrid->View()->currentIndex();
    return AGrid->Model()->RecordOf(i) >= 0 ? i : QModelIndex();
}

bool QivExpressGrid_FocusRecordWithKey(TQivGrid* AGrid, int AKeyField, const QVariant& AKey, int AFetchUpTo)
{
    QIV_ASSERT(AGrid);
    TOracleDataSet* ds = AGrid->DataSet();
    if (AKey.isNull() || AKeyField < 0 || !ds || !ds->Active() || AKeyField >= ds->FieldCount())
        return false;
    TQivGridModel* model = AGrid->Model();
    QTreeView* view = AGrid->View();
    const QString key = AKey.toString();
    const QModelIndex focused = view->currentIndex();
    const int column = focused.isValid() ? focused.column() : qMax(0, view->header()->logicalIndex(0));
    // Grid mode shows the rows in the dataset's order: only the rows fetched on are new. A row
    // the dataset no longer holds is passed over rather than read again.
    const bool gridMode = AGrid->IsGridMode();
    for (int from = 0;;) {
        const QVector<int> order = model->RecordsInViewOrder();
        for (int p = from; p < order.size(); ++p) {
            if ((gridMode && !ds->RowInMemory(order[p])) || model->RecordValue(order[p], AKeyField).toString() != key)
                continue;
            const QModelIndex row = model->IndexAtViewPosition(p, column);
            if (!row.isValid())
                return false;
            for (QModelIndex parent = row.parent(); parent.isValid(); parent = parent.parent())
                view->expand(parent);
            if (model->RecordOf(focused) != order[p] || focused.parent() != row.parent())
                view->setCurrentIndex(row);
            view->scrollTo(row);
            return true;
        }
        from = int(order.size());
        if (from >= AFetchUpTo || !model->canFetchMore(QModelIndex()))
            return false;
        model->fetchMore(QModelIndex());
        if (model->rowCount() <= from)
            return false;
    }
}

void QivExpressGrid_ReadAgain(TQivGrid* AGrid, int AKeyField)
{
    QIV_ASSERT(AGrid);
    TOracleDataSet* ds = AGrid->DataSet();
    if (!ds || !ds->Active())
        return;
    TQivGridModel* model = AGrid->Model();
    const QModelIndex focused = QivExpressGrid_GetFocusedRecord(AGrid);
    const QVariant key = focused.isValid() && AKeyField >= 0 ? model->RecordValue(model->RecordOf(focused), AKeyField) : QVariant();
    const bool loaded = !AGrid->IsGridMode();
    const QVector<int> groups = model->GroupColumns();
    const QVector<QPair<int, Qt::SortOrder>> sorted = model->SortColumns();
    const QMap<int, TQivGridFilter> filters = model->Filters();
    const bool groupByBox = AGrid->IsGroupByBoxVisible();
    const int fetched = model->rowCount();
    ds->Refresh();
    if (loaded) {
        // A new result takes the grid back to grid mode: the user's view of the rows comes back.
        AGrid->SetSortGroupMode(true);
        for (int c : groups)
            AGrid->GroupByColumn(c, true);
        for (auto it = sorted.crbegin(); it != sorted.crend(); ++it)
            AGrid->View()->sortByColumn(it->first, it->second);
        for (auto it = filters.cbegin(); it != filters.cend(); ++it)
            AGrid->SetColumnFilter(it.key(), it.value());
        AGrid->SetGroupByBoxVisible(groupByBox);
    }
    // The row is looked for among as many rows as the user had.
    QivExpressGrid_FocusRecordWithKey(AGrid, AKeyField, key, fetched);
}

TQivGridModel* QivExpressGrid_GetViewData(TQivGrid* AGrid)
{
    QIV_ASSERT(AGrid);
    return AGrid->Model();
}

void QivExpressGrid_SetEditing(TQivGrid* AGrid, bool AOn)
{
    QIV_ASSERT(AGrid);
    AGrid->Model()->SetEditing(AOn);
    AGrid->View()->setEditTriggers(AOn ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                             QAbstractItemView::AnyKeyPressed
                                       : QAbstractItemView::NoEditTriggers);
}

int QivExpressGrid_GetSelectedCount(TQivGrid* AGrid)
{
    QIV_ASSERT(AGrid);
    return int(AGrid->View()->selectionModel()->selectedRows(0).size());
}

void QivExpressGrid_FullExpand(TQivGrid* AGrid)
{
    QIV_ASSERT(AGrid);
    AGrid->View()->expandAll();
}

void QivExpressGrid_FullCollapse(TQivGrid* AGrid)
{
    QIV_ASSERT(AGrid);
    AGrid->View()->collapseAll();
}

bool QivExpressGrid_IsGridMode(TQivGrid* AGrid)
{
    QIV_ASSERT(AGrid);
    return AGrid->IsGridMode();
}

bool QivExpressGrid_IsSortGroupMode(TQivGrid* AGrid)
{
    QIV_ASSERT(AGrid);
    return !AGrid->IsGridMode();
}

void QivExpressGrid_SetSortGroupMode(TQivGrid* AGrid, bool AOn)
{
    QIV_ASSERT(AGrid);
    AGrid->SetSortGroupMode(AOn);
}

void QivExpressGrid_EnableSortGroupMode(TQivGrid* AGrid)
{
    QIV_ASSERT(AGrid);
    QivExpressGrid_SetSortGroupMode(AGrid, true);
}

void QivExpressGrid_SetMultiSelect(TQivGrid* AGrid, bool AOn)
{
    QIV_ASSERT(AGrid);
    AGrid->View()->setSelectionMode(AOn ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void QivExpressGrid_SetRowSelect(TQivGrid* AGrid, bool AOn)
{
    QIV_ASSERT(AGrid);
    AGrid->View()->setSelectionBehavior(AOn ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    AGrid->View()->setAllColumnsShowFocus(AOn);
}

QTreeView* QivExpressGrid_GetTableView(TQivGrid* AGrid)
{
    QIV_ASSERT(AGrid);
    return AGrid->View();
}

TOracleDataSet* QivExpressGrid_GetDataSet(TQivGrid* AGrid)
{
    QIV_ASSERT(AGrid);
    return AGrid->DataSet();
}

namespace {

class TForEachRowHandler_RowText : public TForEachRowHandler {
public:
    explicit TForEachRowHandler_RowText(TQivGrid* AGrid) : TForEachRowHandler(AGrid)
    {
        QHeaderView* header = AGrid->View()->header();
        for (int visual = 0; visual < header->count(); ++visual) {
            const int column = header->logicalIndex(visual);
            if (column >= 0 && column < AGrid->ColumnCount() && !header->isSectionHidden(column))
                fColumns << column;
        }
    }
    QString Text;

protected:
    void HandleRow(int ARecord) override
    {
        QStringList values;
        for (const int column : std::as_const(fColumns)) {
            const TQivGridColumn& c = fGrid->Column(column);
            values << (c.Kind == gckImage || c.FieldIndex < 0
                           ? QString()
                           : QivGridValueText(fGrid->Model()->RecordValue(ARecord, c.FieldIndex))
                                 .replace(QLatin1Char('\t'), QLatin1Char(' '))
                                 .replace(QLatin1Char('\r'), QLatin1Char(' '))
                                 .replace(QLatin1Char('\n'), QLatin1Char(' ')));
        }
        Text += values.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    }

private:
    QVector<int> fColumns;
};

} // namespace

QString QivExpressGrid_SelectedRowsAsText(TQivGrid* AGrid)
{
    QIV_ASSERT(AGrid);
    QIV_ASSERT(AGrid->Model());
    TForEachRowHandler_RowText handler(AGrid);
    handler.WalkSelectedRows();
    return handler.Text;
}

int QivExpressGrid_AddIDsOfSelectedRecords(TQivGrid* AGrid, const QString& AKeyFieldName, QStringList& AList)
{
    QIV_ASSERT(AGrid);
    QIV_ASSERT(AGrid->Model());
    if (!AGrid->DataSet())
        QivRaiseInternalError(QStringLiteral("Grid '") + AGrid->objectName() +
                              QStringLiteral("' must have Datasource.Dataset<>nil before calling the "
                                             "QivExpressGrid_AddIDsOfSelectedRecords routine."));
    Q_UNUSED(AKeyFieldName); // the grid's key field names name the key
    TForEachRowHandler_AddIDsOfSelectedRecords handler(AGrid, &AList);
    handler.WalkSelectedRows();
    return int(AList.size());
}

bool QivExpressGrid_IsGroupByBoxVisible(TQivGrid* AGrid)
{
    QIV_ASSERT(AGrid);
    return AGrid->IsGroupByBoxVisible();
}

bool QivExpressGrid_IsPictureCell(TQivGrid* AGrid, const QModelIndex& AIndex)
{
    QIV_ASSERT(AGrid);
    if (!AIndex.isValid() || AIndex.column() < 0 || AIndex.column() >= AGrid->ColumnCount() ||
        AIndex.data(QivGridRole::IsGroup).toBool() || AIndex.data(QivGridRole::IsFooter).toBool())
        return false;
    return AGrid->Column(AIndex.column()).Kind == gckImage;
}

void QivExpressGrid_SetGroupingMode(TQivGrid* AGrid, bool AOn)
{
    QIV_ASSERT(AGrid);
    QivExpressGrid_SetSortGroupMode(AGrid, AOn);
    if (!AOn)
        QivExpressGrid_UngroupAll(AGrid);
    AGrid->SetGroupByBoxVisible(AOn);
}

void QivExpressGrid_ApplyBestFit(TQivGrid* AGrid)
{
    QIV_ASSERT(AGrid);
    AGrid->FitColumnWidths();
}

void QivExpressGrid_UngroupAll(TQivGrid* AGrid)
{
    QIV_ASSERT(AGrid);
    AGrid->UngroupAll();
}
