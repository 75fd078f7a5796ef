#pragma once

// A test seam of DecoderWorker::decode: lets tests make the decoding path throw. Not part of the
// exported interface; nothing in the library sets it.

#include <cstddef>

namespace tarn::decoding {

enum class WorkerStage {
    Decoding,  ///< just before the payload goes to the Decoder
    Stamping,  ///< before a frame receives the image's stamps; frameIndex says which
};

using WorkerFaultHook = void (*)(WorkerStage stage, std::size_t frameIndex);

/// Installs the hook (null removes it). Any thread; takes effect for decode calls that start later.
void setWorkerFaultHook(WorkerFaultHook hook);
/// Calls the installed hook, if any (it may throw).
void runWorkerFaultHook(WorkerStage stage, std::size_t frameIndex);

}  // namespace tarn::decoding
