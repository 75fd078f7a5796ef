#pragma once

// Symbols of the library are hidden unless marked; the exported API carries this mark.
#if defined(_WIN32)
#  if defined(TARN_CODECS_BUILDING)
#    define TARN_CODECS_EXPORT __declspec(dllexport)
#  else
#    define TARN_CODECS_EXPORT __declspec(dllimport)
#  endif
#else
#  define TARN_CODECS_EXPORT __attribute__((visibility("default")))
#endif
