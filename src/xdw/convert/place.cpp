/*
 * Puts one page of the open document into the PDF being written, first its image and then its
 * annotations. place_page chooses a resolution, has the page rendered to a temporary PDF, or to a
 * JPEG if that is asked for or the PDF route fails, and adds the result to the writer. Annotation
 * records are then fitted to the size the page really got and, if some need a picture, an extra
 * render supplies it. Only a page without any image is an error; other losses become warnings in
 * the report held by the shared ConversionContext.
 */
#include "xdw/convert/place.hpp"

#include <cmath>
#include <cstdio>

#include "xdw/convert/errors.hpp"
#include "xdw/convert/workdir.hpp"
#include "xdw/pdfgen/page.hpp"

namespace tavlendo::xdw::convert {

namespace {

// A ratio that deviates from 1 by more than `limit`; a ratio that is not finite never does.
bool deviates(float ratio, float limit) { return std::isfinite(ratio) && std::fabs(ratio - 1.0f) > limit; }

// Members of a group are scaled with the same factors as the group, so their coordinates must be
// in the page's system and not relative to the group.
void scale(read::XdwAnnotation& a, float rx, float ry) {
  a.rect.x0 *= rx;
  a.rect.y0 *= ry;
  a.rect.x1 *= rx;
  a.rect.y1 *= ry;
  for (auto& [x, y] : a.points) {
    x *= rx;
    y *= ry;
  }
  for (auto& child : a.children) scale(child, rx, ry);
}

// The error_code overload does not throw for a missing or locked file, so a failed cleanup cannot
// displace the real result.
void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// `box` holds left, bottom, right and top in points as the page was really written; place_page
// compares its size with the document's.
struct Placed {
  pdfgen::model::Ref page;
  std::array<float, 4> box{};
  const char* format = "pdf";
};

Result<Placed> place_jpeg(ConversionContext& c, const read::XdwPageInfo& page, uint32_t dpi) {
  const auto path = page_file(c.work_folder, page.number, ".jpg");
  auto rendered = api::convert_page_to_image(c.document, static_cast<int32_t>(page.number), path.string(),
                                             static_cast<int32_t>(dpi), c.options.color, api::XdwImageFormat::Jpeg,
                                             static_cast<int32_t>(c.options.compress));
  if (!rendered.ok()) {
    // A failed render may have left part of a file behind.
    remove_quietly(path);
    return std::move(rendered.error());
  }
  auto bytes = read_work_file(path);
  remove_quietly(path);
  if (!bytes.ok()) return std::move(bytes.error());
  auto added = pdfgen::add_jpeg_page(c.writer, std::move(bytes.value()), page.widthPt, page.heightPt);
  if (!added.ok()) return std::move(added.error());
  // The box is the document's own size, so a JPEG page gives ratios of 1 and its annotations are
  // not moved.
  return Placed{added.value(), {0, 0, page.widthPt, page.heightPt}, "jpeg"};
}

Result<Placed> place_image(ConversionContext& c, const read::XdwPageInfo& page, uint32_t dpi) {
  if (!c.options.jpeg) {
    const auto path = page_file(c.work_folder, page.number, ".pdf");
    // Collects the error of either step, render or import, so that both share the cleanup and the
    // fallback below.
    std::optional<XdwError> failure;
    auto rendered = api::convert_page_to_image(c.document, static_cast<int32_t>(page.number), path.string(),
                                               static_cast<int32_t>(dpi), c.options.color, api::XdwImageFormat::Pdf,
                                               static_cast<int32_t>(c.options.compress));
    Placed placed;
    if (!rendered.ok()) {
      failure = std::move(rendered.error());
    } else if (auto imported = pdfgen::import_pdf_page(c.writer, path.string()); !imported.ok()) {
      failure = std::move(imported.error());
    } else {
      placed = Placed{imported.value().page, imported.value().media_box, "pdf"};
    }
    // Reached on success and on both failures, so the page's PDF is gone before the JPEG is tried.
    remove_quietly(path);
    if (!failure) return placed;
    push_warning(c.report,
                 std::to_string(page.number) + "ページ：画像PDFで書き出せないためJPEGを使います: " + failure->display(),
                 warning_with_detail(warning_with_param(new_warning_message("jpegFallback"), "page", page.number),
                                     *failure));
  }
  return place_jpeg(c, page, dpi);
}

}  // namespace

// Converting a float outside the range of uint32_t is undefined, so the ends are caught first.
// 4294967040 is the largest float below 2^32; anything above it, infinity included, gives the
// maximum.
uint32_t saturate_u32(float value) {
  if (!(value > 0)) return 0;  // negative, zero and NaN
  if (value > 4294967040.0f) return 4294967295u;
  return static_cast<uint32_t>(value);
}

// Caps the resolution so that the longer side stays within pixel_budget. With a budget of 14000,
// 1189 mm is 46.81 inches and gives 299. The floor of 72 beats both the cap and a lower `dpi`;
// `fallback` is returned as it is.
uint32_t choose_resolution(float width_mm, float height_mm, uint32_t dpi, uint32_t pixel_budget, uint32_t fallback) {
  float longer;
  // std::max would return NaN if its first argument were NaN, so a single unusable side is set
  // aside and the other decides.
  if (std::isnan(width_mm)) {
    longer = height_mm;
  } else if (std::isnan(height_mm)) {
    longer = width_mm;
  } else {
    longer = std::max(width_mm, height_mm);
  }
  const float inches = longer / 25.4f;
  if (inches <= 0) return fallback;
  // NaN sizes give a NaN cap, which saturates to 0: the floor of 72 applies.
  const uint32_t cap = saturate_u32(std::floor(static_cast<float>(pixel_budget) / inches));
  return std::max<uint32_t>(std::min(cap, dpi), 72);
}

// Searches groups to any depth, as one image deep inside is enough to need the layer.
bool needs_raster(const read::XdwAnnotation& annotation) {
  if (annotation.kind == read::AnnotationKind::bitmap || annotation.kind == read::AnnotationKind::other) return true;
  for (const auto& child : annotation.children) {
    if (needs_raster(child)) return true;
  }
  return false;
}

// Works with two limits: up to 0.2 percent nothing changes, beyond that the annotations are
// scaled, and beyond 2 percent the result is true and the caller warns. A ratio of 1.01 thus
// scales silently, 1.03 with a warning.
bool scale_to_placed_page(std::vector<read::XdwAnnotation>& annotations, float placed_width, float placed_height,
                          float width_pt, float height_pt) {
  const float rx = placed_width / width_pt;
  const float ry = placed_height / height_pt;
  if (!deviates(rx, 0.002f) && !deviates(ry, 0.002f)) return false;
  // One ratio may be unusable while the other is off: that axis stays as it is.
  const float sx = std::isfinite(rx) ? rx : 1.0f;
  const float sy = std::isfinite(ry) ? ry : 1.0f;
  for (auto& a : annotations) scale(a, sx, sy);
  return deviates(rx, 0.02f) || deviates(ry, 0.02f);
}

std::string one_decimal(float value) {
  // The largest float has 39 digits before the point, so 64 characters suffice.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(value));
  return buf;
}

// On failure the writer and report may already have been changed, so the caller cannot simply try
// the page again.
Result<bool> place_page(ConversionContext& c, const read::XdwPageInfo& page) {
  const uint32_t n_dpi = choose_resolution(page.widthMm, page.heightMm, c.options.dpi, c.options.pixelBudget,
                                           c.fallback_dpi);
  const std::string n = std::to_string(page.number);
  if (n_dpi < c.options.dpi) {
    push_warning(c.report, n + "ページ：大判のため" + std::to_string(n_dpi) + "dpiで書き出しました",
                 warning_with_param(warning_with_param(new_warning_message("dpiReduced"), "page", page.number), "dpi",
                                    n_dpi));
  }
  c.report.pageDpi.push_back(n_dpi);

  auto placed = place_image(c, page, n_dpi);
  if (!placed.ok()) return std::move(placed.error());
  c.report.pageImageFormat.emplace_back(placed.value().format);

  // Flattened annotations are already part of the page image; writing them again would show them
  // twice.
  if (c.annotations_flattened || page.annotations.empty()) return true;
  // A copy, because scaling changes the records and `page` is const.
  std::vector<read::XdwAnnotation> records = page.annotations;
  const auto& box = placed.value().box;
  const float w = box[2] - box[0];
  const float h = box[3] - box[1];
  if (scale_to_placed_page(records, w, h, page.widthPt, page.heightPt)) {
    auto message = new_warning_message("dimensionsAdjusted");
    message = warning_with_param(std::move(message), "page", page.number);
    message = warning_with_param(std::move(message), "width", one_decimal(w));
    message = warning_with_param(std::move(message), "height", one_decimal(h));
    message = warning_with_param(std::move(message), "sourceWidth", one_decimal(page.widthPt));
    message = warning_with_param(std::move(message), "sourceHeight", one_decimal(page.heightPt));
    push_warning(c.report,
                 n + "ページ：書き出したページの寸法（" + one_decimal(w) + "x" + one_decimal(h) + "pt）がDocuWorksの寸法（" +
                     one_decimal(page.widthPt) + "x" + one_decimal(page.heightPt) + "pt）と異なるため注釈の位置を補正しました",
                 std::move(message));
  }

  std::optional<pdfgen::AnnotationRaster> raster;
  bool wanted = false;
  for (const auto& a : records) wanted = wanted || needs_raster(a);
  if (c.layer_allowed && wanted) {
    // Uses the placed size, to which the records have just been scaled, so picture and annotation
    // positions agree.
    auto layer = render_annotation_layer(c.document, c.work_folder, page.number, std::min<uint32_t>(n_dpi, 300), w, h);
    if (layer.ok()) {
      raster = std::move(layer.value());
    } else {
      push_warning(c.report, n + "ページ：注釈の画像を切り出せません: " + layer.error().display(),
                   warning_with_detail(warning_with_param(new_warning_message("annotationRasterFailed"), "page",
                                                          page.number),
                                       layer.error()));
    }
  }
  // Also runs without a raster: the annotations are still written, and the null pointer tells the
  // writer that there is no layer to cut pictures from.
  pdfgen::write_page_annotations(c.writer, placed.value().page, page.number, records, raster ? &*raster : nullptr,
                                 c.tally);
  return true;
}

}  // namespace tavlendo::xdw::convert
