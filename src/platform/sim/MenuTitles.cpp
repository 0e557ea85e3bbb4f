#include "platform/sim/MenuTitles.h"

#include "platform/OneLineText.h"

#include <QApplication>
#include <QHash>
#include <QMenu>
#include <QPaintEngine>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace platform::sim {

namespace {

// Bytes of pictures kept before the store starts afresh.
constexpr qsizetype pictureBytes = 8 << 20;

// A paint device that draws nothing and keeps where text is drawn on it,
// and in which pen: where a style puts a menu item's title.
class TextSpots : public QPaintDevice {
public:
    struct Spot {
        QPointF baseline; // the start of the text's baseline
        QPen pen;
        QString text;
    };

    // Fonts resolve on it as on like.
    explicit TextSpots(const QPaintDevice* like)
        : like_(like)
        , engine_(spots_)
    {
    }
    ~TextSpots() override
    {
        // A painter still open on it would end on a destroyed engine.
        Q_ASSERT(!paintingActive());
    }

    QPaintEngine* paintEngine() const override { return &engine_; }
    QList<Spot> spotsOf(const QString& text) const
    {
        QList<Spot> found;
        for (const Spot& spot : spots_) {
            if (spot.text == text)
                found << spot;
        }
        return found;
    }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 1 << 16;
        case PdmWidthMM:
        case PdmHeightMM:
            return (1 << 16) * 254 / (10 * std::max(1, like_->logicalDpiX()));
        case PdmDpiX:
            return like_->logicalDpiX();
        case PdmDpiY:
            return like_->logicalDpiY();
        case PdmPhysicalDpiX:
            return like_->physicalDpiX();
        case PdmPhysicalDpiY:
            return like_->physicalDpiY();
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(QList<Spot>& spots)
            : QPaintEngine(QPaintEngine::AllFeatures)
            , spots_(spots)
        {
        }
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        Type type() const override { return User; }
        void drawTextItem(const QPointF& at, const QTextItem& item) override
        {
            spots_.append({painter()->combinedTransform().map(at), painter()->pen(), item.text()});
        }
        // Everything else draws nothing.
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawRects(const QRectF*, int) override {}
        void drawRects(const QRect*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawLines(const QLine*, int) override {}
        void drawEllipse(const QRectF&) override {}
        void drawEllipse(const QRect&) override {}
        void drawPoints(const QPointF*, int) override {}
        void drawPoints(const QPoint*, int) override {}

    private:
        QList<Spot>& spots_;
    };

    const QPaintDevice* like_;
    QList<Spot> spots_;
    mutable Engine engine_;
};

// A title as a menu item's text holds it: "&" doubled, as the menu shows
// an "&" and not a key underlined.
QString unescaped(QString title)
{
    return title.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// The style of a TitleMenu: the menu sizes a title by metrics without
// fallback fonts, quick whatever it holds, and this style puts back the
// title's own width; it draws the item without its title and the title
// from its picture, where the style draws it (found with a stand-in on
// TextSpots) and in the pens it uses. Where the style is found to draw no
// title text, it draws the item itself.
class TitleStyle : public QProxyStyle {
public:
    // Over the application's own style.
    TitleStyle()
        : QProxyStyle(QStyleFactory::create(QApplication::style()->name()))
    {
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type != CT_MenuItem || !item)
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        const QString title = item->text.section(QLatin1Char('\t'), 0, 0);
        QSize contents = size;
        if (!title.isEmpty()) {
            const int measured = item->fontMetrics.boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic, title).width();
            const double own = OneLineText::width(unescaped(title), QFontMetricsF(item->font));
            contents.rwidth() += int(std::ceil(own)) - measured;
        }
        return QProxyStyle::sizeFromContents(type, option, contents, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        const qsizetype tab = item ? item->text.indexOf(QLatin1Char('\t')) : -1;
        const QString title = item ? item->text.left(tab < 0 ? item->text.size() : tab) : QString();
        if (element != CE_MenuItem || title.isEmpty() || !painter || !painter->device())
            return QProxyStyle::drawControl(element, option, painter, widget);
        const QString keys = tab < 0 ? QString() : item->text.mid(tab);

        // Where the style draws a title, and in which pens: drawn once with
        // a stand-in on a device that keeps only that.
        const QString standIn = QStringLiteral("x");
        TextSpots spots(painter->device());
        {
            QStyleOptionMenuItem probe = *item;
            probe.text = standIn + keys;
            QPainter recorder(&spots);
            QProxyStyle::drawControl(element, &probe, &recorder, widget);
        }
        const QList<TextSpots::Spot> found = spots.spotsOf(standIn);
        if (found.isEmpty())
            return QProxyStyle::drawControl(element, option, painter, widget);

        QStyleOptionMenuItem untitled = *item;
        untitled.text = keys;
        QProxyStyle::drawControl(element, &untitled, painter, widget);
        // Device pixels a point, scaled painters included.
        const QTransform toDevice = painter->deviceTransform();
        const double ratio = toDevice.type() <= QTransform::TxScale ? std::max(std::abs(toDevice.m11()), 1.0)
                                                                   : painter->device()->devicePixelRatioF();
        const auto onPixel = [ratio](double at) { return std::round(at * ratio) / ratio; };
        const Line shownStandIn = lineOf(standIn, item->font, painter->device());
        for (const TextSpots::Spot& spot : found) {
            const Picture& picture = pictureOf(unescaped(title), item->font, spot.pen, painter->device(), ratio);
            // The style centres each line in the same room: a taller line
            // (an emoji's) sits a little higher than the stand-in.
            const double shift = (shownStandIn.height - picture.line.height) / 2 + picture.line.ascent - shownStandIn.ascent;
            double left = spot.baseline.x();
            if (item->direction == Qt::RightToLeft)
                left += shownStandIn.width - picture.line.width;
            painter->drawImage(QPointF(onPixel(left) - picture.margin, onPixel(spot.baseline.y() + shift) - picture.baseline),
                               picture.image);
        }
    }

private:
    struct Line {
        double width = 0;
        double height = 0;
        double ascent = 0;
    };
    struct Picture {
        QImage image; // the title with a margin around it, for ink past the line
        Line line;
        double margin = 0;
        double baseline = 0; // from the image's top, on a device pixel
    };

    // text laid out as one line in font as device resolves it, in layout
    // where given.
    static Line lineOf(const QString& text, const QFont& font, const QPaintDevice* device, QTextLayout* layout = nullptr)
    {
        QTextLayout own;
        QTextLayout& laidOut = layout ? *layout : own;
        laidOut.setText(text);
        laidOut.setFont(QFont(font, device));
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        option.setWrapMode(QTextOption::NoWrap);
        laidOut.setTextOption(option);
        laidOut.beginLayout();
        const QTextLine line = laidOut.createLine();
        laidOut.endLayout();
        return line.isValid() ? Line{line.naturalTextWidth(), line.height(), line.ascent()} : Line{};
    }

    // title drawn in font with pen, at ratio device pixels a point, kept.
    static const Picture& pictureOf(const QString& title, const QFont& font, const QPen& pen, const QPaintDevice* device,
                                    double ratio)
    {
        static QHash<QString, Picture> pictures;
        static qsizetype bytes = 0;
        const QString key = font.key() + QLatin1Char('\n') + QString::number(pen.color().rgba64(), 16) + QLatin1Char('\n')
            + QString::number(ratio) + QLatin1Char('\n') + QString::number(device->logicalDpiY()) + QLatin1Char('\n') + title;
        if (const auto known = pictures.constFind(key); known != pictures.constEnd())
            return *known;
        QTextLayout layout;
        Picture picture;
        picture.line = lineOf(title, font, device, &layout);
        picture.margin = std::ceil(picture.line.height / 2);
        picture.baseline = std::ceil((picture.margin + picture.line.ascent) * ratio) / ratio;
        const QSizeF size(picture.line.width + 2 * picture.margin, picture.line.height + 2 * picture.margin);
        picture.image = QImage((size * ratio).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
        picture.image.setDevicePixelRatio(ratio);
        picture.image.fill(Qt::transparent);
        QPainter painter(&picture.image);
        painter.setPen(pen);
        layout.draw(&painter, QPointF(picture.margin, picture.baseline - picture.line.ascent));
        painter.end();
        if (bytes + picture.image.sizeInBytes() > pictureBytes) {
            pictures.clear();
            bytes = 0;
        }
        bytes += picture.image.sizeInBytes();
        return *pictures.insert(key, picture);
    }
};

// A menu that sizes its titles by metrics without fallback fonts, quick
// whatever a title holds; its TitleStyle puts each title's width back.
class TitleMenu : public QMenu {
protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override
    {
        QMenu::initStyleOption(option, action);
        QFont measured = option->font;
        measured.setStyleStrategy(QFont::NoFontMerging);
        option->fontMetrics = QFontMetrics(measured);
    }
};

} // namespace

QMenu* newTitleMenu()
{
    auto* menu = new TitleMenu;
    auto* style = new TitleStyle;
    style->setParent(menu);
    menu->setStyle(style);
    return menu;
}

} // namespace platform::sim
