#include "pdf/engine/validate.hpp"

#include <exception>
#include <future>

#include "error/error.hpp"
#include "log/log.hpp"
#include "pdf/engine/pdfium_backend.hpp"
#include "pdf/engine/tools.hpp"
#include "qpdf/find.hpp"

namespace tavlendo::pdf {

using error::AppError;

namespace validate {

std::optional<uint32_t> parse_page_count(std::string_view text) {
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

PageCheck check_page_count(const CountSources& sources, const std::filesystem::path& path,
                           const std::optional<std::string>& password) {
  if (!sources.engine_count && !sources.run_qpdf)
    throw AppError::localized(AppError::validation("検証エンジン（PDFium／QPDF）が見つかりません"),
                              "native.pdf.validationEngineMissing");
  // The three reads of the file are independent: qpdf's structure check and its page count run as
  // children on their own threads while PDFium counts on this one. Their outcomes are then taken in a
  // fixed order (structure check, qpdf's count, PDFium's count), so the first failure of that order is
  // the one reported, whichever finished first. The futures' destructors wait for both qpdf runs, also
  // when a failure leaves early.
  PageCheck check;
  std::optional<uint32_t> qpdf_count;
  std::future<qpdf::QpdfOutput> structure;
  std::future<qpdf::QpdfOutput> count;
  if (sources.run_qpdf) {
    std::vector<std::string> check_args{"--check"};
    std::vector<std::string> count_args{"--show-npages"};
    if (password) {
      check_args.push_back("--password=" + *password);
      count_args.push_back("--password=" + *password);
    }
    check_args.push_back(path.string());
    count_args.push_back(path.string());
    const auto& run = sources.run_qpdf;
    structure = std::async(std::launch::async, [&run, args = std::move(check_args)] { return run(args); });
    count = std::async(std::launch::async, [&run, args = std::move(count_args)] { return run(args); });
  }
  std::optional<uint32_t> engine;
  std::exception_ptr engine_failure;
  if (sources.engine_count) {
    try {
      engine = sources.engine_count(path, password);
    } catch (...) {
      engine_failure = std::current_exception();
    }
  }
  if (sources.run_qpdf) {
    check.qpdf_warnings = structure.get().warnings;
    qpdf_count = parse_page_count(count.get().stdout_text);
  }
  if (!sources.engine_count) {
    if (!qpdf_count)
      throw AppError::localized(AppError::validation("ページ数を取得できません"), "native.pdf.pageCountUnavailable");
    check.pages = *qpdf_count;
    return check;
  }
  if (engine_failure) std::rethrow_exception(engine_failure);
  if (qpdf_count && *qpdf_count != *engine) {
    throw AppError::localized(AppError::validation("PDFium（" + std::to_string(*engine) + "ページ）とQPDF（" +
                                                   std::to_string(*qpdf_count) + "ページ）の結果が一致しません"),
                              "native.pdf.engineCountMismatch")
        .with_param("pdfium", uint64_t{*engine})
        .with_param("qpdf", uint64_t{*qpdf_count});
  }
  check.pages = *engine;
  return check;
}

bool password_opens(const CountSources& sources, const std::filesystem::path& path, const std::string& password) {
  if (!sources.run_qpdf) return true;
  // qpdf answers 0 when the file needs a password other than the one given and 3 when the one given
  // opens it (2, a file that is not encrypted, is a failed run).
  return sources.run_qpdf({"--requires-password", "--password=" + password, path.string()}).warnings;
}

namespace {

CountSources sources_of(const PdfTools& tools) {
  CountSources sources;
  if (tools.pdfium) {
    auto engine = tools.pdfium;
    sources.engine_count = [engine](const std::filesystem::path& p, const std::optional<std::string>& pw) {
      return pdfium_backend::page_count_of_file(*engine, p, pw);
    };
  }
  if (tools.qpdf) {
    auto program = *tools.qpdf;
    auto options = tools.qpdf_options;
    sources.run_qpdf = [program, options](const std::vector<std::string>& args) {
      return qpdf::run_qpdf(program, args, options);
    };
  }
  return sources;
}

}  // namespace

PageCheck check_page_count(const PdfTools& tools, const std::filesystem::path& path,
                           const std::optional<std::string>& password) {
  return check_page_count(sources_of(tools), path, password);
}

bool password_opens(const PdfTools& tools, const std::filesystem::path& path, const std::string& password) {
  return password_opens(sources_of(tools), path, password);
}

}  // namespace validate

std::shared_ptr<PdfTools> PdfTools::load_bundled() {
  auto tools = std::make_shared<PdfTools>();
  auto library = pdfium_backend::bundled_library_path();
  if (!library) {
    log::error("tavlendo", "Failed to load PDFium: the program's folder is unknown");
  } else {
    auto loaded = pdfium_backend::load_pdfium(*library);
    if (auto* engine = std::get_if<std::unique_ptr<PdfEngine>>(&loaded)) {
      tools->pdfium = std::make_shared<LockedEngine>(std::move(*engine));
    } else {
      log::error("tavlendo", "{}", std::get<std::string>(loaded));
    }
  }
  tools->qpdf = qpdf::find_qpdf_executable();
  if (!tools->qpdf) log::error("tavlendo", "Bundled qpdf was not found");
  return tools;
}

}  // namespace tavlendo::pdf
