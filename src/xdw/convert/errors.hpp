#pragma once
// Error builders the bridge's steps share.

#include <string>

#include "xdw/xdw_error.hpp"

namespace tavlendo::xdw::convert {

// Io error from an errno value: the system's message, then " (os error N)".
XdwError io_error(int errno_value);
// Io error from an I/O failure without an errno, carrying its own description.
XdwError io_error(std::string description);

// The error of a failed open, given the protect type the protection query reported for the same file
// (0 when unprotected or when the query failed): unchanged for 0; otherwise Protected, whose text is the
// error's display text, followed by "（保護の種類 {type}）" when the open was refused for access reasons.
XdwError map_open_error(XdwError error, int32_t protect_type);

// Pdf "BMPを読めません": the annotation-layer bitmap could not be decoded.
XdwError bmp_unreadable_error();
// Pdf "作成したPDFを読み直せません: {reader_error}": the finished PDF could not be read back.
XdwError reread_failed_error(const std::string& reader_error);

}  // namespace tavlendo::xdw::convert
