// Each exported header must compile on its own: this file includes one, first and alone.
#include <tarn/av_encoder_formats.h>
