# TARVIX_SANITIZE=address  -> AddressSanitizer with UBSan
# TARVIX_SANITIZE=thread   -> ThreadSanitizer
set(TARVIX_SANITIZE "" CACHE STRING "address or thread")
if(TARVIX_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(TARVIX_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT TARVIX_SANITIZE STREQUAL "")
  message(FATAL_ERROR "TARVIX_SANITIZE must be address, thread or empty")
endif()
