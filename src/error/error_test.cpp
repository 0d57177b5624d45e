#include "error/error.hpp"

#include <gtest/gtest.h>

namespace tavlendo::error {
namespace {

TEST(AppError, PayloadOfLocalizedGeneral) {
  auto e = AppError::localized(AppError::general("表示言語が不正です"), "native.locale.invalid");
  EXPECT_EQ(e.serialize().dump(),
            R"({"code":"general","message":"表示言語が不正です","messageKey":"native.locale.invalid","messageParams":{}})");
}

}  // namespace
}  // namespace tavlendo::error
