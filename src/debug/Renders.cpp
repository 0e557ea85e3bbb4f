/*
 * Renders the app's surfaces from the engine's current state into PNG files in a directory.
 * renderAll builds each surface in turn: the menu bar, both popover pages, the switcher, the hover
 * strip, the HUD, the mission-control demos and the settings pages. Each widget goes through
 * renderImage, which lays it out off screen and paints it at `scale`, cropping it with
 * cropToVisible when asked. writeRendered encodes each image and writes it atomically, reporting
 * one line per image to the sink. names() lists the base names in the same order renderAll writes
 * them.
 */
#include "debug/Renders.h"

#include "debug/DebugTools.h"

#include "debug/MissionControlDemo.h"
#include "debug/SwitcherRender.h"
#include "engine/SpaceEngine.h"
#include "menubar/MenuPopoverView.h"
#include "menubar/PopoverModel.h"
#include "platform/AtomicFile.h"
#include "platform/OneLineText.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsServices.h"
#include "settings/SettingsView.h"
#include "store/Settings.h"
#include "store/SpaceStore.h"
#include "surfaces/HUDContent.h"
#include "surfaces/HUDState.h"
#include "surfaces/HoverStripView.h"
#include "surfaces/SwitcherModel.h"
#include "ui/AppCommands.h"
#include "ui/Glyph.h"
#include "ui/KitShapes.h"
#include "ui/Theme.h"
#include "ui/ViewEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QFontMetricsF>
#include <QLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Shared by names() and renderAll, so both list the same settings pages in the same order; the
// static list is built on first use.
const QList<SettingsPage>& renderedPages()
{
    static const QList<SettingsPage> pages{SettingsPage::spaces, SettingsPage::missionControl, SettingsPage::about};
    return pages;
}

// Worked cases: a count of 7 gives "mission_control", while a count of 3 gives
// "mission_control_3".
QString missionControlName(int count)
{
    return count == 7 ? QStringLiteral("mission_control") : QStringLiteral("mission_control_") + QString::number(count);
}

// Each count yields one mission-control image; names() and renderAll both loop over this array.
constexpr int demoCounts[] = {3, 7};

// Shows a window that is not shown for as long as it lives, without it
// reaching the screen.
class ShownOffScreen {
public:
    // Only a hidden top-level window is taken. A visible window or a child widget leaves view_
    // null, so neither constructor nor destructor touches it, and a window the caller showed is
    // never hidden. The attribute is set before show() so no native window reaches the screen.
    explicit ShownOffScreen(QWidget& view)
        : view_(view.isWindow() && !view.isVisible() ? &view : nullptr)
    {
        if (!view_)
            return;
        view_->setAttribute(Qt::WA_DontShowOnScreen);
        view_->show();
    }
    ~ShownOffScreen()
    {
        if (view_)
            view_->hide();
    }
    // Not copyable, so two holders can never both hide the same window.
    ShownOffScreen(const ShownOffScreen&) = delete;
    ShownOffScreen& operator=(const ShownOffScreen&) = delete;

private:
    QWidget* view_;
};
// The most desktops the plain mission-control image shows.
constexpr int plainCount = 7;

} // namespace

// Base names only: writeRendered appends "@2x.png" to each.
QStringList Renders::names()
{
    QStringList names{QStringLiteral("menubar"), QStringLiteral("menubar_clear"), QStringLiteral("popover"),
                      QStringLiteral("popover_edit"), QStringLiteral("switcher"), QStringLiteral("switcher_typed"),
                      QStringLiteral("hover"), QStringLiteral("hud")};
    for (const int count : demoCounts)
        names << missionControlName(count);
    names << QStringLiteral("mission_control_plain");
    for (const SettingsPage page : renderedPages())
        names << QStringLiteral("settings_") + SettingsPages::rawValue(page);
    return names;
}

// Returns 1 only when there is no active desktop, before anything is drawn; otherwise 0, even if
// single images failed, since those failures are only reported through out.
int Renders::renderAll(const QString& dir, const RenderSources& sources, const ModeOutput::LineSink& out)
{
    // The result is not checked: a folder that cannot be made shows up later as one "could not
    // write" line per image.
    QDir().mkpath(dir);
    SpaceEngine& engine = sources.engine;
    engine.appsByDesktop(true);
    const std::optional<Desktop> active = engine.activeDesktop();
    if (!active) {
        out(QStringLiteral("render: no desktop"));
        return 1;
    }
    AppCommands& commands = sources.commands;
    // Every image goes through this lambda, so each one lands in dir and reports to out.
    const auto write = [&](const QImage& image, const QString& name) { writeRendered(image, name, dir, out); };

    // The bar version has the fixed bar width; the clear one is as wide as its title.
    write(menuBarImage(engine, *active, true), QStringLiteral("menubar"));
    write(menuBarImage(engine, *active, false), QStringLiteral("menubar_clear"));

    // One model backs both popover views. Each view lives in its own block, so it is destroyed
    // before the next one is built on the same model.
    PopoverModel popover;
    {
        MenuPopoverView view(popover);
        // The settle step runs after the view is shown off screen and before its size is measured.
        write(renderImage(view, commands, {.proposal = std::nullopt, .crop = false, .settle = [&] { view.reloadIfNeeded(); }}), QStringLiteral("popover"));
    }
    popover.setPage(PopoverPage::edit(*active));
    {
        MenuPopoverView view(popover);
        write(renderImage(view, commands, {.proposal = std::nullopt, .crop = false, .settle = [&] { view.reloadIfNeeded(); }}),
              QStringLiteral("popover_edit"));
    }

    SwitcherModel switcher;
    // Keyed by desktop id, with each desktop's apps as the engine lists them.
    SwitcherModel::AppsMap apps;
    for (const Desktop& desktop : engine.desktops())
        apps.insert(desktop.id(), engine.apps(desktop));
    switcher.load(engine.desktops(), apps, active->id(), engine.lastDesktopID());
    {
        SwitcherRender view(switcher, QString());
        write(renderImage(view, commands), QStringLiteral("switcher"));
    }
    // The same query goes to the model, which filters, and to the view, which shows the typed
    // text.
    const QString typed = QStringLiteral("res");
    switcher.setQuery(typed);
    {
        SwitcherRender view(switcher, typed);
        write(renderImage(view, commands), QStringLiteral("switcher_typed"));
    }

    {
        // The callbacks do nothing, since nothing is clicked in a render.
        HoverStripView view(engine, [](const Desktop&) {}, [](const SpaceApp&, const Desktop&) {});
        write(renderImage(view, commands), QStringLiteral("hover"));
    }

    {
        HUDState state;
        state.setDesktop(*active);
        state.setVisible(true);
        state.setSize(sources.settings.hudSize());
        state.setShowNumber(sources.settings.hudShowNumber());
        HUDContent view(state, false);
        // A fixed proposal plus cropping: the transparent area around the HUD is trimmed to
        // cropMargin.
        write(renderImage(view, commands, {.proposal = hudProposal, .crop = true}), QStringLiteral("hud"));
    }

    const QList<Desktop>& desktops = engine.desktops();
    for (const int count : demoCounts) {
        // The min keeps first() within the list: with 2 desktops and a count of 7, both desktops
        // are taken.
        write(MissionControlDemo::renderImage(sources.settings, desktops.first(std::min<qsizetype>(count, desktops.size())),
                                              true, demoWidth, demoAspect, scale),
              missionControlName(count));
    }
    write(MissionControlDemo::renderImage(sources.settings,
                                          desktops.first(std::min<qsizetype>(plainCount, desktops.size())), false,
                                          demoWidth, demoAspect, scale),
          QStringLiteral("mission_control_plain"));

    // The services are built once; the model switches page, and a fresh view is made and destroyed
    // within each loop pass.
    const SettingsServices services{sources.engine, sources.settings, sources.store, sources.access, sources.updates};
    SettingsModel settingsModel;
    for (const SettingsPage page : renderedPages()) {
        settingsModel.setPage(page);
        SettingsView view(settingsModel, services);
        write(renderImage(view, commands, {.proposal = SettingsView::windowSize}),
              QStringLiteral("settings_") + SettingsPages::rawValue(page));
    }

    out(QStringLiteral("render complete"));
    return 0;
}

// Paints a widget into a transparent image at `scale` and returns a null image when the size is
// empty or the image cannot be allocated; the options may supply a settle step, a fixed size and
// cropping.
QImage Renders::renderImage(QWidget& view, AppCommands& commands, const RenderImageOptions& options)
{
    // Environment and flat rendering are set before the widget is shown, so its first layout
    // already sees them.
    AppEnvironment::withAppEnvironment(&view, commands);
    ViewEnvironment::setRendersFlat(&view, true);
    // Shown without reaching the screen, so children added to it since are
    // shown too and laid out as on screen.
    const ShownOffScreen shown(view);
    if (options.settle)
        options.settle();
    view.ensurePolished();
    if (view.layout())
        view.layout()->activate();
    // Without a proposal, the height grows to what the layout needs at that width: a size hint of
    // 300×100 whose layout needs 160 at width 300 becomes 300×160.
    QSize size = options.proposal.value_or(view.sizeHint());
    if (!options.proposal && view.layout() && view.layout()->hasHeightForWidth())
        size.setHeight(std::max(size.height(), view.layout()->totalHeightForWidth(size.width())));
    // An empty size yields a null image, which writeRendered reports as "nothing for".
    if (size.width() < 1 || size.height() < 1)
        return {};
    view.resize(size);
    if (view.layout())
        view.layout()->activate();
    // Fixed sizes win over the proposal.
    size = view.size();
    // Pixel size is ceil(points × scale): with a scale of 1.5, 301 points become ceil(451.5) = 452
    // pixels.
    QImage image(QSize(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    // With the ratio set, render() paints in points and fills the larger pixel grid.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    // Only DrawChildren is passed, not DrawWindowBackground, so unpainted areas stay transparent,
    // which cropToVisible relies on.
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return options.crop ? cropToVisible(image) : image;
}

// Finds the bounding box of pixels whose alpha exceeds cropAlpha, widens it by cropMargin on each
// side and clamps it to the image. The input comes back unchanged if the conversion fails or no
// pixel passes the threshold.
QImage Renders::cropToVisible(const QImage& image)
{
    // Converting first lets every scan line be read as QRgb, whatever the source format.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (pixels.isNull())
        return image;
    int minX = pixels.width();
    int minY = pixels.height();
    int maxX = -1;
    int maxY = -1;
    // The scan runs over pixels, not points, so cropMargin counts pixels.
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if (qAlpha(line[x]) <= cropAlpha)
                continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    // maxX is still -1 only when no pixel passed the threshold.
    if (maxX < 0)
        return image;
    // Far edges exclusive: maxX + cropMargin is the first column left out.
    const QRect kept = QRect(QPoint(minX - cropMargin, minY - cropMargin),
                             QPoint(maxX + cropMargin - 1, maxY + cropMargin - 1))
                           .intersected(image.rect());
    QImage cropped = image.copy(kept);
    // Set again, so the crop keeps the same point size per pixel as its source.
    cropped.setDevicePixelRatio(image.devicePixelRatio());
    return cropped;
}

// Encodes to memory first, so no file is written when there is no image or PNG encoding fails;
// both cases give the same "nothing for" line.
void Renders::writeRendered(const QImage& image, const QString& name, const QString& dir,
                            const ModeOutput::LineSink& out)
{
    QByteArray png;
    if (!image.isNull()) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            png.clear();
    }
    if (png.isEmpty()) {
        out(QStringLiteral("render: nothing for ") + name);
        return;
    }
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral("@2x.png");
    // AtomicFile::write returns an error text on failure and nothing on success.
    if (const auto error = platform::AtomicFile::write(path, png)) {
        out(QStringLiteral("could not write ") + path + QStringLiteral(": ") + *error);
        return;
    }
    // Reports the size in pixels, not points.
    out(QStringLiteral("wrote ") + path + QStringLiteral(" (") + QString::number(image.width()) + QLatin1Char('x')
        + QString::number(image.height()) + QLatin1Char(')'));
}

// With the bar, the image has the fixed menuBarWidth and a rounded background. Without it, the
// width fits the title: a title 80.3 wide with titleLeft 30 and titleTrailing 8 gives ceil(118.3)
// = 119. The max(0, …) keeps the elision width from going negative.
QImage Renders::menuBarImage(const SpaceEngine& engine, const Desktop& desktop, bool withBar)
{
    const QFont font = Theme::font(titleSize, QFont::Medium);
    const QFontMetricsF metrics(font);
    const double titleWidth = platform::OneLineText::width(platform::OneLineText::shown(desktop.displayName()), metrics);
    const double width = withBar ? menuBarWidth : std::ceil(titleWidth + titleLeft + titleTrailing);
    const QString title =
        platform::OneLineText::elided(desktop.displayName(), metrics, std::max(0.0, width - titleLeft - titleTrailing));
    // The pixel sizes are truncated, not rounded up.
    QImage image(int(width * menuBarScale), int(menuBarHeight * menuBarScale), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(menuBarScale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    if (withBar)
        KitShapes::fill(painter, KitShapes::roundedRect(QRectF(0, 0, width, menuBarHeight), barRadius),
                        Theme::renderMenuBar());

    // The tile may be absent, and then only the title is drawn; any badge from the engine is added
    // onto the tile before it is drawn.
    GlyphImagePtr tile = Glyph::image(desktop, tileRadius, false, tileSide);
    if (tile) {
        if (const std::optional<QString> badge = engine.badgesByDesktop())
            tile = Glyph::badged(tile, *badge);
        const QSizeF side = tile->size();
        // The tile's bottom edge sits tileBottom above the bar's bottom edge.
        tile->draw(painter, QRectF(QPointF(tileLeft, menuBarHeight - tileBottom - side.height()), side));
    }

    painter.setFont(font);
    painter.setPen(Theme::renderMenuTitle());
    const double titleHeight = metrics.height();
    // The text box is as tall as one line and centred in the bar height.
    painter.drawText(QRectF(titleLeft, (menuBarHeight - titleHeight) / 2, width - titleLeft, titleHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.end();
    return image;
}

// Forwards the context to Renders; each reported line is flushed through Qt::endl, and the process
// exits with the render status.
void DebugTools::renderAll(const QString& directory, LateModeContext& context)
{
    QTextStream& out = context.out;
    const int status = Renders::renderAll(directory,
                                          RenderSources{.engine = context.engine,
                                                        .settings = context.settings,
                                                        .store = SpaceStore::shared(),
                                                        .access = context.access,
                                                        .updates = context.updates,
                                                        .commands = context.commands},
                                          [&out](const QString& line) { out << line << Qt::endl; });
    context.exit(status);
}
