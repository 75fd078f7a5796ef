// Each exported header must compile on its own: this file includes one, first and alone.
#include <tarn/video_frame.h>

static_assert(sizeof(tarn::VideoFrame) == sizeof(std::shared_ptr<int>), "a handle is one shared pointer");
