// Each exported header must compile on its own: this file includes one, first and alone.
#include <tarn/audio_buffer_encoder.h>
