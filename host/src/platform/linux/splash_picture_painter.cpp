#include "platform/linux/splash_picture_painter.h"

#include <librsvg/rsvg.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace quorix {

namespace {

// One text of the title row, measured the way the web engine measures it.
struct TitleText {
    PangoLayout* layout { nullptr };
    // The text's box: the engine adds the letter spacing after every character, the last one too,
    // where Pango adds it between characters only; the glyphs sit at the same places.
    double width { 0 };
    // Above and below the baseline, in whole pixels as the engine rounds a font's metrics.
    double ascent { 0 }, descent { 0 };

    ~TitleText()
    {
        if (layout)
            g_object_unref(layout);
    }
};

void lay_out(TitleText& out, cairo_t* cr, std::string const& family, SplashText const& text)
{
    out.layout = pango_cairo_create_layout(cr);
    auto* context = pango_layout_get_context(out.layout);
    // Unrounded advances, as the engine places glyphs; rounded ones would shift the letters of a
    // spaced title by up to a pixel each.
    auto* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);

    auto* font = pango_font_description_new();
    pango_font_description_set_family(font, family.c_str());
    pango_font_description_set_absolute_size(font, text.font_size * PANGO_SCALE);
    pango_font_description_set_weight(font, static_cast<PangoWeight>(text.font_weight));
    pango_layout_set_font_description(out.layout, font);
    auto* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_letter_spacing_new(static_cast<int>(std::lround(text.letter_spacing * PANGO_SCALE))));
    pango_layout_set_attributes(out.layout, attributes);
    pango_attr_list_unref(attributes);
    pango_layout_set_text(out.layout, text.text.c_str(), -1);

    auto* metrics = pango_context_get_metrics(context, font, nullptr);
    out.ascent = std::round(pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE));
    out.descent = std::round(pango_font_metrics_get_descent(metrics) / double(PANGO_SCALE));
    pango_font_metrics_unref(metrics);
    pango_font_description_free(font);

    PangoRectangle logical;
    pango_layout_get_extents(out.layout, nullptr, &logical);
    out.width = logical.width / double(PANGO_SCALE) + text.letter_spacing;
}

void draw_text(cairo_t* cr, TitleText const& text, CssColor const& color, double x, double baseline)
{
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
    cairo_move_to(cr, x, baseline - pango_layout_get_baseline(text.layout) / double(PANGO_SCALE));
    // As outlines: this cairo puts glyphs drawn as glyphs on whole pixels, where the engine
    // places them at fractions of one, and a spaced title would then differ at every letter.
    pango_cairo_layout_path(cr, text.layout);
    cairo_fill(cr);
}

void fill_rounded_rectangle(cairo_t* cr, double x, double y, double width, double height, double radius, CssColor const& color)
{
    // Radii larger than half a side shrink to fit, as in CSS.
    radius = std::min({ radius, width / 2, height / 2 });
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + width - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + height - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
    cairo_fill(cr);
}

}

std::expected<std::unique_ptr<SplashPicturePainter>, std::string> SplashPicturePainter::make(SplashPicture picture, SplashMotion motion)
{
    GError* error = nullptr;
    auto const& style = motion == SplashMotion::Full ? picture.svg_moving_style : picture.svg_resting_style;
    auto* logo = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(picture.svg.data()), picture.svg.size(), &error);
    if (logo && !style.empty()
        && !rsvg_handle_set_stylesheet(logo, reinterpret_cast<const guint8*>(style.data()), style.size(), &error)) {
        g_object_unref(logo);
        logo = nullptr;
    }
    if (!logo) {
        std::string reason = error ? error->message : "unknown error";
        if (error)
            g_error_free(error);
        return std::unexpected("the splash logo cannot be read: " + reason);
    }
    return std::unique_ptr<SplashPicturePainter>(new SplashPicturePainter(std::move(picture), logo));
}

SplashPicturePainter::SplashPicturePainter(SplashPicture picture, RsvgHandle* logo)
    : m_picture(std::move(picture))
    , m_logo(logo)
{
}

SplashPicturePainter::~SplashPicturePainter()
{
    g_object_unref(m_logo);
}

void SplashPicturePainter::paint(cairo_t* cr, double width, double height) const
{
    auto const& picture = m_picture;
    TitleText name, subtitle;
    lay_out(name, cr, picture.font_family, picture.name);
    lay_out(subtitle, cr, picture.font_family, picture.subtitle);

    // The page's body is a column centred both ways: the logo, the title row (its texts share a
    // baseline), then the bar.
    double row_ascent = std::max(name.ascent, subtitle.ascent);
    double row_height = row_ascent + std::max(name.descent, subtitle.descent);
    double column_height = picture.art_height + picture.title_margin_top + row_height + picture.bar_margin_top + picture.bar_height;
    double top = (height - column_height) / 2;

    cairo_save(cr);
    RsvgRectangle viewport { (width - picture.art_width) / 2, top, picture.art_width, picture.art_height };
    rsvg_handle_render_document(m_logo, cr, &viewport, nullptr);
    cairo_restore(cr);

    double row_top = top + picture.art_height + picture.title_margin_top;
    double name_box = name.width + picture.name.margin_right;
    double row_width = name_box + picture.title_gap + subtitle.width + picture.subtitle.margin_right;
    double row_left = (width - row_width) / 2;
    draw_text(cr, name, picture.name.color, row_left, row_top + row_ascent);
    draw_text(cr, subtitle, picture.subtitle.color, row_left + name_box + picture.title_gap, row_top + row_ascent);

    // The bar's moving part waits off the track until its animation starts; only the track shows.
    fill_rounded_rectangle(cr, (width - picture.bar_width) / 2, row_top + row_height + picture.bar_margin_top,
        picture.bar_width, picture.bar_height, picture.bar_radius, picture.bar_color);
}

}
