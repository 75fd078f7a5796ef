/*
 * Marks library symbols: exported while building on Windows, imported by users, visible elsewhere.
 */
#pragma once

#if defined(_WIN32)
#  if defined(TARN_UTIL_BUILDING)
#    define TARN_UTIL_EXPORT __declspec(dllexport)
#  else
#    define TARN_UTIL_EXPORT __declspec(dllimport)
#  endif
#else
#  define TARN_UTIL_EXPORT __attribute__((visibility("default")))
#endif
