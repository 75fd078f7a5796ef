#ifndef AJPEG2000_H
#define AJPEG2000_H

/*
 * libajpeg2000: decodes JPEG 2000 images held in memory (raw code streams and JP2 files) into 8-bit
 * planar YCbCr 4:2:2.
 *
 * Usage: open a handle with aj2k_initjp2, optionally tune it (aj2k_reuseimgmemory, aj2k_setmaxthreads),
 * read the size of an image with aj2k_jp2memgetdims, size the three planes from it (see
 * aj2k_jp2memtoraw_splanes), decode with aj2k_jp2memtoraw_splanes, close with aj2k_deinitjp2.
 *
 * Threads: a handle is used by one thread at a time; different handles may decode on different threads
 * at once. Opening and closing handles is thread-safe as well. A handle may use up to the number of
 * worker threads set with aj2k_setmaxthreads inside a decoding call; none outlives the call.
 *
 * Every call returns AJ2K_OK (0) on success and one of the non-zero AJ2K_ERR_* codes otherwise
 * (aj2k_deinitjp2 included). Nothing is printed.
 */

#include <stdint.h>

#if defined(_WIN32)
#  if defined(AJPEG2000_BUILDING)
#    define AJ2K_API __declspec(dllexport)
#  else
#    define AJ2K_API __declspec(dllimport)
#  endif
#else
#  define AJ2K_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes. */
#define AJ2K_OK 0
#define AJ2K_ERR_ARGUMENT 1    /* a null pointer, an unknown flag or version, an empty buffer */
#define AJ2K_ERR_FORMAT 2      /* neither a JPEG 2000 code stream nor a JP2 file */
#define AJ2K_ERR_HEADER 3      /* the image header is damaged or inconsistent */
#define AJ2K_ERR_LIMIT 4       /* the image exceeds AJ2K_MAX_* below, decoding budget included */
#define AJ2K_ERR_REDUCTION 5   /* the reduction is more than the image's resolution levels allow */
#define AJ2K_ERR_DECODE 6      /* the compressed data is damaged or truncated */
#define AJ2K_ERR_UNSUPPORTED 7 /* colour space, component layout or output depth not supported */
#define AJ2K_ERR_MEMORY 8      /* out of memory */

/* Version a caller built against; aj2k_initjp2 accepts only this value. */
#define AJ2K_API_VERSION 1

/* Flags of the data calls: how the bytes are to be read. */
#define AJ2K_INPUT_DETECT 0 /* by the first bytes: JP2 signature box or SOC marker */
#define AJ2K_INPUT_J2K 1    /* a raw code stream */
#define AJ2K_INPUT_JP2 2    /* a JP2 file */

/* Limits of the images a handle accepts. */
#define AJ2K_MAX_DIMENSION 32768u       /* width and height, each */
#define AJ2K_MAX_PIXELS (1u << 26)      /* width x height (e.g. 8192 x 8192) */
#define AJ2K_MAX_COMPONENTS 16u         /* code stream components, and JP2 channels after the palette */
#define AJ2K_MAX_TILES 16384u
#define AJ2K_MAX_CODING_STYLES 64u      /* different COD/COC coding styles for one component */

/*
 * The decoding budget: the most memory one decoding call may take, OpenJPEG's included. Before any
 * decoding work the library computes from the headers alone what the image will cost: OpenJPEG's
 * parameters for every tile, its precinct and code-block records for every component and resolution
 * (code-block and precinct sizes decide their number), its packet tables (quality layers), the decoded
 * samples of the components the output needs at the requested reduction (32 bits each), a copy of the
 * compressed data, working buffers per thread, and the 4:2:2 planes. An image costing more is refused
 * with AJ2K_ERR_LIMIT before OpenJPEG allocates anything.
 *
 * The cost counts what OpenJPEG builds for every tile in turn, so it bounds the work of a decode as well
 * as its peak memory.
 *
 * 256 MiB: a 4096 x 2160 4:4:4 picture at 16 bits (one tile, lossless, 64 x 64 or 32 x 32 code-blocks)
 * costs about 200 MB: 106 MB of decoded samples, its compressed data (up to the ~55 MB of a lossless
 * noisy picture), code-block records, 18 MB of planes, per-thread buffers. The largest public
 * conformance code stream (2048 x 2048 x 3 at 12 bits in 256 tiles) costs about 80 MB. An 8192 x 8192
 * colour picture needs 768 MB of samples alone and is refused at reduction 0, but decodes at reduction
 * 1 or more.
 */
#define AJ2K_MAX_DECODE_BYTES (256u << 20)

/* An open decoder; owned by the caller from aj2k_initjp2 to aj2k_deinitjp2. */
typedef struct aj2k_context aj2k_context;

/*
 * Opens a handle and stores it in *handle (set to NULL first, left NULL on failure). `api_version` must
 * be AJ2K_API_VERSION. A new handle uses one thread and releases its working memory after every call.
 */
AJ2K_API int aj2k_initjp2(aj2k_context** handle, int api_version);

/* Closes a handle and frees everything it holds. NULL is accepted and ignored (AJ2K_OK). */
AJ2K_API int aj2k_deinitjp2(aj2k_context* handle);

/*
 * Sets the largest number of threads one decoding call may use (1 .. 64; larger values are lowered to 64,
 * values below 1 are an error). Threads are used only when the system's OpenJPEG supports them.
 */
AJ2K_API int aj2k_setmaxthreads(aj2k_context* handle, int max_threads);

/*
 * With `enable` non-zero the handle keeps its working memory (sample conversion tables) between calls
 * and only grows it; with 0 it is released after every call (the default). Output is identical either way.
 */
AJ2K_API int aj2k_reuseimgmemory(aj2k_context* handle, int enable);

/*
 * Reads the image header of `data` (`size` bytes) and stores the full-resolution width and height
 * (the reference grid less its offset) and the number of components. `flags` is one of AJ2K_INPUT_*.
 * Only the headers are examined: success does not promise that the rest decodes. AJ2K_ERR_LIMIT also
 * when the image exceeds AJ2K_MAX_DECODE_BYTES at every reduction (its cost without the decoded
 * picture already does). The outputs are written only on success. Any output pointer may be NULL.
 */
AJ2K_API int aj2k_jp2memgetdims(aj2k_context* handle, const uint8_t* data, uint32_t size, int flags,
                                uint32_t* width, uint32_t* height, uint32_t* components);

/*
 * Decodes `data` at resolution `reduction` (number of halvings, 0 = full size) into three caller
 * planes of 8-bit samples (`bits_per_sample` must be 8) in YCbCr 4:2:2.
 *
 * Output geometry, from the full-resolution size W x H that aj2k_jp2memgetdims reports:
 *   w = W >> reduction, h = H >> reduction, each rounded up to an even number (odd + 1; the extra column
 *   or row repeats the last one);
 *   *y_plane receives w x h bytes, *u_plane and *v_plane w/2 x h bytes each, rows packed (stride = row
 *   width). The caller's buffers must hold at least that much; nothing outside is ever written, also
 *   when decoding fails (the planes' contents are then unspecified).
 * Each plane's written width and height are stored in *_width and *_height; `out_width` and
 * `out_height` get w and h; `precision` gets the bit depth of the first component; `components` the
 * number of components. These outputs are written only on success and may be NULL.
 *
 * Conversion: YCbCr sources (JP2 colour space sYCC/e-YCC, or an unspecified colour space with
 * subsampled chroma) keep their sample values, chroma resampled to 4:2:2 (pairs averaged, rows
 * repeated); RGB (sRGB, or unspecified with full-size chroma) becomes BT.601 studio-range YCbCr; grey
 * (one or two channels, i.e. grey + alpha, or the JP2 grey colour space) gives studio-range Y exactly as
 * an RGB pixel of three equal values would (16 + 219 v / 255), with U = V = 128. Other precisions are
 * scaled to 8 bits (round(v * 255 / (2^precision - 1))), signed samples are offset by 2^(precision - 1)
 * first; palette values likewise by their own depth. CMYK and other layouts give AJ2K_ERR_UNSUPPORTED.
 * Truncated or damaged compressed data gives AJ2K_ERR_DECODE.
 *
 * JP2 palettes, component mappings and channel definitions are applied by the library to the one or
 * three channels the output needs; only the code stream components those channels read are decoded.
 * An image costing more than AJ2K_MAX_DECODE_BYTES at this reduction gives AJ2K_ERR_LIMIT before any
 * decoding work.
 */
AJ2K_API int aj2k_jp2memtoraw_splanes(aj2k_context* handle, const uint8_t* data, uint32_t size, int flags,
                                      uint8_t** y_plane, uint32_t* y_width, uint32_t* y_height,
                                      uint8_t** u_plane, uint32_t* u_width, uint32_t* u_height,
                                      uint8_t** v_plane, uint32_t* v_width, uint32_t* v_height,
                                      uint32_t* out_width, uint32_t* out_height, uint32_t* precision,
                                      uint32_t* components, uint32_t reduction, uint32_t bits_per_sample);

#ifdef __cplusplus
}
#endif

#endif /* AJPEG2000_H */
