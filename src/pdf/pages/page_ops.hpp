#pragma once
// Page operations through qpdf: a new page sequence composed from the current document, other PDF files
// and generated blank pages, then rotated in steps of 90°; and the merge of whole files for the desk.
// Everything is written inside a work folder that the caller names and removes afterwards.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "pdf/pages/page_ops_request.hpp"
#include "qpdf/runner.hpp"

namespace tavlendo::pdf::page_ops {

inline constexpr float kMinBlankSize = 1;
inline constexpr float kMaxBlankSize = 14400;

// The blank file's key for one side: the size × 100 truncated toward zero, saturating (not-a-number 0).
int64_t blank_key(float size);

// A one-page PDF 1.7 file without content: object 1 the page tree, 2 the page (/MediaBox
// [0 0 width height], the sizes as reals, empty /Resources), 3 the catalog; trailer /Root 3 0 R.
// Throws AppError (Pdf) when a size is not finite.
std::string blank_page_pdf(float width, float height);

// Builds the pages of `request` into a new PDF and answers its bytes. Writes "current.pdf" (the body),
// one "blank_<W>x<H>.pdf" per blank size, "composed.pdf" and, when a page rotates, "rotated.pdf" into
// `work_dir` (created with its parents). The body is qpdf's primary input, so the result keeps its
// document-level data and encryption; the password goes to the body only, never to other files.
// Errors: "native.pdf.noPages" (before anything is written), Io, the path check's error and NotFound
// (the path as sent) for a file source, "native.pdf.invalidBlankSize" (sizes outside 1..14400),
// "native.pdf.rotationInvalid" {rotation} (after the composition pass), and qpdf's errors.
std::vector<uint8_t> apply_page_operations(const std::filesystem::path& qpdf, const std::filesystem::path& work_dir,
                                           std::span<const uint8_t> body, const PageOpsRequest& request,
                                           const qpdf::RunOptions& options = {});

// Merges every page of `files`, in order, into "merged.pdf" in `work_dir` (created with its parents)
// and answers its bytes; the result has none of the inputs' document-level data. Errors:
// "native.pdf.mergeNeedsTwo" for fewer than two files (nothing created), Io, qpdf's errors.
std::vector<uint8_t> merge_with_qpdf(const std::filesystem::path& qpdf, const std::filesystem::path& work_dir,
                                     const std::vector<std::filesystem::path>& files,
                                     const qpdf::RunOptions& options = {});

}  // namespace tavlendo::pdf::page_ops
