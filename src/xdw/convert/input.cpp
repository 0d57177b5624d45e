#include "xdw/convert/input.hpp"

#include <sys/stat.h>

namespace tavlendo::xdw::convert {

std::optional<XdwError> check_input_file(const std::string& path) {
  struct stat st {};
  // Regular files only: the library would wait forever on a FIFO and read a device without end.
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return std::nullopt;
  return XdwError::io("ファイルが見つかりません: " + path);
}

}  // namespace tavlendo::xdw::convert
