/*
 * Wraps message text in the XdwError kind that fits each failure of a conversion step. The
 * builders share no state, and only map_open_error chooses, by protect type and API code.
 */
#include "xdw/convert/errors.hpp"

#include <cstring>

namespace tavlendo::xdw::convert {

XdwError io_error(int errno_value) {
  return XdwError::io(std::string(std::strerror(errno_value)) + " (os error " + std::to_string(errno_value) + ")");
}

XdwError io_error(std::string description) { return XdwError::io(std::move(description)); }

XdwError map_open_error(XdwError error, int32_t protect_type) {
  if (protect_type == 0) return error;
  // Only an Api error has a code to test; type 1 with 0x80070005 ends in "（保護の種類 1）", other codes
  // keep the plain text.
  if (error.kind() == XdwError::Kind::Api) {
    const uint32_t code = error.api_code();
    // XDW_E_INVALID_ACCESS, XDW_E_ACCESSDENIED, XDW_E_PROTECT_MODULE: refused because of the protection.
    if (code == 0x80040003u || code == 0x80070005u || code == 0x800E0012u) {
      return XdwError::protected_document(error.display() + "（保護の種類 " + std::to_string(protect_type) + "）");
    }
  }
  return XdwError::protected_document(error.display());
}

XdwError bmp_unreadable_error() { return XdwError::pdf("BMPを読めません"); }

XdwError reread_failed_error(const std::string& reader_error) {
  return XdwError::pdf("作成したPDFを読み直せません: " + reader_error);
}

}  // namespace tavlendo::xdw::convert
