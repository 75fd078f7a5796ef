// Each exported header must compile on its own: this file includes one, first and alone.
#include <tarn/frame_conversion.h>

static_assert(sizeof(&tarn::getImageSize) > 0, "declared");
