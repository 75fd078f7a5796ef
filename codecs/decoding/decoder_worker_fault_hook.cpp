/*
 * Keeps one process-wide fault hook in an atomic pointer, so it can be installed on one thread and
 * run on another.
 */
#include "codecs/decoding/decoder_worker_fault_hook.h"

#include <atomic>

namespace tarn::decoding {
namespace {

std::atomic<WorkerFaultHook> installedHook{nullptr};

}  // namespace

void setWorkerFaultHook(WorkerFaultHook hook)
{
    installedHook.store(hook, std::memory_order_release);
}

void runWorkerFaultHook(WorkerStage stage, std::size_t frameIndex)
{
    // The pointer is loaded once, so a hook removed at the same time is either called in full or
    // skipped.
    if (WorkerFaultHook hook = installedHook.load(std::memory_order_acquire))
        hook(stage, frameIndex);
}

}  // namespace tarn::decoding
