/*
 * Fills the call table with the library's own functions once, in a function-local static that
 * lives until exit.
 */
#include "codecs/backends/jpeg2000_library.h"

#if defined(TARN_HAVE_AJPEG2000)

#include <ajpeg2000.h>

namespace tarncodecs::_private {

const Jpeg2000Library& Jpeg2000Library::system()
{
    static const Jpeg2000Library library{aj2k_initjp2,       aj2k_reuseimgmemory,      aj2k_setmaxthreads,
                                         aj2k_jp2memgetdims, aj2k_jp2memtoraw_splanes, aj2k_deinitjp2};
    return library;
}

}  // namespace tarncodecs::_private

#endif
