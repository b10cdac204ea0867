/*
 * Owns a cairo ARGB32 image surface and a cairo context on it, which a GraphicsContext wraps
 * without owning. Pixels are read back unpremultiplied. The surface is encoded as PNG into memory,
 * and writePng hands those bytes to foundation::FileTarget.
 */
#include "platform/ui/ImageSurface.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "platform/foundation/FileTarget.h"

namespace ui {

ImageSurface::ImageSurface(int width, int height)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_)),
      cr_(cairo_create(surface_)),
      context_(std::make_unique<GraphicsContext>(cr_)) {}

ImageSurface::~ImageSurface() {
    // The GraphicsContext holds cr_ without owning it, so it goes first; the context is destroyed
    // before the surface it draws on.
    context_.reset();
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

void ImageSurface::clear(Color color) {
    // Save and restore keep the reset clip, identity matrix and SOURCE operator out of the
    // context's later drawing.
    cairo_save(cr_);
    cairo_reset_clip(cr_);
    cairo_identity_matrix(cr_);
    // SOURCE replaces each pixel, alpha included, rather than blending over it, so a transparent
    // colour really clears.
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr_, color.red, color.green, color.blue, color.alpha);
    cairo_paint(cr_);
    cairo_restore(cr_);
}

Pixel ImageSurface::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    // Pending drawing must reach memory before the bytes are read.
    cairo_surface_flush(surface_);
    // Rows are stride bytes apart, which may be more than 4 * width.
    const unsigned char* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    std::uint32_t argb;
    std::memcpy(&argb, row + 4 * x, sizeof argb);
    const std::uint8_t a = argb >> 24;
    auto unpremultiply = [a](std::uint32_t c) {
        // Cairo stores premultiplied colour. Example: alpha 128 and stored red 64 give (16320 +
        // 64) / 128 = 128; alpha 0 gives 0.
        return static_cast<std::uint8_t>(a == 0 ? 0 : (c * 255 + a / 2) / a);
    };
    return {unpremultiply((argb >> 16) & 0xff), unpremultiply((argb >> 8) & 0xff), unpremultiply(argb & 0xff), a};
}

bool ImageSurface::writePng(const std::filesystem::path& file) const {
    std::string error;
    return writePng(file, error);
}

bool ImageSurface::writePng(const std::filesystem::path& file, std::string& error) const {
    const std::vector<std::uint8_t> bytes = pngBytes();
    if (bytes.empty()) {
        error = "cannot write '" + file.string() + "': the picture could not be encoded as PNG";
        return false;
    }
    std::optional<foundation::FileTarget> target = foundation::FileTarget::open(file, error);
    // Each step runs only if the one before succeeded, so commit follows a complete write.
    return target && target->write(bytes, error) && target->commit(error);
}

std::vector<std::uint8_t> ImageSurface::pngBytes() const {
    cairo_surface_flush(surface_);
    std::vector<std::uint8_t> bytes;
    const cairo_status_t status = cairo_surface_write_to_png_stream(
        surface_,
        [](void* closure, const unsigned char* data, unsigned int length) {
            // The lambda has no captures, so it converts to the C callback; each chunk is appended
            // to the vector passed as closure.
            auto& out = *static_cast<std::vector<std::uint8_t>*>(closure);
            out.insert(out.end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    // Partial output is dropped so that an empty result always means failure.
    if (status != CAIRO_STATUS_SUCCESS) bytes.clear();
    return bytes;
}

}  // namespace ui
