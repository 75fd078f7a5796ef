// Each exported header must compile on its own: this file includes one, first and alone.
#include <tarn/scale_context.h>

static_assert(!std::is_polymorphic<tarn::ScaleContext>::value, "a plain holder");
