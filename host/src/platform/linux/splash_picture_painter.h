#pragma once
// Draws the splash page's picture (core/splash_picture.h) with the toolkit's own libraries: the
// logo through librsvg, the texts through Pango, placed as the page's layout places them.

#include "core/splash_picture.h"

#include <cairo.h>

#include <expected>
#include <memory>
#include <string>

typedef struct _RsvgHandle RsvgHandle;

namespace quorix {

// Whether the page moves in full or, as the desktop asks, less: the logo's repeating parts are
// drawn as the page shows them in each.
enum class SplashMotion { Full, Reduced };

class SplashPicturePainter {
public:
    // Fails when the logo is not an SVG librsvg can read.
    static std::expected<std::unique_ptr<SplashPicturePainter>, std::string> make(SplashPicture picture, SplashMotion motion);
    ~SplashPicturePainter();

    SplashPicturePainter(SplashPicturePainter const&) = delete;
    SplashPicturePainter& operator=(SplashPicturePainter const&) = delete;

    // Draws the picture centred in a `width` × `height` area (the page's viewport) onto `cr`.
    void paint(cairo_t* cr, double width, double height) const;

private:
    SplashPicturePainter(SplashPicture picture, RsvgHandle* logo);

    SplashPicture m_picture;
    RsvgHandle* m_logo;
};

}
