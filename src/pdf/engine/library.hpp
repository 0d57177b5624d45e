/*
 * Holds the library handle and one typed function pointer for each engine call. The pointers start
 * as null and are filled by load_pdfium, which gives the table to the engine through a shared
 * pointer only once they are all bound.
 */
#pragma once
// The bound entry points of resources/libpdfium.so (internal to the engine).

#include "pdf/engine/pdfium_abi.h"

namespace tavlendo::pdf::pdfium_backend {

struct Library {
  // Defined in pdfium_backend.cpp without a dlclose, so the function pointers stay valid even
  // after this table is gone.
  ~Library();
  void* handle = nullptr;
  tvp_abi_version_fn abi_version = nullptr;
  tvp_create_fn create = nullptr;
  tvp_destroy_fn destroy = nullptr;
  tvp_trap_text_fn trap_text = nullptr;
  tvp_load_document_fn load_document = nullptr;
  tvp_load_file_fn load_file = nullptr;
  tvp_close_document_fn close_document = nullptr;
  tvp_page_count_fn page_count = nullptr;
  tvp_page_size_by_index_fn page_size_by_index = nullptr;
  tvp_load_page_fn load_page = nullptr;
  tvp_close_page_fn close_page = nullptr;
  tvp_page_size_fn page_size = nullptr;
  tvp_page_box_fn page_box = nullptr;
  tvp_page_rotation_fn page_rotation = nullptr;
  tvp_render_fn render = nullptr;
  tvp_page_text_fn page_text = nullptr;
  tvp_object_count_fn object_count = nullptr;
  tvp_object_at_fn object_at = nullptr;
  tvp_object_type_fn object_type = nullptr;
  tvp_object_matrix_fn object_matrix = nullptr;
  tvp_path_segment_count_fn path_segment_count = nullptr;
  tvp_path_segment_fn path_segment = nullptr;
  tvp_provoke_trap_fn provoke_trap = nullptr;
};

}  // namespace tavlendo::pdf::pdfium_backend
